/*
 * Lists the missions to start or replay on the in-game phone, and turns key presses into starts,
 * replays, abandons and moves to other phone apps. `content()` reads the mission service and
 * rebuilds the rows together with `items`; each selectable row needs its entry at the same rank,
 * because `selected` is an index into `items` that `activate()` later acts on. `_refresh()` cuts
 * the rows to a scrolling window and hands them to the panel. It runs on opening, after handled
 * presses, periodically and when the screen size changes. `open()` has to come first, as it
 * creates the panel.
 */
#include "src/ui/missions_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/ui/ui_input.h"
#include "src/missions/contracts/mission_service.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"
#include "src/ui/key_tokens.h"
#include "src/ui/phone_app.h"

namespace game {
namespace {

using missions::Json;
using missions::MissionEngine;
using missions::dict_of;
using missions::has_real;
using missions::list_of;
using missions::text_of;
using missions::whole_of;

// Empty parts are kept, so n separators give n + 1 parts: "a--b" split at '-' gives "a", "" and
// "b", and an empty input gives one empty part. The parts are views into `s` and must not outlive
// its text.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> out;
    size_t from = 0;
    while (true) {
        const size_t at = s.find(by, from);
        out.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// The copy supplies the terminating zero `atoi` needs, which a view into a longer text lacks. Text
// without a leading number gives 0.
int number_of(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// A mission's title in a tone; a generated mission's word slots filled from the first entry of
// each of its draws (the run draws its own when it starts).
std::string title_of(const MissionEngine& svc, const Json& entry, std::string_view tone) {
    // A mission without a title is listed under its id.
    const Json* titre = missions::find_key(entry, "titre");
    const std::string id = text_of(entry, "id");
    if (!titre) return id;
    const std::string text = svc.text_in(*titre, tone);
    const Json& draws = dict_of(dict_of(entry, "gabarit"), "tirages");
    if (draws.empty() || text.find('{') == std::string::npos) return text;
    // Words from the draws share one object, so when two draws define the same word the later one
    // wins.
    Json words = Json::object();
    for (const auto& [name, list] : draws.items()) {
        // Guards the `list[0]` below; a draw with no entry just leaves its words unfilled.
        if (!list.is_array() || list.empty()) continue;
        for (const auto& [word, value] : dict_of(list[0], "mots").items()) words[word] = svc.text_in(value, tone);
    }
    // A temporary run does the filling, so the list goes through the same `title()` as the row of
    // the running mission.
    const missions::MissionRun filled(Json{{"id", id}, {"titre", text}, {"_mots", std::move(words)}}, std::string(tone),
                                      nullptr, nullptr);
    return filled.title();
}

// For a "pnj" giver, finds the actor holding its role: "Léa" reads "Léa t'attend" in the child
// tone and "Avec Léa" otherwise. An unnamed actor shows its role. If no actor has the role, the
// text falls through to the giver's own "qui", then to "Par téléphone".
std::string giver_text(const Json& entry, std::string_view tone) {
    const Json& giver = dict_of(entry, "donneur");
    if (text_of(giver, "type") == "pnj") {
        const std::string role = text_of(giver, "acteur");
        for (const Json& actor : list_of(entry, "acteurs")) {
            if (text_of(actor, "role") != role) continue;
            const std::string nom = text_of(actor, "nom", role);
            return tone == "enfant" ? nom + " t'attend" : "Avec " + nom;
        }
    }
    return text_of(giver, "qui", "Par téléphone");
}

int64_t reward_cents(const Json& entry) {
    // A number at the top level wins over the nested reward even when it is 0, in which case the
    // row shows no reward.
    if (has_real(entry, "euros")) return whole_of(entry, "euros");
    return whole_of(dict_of(entry, "recompense"), "euros");
}

std::string tone_of(const MissionEngine& svc) { return svc.world() ? svc.world()->profile_kind() : "tout_public"; }

}  // namespace

MissionsApp::MissionsApp() : engine::ui::UiLayer(NODE_NAME, LAYER) {}

// The handler captures `this`, so it must not outlive the object. If `_exit_tree` ran before, the
// id is already 0.
MissionsApp::~MissionsApp() { engine::ui::UiInput::remove_handler(input_handler_); }

void MissionsApp::_enter_tree() {
    engine::ui::UiLayer::_enter_tree();
    // Processing has to go on during a pause, because `_process` is what hides the layer then and
    // shows it again afterwards.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    // A non-zero id means the handler is registered; a second one would run each command twice.
    if (input_handler_ == 0) {
        input_handler_ = engine::ui::UiInput::add_input_handler(
            [this](const engine::input::InputEvent& e) { return handle_input(e); });
    }
}

void MissionsApp::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    // Back to 0 so that entering a tree again registers the handler anew.
    input_handler_ = 0;
    engine::ui::UiLayer::_exit_tree();
}

// The refresh and abandon deadlines are both set and tested on this clock, so replacing it while
// one is pending shifts that deadline.
int64_t MissionsApp::now_ms() const { return clock_ ? clock_() : engine::os::Clock::msec_since_launch(); }

bool MissionsApp::paused() const { return tree() && tree()->is_paused(); }

MissionEngine* MissionsApp::service() const {
    return tree() ? tree()->first_in_group<MissionEngine>(MissionService::GROUP) : nullptr;
}

PhoneAppContract* MissionsApp::home() const {
    return tree() ? tree()->first_in_group<PhoneAppContract>(HOME_GROUP) : nullptr;
}

PhoneAppContract* MissionsApp::rides() const {
    return tree() ? tree()->first_in_group<PhoneAppContract>(RIDES_GROUP) : nullptr;
}

// 0 means not armed. The window excludes its end: at exactly `armed_until_ms_` the confirmation
// has lapsed.
bool MissionsApp::abandon_armed() const { return armed_until_ms_ > 0 && now_ms() < armed_until_ms_; }

// --- the contract

void MissionsApp::open() {
    if (is_open) return;
    // Created on the first opening and then kept, as `close()` only hides it.
    if (!panel_) {
        panel_ = emplace_child<PhoneListPanel>();
        panel_->set_name(PANEL_NAME);
    }
    // Must be set before `_refresh()`, which shows nothing while the app is closed. The signal
    // goes out last, once the list is filled.
    is_open = true;
    notice.clear();
    selected = 0;
    armed_until_ms_ = 0;
    _refresh();
    next_refresh_ms_ = now_ms() + REFRESH_MS;
    opened.emit();
}

void MissionsApp::close() {
    if (!is_open) return;
    // Cleared before the signal, so a listener that calls `close()` again returns at once.
    is_open = false;
    if (panel_) panel_->hide();
    closed.emit();
}

void MissionsApp::toggle() {
    if (is_open) {
        close();
    } else {
        open();
    }
}

std::optional<std::string> MissionsApp::home_badge() const {
    MissionEngine* svc = service();
    if (!svc) return std::string();
    // A running mission takes the badge over from the count. No service and no proposals both give
    // an empty text, not an absent value.
    if (svc->running()) return std::string("En cours");
    const size_t n = svc->proposals().size();
    return n == 0 ? std::string() : std::to_string(n);
}

bool MissionsApp::home_active() const {
    const MissionEngine* svc = service();
    return svc && svc->running();
}

// --- commands

void MissionsApp::next_tab() {
    // Steps from the to-do tab to the done tab, then out to the rides app if it can open;
    // otherwise the two tabs just alternate. The tab is reset before leaving, and `open()` does
    // not touch it, so coming back lands on the to-do tab.
    selected = 0;
    notice.clear();
    if (tab == TAB_TODO) {
        tab = TAB_DONE;
        return;
    }
    tab = TAB_TODO;
    PhoneAppContract* phone = rides();
    if (tree() && phone && PhoneApp::can_open(*tree())) {
        close();
        phone->open();
    }
}

void MissionsApp::activate() {
    MissionEngine* svc = service();
    if (!svc || items.empty()) return;
    // The clamp covers a selection left past the end of a shorter list. The item is copied because
    // calls below may lead to `items` being rebuilt.
    const Item item = items[std::min(selected, items.size() - 1)];
    // Accepting the running mission's row goes through the same two-step confirmation as the back
    // key.
    if (item.kind == "abandon") {
        back();
        return;
    }
    const bool replay = item.kind == "replay";
    if (svc->start(item.id, Json{{"via", "telephone"}, {"rejouer", replay}})) {
        close();
        return;
    }
    // Asked with the same replay flag as the failed start, so the reason fits that attempt. The
    // app stays open and the refresh after the key press shows it.
    notice = refusal_text(svc->availability(item.id, Json{{"rejouer", replay}}));
}

// With no mission running, returns to the phone's home, or does nothing if there is none. During a
// mission it does not leave the app: the first press arms the abandon, and a second one within
// ABANDON_CONFIRM_S carries it out.
void MissionsApp::back() {
    MissionEngine* svc = service();
    if (!svc || !svc->running()) {
        if (PhoneAppContract* h = home()) {
            close();
            h->open();
        }
        return;
    }
    if (abandon_armed()) {
        // Disarmed first, so a mission started soon after still needs two presses to be abandoned.
        armed_until_ms_ = 0;
        svc->abandon();
        return;
    }
    armed_until_ms_ = now_ms() + static_cast<int64_t>(ABANDON_CONFIRM_S * 1000.0);
}

bool MissionsApp::handle_input(const engine::input::InputEvent& event) {
    // Repeats of a held key are ignored; otherwise holding back would arm the abandon and then
    // confirm it.
    if (!is_open || !tree() || paused() || !event.is_press() || event.echo) return false;
    const std::string_view command = PhoneApp::_command_of(event);
    if (command.empty()) return false;
    if (command == "up" || command == "down") {
        if (!items.empty()) {
            const size_t n = items.size();
            // Wraps at both ends. Going up adds n - 1 because the index is unsigned and 0 - 1
            // would overflow: with 3 items, up from 0 gives 2 and down from 2 gives 0.
            selected = command == "up" ? (selected + n - 1) % n : (selected + 1) % n;
        }
    } else if (command == "accept") {
        activate();
    } else if (command == "back") {
        back();
    } else if (command == "switch") {
        next_tab();
    }
    // A command may have closed the app. If not, redrawing at once shows the new selection, tab,
    // notice or armed abandon without waiting for the periodic refresh.
    if (is_open) _refresh();
    return true;
}

// --- rows

PhoneListRows MissionsApp::content() {
    PhoneListRows rows;
    items.clear();
    MissionEngine* svc = service();
    const bool rides_open = tree() && PhoneApp::can_open(*tree());
    rows.push_back({std::string(APP_NAME) + (rides_open ? "    ◀ ▶ Roulivo" : ""), "title"});
    const auto tab_name = [this](const char* name) { return tab == name ? "[ " + std::string(name) + " ]" : std::string(name); };
    rows.push_back({"◀ ▶   " + tab_name(TAB_TODO) + "   " + tab_name(TAB_DONE), "tabs"});
    if (!svc) {
        // Only the two heading rows remain and `items` is empty, so accepting does nothing.
        selected = 0;
        return rows;
    }
    if (tab == TAB_DONE) {
        done_rows(rows, *svc);
    } else {
        todo_rows(rows, *svc);
    }
    // Has to be the last row, since `visible_rows` recognises a notice only there. It stays
    // through refreshes until the tab changes, the app is reopened or another refusal replaces it.
    if (!notice.empty()) rows.push_back({notice, "alert"});
    selected = PhoneListPanel::mark_chosen(rows, selected);
    return rows;
}

void MissionsApp::todo_rows(PhoneListRows& rows, MissionEngine& svc) {
    const std::string tone = tone_of(svc);
    // The running mission takes index 0 in `items` and pushes the proposals down by one.
    if (const missions::MissionRun* run = svc.current()) {
        rows.push_back({"EN COURS", "section"});
        items.push_back({"abandon", run->id});
        rows.push_back({run->title(), "item"});
        const std::string& line = svc.progress_text();
        rows.push_back({line.empty() ? "…" : KeyTokens::fill(line), "muted"});
        rows.push_back({abandon_armed() ? "Retour arrière encore : abandonner" : "Retour arrière : abandonner", "muted"});
    }
    std::vector<Json> list = svc.featured();
    const size_t featured = list.size();
    for (Json& p : svc.proposals()) {
        const std::string id = text_of(p, "id");
        // Only the featured entries at the front are compared, not proposals already appended.
        // With a, b featured and b, c proposed, the list becomes a, b, c and `featured` stays 2.
        // The iterators are taken afresh on each pass because `push_back` may move the storage.
        const bool shown = std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(featured),
                                       [&id](const Json& f) { return text_of(f, "id") == id; });
        if (!shown) list.push_back(std::move(p));
    }
    rows.push_back({"À LA UNE", "section"});
    if (list.empty()) rows.push_back({"Aucune mission pour l'instant.", "muted"});
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        // With nothing featured, the proposals stay under the first heading and this one is left
        // out.
        if (i == featured && featured > 0) rows.push_back({"AUSSI PROPOSÉES", "section"});
        // Must be read before the push below: the current size is the index this mission is about
        // to get.
        const bool is_selected = items.size() == selected;
        items.push_back({"mission", text_of(p, "id")});
        rows.push_back({title_of(svc, p, tone), "item"});
        // Featured missions keep their summary; the others show it only while selected, which
        // keeps the list short.
        if (i < featured || is_selected) rows.push_back({text_of(p, "resume"), "muted"});
        // Large enough for any value: at most 20 characters of number, 12 bytes of text around it
        // and the final zero.
        char detail[64];
        std::snprintf(detail, sizeof detail, " · ≈ %lld min", static_cast<long long>(whole_of(p, "duree_min")));
        rows.push_back({giver_text(p, tone) + detail + reward_text(reward_cents(p)), "muted"});
    }
}

