// The map index the generator draws: each feature's class where it lies, in both tiles of a
// two-tile zone, the sidewalks on the sides the road has them, what is left out (tunnels, raised
// parts, shelter roofs), and the coverage of texels cut by an edge.

#include "tools/citygen/minimap_export.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/map_index.h"
#include "tools/citygen/map_format.h"

namespace citygen {
namespace {

using engine::map::MapClass;
using engine::map::MapTexel;
using engine::map::decode_map_texel;
using engine::map::encode_map_texel;

constexpr double T = TILE_SIZE_M / MINIMAP_PX_PER_TILE;  // m, a texel's side

Ring box(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

TEST(MinimapExport, TexelValuesPackTwoClassesAndTheFirstOnesShare) {
    struct Case {
        int v, a, b;
        double coverage;
    };
    for (const Case& c : {Case{0, 0, 0, 1.0}, Case{209, 1, 2, 0.875}, Case{0x80 | (3 << 3) | 3, 3, 3, 1.0},
                          Case{(5 << 3) | 2, 2, 5, 0.5}, Case{0x40 | (0 << 3) | 4, 4, 0, 0.625}}) {
        SCOPED_TRACE(c.v);
        const MapTexel t = decode_map_texel(static_cast<std::uint8_t>(c.v));
        EXPECT_EQ(t.a, c.a);
        EXPECT_EQ(t.b, c.b);
        EXPECT_DOUBLE_EQ(t.coverage, c.coverage);
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(encode_map_texel(v & 7, (v >> 3) & 7, v >> 6), v);
}

class MinimapCity : public ::testing::Test {
protected:
    void SetUp() override {
        city.zone = {100, 200, 101, 200};  // two tiles side by side
        o = {100 * TILE_SIZE_M, 200 * TILE_SIZE_M};
        // A block with a courtyard in the east tile, and two whose west walls cut a texel.
        add_building(box(500, 100, 560, 160)).rings.push_back(at(box(520, 120, 540, 140)));
        add_building(box((i0 + 0.25) * T, j0 * T, (i0 + 10) * T, (j0 + 10) * T));
        add_building(box((i1 + 0.5) * T, j0 * T, (i1 + 10) * T, (j0 + 10) * T));
        add_building(box(600, 300, 640, 340)).info.min_height = 4.0F;
        add_building(box(700, 300, 740, 340)).info.kind = BuildingKind::roof;
        // An 8 m street with sidewalks on both sides across both tiles, one going south with a
        // sidewalk on its left (east) only, and a tunnel.
        add_road(RoadKind::residential, 8.0F, ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT, {{-50, 200}, {880, 200}});
        add_road(RoadKind::residential, 8.0F, ROAD_SIDEWALK_LEFT, {{100, 300}, {100, 380}});
        add_road(RoadKind::residential, 8.0F, ROAD_TUNNEL, {{-50, 50}, {880, 50}});
        // A park crossed by a footway, a car park, a river and the water mirror.
        add_area(AreaKind::park, box(300, 100, 400, 180));
        add_road(RoadKind::footway, 3.0F, 0, {{300, 140}, {400, 140}});
        add_area(AreaKind::parking, box(420, 300, 480, 340));
        city.bodies.resize(2);
        city.bodies[0].kind = "river";
        city.bodies[1].kind = "basin";
        city.water.push_back({0, at(box(20, 240, 90, 290))});
        city.water.push_back({1, at(box(200, 240, 240, 280))});
    }

    Ring at(const Ring& local) const {
        Ring r;
        for (const Vec2& p : local) r.push_back(o + p);
        return r;
    }
    Building& add_building(const Ring& local) {
        city.buildings.emplace_back();
        city.buildings.back().rings.push_back(at(local));
        return city.buildings.back();
    }
    void add_road(RoadKind kind, float width, std::uint8_t flags, const Polyline& local) {
        Road r;
        r.info.kind = kind;
        r.info.width = width;
        r.info.flags = flags;
        r.line = at(local);
        city.roads.push_back(r);
    }
    void add_area(AreaKind kind, const Ring& local) {
        Area a;
        a.info.kind = kind;
        a.rings.push_back(at(local));
        city.areas.push_back(a);
    }

    // The texel under a point, in metres from the zone's north-west corner.
    [[nodiscard]] MapTexel texel(const engine::io::Image& image, double x, double z) const {
        const auto i = static_cast<std::size_t>(std::floor(x / T));
        const auto j = static_cast<std::size_t>(std::floor(z / T));
        if (i >= static_cast<std::size_t>(image.width) || j >= static_cast<std::size_t>(image.height)) {
            ADD_FAILURE() << "hors de l'image";
            return {-1, -1, 0.0};
        }
        return decode_map_texel(image.bytes[j * static_cast<std::size_t>(image.width) + i]);
    }

    static constexpr int i0 = 500;  // texel columns and row of the cut walls (east tile)
    static constexpr int i1 = 480;
    static constexpr int j0 = 200;
    CityModel city;
    Vec2 o;
};

TEST_F(MinimapCity, EachFeatureShowsItsClassWhereItLies) {
    const engine::io::Image image = minimap_image(city, 3);
    ASSERT_EQ(image.width, 2 * MINIMAP_PX_PER_TILE);
    ASSERT_EQ(image.height, MINIMAP_PX_PER_TILE);
    ASSERT_EQ(image.channels, 1);
    struct Case {
        const char* what;
        double x, z;
        MapClass cls;
    };
    for (const Case& c : {
             Case{"block", 505, 105, MapClass::building},
             Case{"courtyard", 530, 130, MapClass::ground},
             Case{"street, west tile", 30, 200.5, MapClass::road},
             Case{"street, east tile", 800, 199.5, MapClass::road},
             Case{"sidewalk north", 60, 195.0, MapClass::pavement},
             Case{"sidewalk south", 650, 205.0, MapClass::pavement},
             Case{"beyond the sidewalk", 60, 209.0, MapClass::ground},
             Case{"left sidewalk, east of a road going south", 105.0, 340, MapClass::pavement},
             Case{"no sidewalk on its right", 95.0, 340, MapClass::ground},
             Case{"rounded end of that road", 100.0, 382.5, MapClass::road},
             Case{"tunnel", 200, 50, MapClass::ground},
             Case{"park", 320, 115, MapClass::park},
             Case{"footway through the park", 320, 140, MapClass::pavement},
             Case{"car park", 450, 320, MapClass::parking},
             Case{"river", 50, 260, MapClass::water},
             Case{"water mirror", 220, 260, MapClass::pavement},
             Case{"raised part", 620, 320, MapClass::ground},
             Case{"shelter roof", 720, 320, MapClass::ground},
             Case{"open ground", 250, 330, MapClass::ground},
         }) {
        SCOPED_TRACE(c.what);
        const MapTexel t = texel(image, c.x, c.z);
        EXPECT_EQ(t.a, static_cast<int>(c.cls));
    }
    // A wall a quarter into a texel leaves it three quarters built; one halfway splits it,
    // and the lower class number comes first.
    const MapTexel quarter = texel(image, (i0 + 0.5) * T, (j0 + 5.5) * T);
    EXPECT_EQ(quarter.a, static_cast<int>(MapClass::building));
    EXPECT_EQ(quarter.b, static_cast<int>(MapClass::ground));
    EXPECT_DOUBLE_EQ(quarter.coverage, 0.75);
    const MapTexel half = texel(image, (i1 + 0.5) * T, (j0 + 5.5) * T);
    EXPECT_EQ(half.a, static_cast<int>(MapClass::ground));
    EXPECT_EQ(half.b, static_cast<int>(MapClass::building));
    EXPECT_DOUBLE_EQ(half.coverage, 0.5);
    const MapTexel inside = texel(image, (i0 + 5.5) * T, (j0 + 5.5) * T);
    EXPECT_EQ(inside.a, inside.b);
    EXPECT_DOUBLE_EQ(inside.coverage, 1.0);
    // The same image whatever the thread count.
    EXPECT_EQ(minimap_image(city, 1).bytes, image.bytes);
}

}  // namespace
}  // namespace citygen
