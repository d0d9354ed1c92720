/*
 * Turns each change of the wallet's balance into one timed animation. `on_wallet_changed` sets the
 * start, the target and the popup, then `_process` calls `step`, which derives the whole state
 * from the single clock `t_`; a negative `t_` means idle. What alters the panel's look sets
 * `dirty_`, while the popup's motion and the panel's opacity are kept as plain numbers apart from
 * it. Layout depends on the last screen size given to `layout_for`, so it is run again whenever
 * the text or the width to keep changes.
 */
#include "src/ui/wallet_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "src/profiles/wallet.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/contracts/death_notice.h"
#include "src/ui/minimap_math.h"
#include "src/ui/wallet_demo.h"
#include "src/ui/wallet_hud_look.h"

namespace game {
namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Needs `e0` below `e1`. Halfway between them gives 0.5, and outside them the result stays at 0 or
// 1.
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

constexpr std::string_view NARROW_SPACE = "\u202F";

// The text with every narrow no-break space made an ordinary space, into `out`.
void with_plain_spaces(std::string_view text, std::string& out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        // The space takes several bytes in UTF-8 and is skipped whole. Other characters are copied
        // byte by byte, which leaves them intact.
        if (text.substr(at).starts_with(NARROW_SPACE)) {
            out += ' ';
            at += NARROW_SPACE.size();
        } else {
            out += text[at++];
        }
    }
}

}  // namespace

WalletHud::WalletHud() : CanvasItem(NODE_NAME, LAYER), look_(std::make_unique<Look>()) {}

// Defined here because the header only declares `Look` and `AudioPlayer`, and a `unique_ptr` needs
// the complete type to destroy what it holds.
WalletHud::~WalletHud() = default;

int WalletHud::forced_state(std::span<const std::string> args) {
    // Searched through all arguments first, so it wins over a capture option wherever it stands.
    // The match is exact: "--wallet-demo=x" does not count.
    if (std::find(args.begin(), args.end(), "--wallet") != args.end()) return 1;
    for (const std::string& a : args) {
        if (a == "--capture" || a.starts_with("--capture=") || a == "--aircraft-capture") return -1;
    }
    return 0;
}

// On a screen 1440 high, 62 * 1440 / 1080 = 82.67 gives 83.
float WalletHud::panel_height(glm::vec2 screen) { return std::round(static_cast<float>(PANEL_H) * screen.y / 1080.0f); }

engine::ui::Rect WalletHud::balance_rect(glm::vec2 screen, glm::vec2 size) {
    const auto margin = static_cast<float>(std::min(screen.x, screen.y) * MinimapMath::MARGIN_SHARE);
    return {screen.x - margin - size.x, margin, size.x, size.y};
}

std::pair<std::string, std::string> WalletHud::split_amount(std::string_view text) {
    std::string plain;
    with_plain_spaces(text, plain);
    const size_t comma = plain.find(',');
    if (comma == std::string::npos) {
        for (const std::string_view tail : {std::string_view("\u00A0€"), std::string_view(" €")}) {
            if (plain.ends_with(tail)) {
                plain.resize(plain.size() - tail.size());
                break;
            }
        }
        return {plain, ""};
    }
    // Three bytes from the comma keep the comma and two digits and drop the euro sign: "12,50 €"
    // gives "12" and ",50".
    return {plain.substr(0, comma), plain.substr(comma, 3)};
}

// Halfway, `u` is -0.5 and the result is 1 - 0.338 + 0.425 = 1.088, already past the end value it
// then falls back to.
double WalletHud::back_out(double x) {
    constexpr double C = 1.70158;
    const double u = x - 1.0;
    return 1.0 + (C + 1.0) * u * u * u + C * u * u;
}

void WalletHud::_enter_tree() {
    // Processing must go on during a pause, since it is `_process` that hides the panel then.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    forced = forced_state(engine::os::UserArgs::current().all());
    // Entering the tree again must not connect a second time, or each change would be handled
    // twice.
    if (!connected_) {
        connected_ = true;
        if (Wallet* wallet = Wallet::find(*tree())) {
            shown_cents = wallet->cents();
            wallet->changed.connect(this, [this](int64_t cents, int64_t delta, const std::string& reason) {
                on_wallet_changed(cents, delta, reason);
            });
        }
        from_ = target_ = shown_cents;
        write_amount(shown_cents);
    }
    if (!demo_started_) {
        demo_started_ = true;
        const std::string tag = WalletDemo::requested(engine::os::UserArgs::current().all());
        if (!tag.empty()) emplace_child<WalletDemo>()->setup(tag);
    }
}

bool WalletHud::allowed() const {
    if (forced == -1 || tree()->is_paused()) return false;
    const auto* death =
        parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DeathNotice::NODE_NAME)) : nullptr;
    return !(death && death->is_visible());
}