void MissionsApp::done_rows(PhoneListRows& rows, MissionEngine& svc) {
    const std::vector<Json> won = svc.done_list();
    if (won.empty()) {
        rows.push_back({"Aucune mission terminée pour l'instant.", "muted"});
        return;
    }
    for (const Json& w : won) {
        items.push_back({"replay", text_of(w, "id")});
        const int64_t wins = whole_of(w, "reussites");
        // The count appears from the second success on: 1 shows the title alone, 3 adds " × 3".
        rows.push_back({"✓ " + text_of(w, "titre") + (wins > 1 ? " × " + std::to_string(wins) : ""), "item"});
        std::string detail;
        const std::string stamp = text_of(w, "date");
        if (!stamp.empty()) detail = date_text(stamp) + " · ";
        detail += Wallet::format(whole_of(w, "gain"), true);
        const int64_t note = std::clamp<int64_t>(whole_of(w, "note"), 0, 5);
        if (note > 0) {
            detail += " · ";
            for (int64_t i = 0; i < 5; ++i) detail += i < note ? "★" : "☆";
        }
        rows.push_back({detail, "muted"});
        if (missions::bool_of(w, "repetable")) {
            const double left = missions::real_of(w, "retour_h");
            // `hours_text` rounds up, so 1.5 hours left reads "Revient dans 2 h".
            rows.push_back({left <= 0.0 ? "De nouveau proposée" : "Revient dans " + hours_text(left), "muted"});
        }
    }
    rows.push_back({"Entrée : rejouer pour le plaisir (sans récompense)", "muted"});
}

