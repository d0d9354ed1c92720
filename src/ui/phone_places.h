#pragma once
// PhonePlaces: the phone's "Lieux" app (node "PhonePlaces" of the HUD layer), a list-style phone
// app: the player's places, the door of the player's home and the running mission's places,
// each with its distance; choosing one hands it to the GPS guide, its child "GpsGuide", which
// draws the destination and the route on the minimap; while it guides, a row at the top stops
// it. Backspace goes back to the home screen. Guidance outlives the app.
//
// While open (and the game not paused) the list is made again every 500 ms, so that distances
// and the guidance follow the player; the labels change only when the rows do.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/io/json_file.h"
#include "engine/ui/ui_layer.h"
#include "src/ui/contracts/gps_guide_control.h"
#include "src/ui/contracts/phone_app_contract.h"
#include "src/ui/phone_list_rows.h"

namespace game {

class PhoneListPanel;

class PhonePlaces : public engine::ui::UiLayer, public PhoneAppContract {
public:
    static constexpr const char* APP_NAME = "Lieux";
    static constexpr const char* NODE_NAME = "PhonePlaces";
    static constexpr const char* STOP_ROW = "Arrêter le guidage";
    static constexpr const char* BADGE = "GPS";
    static constexpr const char* NO_PLACE = "Aucun lieu pour l'instant.";
    static constexpr int LAYER = 10;  // the HUD's
    static constexpr double REFRESH_MS = 500.0;

    struct Item {
        enum class Kind { dest, stop };
        Kind kind = Kind::dest;
        GpsDestination dest;
    };

    PhonePlaces();
    ~PhonePlaces() override;

    // The places table's destinations that resolve, then the running mission's places.
    [[nodiscard]] std::vector<GpsDestination> destinations();
    // The rows of the list; makes `items` again and marks the chosen one.
    [[nodiscard]] PhoneListRows content();
    void open() override;
    void close() override;
    void toggle();
    // Acts on the chosen item: guides to a place, or stops the guide.
    void activate();
    // Closes, and opens the home screen when there is one.
    void back();
    // "GPS" while the guide has a destination, else "".
    [[nodiscard]] std::optional<std::string> home_badge() const override;
    // Places the panel and shows the rows now.
    void _refresh();
    // One input event; true when consumed.
    bool handle_input(const engine::input::InputEvent& event);

    std::vector<Item> items;
    size_t selected = 0;
    std::string notice;
    GpsGuideControl* guide = nullptr;
    engine::Signal<> opened;
    engine::Signal<> closed;

    [[nodiscard]] PhoneListPanel* panel() const { return panel_; }
    // The column of labels, for the touch layer; null before the first opening.
    [[nodiscard]] engine::ui::BoxContainer* _list() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool paused() const;
    // The driven vehicle's position at the wheel, else the player's; not finite without one.
    [[nodiscard]] glm::dvec2 player_xz() const;
    [[nodiscard]] glm::dvec2 home_door_xz() const;

    std::optional<engine::io::Json> table_;
    PhoneListPanel* panel_ = nullptr;
    double now_ms_ = 0.0;
    double next_refresh_ms_ = 0.0;
    int input_handler_ = 0;
};

}  // namespace game
