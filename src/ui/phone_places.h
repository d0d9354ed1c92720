#pragma once
// PhonePlaces: the phone's "Lieux" app (node "PhonePlaces" of the HUD layer): the list of the
// player's places, the running mission's targets and, while the GPS guide runs, a row to stop
// it; activating a place row hands it to the guide. The phone's screen is not built yet: the
// app keeps its rows and its selection, and the GPS guide is given to it by whoever creates the
// guide (`guide`, null until then: a row is then only noted, nothing is guided).

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "src/ui/contracts/gps_guide_control.h"
#include "src/ui/gps_places.h"

namespace game {

class PhonePlaces : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PhonePlaces";
    static constexpr const char* STOP_ROW = "Arrêter le guidage";
    static constexpr const char* BADGE = "GPS";

    struct Item {
        enum class Kind { dest, stop };
        Kind kind = Kind::dest;
        GpsDestination dest;
    };
    struct Row {
        std::string title;
        std::string detail;
        std::string distance;  // "" on the stop row
    };

    PhonePlaces();

    // The destinations of the place table about the player (the driven vehicle while driving),
    // with the running mission's targets.
    [[nodiscard]] std::vector<GpsDestination> destinations() const;
    // Rebuilds the rows and items; the selection stays on its index, held within the rows.
    void content();
    void _refresh() { content(); }
    void open();
    void close();
    // Acts on the selected row: guides to a place, or stops the guide.
    void activate();
    // "GPS" while the guide runs, else "".
    [[nodiscard]] std::string badge() const;

    [[nodiscard]] bool is_open() const { return open_; }
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

    size_t selected = 0;
    GpsGuideControl* guide = nullptr;

private:
    [[nodiscard]] glm::dvec2 player_xz() const;
    void notice(const std::string& text);

    bool open_ = false;
    std::vector<Item> items_;
    std::vector<Row> rows_;
};

}  // namespace game