void WalletHud::_process(double delta) {
    const bool shown = allowed();
    if (shown != is_visible()) set_visible(shown);
    // The animation advances while the panel is hidden too, so it does not resume later from where
    // it was.
    if (t_ >= 0.0) step(delta);
    // The frame that crosses 4.6 s still runs this block, which leaves the opacity at exactly 0.8
    // before the updates stop. At 4.3 s it is 0.9.
    if (since_change_ < HOLD_TIME + FADE_TIME) {
        since_change_ += delta;
        panel_alpha_ = 1.0 + (IDLE_ALPHA - 1.0) * smoothstep(HOLD_TIME, HOLD_TIME + FADE_TIME, since_change_);
    }
    if (shown) poll_night(delta);
}

void WalletHud::poll_night(double delta) {
    since_poll_ms_ += delta * 1000.0;
    if (since_poll_ms_ < NIGHT_UPDATE_MS) return;
    since_poll_ms_ = 0.0;
    const WorldClock* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    const std::optional<double> sun = clock ? clock->sun_elevation() : std::nullopt;
    const double n = sun ? MinimapMath::night_factor(*sun) : 0.0;
    // Small steps are skipped to spare rebuilding the look, but the ends are always taken: going
    // from 0.99 to 1 is under 0.02 and still completes the night colours.
    if (std::abs(n - night) > 0.02 || (n != night && (n == 0.0 || n == 1.0))) {
        night = n;
        dirty_ = true;
    }
}

void WalletHud::on_wallet_changed(int64_t cents, int64_t delta, std::string_view reason) {
    since_change_ = 0.0;
    panel_alpha_ = 1.0;
    const bool silent = delta == 0 || std::find(std::begin(SILENT_REASONS), std::end(SILENT_REASONS), reason) !=
                                          std::end(SILENT_REASONS);
    if (silent) {
        // A silent change also cuts short an animation under way, so everything `step` would have
        // brought back to rest is reset here.
        t_ = -1.0;
        popup_shown_ = false;
        popup_alpha_ = 0.0;
        flash_ = pulse_ = coin_turn_ = 0.0;
        from_ = target_ = cents;
        width_text_.clear();
        write_amount(cents);
        // `write_amount` returns early when the text is unchanged, yet the width kept for the roll
        // has just been dropped, so the layout is done here in any case.
        layout_for(screen_);
        dirty_ = true;
        return;
    }
    // Starts from the digits on screen, not from the previous balance. If a gain of 200 comes
    // while 500 is rolling to 1000, the digits go from 500 to 1200 without a jump.
    from_ = shown_cents;
    target_ = cents;
    t_ = 0.0;
    const std::string a = Wallet::format(from_);
    const std::string b = Wallet::format(target_);
    // The panel keeps the wider of the two amounts during the roll, so its edge does not move with
    // each digit.
    width_text_ = amount_width(a) > amount_width(b) ? a : b;
    with_plain_spaces(Wallet::format(delta, true), popup_text_);
    popup_color_ = delta > 0 ? GAIN : LOSS;
    popup_shown_ = true;
    popup_alpha_ = 0.0;
    // The popup's text and its shown flag must be set before this, as the layout measures the
    // popup too.
    layout_for(screen_);
    play(delta > 0 ? 1 : 2);
    // Sets the popup's scale, rise and opacity for time 0, so that no values of an earlier popup
    // remain.
    step(0.0);
}

void WalletHud::step(double delta) {
    t_ += delta;
    const double t = t_;
    // Progress of the popup, the roll and the pulse, each from 0 to 1. At 1.14 s they are 0.71, 1
    // and 0.5: the popup is fading, the digits have arrived and the pulse is at its top.
    const double p = clamp01(t / POPUP_TIME);
    const double r = clamp01((t - ROLL_DELAY) / ROLL_TIME);
    const double q = clamp01((t - ROLL_DELAY - ROLL_TIME) / PULSE_TIME);
    // The popup: its motion, scale and fade are transforms and opacity, never a new look.
    if (p >= 1.0) {
        popup_shown_ = false;
        popup_alpha_ = 0.0;
    } else if (popup_shown_) {
        popup_scale_ = 0.45 + 0.55 * back_out(clamp01(t / POP_TIME));
        popup_rise_ = POPUP_RISE * k() * (1.0 - (1.0 - p) * (1.0 - p));
        // Fades in over 0.05 s and starts to fade out at 60 % of the popup's life, 0.96 s.
        popup_alpha_ = std::min(t / 0.05, 1.0) * (1.0 - smoothstep(0.6, 1.0, p));
    }
    const double end_roll = ROLL_DELAY + ROLL_TIME;
    double flash = 0.0;
    if (r > 0.0 && r < 1.0) {
        flash = 1.0;
    } else if (r >= 1.0) {
        // Full during the roll, the flash then dims over twice the pulse time, from 1.0 s to 1.56
        // s.
        flash = 1.0 - clamp01((t - end_roll) / (2.0 * PULSE_TIME));
    }
    const double pulse = q > 0.0 && q < 1.0 ? std::sin(M_PI * q) : 0.0;
    // One and a half turns over the roll, for a rising amount; a falling one leaves the coin
    // still.
    const double turn = r > 0.0 && r < 1.0 && target_ > from_ ? 2.0 * M_PI * 1.5 * r : 0.0;
    if (r > 0.0) {
        // A cubic ease, fast at first: halfway through the roll, 1 - 0.125 = 87.5 % of the
        // difference is already shown.
        const double eased = 1.0 - (1.0 - r) * (1.0 - r) * (1.0 - r);
        const int64_t amount =
            r >= 1.0 ? target_ : from_ + std::llround(static_cast<double>(target_ - from_) * eased);
        if (amount != shown_cents || !wrote_text_) write_amount(amount);
    }
    if (flash != flash_ || pulse != pulse_ || turn != coin_turn_) {
        flash_ = flash;
        pulse_ = pulse;
        coin_turn_ = turn;
        dirty_ = true;
    }
    // The popup is the last to finish, at 1.6 s. Clearing the kept width lets the panel fit the
    // final amount.
    if (p >= 1.0 && q >= 1.0 && flash <= 0.0) {
        t_ = -1.0;
        width_text_.clear();
        layout_for(screen_);
    }
}

