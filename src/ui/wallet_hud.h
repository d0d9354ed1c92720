#pragma once
// WalletHud: the money panel in the top-right corner (node "WalletHud" of the HUD). It shows the
// balance of the global "Wallet" in euros and cents and animates every change: a popup of the
// signed amount springs up left of the panel and rises away, the digits roll from the amount
// shown to the new one while their ink flashes gold (a gain) or red (a loss), the coin spins on
// gains, the digits pulse once, and a short sound of its own plays (a till on gains, a two-note
// drop on spending). Loading a save or a reset change the amount at once, silently. After a
// change the panel stays opaque for 4 s, then settles at 80 %. It runs while paused, hides while
// paused or under the death screen, and takes night colours after dusk.
//
// Others place themselves by it: the clock shows exactly while it is visible, the phone sits
// under `panel_rect`, the wallet demo runs as its child.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/scene2d/canvas_item.h"

namespace engine::audio {
class AudioClip;
class AudioPlayer;
}  // namespace engine::audio

namespace game {

class WalletHud : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "WalletHud";
    static constexpr int LAYER = 10;  // the HUD's, under the death screen

    // --- layout, px at a screen REF_H high (times k = screen height / REF_H)
    static constexpr double REF_H = 1080.0;
    static constexpr double PANEL_H = 62.0;
    static constexpr double DIGITS_SIZE = 48.0;
    static constexpr double CENTS_SIZE = 28.0;
    static constexpr double EURO_SIZE = 34.0;
    static constexpr double POPUP_SIZE = 40.0;
    static constexpr double PAD = 14.0;
    static constexpr double COIN_D = 34.0;
    static constexpr double SKEW = 16.0;
    static constexpr double CAP = 0.7;  // cap height, share of the font size

