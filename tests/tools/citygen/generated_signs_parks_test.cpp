// The public place signs' glyph atlas as the sign builder reads it, and the surveyed skatepark
// against the tile pitch it dresses.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/sign_glyphs.h"
#include "tools/citygen/skate_models.h"

namespace citygen {
namespace {

// Each of the eight store signs is lettered inside its own 128 px row, clear of the row's
// edges, so that the fascia shader never reads a neighbour's letters.
TEST_F(GeneratedCity, TheStoreSignAtlasLettersEachRowInsideItsBand) {
    const auto atlas = engine::io::read_png(city->root / SUPERETTE_SIGNS_TEXTURE, "Test", 4);
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->width, 1024);
    ASSERT_EQ(atlas->height, 1024);
    const int band = atlas->height / SUPERETTE_SIGN_ROWS;
    for (int row = 0; row < SUPERETTE_SIGN_ROWS; ++row) {
        SCOPED_TRACE(SUPERETTE_SIGNS[row]);
        int covered = 0, left = atlas->width, right = -1, top = band, bottom = -1;
        for (int y = 0; y < band; ++y) {
            for (int x = 0; x < atlas->width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(row * band + y) * static_cast<std::size_t>(atlas->width) + static_cast<std::size_t>(x)) * 4U;
                if (atlas->bytes[i + 3] < 128) continue;
                ++covered;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_GT(covered, 2000);
        EXPECT_GE(top, 2);
        EXPECT_LE(bottom, band - 3);
        EXPECT_GE(left, 16);
        EXPECT_LE(right, atlas->width - 17);
        EXPECT_NEAR((left + right) / 2.0, atlas->width / 2.0, 40.0);  // centred
    }
}

TEST_F(GeneratedCity, TheSignGlyphAtlasDescribesEveryCharacterOfBothFontsWhereItIsDrawn) {
    const Json desc = read(city->root / SIGN_GLYPHS_FILE);
    const auto atlas = engine::io::read_png(city->root / SIGN_GLYPHS_TEXTURE, "Test", 4);
    ASSERT_TRUE(atlas && desc.contains("fonts"));
    ASSERT_EQ(desc["atlas"][0].get<int>(), atlas->width);
    ASSERT_EQ(desc["atlas"][1].get<int>(), atlas->height);
    auto alpha = [&](int x, int y) { return atlas->bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas->width) + static_cast<std::size_t>(x)) * 4U + 3U]; };
    EXPECT_EQ(alpha(desc["plein"][0].get<int>(), desc["plein"][1].get<int>()), 255);

    struct Box {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    for (const char* font : {"sobre", "panneau"}) {
        SCOPED_TRACE(font);
        const Json& f = desc["fonts"][font];
        ASSERT_TRUE(f.is_object());
        const int cap = f["cap_height"].get<int>();
        EXPECT_GT(cap, 20);
        EXPECT_GT(f["space"].get<int>(), 0);
        // The letters a French place name needs, capitals included.
        for (const char* c : {"A", "Z", "a", "z", "0", "9", "É", "È", "Ê", "À", "Ç", "Ô", "é", "è", "ç", "à", "ô", "œ", "'", "-", "’"}) {
            ASSERT_TRUE(f["glyphs"].contains(c)) << c;
        }
        const Json& h = f["glyphs"]["H"];
        EXPECT_EQ(h[5].get<int>(), cap);  // the capital's top is the capital height
        for (const auto& [key, g] : f["glyphs"].items()) {
            const Box b{g[0].get<int>(), g[1].get<int>(), g[2].get<int>(), g[3].get<int>()};
            ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= atlas->width && b.y + b.h <= atlas->height) << key;
            EXPECT_GT(g[6].get<int>(), 0) << key;
            // Some ink inside the glyph's own box.
            int ink = 0;
            for (int y = b.y; y < b.y + b.h; ++y) {
                for (int x = b.x; x < b.x + b.w; ++x) ink += alpha(x, y) > 128 ? 1 : 0;
            }
            EXPECT_GT(ink, 0) << key;
            boxes.push_back(b);
        }
    }
    // No two glyphs share a pixel.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            ASSERT_TRUE(apart) << i << " et " << j;
        }
    }
}