void WalletHud::settle() {
    if (t_ >= 0.0) {
        // A time past the end of every phase, 3.16 s, lets one ordinary `step` write the target,
        // hide the popup and go idle.
        t_ = POPUP_TIME + ROLL_DELAY + ROLL_TIME + 2.0 * PULSE_TIME;
        step(0.0);
    }
    // Without this, the next `_process` would work the opacity out again from the time since the
    // last change.
    since_change_ = HOLD_TIME + FADE_TIME;
    panel_alpha_ = IDLE_ALPHA;
}

void WalletHud::write_amount(int64_t cents) {
    shown_cents = cents;
    wrote_text_ = true;
    std::string text = Wallet::format(cents);
    if (text == balance_text_) return;
    balance_text_ = std::move(text);
    auto parts = split_amount(balance_text_);
    euros_ = std::move(parts.first);
    cents_ = std::move(parts.second);
    ++text_writes;
    layout_for(screen_);
    dirty_ = true;
}

// Keeps at least 1 px, also before a screen size is known, when the scale is 0.
float WalletHud::raster_size() const { return std::max(std::round(static_cast<float>(DIGITS_SIZE) * k()), 1.0f); }

float WalletHud::amount_width(std::string_view text) const {
    // The euro sign is measured on its own at its own size, because `split_amount` has removed it.
    const auto parts = split_amount(text);
    return text_width(parts.first, DIGITS_SIZE) + text_width(parts.second, CENTS_SIZE) + 4.0f * k() +
           text_width("€", EURO_SIZE);
}

void WalletHud::layout_for(glm::vec2 screen) {
    if (screen != screen_) dirty_ = true;
    screen_ = screen;
    // The size is remembered even when empty, but the panel keeps its last place until a real
    // screen comes.
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    const float kk = k();
    const float text = amount_width(width_text_.empty() ? balance_text_ : width_text_);
    const float width = std::ceil(static_cast<float>(PAD + SKEW) * kk + static_cast<float>(COIN_D) * kk + 10.0f * kk +
                                  text + static_cast<float>(PAD) * kk);
    const engine::ui::Rect r = balance_rect(screen, {width, panel_height(screen)});
    if (r.width != panel_.width || r.height != panel_.height) dirty_ = true;
    panel_ = r;
    // Comes after `panel_` is set, since the popup is placed from it.
    if (popup_shown_) layout_popup();
}

void WalletHud::layout_popup() {
    const float kk = k();
    const float pad = 8.0f * kk;
    const float tw = text_width(popup_text_, POPUP_SIZE);
    // The height follows the capitals, not the full font size: at scale 1, 40 * 0.7 + 2 * 8 = 44
    // px, which centres the popup 9 px below the top of the 62 px panel.
    popup_size_ = {std::ceil(tw + 2.0f * pad), std::ceil(static_cast<float>(POPUP_SIZE * CAP) * kk + 2.0f * pad)};
    const float gap = std::round(10.0f * kk);
    popup_origin_ = {panel_.x - gap - popup_size_.x, panel_.y + (panel_.height - popup_size_.y) * 0.5f};
}

engine::ui::Rect WalletHud::popup_rect() const {
    if (!popup_shown_) return {};
    const auto s = static_cast<float>(popup_scale_);
    // The rise is subtracted because y grows downwards.
    const glm::vec2 centre = popup_origin_ + popup_size_ * 0.5f - glm::vec2(0.0f, static_cast<float>(popup_rise_));
    return {centre.x - popup_size_.x * s * 0.5f, centre.y - popup_size_.y * s * 0.5f, popup_size_.x * s,
            popup_size_.y * s};
}

void WalletHud::play(int sound) {
    // Noted before the headless return, so the choice can be read even where nothing plays.
    last_sound_ = sound;
    if (engine::os::Machine::is_headless()) return;
    if (!sound_) {
        engine::audio::AudioPlayerSettings s;
        s.volume_db = static_cast<float>(SOUND_DB);
        sound_ = std::make_unique<engine::audio::AudioPlayer>(s);
    }
    sound_->set_clip(sound == 1 ? cash_sound() : spend_sound());
    sound_->play();
}

}  // namespace game
