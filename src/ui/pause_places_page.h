#pragma once
// PausePlacesPage: the pause menu's places page ("Lieux"): a line of help, then cards in two
// columns, "Chez moi" first (only with a home to go to), then the 19 destinations. A card
// takes the player there at once; while a mission runs, a first click only warns that it
// will stop and a second click on the same card within 6 s goes. In welcome mode a first click
// warns that the stored game will be replaced, a second within 6 s goes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace engine::ui {
class BoxContainer;
class Button;
class GridContainer;
}  // namespace engine::ui

namespace game {

class PauseMenu;

class PausePlacesPage {
public:
    static constexpr int64_t CONFIRM_MS = 6000;
    static constexpr std::string_view INTRO =
        "Choisis un lieu : tu y vas tout de suite, avec ta voiture si tu es au volant.";
    static constexpr std::string_view WARNING =
        "« %s » est en cours : elle s'arrêtera. Choisis encore ce lieu pour y aller.";
    static constexpr std::string_view HOME_ID = "chez_moi";
    static constexpr std::string_view HOME_NAME = "Chez moi";
    static constexpr std::string_view HOME_DESCRIPTION = "Devant la porte de ton logement.";

    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // Shows the "Chez moi" card only when the home has a place to go to.
    void refresh();
    // The title of the running mission, "" when none runs.
    [[nodiscard]] std::string mission_at_stake() const;
    void choose(const engine::io::Json& loc);
    [[nodiscard]] engine::ui::Button* card(std::string_view id) const;

private:
    PauseMenu* menu_ = nullptr;
    engine::ui::Button* home_card_ = nullptr;
    std::map<std::string, engine::ui::Button*, std::less<>> cards_;
    std::string asked_;
    int64_t deadline_ms_ = 0;
};

}  // namespace game
