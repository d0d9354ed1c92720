/*
 * Builds a grid of clickable destination cards and turns a click into a teleport by the pause
 * menu. A card hands its own record to choose(), which goes at once or, when something would be
 * lost, shows a warning and waits for a second click. The pending question is one id and one
 * deadline shared by the cards, so clicking another card replaces it. build() must run first:
 * without it refresh() and choose() do nothing.
 */
#include "src/ui/pause_places_page.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/missions/contracts/mission_service.h"
#include "src/world/teleport_locations_data.h"
#include "src/ui/pause_game_page.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

namespace {

std::string text_or(const Json& d, const char* key, const char* fallback) {
    return d.is_object() && d.contains(key) && d[key].is_string() ? d[key].get<std::string>() : std::string(fallback);
}

}  // namespace

void PausePlacesPage::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    auto intro = menu._label(std::string(INTRO), "MutedLabel");
    intro->set_wrap(true);
    body.add(std::move(intro));
    auto* grid = body.emplace_child<ui::GridContainer>(2, "Cartes");
    const auto add_card = [&](const Json& loc) {
        const std::string id = text_or(loc, "id", "");
        auto* card = grid->emplace_child<ui::Button>("", "Lieu_" + id);
        card->set_theme_type_variation("CardButton");
        card->set_h_size_flags(ui::SIZE_EXPAND_FILL);
        auto* column = card->emplace_child<ui::BoxContainer>(true, "Texte");
        column->set_full_rect();
        column->set_offsets(18, 14, -18, -14);
        // The text column covers the card, so it must let the mouse through for the button beneath
        // to get the click.
        column->set_mouse_filter(ui::MouseFilter::ignore);
        auto* title = column->emplace_child<ui::Label>(text_or(loc, "name", "?"), "Nom");
        title->set_theme_type_variation("TitleLabel");
        auto* line = column->emplace_child<ui::Label>(text_or(loc, "description", ""), "Description");
        line->set_theme_type_variation("MutedLabel");
        line->set_wrap(true);
        line->set_max_lines(2);
        card->set_custom_minimum_size({0, 104});
        card->set_clip_contents(true);  // a long name stays inside its card
        // loc is captured by value because a record such as the home one below is a temporary,
        // gone long before a click.
        card->pressed.connect(&menu, [this, loc] { choose(loc); });
        cards_[id] = card;
        return card;
    };
    // This record has no position and teleport_to() would refuse it; choose() recognises HOME_ID
    // and calls teleport_home() instead.
    home_card_ = add_card(Json{{"id", HOME_ID}, {"name", HOME_NAME}, {"description", HOME_DESCRIPTION}});
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) add_card(TeleportLocationsData::to_record(row));
    refresh();
}

void PausePlacesPage::refresh() {
    if (!home_card_ || !menu_) return;
    bool shown = false;
    if (engine::SceneTree* tree = menu_->tree()) {
        if (const auto* home = tree->first_in_group<HomeDestination>("logement")) {
            // The same test as in PauseMenu::teleport_home(), so the card is hidden when a click
            // on it would lead nowhere.
            const Json loc = home->teleport_location();
            shown = loc.is_object() && !loc.empty();
        }
    }
    home_card_->set_visible(shown);
}

ui::Button* PausePlacesPage::card(std::string_view id) const {
    const auto it = cards_.find(id);
    return it == cards_.end() ? nullptr : it->second;
}

std::string PausePlacesPage::mission_at_stake() const {
    engine::SceneTree* tree = menu_ ? menu_->tree() : nullptr;
    const auto* missions = tree ? tree->first_in_group<MissionService>(MissionService::GROUP) : nullptr;
    if (!missions) return {};
    const std::optional<RunningMission> running = missions->running();
    return running ? running->titre : std::string();
}

void PausePlacesPage::choose(const Json& loc) {
    if (!menu_) return;
    const std::string id = text_or(loc, "id", "");
    const int64_t now = menu_->now_ms();
    // A first click at 10000 ms sets the deadline to 16000: a second at 15999 goes, one at 16000
    // asks again. The empty test keeps a record without an id from matching a cleared asked_.
    const bool confirmed = !asked_.empty() && asked_ == id && now < deadline_ms_;
    // A running mission stops, and from the welcome screen the stored game would be replaced
    // at the next save: both ask for a second click.
    const std::string mission = mission_at_stake();
    const bool at_stake = !mission.empty() || menu_->welcome();
    if (at_stake && !confirmed) {
        asked_ = id;
        deadline_ms_ = now + CONFIRM_MS;
        menu_->_set_status(menu_->welcome() && mission.empty()
                               ? std::string(PauseGamePage::NEW_WARNING)
                               : engine::format(std::string(WARNING).c_str(), mission.c_str()));
        return;
    }
    // Cleared before leaving, so a later click on the same card inside the old deadline has to be
    // confirmed afresh.
    asked_.clear();
    deadline_ms_ = 0;
    if (id == HOME_ID) {
        menu_->teleport_home();
    } else {
        menu_->teleport_to(loc);
    }
}

}  // namespace game
