#pragma once
// ViewpointsData: the table of named camera positions of the city, built into the game. The
// capture director shoots from them, the near placement starts from them, and the checks and
// mission places that name a viewpoint by its id read them.
//
// A record is a dictionary: "id", "lon", "lat" (degrees), "alt" (m above the ground of the
// point), "yaw" (compass degrees: 0 north, 90 east), "pitch" (degrees, positive up), then the
// row's optional keys ("fov", "ortho", "sol", "eau", "hour", "weather", "mouille", "pres_de",
// "distance", "mois", "miroir", the skater keys and "bus").

#include <array>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

// One row as written in the table.
struct ViewpointRow {
    std::string_view id;
    double lon = 0.0;             // degrees
    double lat = 0.0;             // degrees
    double alt = 0.0;             // m above the ground height of the point
    double yaw = 0.0;             // compass degrees
    double pitch = 0.0;           // degrees, positive up, -90 straight down
    std::string_view extra = "";  // the row's other keys, as the text of a JSON object
};

class ViewpointsData {
public:
    static constexpr size_t COUNT = 353;

    // The rows in table order.
    static const std::array<ViewpointRow, COUNT> ROWS;
    // The rows as records, in table order; ids are unique.
    static const std::vector<engine::io::Json> VIEWPOINTS;

    // The record with that id, nullptr when the table has none.
    [[nodiscard]] static const engine::io::Json* find(std::string_view id);
    [[nodiscard]] static engine::io::Json to_record(const ViewpointRow& row);
};

}  // namespace game