// Keeps the heading rows and a window centred on the chosen item. For 20 rows, a limit of 12 and
// two heading rows, 8 rows of room remain; with row 10 chosen the window starts at 10 - 4 = 6 and
// shows rows 6 to 13. Near the end it stops at 20 - 8 = 12, so the last page stays full.
PhoneListRows MissionsApp::visible_rows(const PhoneListRows& rows, size_t max_rows) {
    if (rows.size() <= max_rows || max_rows <= 2 * HEADER_ROWS) return rows;
    // A notice is the last row: it keeps the window's last line, in place of "▼".
    const bool alert = rows.back().kind == "alert";
    const size_t count = alert ? rows.size() - 1 : rows.size();
    // With no chosen item the window starts right below the headings.
    size_t chosen = HEADER_ROWS;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].kind == "item" && rows[i].chosen) chosen = i;
    }
    // Sets aside two heading rows and the two marker lines, above and below the window.
    const size_t room = max_rows - 2 - 2;
    const size_t last_first = count > room ? count - room : HEADER_ROWS;
    // The test before the subtraction prevents an unsigned underflow when the chosen row is near
    // the top.
    const size_t first = std::clamp(chosen > room / 2 ? chosen - room / 2 : 0, HEADER_ROWS, std::max(HEADER_ROWS, last_first));
    PhoneListRows out(rows.begin(), rows.begin() + HEADER_ROWS);
    // The marker line is added even when blank, so the rows do not shift as scrolling begins.
    out.push_back({first > HEADER_ROWS ? "▲" : "", "muted"});
    for (size_t i = first; i < std::min(first + room, count); ++i) out.push_back(rows[i]);
    while (out.size() < max_rows - 1) out.push_back({"", "muted"});
    if (alert) {
        out.push_back(rows.back());
    } else {
        out.push_back({first + room < count ? "▼" : "", "muted"});
    }
    return out;
}

