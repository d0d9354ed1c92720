// MissionHud: the result card of a finished run, and the keys it answers.

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_values.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/wallet.h"
#include "src/ui/mission_hud.h"

namespace game {
namespace {

using engine::io::Json;
using engine::input::EventKind;
using engine::input::InputEvent;
using engine::input::JoyButton;
namespace keys = engine::input;

constexpr keys::Scancode SCANCODE_1 = 30;     // the main row's 1 (its 2, 3, 4 follow)
constexpr keys::Scancode SCANCODE_KP_1 = 89;  // the keypad's 1 (its 2, 3, 4 follow)
constexpr keys::Scancode SCANCODE_KP_ENTER = 88;

// The failure texts of the reasons that have one of their own; any other reads the last.
constexpr std::pair<std::string_view, std::string_view> REASON_TEXTS[] = {
    {"client_descendu", "Le passager est descendu."},
    {"mort", "Mission interrompue."},
    {"temps_max", "Trop tard !"},
};
constexpr std::string_view OTHER_REASON = "La mission s'arrête là.";

// Yields five glyphs, the first `note` of them filled: 3 gives "★★★☆☆". Callers clamp the note to
// 0..5 and leave the line out at 0.
std::string stars(int64_t note) {
    std::string s;
    for (int64_t i = 0; i < 5; ++i) s += i < note ? "★" : "☆";
    return s;
}

// No newline is added while `out` is still empty, so the text never starts with one. An empty list
// gives "".
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// The option picked by a number key, 1 to 4; 0 for any other key. The key's place counts
// before what the layout makes of it: on AZERTY the main row's 1 types "&".
int option_of(const InputEvent& e) {
    // A known key position decides alone: scancode 32 gives 32 - 30 + 1 = 3, and a key outside
    // both digit rows gives 0 even if the layout makes it type a digit.
    if (e.physical != keys::SCANCODE_NONE) {
        if (e.physical >= SCANCODE_1 && e.physical < SCANCODE_1 + 4) return e.physical - SCANCODE_1 + 1;
        if (e.physical >= SCANCODE_KP_1 && e.physical < SCANCODE_KP_1 + 4) return e.physical - SCANCODE_KP_1 + 1;
        return 0;
    }
    // Reached only when the event carries no position, so the typed character has to do; the loop
    // below covers the keypad's own key codes.
    if (e.keycode >= '1' && e.keycode <= '4') return e.keycode - '0';
    for (int i = 0; i < 4; ++i) {
        if (e.keycode == keys::key_of_scancode(SCANCODE_KP_1 + i)) return i + 1;
    }
    return 0;
}

}  // namespace

std::vector<std::string> MissionHud::success_lines(const Json& result) {
    using missions::list_of;
    using missions::text_of;
    using missions::whole_of;
    const std::string title = text_of(result, "titre");
    // The clamp keeps `stars` within its five glyphs; 0 means unrated and adds no line.
    const int64_t note = std::clamp<int64_t>(whole_of(result, "note"), 0, 5);
    std::vector<std::string> lines;
    // A replay returns here, so pay, bonuses, total and unlocked missions stay off the card even
    // if the result holds them.
    if (missions::bool_of(result, "rejouee")) {
        lines.push_back(title);
        if (note > 0) lines.push_back(stars(note));
        lines.emplace_back("Rejouée pour le plaisir : pas de récompense");
        return lines;
    }
    const int64_t euros = whole_of(result, "euros");
    // A zero pay leaves the bare title rather than showing an amount of nothing.
    lines.push_back(euros != 0 ? engine::format("%s  %s", title.c_str(), Wallet::format(euros, true).c_str()) : title);
    for (const Json& bonus : list_of(result, "bonus")) {
        lines.push_back(engine::format("%s  %s", text_of(bonus, "libelle").c_str(),
                                       Wallet::format(whole_of(bonus, "euros"), true).c_str()));
    }
    if (note > 0) lines.push_back(stars(note));
    if (const int64_t total = whole_of(result, "total"); total != 0) {
        lines.push_back(engine::format("Total  %s", Wallet::format(total, true).c_str()));
    }
    for (const Json& unlocked : list_of(result, "debloque")) {
        // Entries that are not strings are skipped before `get<std::string>` is asked to convert
        // them.
        if (unlocked.is_string()) lines.push_back(engine::format("Nouvelle mission : %s", unlocked.get<std::string>().c_str()));
    }
    return lines;
}

// Without a tree or a policy in it the answer is false, which selects the standard wording.
bool MissionHud::child_wording() const {
    const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
    return policy && policy->tone() == "enfant";
}

void MissionHud::show_result(const Json& result) {
    // The panels and labels used below are null until the nodes are built, so this comes before
    // any of them is touched.
    build();
    objective_->set_visible(false);
    line_->set_visible(false);
    intro_until_ms_ = 0;
    const std::string reason = missions::text_of(result, "raison");
    // A teleport, a load or a new game ended the run: the player did nothing to answer.
    if (reason == "saut_de_monde") {
        hide_card();
        return;
    }
    const bool child = child_wording();
    const std::string text = missions::text_of(result, "texte");
    std::vector<std::string> body;
    std::string keys_line;
    double seconds = FAIL_S;
    // Outlives this call: `card_key` reads it later to decide whether accepting the card retries
    // the mission. An abandoned run leaves it false.
    success_ = missions::bool_of(result, "ok");
    if (success_) {
        card_title_->set_text(child ? "Bravo !" : "Mission réussie");
        if (!text.empty()) body.push_back(text);
        for (std::string& l : success_lines(result)) body.push_back(std::move(l));
        keys_line = SUCCESS_KEYS;
        seconds = RESULT_S;
    } else if (reason == "abandon") {
        card_title_->set_text("Mission abandonnée");
        // 2500 ms becomes 2.5 s here and 2500 ms again in the deadline below. This branch adds
        // neither body nor keys, so both labels end up hidden.
        seconds = ABANDON_MS / 1000.0;
    } else {
        card_title_->set_text(child ? "Presque !" : "Mission échouée");
        if (!text.empty()) {
            body.push_back(text);
        } else if (child) {
            body.emplace_back("On recommence ?");
        } else {
            std::string_view why = OTHER_REASON;
            // The mission's own text and the child wording take precedence over this table. When
            // no id matches, `why` keeps OTHER_REASON.
            for (const auto& [id, words] : REASON_TEXTS) {
                if (id == reason) why = words;
            }
            body.emplace_back(why);
        }
        keys_line = FAILURE_KEYS;
    }
    card_body_->set_text(join_lines(body));
    card_body_->set_visible(!body.empty());
    card_keys_->set_text(keys_line);
    card_keys_->set_visible(!keys_line.empty());
    // The deadline is on the `now_ms_` clock: a success card shown at 10000 ms gets 18000.
    card_until_ms_ = now_ms_() + static_cast<int64_t>(seconds * 1000.0);
    card_->set_visible(true);
    relayout_ = true;
}

// Only visibility changes; the texts and `success_` stay. The early return also covers a call made
// before the card exists, and spares a relayout when nothing was showing.
void MissionHud::hide_card() {
    if (!card_ || !card_->is_visible()) return;
    card_->set_visible(false);
    relayout_ = true;
}

bool MissionHud::handle_input(const InputEvent& event) {
    if (!event.is_press() || !allowed()) return false;
    // An open question gets the press first; the card sees it only if no option was picked. A
    // press neither one takes returns false.
    return choice_key(event) || card_key(event);
}

bool MissionHud::choice_key(const InputEvent& event) {
    missions::MissionEngine* service = service_.get();
    if (event.kind != EventKind::key || !service || service->choice_options().empty()) return false;
    const int option = option_of(event);
    // A number beyond the options is not consumed: with two options, key 3 returns false.
    if (option == 0 || option > static_cast<int>(service->choice_options().size())) return false;
    // Options are numbered from 1 on screen but from 0 in the service, so key 2 sends 1.
    service->choose(option - 1);
    return true;
}

bool MissionHud::card_key(const InputEvent& event) {
    if (!result_visible()) return false;
    bool accept = false;
    if (event.kind == EventKind::key) {
        accept = event.keycode == keys::KEY_ENTER || event.physical == keys::SCANCODE_ENTER ||
                 event.physical == SCANCODE_KP_ENTER || event.keycode == keys::key_of_scancode(SCANCODE_KP_ENTER);
        // Going back is tested only to separate it from unrelated keys, which leave the card up
        // and the press unconsumed.
        const bool back = event.keycode == keys::KEY_BACKSPACE || event.physical == keys::SCANCODE_BACKSPACE;
        if (!accept && !back) return false;
    } else if (event.kind == EventKind::joy_button) {
        accept = event.joy_button == JoyButton::a;
        if (!accept && event.joy_button != JoyButton::b) return false;
    } else {
        return false;
    }
    // Hiding comes before `retry()`, so whatever a new run puts on screen at once is not hidden by
    // this call.
    hide_card();
    // On a success card both answers merely close it; after a failure, accepting also restarts the
    // mission.
    if (accept && !success_) {
        if (missions::MissionEngine* service = service_.get()) service->retry();
    }
    return true;
}

}  // namespace game
