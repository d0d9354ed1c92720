#pragma once
// The building data tables on a scratch data folder: outlines written from world metres as the
// demo city writes them (flat [lon, lat, ...] lists or [lon, lat] pairs), gzip-compressed files,
// and every table forgotten around each test.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/compression.h"
#include "src/systems/bdtopo_index.h"
#include "src/systems/building_passages.h"
#include "src/systems/building_tags.h"
#include "src/systems/lidar_roofs.h"
#include "tests/support/ground_fixture.h"

namespace game {

class BuildingDataTest : public GroundFixture {
public:
    // "lon, lat, lon, lat, ..." of world points.
    [[nodiscard]] static std::string flat(const std::vector<glm::dvec2>& points) {
        std::string out;
        for (const glm::dvec2 p : points) {
            const glm::dvec2 g = TerrainManager::world_to_gps(p);
            out += engine::format("%s%.12f, %.12f", out.empty() ? "" : ", ", g.x, g.y);
        }
        return out;
    }
    // "[[lon, lat], ...]" of world points.
    [[nodiscard]] static std::string pairs(const std::vector<glm::dvec2>& points) {
        std::string out;
        for (const glm::dvec2 p : points) out += (out.empty() ? "" : ", ") + gps(p.x, p.y);
        return "[" + out + "]";
    }
    [[nodiscard]] static std::vector<glm::dvec2> rect(double x0, double z0, double x1, double z1) {
        return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    }

protected:
    void SetUp() override {
        GroundFixture::SetUp();
        forget();
    }
    void TearDown() override {
        forget();
        GroundFixture::TearDown();
    }
    static void forget() {
        BdTopoIndex::clear();
        BuildingTags::clear();
        LidarRoofs::clear();
        BuildingPassages::clear();
    }
    void write_gz(const std::string& relative, const std::string& text) const {
        write(relative, engine::io::gzip_compress(text));
    }
    [[nodiscard]] int count_logged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : logged) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

}  // namespace game