// --- formats

std::string MissionsApp::reward_text(int64_t cents) { return cents > 0 ? " · " + Wallet::format(cents) : ""; }

std::string MissionsApp::date_text(std::string_view stamp) {
    const size_t space = stamp.find(' ');
    const std::string_view date = stamp.substr(0, space);
    const std::vector<std::string_view> parts = split(date, '-');
    // A stamp that is not three dash-separated parts is returned unchanged.
    if (parts.size() != 3) return std::string(stamp);
    // Keeps the month index within 0 to 11: "05" reads entry 4, and a month that is not a number
    // counts as 1.
    const int month = std::clamp(number_of(parts[1]), 1, 12);
    std::string out = std::to_string(number_of(parts[2])) + " " + std::string(SaveGame::MONTHS[static_cast<size_t>(month - 1)]) +
                      " " + std::to_string(number_of(parts[0]));
    if (space != std::string_view::npos) {
        const std::vector<std::string_view> time = split(stamp.substr(space + 1), ':');
        if (time.size() >= 2 && !time[0].empty() && !time[1].empty()) {
            // The hour goes through a number and loses its leading zero, while the minutes stay
            // text and keep theirs: "09:07" gives "9 h 07".
            out += ", " + std::to_string(number_of(time[0])) + " h " + std::string(time[1]);
        }
    }
    return out;
}

