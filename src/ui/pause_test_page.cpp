/*
 * Builds the page's controls once, then keeps them in step with the live WorldClock and the
 * settings. A control's callback runs a PauseMenu operation, which changes the clock or a setting
 * and then has refresh() read the stored values back, so the page shows what was kept rather than
 * what was clicked. The season buttons, the "today" button and the day slider all end in
 * apply_date(). controls_ links build(), which fills it, to refresh(), which looks the controls up
 * by name and expects the types build() gave them.
 */
#include "src/ui/pause_test_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "src/player/player_respawn.h"
#include "src/profiles/save_game.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/season.h"
#include "src/temps/sun_position.h"
#include "src/ui/pause_menu.h"
#include "src/world/public_places.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

namespace {

// An unknown id comes back as the same view, so the caller's characters must outlive the result.
std::string_view season_name(std::string_view id) {
    static constexpr std::pair<std::string_view, std::string_view> SEASON_NAMES[] = {
        {"hiver", "hiver"}, {"printemps", "printemps"}, {"ete", "été"}, {"automne", "automne"}};
    for (const auto& n : SEASON_NAMES) {
        if (n.first == id) return n.second;
    }
    return id;
}

// Gives null both for a null control and for one of another type.
template <class T>
T* as(ui::Control* c) {
    return dynamic_cast<T*>(c);
}

}  // namespace

// ---------------------------------------------------------------- dates

GameDate PauseTestPage::date_from_day_of_year(int year, int day) {
    // Zero and negative days read as the 1st of January.
    day = std::max(day, 1);
    // Takes whole months off until the rest fits in one: day 172 of 2026 loses 31 + 28 + 31 + 30 +
    // 31 = 151 and leaves the 21st of June.
    for (int month = 1; month <= 12; ++month) {
        const int length = SunPosition::days_in_month(year, month);
        if (day <= length) return {year, month, day};
        day -= length;
    }
    return {year, 12, 31};
}

std::string PauseTestPage::date_text(GameDate date) {
    // The month indexes MONTHS, so it is held in range: 0 reads the first name and 13 the last.
    // The day and the year are printed as given.
    const int month = std::clamp(date.month, 1, 12);
    const std::string_view season = season_name(Season::name_of(Season::day_of_year(date)));
    // The season is a view that need not end in a zero byte, hence the explicit length of "%.*s".
    return engine::format("%d %s %d · %.*s", date.day, std::string(SaveGame::MONTHS[month - 1]).c_str(), date.year,
                          static_cast<int>(season.size()), season.data());
}

// ---------------------------------------------------------------- the page

void PauseTestPage::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    // The callbacks run long after this call returns, so they copy this pointer; the menu must
    // outlive its controls.
    PauseMenu* m = &menu;
    auto muted = [&](std::string_view text) {
        auto l = menu._label(std::string(text), "MutedLabel");
        l->set_wrap(true);
        return l;
    };
    body.add_child(muted(INTRO));

    menu._section(&body, "Informations à l'écran");
    auto position = menu._toggle([m](bool on) { m->set_position_info(on); });
    position->set_name("InfosPosition");
    // The raw pointer is taken before the move, which hands the control to the tree and empties
    // the local. controls_ owns nothing.
    controls_["position"] = position.get();
    menu._row(&body, "Afficher la position (coordonnées, sol, GPS)", std::move(position));

    menu._section(&body, "Météo");
    // Each pair is the text shown and the value handed to the callback. refresh() selects a
    // segment by the clock's own value, so the values must stay those the clock uses.
    auto weather = menu._segmented(Json::array({Json::array({"Soleil", "clear"}), Json::array({"Couvert", "overcast"}),
                                                Json::array({"Pluie", "rain"})}),
                                   [m](const Json& v) { m->apply_weather(v.get<std::string>()); });
    controls_["weather"] = weather.get();
    body.add_child(std::move(weather));
    auto weather_auto = menu._toggle([m](bool on) { m->apply_weather_auto(on); });
    controls_["weather_auto"] = weather_auto.get();
    menu._row(&body, "Météo automatique", std::move(weather_auto));

    menu._section(&body, "Date et saison");
    auto* seasons = body.emplace_child<ui::BoxContainer>(false, "Saisons");
    for (const SeasonButton& s : SEASONS) {
        const int month = s.month;
        const int day = s.day;
        auto b = menu._button(std::string(s.label), [m, month, day] { m->apply_season(month, day); });
        b->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        // The label itself is the key, in the same map as the fixed names, so a label equal to
        // another key would replace that entry.
        controls_[std::string(s.label)] = b.get();
        seasons->add_child(std::move(b));
    }
    auto today = menu._button("Aujourd'hui", [m] { m->apply_today(); });
    today->set_h_size_flags(ui::SIZE_EXPAND_FILL);
    controls_["Aujourd'hui"] = today.get();
    seasons->add_child(std::move(today));
    // Rounding, not truncation, turns the slider's double into a day: 171.9999 gives 172.
    auto day = menu._slider(1, 365, 1, [m](double v) { m->apply_day_of_year(static_cast<int>(std::lround(v))); });
    controls_["day"] = day.get();
    menu._slider_row(&body, "Jour", std::move(day));
    // Left empty here; refresh() writes the date into it.
    auto date = menu._label("");
    controls_["date"] = date.get();
    body.add_child(std::move(date));

    menu._section(&body, "Heure");
    auto* hours = body.emplace_child<ui::BoxContainer>(false, "Heures");
    for (const Hour& h : HOURS) {
        const double hour = h.hour;
        auto b = menu._button(std::string(h.label), [m, hour] { m->apply_hour(hour); });
        b->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        controls_[std::string(h.label)] = b.get();
        hours->add_child(std::move(b));
    }
    auto hour = menu._slider(0, 23.75, 0.25, [m](double v) { m->apply_hour(v); });
    controls_["hour"] = hour.get();
    // The row's value label is kept because refresh() writes the exact hour there, while the
    // slider only shows quarters.
    controls_["hour_value"] = menu._slider_row(&body, "Heure", std::move(hour));

    menu._section(&body, "Vitesse du temps");
    auto speed = menu._segmented(Json::array({Json::array({"Figé", 0.0}), Json::array({"Réel", 1.0}),
                                              Json::array({"× 60", 60.0}), Json::array({"× 120", 120.0}),
                                              Json::array({"× 600", 600.0})}),
                                 [m](const Json& v) { m->apply_time_speed(v.get<double>()); });
    controls_["speed"] = speed.get();
    body.add_child(std::move(speed));
    body.add_child(muted(SPEED_NOTE));

    menu._section(&body, "Lieux publics les plus proches");
    auto* grid = body.emplace_child<ui::GridContainer>(3, "LieuxPublics");
    for (std::string_view type : TEST_PUBLIC_TYPES) {
        // The callback needs its own string: the id is what the teleport takes, while type_name()
        // only gives the text on the button.
        const std::string id(type);
        auto b = menu._button(PublicPlaces::type_name(type), [m, id] { m->teleport_to_public(id); });
        b->set_name("Public_" + id);
        b->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        controls_["Public_" + id] = b.get();
        grid->add_child(std::move(b));
    }
    auto death = menu._button(std::string(DEATH_BUTTON), [m] { m->test_death(); });
    controls_["death"] = death.get();
    body.add_child(std::move(death));
}