    // --- colours
    static constexpr engine::ui::Color BG{0.075f, 0.082f, 0.096f, 0.8f};
    static constexpr engine::ui::Color BG_NIGHT{0.035f, 0.038f, 0.045f, 0.86f};
    static constexpr engine::ui::Color INK{0.96f, 0.95f, 0.92f, 1.0f};
    static constexpr engine::ui::Color INK_NIGHT{1.0f, 0.9f, 0.74f, 1.0f};
    static constexpr engine::ui::Color GAIN{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr engine::ui::Color LOSS{1.0f, 0.34f, 0.27f, 1.0f};
    static constexpr engine::ui::Color OUTLINE{0.03f, 0.035f, 0.04f, 0.92f};
    static constexpr engine::ui::Color SHADOW{0.0f, 0.0f, 0.0f, 0.5f};
    static constexpr engine::ui::Color COIN_DARK{0.55f, 0.37f, 0.05f, 1.0f};
    static constexpr engine::ui::Color COIN_LIGHT{1.0f, 0.88f, 0.45f, 1.0f};

    // --- timing, s
    static constexpr double POP_TIME = 0.22;
    static constexpr double POPUP_RISE = 26.0;  // px
    static constexpr double POPUP_TIME = 1.6;
    static constexpr double ROLL_DELAY = 0.3;
    static constexpr double ROLL_TIME = 0.7;
    static constexpr double PULSE_TIME = 0.28;
    static constexpr double PULSE_SCALE = 0.14;
    static constexpr double HOLD_TIME = 4.0;
    static constexpr double FADE_TIME = 0.6;
    static constexpr double IDLE_ALPHA = 0.8;
    static constexpr double NIGHT_UPDATE_MS = 1000.0;
    static constexpr double SOUND_DB = -9.0;

    // Wallet reasons that change the amount with no popup, roll or sound.
    static constexpr std::string_view SILENT_REASONS[] = {"load", "reset"};

    WalletHud();
    ~WalletHud() override;

    // --- static
    // +1 with "--wallet"; else −1 in a capture run ("--capture", "--capture=…",
    // "--aircraft-capture"); else 0. No option forces it off.
    [[nodiscard]] static int forced_state(std::span<const std::string> args);
    // round(62 × screen height / 1080).
    [[nodiscard]] static float panel_height(glm::vec2 screen);
    // The panel's place for a size: the top-right corner within the HUD margin.
    [[nodiscard]] static engine::ui::Rect balance_rect(glm::vec2 screen, glm::vec2 size);
    // The euros (narrow no-break spaces made ordinary spaces) and the comma with the cents; a text
    // without a comma comes back without its trailing " €", with "" for the cents.
    [[nodiscard]] static std::pair<std::string, std::string> split_amount(std::string_view text);
    // An ease that overshoots and settles: 0 at 0, 1 at 1.
    [[nodiscard]] static double back_out(double x);
    // The synthesised clips (mono, 16 bits, 22 050 Hz), each built once per run.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> cash_sound();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> spend_sound();
    static constexpr int SOUND_RATE = 22050;

    // --- on the node
    // Ends a running animation at once, then the panel rests at its idle opacity.
    void settle();
    // Lays the panel (and the popup when shown) out for that screen.
    void layout_for(glm::vec2 screen);
    // −1 never shown, else shown when the game allows it; the wallet demo sets −1 and back to 0.
    int forced = 0;

    // A change of the balance, as the wallet announces it.
    void on_wallet_changed(int64_t cents, int64_t delta, std::string_view reason);

    // --- queries
    [[nodiscard]] engine::ui::Rect panel_rect() const { return panel_; }
    // Empty while hidden; the popup's resting box moved by its rise and scaled about its centre.
    [[nodiscard]] engine::ui::Rect popup_rect() const;
    [[nodiscard]] const std::string& balance_text() const { return balance_text_; }
    [[nodiscard]] std::string_view popup_text() const { return popup_shown_ ? std::string_view(popup_text_) : ""; }
    [[nodiscard]] engine::ui::Color popup_color() const { return popup_color_; }
    [[nodiscard]] double panel_alpha() const { return panel_alpha_; }
    [[nodiscard]] double popup_alpha() const { return popup_alpha_; }
    [[nodiscard]] bool animating() const { return t_ >= 0.0; }
    [[nodiscard]] double flash() const { return flash_; }
    [[nodiscard]] double pulse() const { return pulse_; }
    [[nodiscard]] double coin_turn() const { return coin_turn_; }
    // The text whose width the panel keeps while it rolls ("" when idle).
    [[nodiscard]] const std::string& width_text() const { return width_text_; }
    // The sound the last change chose: 0 none, 1 the till, 2 the drop (also in headless runs,
    // where nothing plays).
    [[nodiscard]] int last_sound() const { return last_sound_; }
    // Width (px) of an amount text as the panel lays it out at this screen's scale.
    [[nodiscard]] float amount_width(std::string_view text) const;

    int64_t shown_cents = 0;
    double night = 0.0;
    int text_writes = 0;  // times the balance text was written
    int redraws = 0;      // times the panel's look was built again

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    struct Look;  // the panel's geometry, built again at each redraw

    [[nodiscard]] bool allowed() const;
    void poll_night(double delta);
    void step(double delta);
    void write_amount(int64_t cents);
    void layout_popup();
    void play(int sound);
    void draw_panel(engine::ui::Canvas& canvas);
    void draw_popup(engine::ui::Canvas& canvas);
    void rebuild_look();
    [[nodiscard]] float text_width(std::string_view text, double size) const;
    [[nodiscard]] float k() const { return static_cast<float>(screen_.y / REF_H); }
    [[nodiscard]] float raster_size() const;

    std::string balance_text_;
    std::string euros_, cents_;  // parts of the balance text
    std::string popup_text_;     // U+202F already made a space
    engine::ui::Color popup_color_ = GAIN;
    std::string width_text_;
    glm::vec2 screen_{0.0f};
    double t_ = -1.0;
    int64_t from_ = 0, target_ = 0;
    glm::vec2 popup_origin_{0.0f};
    glm::vec2 popup_size_{0.0f};
    bool popup_shown_ = false;
    double popup_alpha_ = 0.0;
    double popup_scale_ = 1.0;
    double popup_rise_ = 0.0;  // px
    double flash_ = 0.0, pulse_ = 0.0, coin_turn_ = 0.0;
    double since_change_ = 0.0;
    double panel_alpha_ = 1.0;
    double since_poll_ms_ = NIGHT_UPDATE_MS;  // the first poll happens at once
    engine::ui::Rect panel_{};
    bool wrote_text_ = false;
    bool dirty_ = true;  // the look is to be built again at the next draw
    int last_sound_ = 0;
    bool connected_ = false;
    bool demo_started_ = false;
    std::unique_ptr<engine::audio::AudioPlayer> sound_;
    std::unique_ptr<Look> look_;
};

}  // namespace game
