#pragma once
// Decks written into the data folder from world metres, and water maps whose wet columns are
// given in world x, for the bridge builder's tests.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/json_file.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/water_map.h"
#include "tests/support/ground_fixture.h"

namespace game {

struct TestDeck {
    std::string id = "way/1";
    std::string kind = "road";
    std::string wikidata;
    double x0 = 0.0, x1 = 100.0;  // axis along +x at z
    double z = 0.0;
    double half_width = 5.0;      // m either side of the axis
    double height = 10.0;         // m, flat profile
};

inline TestDeck test_deck(std::string id, std::string kind, double x0, double x1, double height) {
    TestDeck d;
    d.id = std::move(id);
    d.kind = std::move(kind);
    d.x0 = x0;
    d.x1 = x1;
    d.height = height;
    return d;
}

class BridgeFixture : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        BridgeDecks::clear();
    }
    void TearDown() override {
        BridgeDecks::clear();
        GroundFixture::TearDown();
    }

    // Writes the decks to the bridges file; each is a rectangle around its axis.
    void write_decks(const std::vector<TestDeck>& decks) {
        std::string list;
        for (const TestDeck& d : decks) {
            if (!list.empty()) list += ",";
            const double h = d.half_width;
            list += engine::format(
                R"({"id": "%s", "name": "Pont", "wikidata": "%s", "kind": "%s", "layer": 0,
                    "outline": [%s, %s, %s, %s], "axis": [%s, %s], "profile": [[0, %.3f], [%.3f, %.3f]]})",
                d.id.c_str(), d.wikidata.c_str(), d.kind.c_str(), gps(d.x0, d.z - h).c_str(), gps(d.x1, d.z - h).c_str(),
                gps(d.x1, d.z + h).c_str(), gps(d.x0, d.z + h).c_str(), gps(d.x0, d.z).c_str(), gps(d.x1, d.z).c_str(), d.height,
                d.x1 - d.x0, d.height);
        }
        write(std::string(BridgeDecks::FILE), "{\"bridges\": [" + list + "]}");
    }

    // A water map of one river (level `level`, depth 8 m) wet where world x lies in [wet_x0, wet_x1),
    // in columns of 10 m from x = −500, over z −500 … 500.
    static std::unique_ptr<WaterMap> water(double wet_x0, double wet_x1, double level = 3.0) {
        const glm::dvec2 nw = TerrainManager::world_to_gps({-500.0, -500.0});
        const glm::dvec2 se = TerrainManager::world_to_gps({500.0, 500.0});
        const int cols = 100;
        const double lon_step = (se.x - nw.x) / cols;
        const double mean_lat = (nw.y + se.y) / 2.0 * M_PI / 180.0;
        const double step = lon_step * 111320.0 * std::cos(mean_lat);
        const double lat_step = step / 111320.0;
        const int rows = static_cast<int>(std::ceil((nw.y - se.y) / lat_step)) + 1;
        std::vector<uint8_t> mask(static_cast<size_t>(cols) * rows * 2, 0);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const double x = -500.0 + 10.0 * (c + 0.5);
                if (x >= wet_x0 && x < wet_x1) mask[(static_cast<size_t>(r) * cols + c) * 2] = 1;
            }
        }
        const engine::io::Json doc = {
            {"bbox", {nw.x, se.y, se.x, nw.y}},
            {"mask_step_m", step},
            {"bodies", {{{"id", "loire"}, {"name", "La Loire"}, {"kind", "river"}, {"level", level}, {"depth", 8.0}}}}};
        auto map = std::make_unique<WaterMap>();
        map->load_from(doc, cols, rows, std::move(mask));
        return map;
    }
};

}  // namespace game
