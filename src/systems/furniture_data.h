#pragma once
// FurnitureData: the city's prepared point sets of street dressing (street lamps, trees, transit
// stops), each read once from its JSON file in the data folder and indexed in world metres on
// 64 m cells, so that a tile builder can ask which records lie in a rectangle or whether one
// lies near a point. A set is published whole and never changed afterwards: when the map
// reference moves, the next `get_set` publishes a re-indexed copy and holders of the old one
// keep its positions. Safe on any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

struct DataSet {
    std::vector<std::string> fields;
    // The records as read, kept only when some value is not a number (else empty).
    std::vector<engine::io::Json> records;
    // The records flattened row after row (value f of record i at i × fields + f), when every
    // value is a number and the field list is not empty.
    std::vector<double> values;
    std::size_t count = 0;
    double match_radius = 0.0;
    std::vector<double> bbox;
    // World x and z of each record; NaN for a record whose longitude or latitude is no number.
    std::vector<glm::dvec2> positions;
    // Cell (floor(x / 64), floor(z / 64)), packed by `cell_key`, to its records in record order.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid;
    std::optional<glm::dvec2> reference;

    // The column of a field name, -1 when the set has none.
    [[nodiscard]] int field(std::string_view name) const;
    // Column f of record i as a real (numeric text is read; anything else is NaN).
    [[nodiscard]] double value(std::size_t i, std::size_t f) const;
    // Recomputes `positions` and `grid` for a map reference tile.
    void index_positions(glm::dvec2 reference_tile);
};

class FurnitureData {
public:
    static constexpr double CELL = 64.0;
    static constexpr std::string_view LAMPS = "lamps";
    static constexpr std::string_view TREES = "trees";
    static constexpr std::string_view STOPS = "stops";
    struct Source {
        std::string_view kind;
        std::string_view file;  // in the data folder
    };
    static constexpr std::array<Source, 3> PATHS = {{{LAMPS, "furniture/street_lamps.json"},
                                                     {TREES, "furniture/trees.json"},
                                                     {STOPS, "furniture/transit_stops.json"}}};

    // A world rectangle in x and z: x ≤ p.x < x + width, y ≤ p.y < y + height.
    struct Rect {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };

    using SetRef = std::shared_ptr<const DataSet>;

    // The set of a kind, loaded on first use and indexed for the current map reference; null
    // when its file is missing or unreadable (warned once for each map reference) or the kind
    // is unknown.
    [[nodiscard]] static SetRef get_set(std::string_view kind);
    // A set, not yet indexed, from a parsed file. Records that are not arrays, or shorter than
    // the field list (or than a longitude and a latitude), are left out.
    [[nodiscard]] static DataSet from_dict(const engine::io::Json& json, std::string_view kind);
    // `set` in place of the file's; null forgets the kind so that its file is read again.
    static void override(std::string_view kind, std::shared_ptr<DataSet> set);
    // Record indices in the rectangle, by cell (x outer, z inner), then record order.
    [[nodiscard]] static std::vector<std::uint32_t> in_rect(const DataSet* set, const Rect& rect);
    // True when some record lies at a distance ≤ radius from the point.
    [[nodiscard]] static bool has_near(const DataSet* set, glm::dvec2 point, double radius);

    [[nodiscard]] static std::int64_t cell_key(std::int64_t cx, std::int64_t cz) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(cx) << 32U) ^ (static_cast<std::uint64_t>(cz) & 0xffffffffULL));
    }
    // Back to nothing loaded (tests).
    static void clear();
};

}  // namespace game
