#pragma once
// PauseTestPage: the pause menu's "Test" page (shown in test mode only): the weather, the date,
// the hour and the speed of time of the live world behind the paused menu, the nearest public
// places and a trial respawn. Each control calls the menu's operation, which acts on the day and
// night cycle and then refreshes the page.

#include <map>
#include <string>
#include <string_view>

#include "src/socle/contracts/game_date.h"

namespace engine::ui {
class BoxContainer;
class Button;
class Control;
class Label;
class Slider;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PauseTestPage {
public:
    static constexpr std::string_view INTRO =
        "Le jeu est en pause : chaque réglage s'applique tout de suite, derrière le menu.";
    static constexpr std::string_view SPEED_NOTE = "× 120 : la vitesse du jeu (une minute réelle = deux heures).";
    static constexpr std::string_view DEATH_BUTTON = "Mourir : réapparaître aux urgences";
    static constexpr std::string_view TEST_PUBLIC_TYPES[] = {"urgences", "hopital", "mairie", "ecole",
                                                             "college",  "gare",    "police", "pompiers",
                                                             "poste",    "musee",   "piscine", "bibliotheque"};
    struct SeasonButton {
        std::string_view label;
        int month;
        int day;
    };
    static constexpr SeasonButton SEASONS[] = {{"Hiver", 1, 15}, {"Printemps", 4, 15}, {"Été", 6, 21}, {"Automne", 10, 15}};
    struct Hour {
        std::string_view label;
        double hour;
    };
    static constexpr Hour HOURS[] = {{"7 h", 7.0}, {"Midi", 12.0}, {"18 h", 18.0}, {"23 h", 23.0}};

    // The date in the day of the year `day` (at least 1; past the year's end the 31st of
    // December).
    [[nodiscard]] static GameDate date_from_day_of_year(int year, int day);
    // "21 juin 2026 · été".
    [[nodiscard]] static std::string date_text(GameDate date);

    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // The position toggle, then the clock's weather, date, hour and speed; nothing before the
    // build, and the clock's rows keep their last values without a clock.
    void refresh();

    // "position", "weather", "weather_auto", "day", "date", "hour", "hour_value", "speed",
    // "death", and "Public_<type>".
    [[nodiscard]] engine::ui::Control* control(std::string_view name) const;

private:
    PauseMenu* menu_ = nullptr;
    std::map<std::string, engine::ui::Control*, std::less<>> controls_;
};

}  // namespace game
