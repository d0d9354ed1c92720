/*
 * Builds and queries per-tile tables of building attributes and shop points. A parsed document
 * goes through build, which flattens the outlines, shares equal attribute maps and files buildings
 * and shops in two separate cell grids. The queries fetch the current table through loaded, use a
 * grid to narrow the candidates, then run an exact test on each one. Tables are held per reference
 * position, so a query may first have to read and build the document.
 */
#include "src/systems/building_tags.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/systems/data_rows.h"
#include "src/systems/packed_cell_grid.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"
#include "src/systems/world_table.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view OWNER = "BuildingTags";

// Parallel arrays: one index i addresses set_of, boxes and the outline of a building, another
// addresses shop_kinds and shop_points. The grids store these indices, so every accepted record
// must be appended to all of its arrays together.
struct Table {
    std::vector<glm::dvec2> points;
    // Offsets into points, one more than there are buildings. The leading 0 lets outline read
    // starts[i + 1] even for the last building: outlines of 4 and 5 points give 0, 4, 9, and
    // building 1 takes points 4 to 8.
    std::vector<uint32_t> starts{0};
    std::vector<engine::geom::Rect2> boxes;
    std::vector<uint32_t> set_of;  // per building, its attribute map
    std::vector<Json> sets;
    PackedCellGrid grid{BuildingTags::CELL};
    std::vector<uint8_t> shop_kinds;
    std::vector<glm::dvec2> shop_points;
    PackedCellGrid shop_grid{BuildingTags::CELL};

    [[nodiscard]] std::span<const glm::dvec2> outline(uint32_t i) const {
        return std::span<const glm::dvec2>(points).subspan(starts[i], starts[i + 1] - starts[i]);
    }
};

WorldTable<Table>& tables() {
    static WorldTable<Table> instance;
    return instance;
}

// A malformed record is counted and skipped without taking an index, so the arrays stay aligned
// and the remaining records still load. A document that is not an object, or lacks a list, gives
// empty tables for that part.
Table build(const Json& data, std::string_view source) {
    Table t;
    std::unordered_map<std::string, uint32_t> known;  // attributes as JSON with sorted keys
    std::size_t skipped = 0;
    const auto buildings = data.is_object() ? data.find("buildings") : data.end();
    if (data.is_object() && buildings != data.end() && buildings->is_array()) {
        for (const Json& b : *buildings) {
            const auto p = b.is_object() ? b.find("p") : b.end();
            const std::optional<std::vector<glm::dvec2>> outline =
                b.is_object() && p != b.end() ? world_points_flat(*p) : std::nullopt;
            if (!outline || outline->empty()) {
                ++skipped;
                continue;
            }
            Json attributes = b;
            // The outline must go before the text is made; otherwise buildings with equal
            // attributes but different shapes would never share a map.
            attributes.erase("p");
            // nlohmann::json sorts its keys, so equal sets in any key order write the same text
            // once converted (the conversion walks the values; no text is read back).
            const std::string canonical =
                nlohmann::json(attributes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            // The size of sets is the index the new map will get, used only if the text is new.
            // Pushing the map right after keeps that index true. Two equal buildings followed by a
            // different one get 0, 0, 1.
            auto [found, added] = known.try_emplace(canonical, static_cast<uint32_t>(t.sets.size()));
            if (added) t.sets.push_back(std::move(attributes));
            const auto i = static_cast<uint32_t>(t.set_of.size());
            t.set_of.push_back(found->second);
            engine::geom::Rect2 box;
            for (const glm::dvec2 q : *outline) {
                t.points.push_back(q);
                box.expand(q);
            }
            t.starts.push_back(static_cast<uint32_t>(t.points.size()));
            t.boxes.push_back(box);
            // Filed under every cell its box spans, so a point query needs to read only the
            // point's own cell.
            t.grid.add(t.grid.coord(box.min.x), t.grid.coord(box.min.y), t.grid.coord(box.max.x), t.grid.coord(box.max.y), i);
        }
    }
    const auto shops = data.is_object() ? data.find("shops") : data.end();
    if (data.is_object() && shops != data.end() && shops->is_array()) {
        for (const Json& s : *shops) {
            // The code is checked against the range 0 to 4 before it is narrowed to a byte further
            // down.
            const std::optional<int64_t> code =
                s.is_array() && s.size() == 3 ? whole_in(s[0], BuildingTags::SHOP_NONE, BuildingTags::SHOP_VACANT) : std::nullopt;
            const std::optional<glm::dvec2> at = code && s[1].is_number() && s[2].is_number()
                                                     ? world_point_in_reach(s[1].get<double>(), s[2].get<double>())
                                                     : std::nullopt;
            if (!at) {
                ++skipped;
                continue;
            }
            t.shop_grid.add_point(at->x, at->y, static_cast<uint32_t>(t.shop_kinds.size()));
            t.shop_kinds.push_back(static_cast<uint8_t>(*code));
            t.shop_points.push_back(*at);
        }
    }
    if (skipped > 0) engine::log::warning(OWNER, engine::format("%s illisible (%zu entrées ignorées)", std::string(source).c_str(), skipped));
    t.grid.finish();
    t.shop_grid.finish();
    return t;
}

const Table& loaded() {
    // When no document can be read, an empty object is built instead, so lookups answer with the
    // empty map and the counts are 0.
    return tables().get(TerrainManager::reference_position(), [] {
        const std::optional<Json> doc = read_world_document(BuildingTags::FILE, OWNER, "BuildingTags: %s introuvable");
        return build(doc ? *doc : Json::object(), shown_data_path(BuildingTags::FILE));
    });
}

}  // namespace

const Json& BuildingTags::lookup(glm::dvec2 world_xz) {
    const Table& t = loaded();
    for (const uint32_t i : t.grid.at(world_xz.x, world_xz.y)) {
        // The box test is cheap and spares most candidates the walk around their outline. Where
        // outlines overlap, the first hit in the cell wins.
        if (!t.boxes[i].contains(world_xz)) continue;
        if (engine::geom::point_in_polygon(t.outline(i), world_xz)) return t.sets[t.set_of[i]];
    }
    return engine::io::empty_object();
}

std::vector<BuildingTags::Shop> BuildingTags::shops_in(const engine::geom::Rect2& area) {
    const Table& t = loaded();
    std::vector<Shop> out;
    if (area.is_empty()) return out;
    const int x0 = t.shop_grid.coord(area.min.x), x1 = t.shop_grid.coord(area.max.x);
    const int z0 = t.shop_grid.coord(area.min.y), z1 = t.shop_grid.coord(area.max.y);
    // The cells cover more ground than the area, so each shop is tested again by its exact
    // position. With the upper bound left out, a shop at x = 100 belongs to the area 100 to 200
    // and not to 0 to 100, so adjoining areas never both report it.
    t.shop_grid.for_each_in(x0, z0, x1, z1, [&](int, int, std::span<const uint32_t> in) {
        for (const uint32_t i : in) {
            const glm::dvec2 p = t.shop_points[i];
            if (p.x >= area.min.x && p.x < area.max.x && p.y >= area.min.y && p.y < area.max.y) out.push_back({t.shop_kinds[i], p});
        }
    });
    return out;
}

// Stored under the current reference position, the same key loaded asks for, so later queries at
// that position find this table.
void BuildingTags::load_data(const Json& data) { (void)tables().publish(TerrainManager::reference_position(), build(data, LOADED_DATA)); }

std::size_t BuildingTags::building_count() { return loaded().set_of.size(); }

std::size_t BuildingTags::attribute_set_count() { return loaded().sets.size(); }

void BuildingTags::clear() { tables().clear(); }

}  // namespace game