// Rounds up in each unit, so the wait is not understated: 0.5 gives "30 min", 1.2 gives "2 h", 48
// gives "2 j" and 49 gives "3 j". Zero, negative and non-finite values all end as "1 min".
std::string MissionsApp::hours_text(double hours) {
    if (!std::isfinite(hours) || hours < 0.0) hours = 0.0;
    if (hours < 1.0) return std::to_string(std::max(1LL, static_cast<long long>(std::ceil(hours * 60.0)))) + " min";
    if (hours < 48.0) return std::to_string(static_cast<long long>(std::ceil(hours))) + " h";
    return std::to_string(static_cast<long long>(std::ceil(hours / 24.0))) + " j";
}

// Turns the reason from `availability()` into a sentence for the notice row; an unknown or empty
// reason gets the general one.
std::string MissionsApp::refusal_text(std::string_view reason) {
    if (reason == "course") return "Termine d'abord ta course Roulivo.";
    if (reason == "mission") return "Termine d'abord ta mission en cours.";
    if (reason == "faite") return "Tu as déjà réussi cette mission.";
    if (reason == "delai") return "Reviens un peu plus tard.";
    if (reason == "prerequis") return "Une autre mission d'abord.";
    if (reason == "conditions") return "Pas en ce moment.";
    return "Impossible pour l'instant.";
}

// --- refresh and frames

engine::ui::Rect MissionsApp::phone_rect(glm::vec2 screen) {
    const glm::dvec2 s(screen);
    const engine::ui::Rect r = PhoneApp::layout(s, PhoneApp::wallet_bottom_estimate(s)).phone;
    return {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)};
}

void MissionsApp::_refresh() {
    if (!panel_) return;
    // Built before the open test, so a call on a closed app still brings `items` and `selected` up
    // to date but shows nothing.
    const PhoneListRows rows = content();
    if (!is_open) return;
    panel_->show(visible_rows(rows), phone_rect(screen_));
}

void MissionsApp::_process(double /*delta*/) {
    const bool is_paused = paused();
    // Equal values mean the layer is visible during a pause or hidden outside one; only then is it
    // switched. `is_open` is untouched, so an open list returns after the pause.
    if (is_visible() == is_paused) set_visible(!is_paused);
    if (is_paused || !is_open) return;
    const int64_t now = now_ms();
    if (now < next_refresh_ms_) return;
    // Counted from now rather than from the missed deadline, so a long pause is followed by one
    // refresh, not a burst. The periodic pass also updates progress, waiting times and a lapsed
    // abandon prompt.
    next_refresh_ms_ = now + REFRESH_MS;
    _refresh();
}

void MissionsApp::_draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) {
    if (screen_size.x > 0.0f && screen_size.y > 0.0f && screen_size != screen_) {
        // Stored before the refresh, which places the panel from it, and ahead of the base draw so
        // this frame already uses the new place. An empty size is ignored and the last good one
        // kept.
        screen_ = screen_size;
        if (is_open) _refresh();
    }
    engine::ui::UiLayer::_draw(canvas, screen_size);
}

}  // namespace game
