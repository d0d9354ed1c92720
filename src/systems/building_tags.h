#pragma once
// BuildingTags: the façade attributes that map contributors recorded on the play area's
// buildings (materials, roof shape, colours, year), shared between buildings that carry the
// same ones, and the ground-floor shop points. The building layer reads both while a tile
// builds on the workers.
//
// Static service. The tables load from data/buildings/facades.json.gz at the first call for a
// reference tile and are rebuilt when the reference moves (see WorldTable).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

class BuildingTags {
public:
    static constexpr std::string_view FILE = "buildings/facades.json.gz";
    static constexpr double CELL = 50.0;

    // Shop codes.
    static constexpr int SHOP_NONE = 0;
    static constexpr int SHOP_RETAIL = 1;
    static constexpr int SHOP_FOOD = 2;
    static constexpr int SHOP_OFFICE = 3;
    static constexpr int SHOP_VACANT = 4;

    struct Shop {
        int kind = SHOP_NONE;
        glm::dvec2 pos{0.0};  // world x/z
    };

    // The attribute map of the first building, in index order among those of the point's cell,
    // whose outline holds the point; the shared empty map when none. Shared by every building
    // with the same attributes: read it, never change it. Valid for the run.
    [[nodiscard]] static const engine::io::Json& lookup(glm::dvec2 world_xz);
    // The shops whose point lies in the world rectangle, min ≤ coordinate < max on both axes,
    // by cell column, then row, then file order.
    [[nodiscard]] static std::vector<Shop> shops_in(const engine::geom::Rect2& area);
    // Builds the tables from a parsed document for the current reference tile.
    static void load_data(const engine::io::Json& data);
    // Number of buildings and of distinct attribute maps of the current tables.
    [[nodiscard]] static std::size_t building_count();
    [[nodiscard]] static std::size_t attribute_set_count();
    static void clear();
};

}  // namespace game