// A park's modules against the frame of the tile pitch whose id keys it.
TEST_F(GeneratedCity, TheSurveyedSkateparkFitsTheSkateboardPitchItIsKeyedBy) {
    const Json parks = read(SOURCE_DATA / "skateparks.json");
    ASSERT_TRUE(parks.is_object() && !parks.empty());
    for (const auto& [key, park] : parks.items()) {
        SCOPED_TRACE(key);
        const std::uint64_t id = std::stoull(key);
        std::vector<Vec2> outline;
        std::string sport;
        for (const auto& [tile_key, tile] : city->tiles) {
            for (const TilePitch& p : tile.pitches) {
                if (p.id != id) continue;
                sport = p.sport;
                for (const TilePoint& q : p.points) outline.push_back(Vec2{tile_key.first * TILE_SIZE_M + q.x, tile_key.second * TILE_SIZE_M + q.z});
            }
        }
        ASSERT_GE(outline.size(), 3U) << "no tile pitch " << key;
        EXPECT_EQ(sport, "skateboard");
        // The frame: u along the bearing (x east, y south), v the axis turned +90 degrees.
        const double b = park["axis_bearing"].get<double>() * std::numbers::pi / 180.0;
        const Vec2 axis{std::sin(b), -std::cos(b)}, side{std::cos(b), std::sin(b)};
        double u0 = 1e18, u1 = -1e18, v0 = 1e18, v1 = -1e18;
        for (const Vec2& p : outline) {
            const double u = p.x * axis.x + p.z * axis.z, v = p.x * side.x + p.z * side.z;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        const double length = u1 - u0, width = v1 - v0;
        // A tight frame: the bearing is the pitch's own, not one that tilts it in a larger box.
        EXPECT_NEAR(length * width, std::abs(signed_area(outline)), 0.03 * length * width);
        auto within = [&](double u, double v) { return u >= -1e-6 && u <= length + 1e-6 && v >= -1e-6 && v <= width + 1e-6; };
        int named = 0;
        for (const Json& m : park["modules"]) {
            const std::string type = m["type"].get<std::string>();
            SCOPED_TRACE(m.value("name", type));
            named += m.contains("name") ? 1 : 0;
            if (type == "prism") {
                for (const Json& p : m["poly"]) EXPECT_TRUE(within(p[0].get<double>(), p[1].get<double>()));
            } else if (type == "rail") {
                for (const char* end : {"from", "to"}) EXPECT_TRUE(within(m[end][0].get<double>(), m[end][1].get<double>()));
            } else {
                const Json& r = m["rect"];
                EXPECT_TRUE(within(r[0].get<double>(), r[1].get<double>()) && within(r[2].get<double>(), r[3].get<double>()));
                EXPECT_LT(r[0].get<double>(), r[2].get<double>());
                EXPECT_LT(r[1].get<double>(), r[3].get<double>());
            }
        }
        EXPECT_GT(named, 3);
        if (park.contains("entrance")) {
            EXPECT_TRUE(within(park["entrance"][0].get<double>(), park["entrance"][1].get<double>()));
        }
        // Its own model stands in the park's frame: x along u, z along v, from the frame's origin.
        const std::string model_name = park.value("model", "skate_" + key);
        const auto model = engine::assets::ModelReader::read_in(many, std::string(PITCH_MODEL_DIR) + "/" + model_name + ".glb").model;
        ASSERT_TRUE(model) << model_name;
        for (const std::string level : {"_lod0", "_lod1", "_collision"}) {
            const int node = model->find_node(model_name + level);
            ASSERT_GE(node, 0) << level;
            const Bounds b = section_parts(*model, node)["*"];
            EXPECT_TRUE(within(b.lo.x, b.lo.z) && within(b.hi.x, b.hi.z)) << level;
        }
    }
}

}  // namespace
}  // namespace citygen