// The map's transparent comparison lets a string_view be looked up without building a string. An
// unknown name gives null.
ui::Control* PauseTestPage::control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

void PauseTestPage::refresh() {
    if (!menu_) return;
    const SettingsManager* s = SettingsManager::instance();
    // Comes before the clock test, so this toggle is right even in a world without a clock;
    // without settings it shows off.
    PauseMenu::_set_toggle(as<ui::Button>(control("position")), s && s->position_info);
    const WorldClock* clock = menu_->world_clock();
    if (!clock) return;
    PauseMenu::_select_segment(as<ui::BoxContainer>(control("weather")), Json(clock->weather()));
    PauseMenu::_set_toggle(as<ui::Button>(control("weather_auto")), clock->weather_auto());
    const GameDate date = clock->date();
    // Setting the value silently matters: a signal would run apply_day_of_year(), which refreshes
    // the page and would come back here.
    as<ui::Slider>(control("day"))->set_value_no_signal(std::floor(Season::day_of_year(date, 0.0)));
    as<ui::Label>(control("date"))->set_text(date_text(date));
    const double hour = clock->current_time();
    // Snaps to the slider's quarter steps: 13.4 × 4 = 53.6, rounded to 54, gives 13.5. The label
    // below keeps 13.4.
    as<ui::Slider>(control("hour"))->set_value_no_signal(std::round(hour * 4.0) / 4.0);
    as<ui::Label>(control("hour_value"))->set_text(PauseMenu::hour_text(hour));
    PauseMenu::_select_segment(as<ui::BoxContainer>(control("speed")), Json(clock->time_speed()));
}

// ---------------------------------------------------------------- the menu's operations

WorldClock* PauseMenu::world_clock() const {
    // Looked up at each call rather than stored, so callers must handle null when there is no tree
    // or no clock.
    return tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
}

void PauseMenu::apply_weather(const std::string& kind) {
    if (WorldClock* c = world_clock()) c->set_weather(kind);
    test_page_.refresh();
}

void PauseMenu::apply_weather_auto(bool on) {
    if (WorldClock* c = world_clock()) c->set_weather_auto(on);
    test_page_.refresh();
}

void PauseMenu::apply_date(GameDate date) {
    if (WorldClock* c = world_clock()) c->set_date(date);
    test_page_.refresh();
}

void PauseMenu::apply_season(int month, int day) {
    // Keeps the clock's current year and changes only the month and day, so the clock is needed
    // before apply_date() looks it up again.
    if (WorldClock* c = world_clock()) apply_date({c->date().year, month, day});
}

void PauseMenu::apply_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C calendar counts years from 1900 and months from 0, while GameDate uses the full year
    // and months from 1.
    apply_date({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

void PauseMenu::apply_day_of_year(int day) {
    if (WorldClock* c = world_clock()) apply_date(PauseTestPage::date_from_day_of_year(c->date().year, day));
}

void PauseMenu::apply_hour(double hour) {
    // The upper bound keeps the hour inside the current day: 24.0 becomes 23.999.
    if (WorldClock* c = world_clock()) c->set_time(std::clamp(hour, 0.0, 23.999));
    test_page_.refresh();
}

void PauseMenu::apply_time_speed(double speed) {
    if (WorldClock* c = world_clock()) c->set_time_speed(speed);
    test_page_.refresh();
}

void PauseMenu::set_position_info(bool on) {
    if (SettingsManager* s = SettingsManager::instance()) s->set_position_info(on);
    test_page_.refresh();
}

void PauseMenu::test_death() {
    // The menu closes first, and stays closed even when no respawn node is found.
    close();
    if (!tree()) return;
    if (auto* respawn = tree()->first_in_group<PlayerRespawn>(PlayerRespawn::GROUP)) {
        // player_died() runs first, and its result is what start() receives.
        respawn->start(respawn->player_died("test", "Essai de réapparition"));
    }
}

}  // namespace game
