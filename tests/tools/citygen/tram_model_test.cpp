// The demo tram model read back as the game reads it, against the vehicle interior file: three
// section nodes with their origin on the track at the section's centre, the cab's rounded nose,
// the green band and the pantograph, the interior materials
// the night lighting looks for, and rooms that fit inside the bodies with their doors where the
// model has them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include <glm/geometric.hpp>

#include "engine/assets/model_reader.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/tram_model.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;

TEST(TramModel, SectionsStandOnTheTrackAndTheirRoomsFitInside) {
    const fs::path dir = fs::temp_directory_path() / ("citygen_tram_model_" + std::to_string(::getpid()));
    ASSERT_TRUE(write_tram_model(dir));
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, TRAM_MODEL);
    ASSERT_TRUE(r) << r.error;
    std::set<std::string> materials;
    for (const engine::assets::ModelMaterial& m : r.model->materials) materials.insert(m.name);
    for (const char* name : {"light", "ceiling", "floor", "seat", "pole", "door"}) EXPECT_TRUE(materials.contains(name)) << name;

    const auto rooms = engine::io::read_json(fs::path(BRUMALINE_SOURCE_DIR) / "data/vehicles/interieurs_tram.json", "Test");
    ASSERT_TRUE(rooms && rooms->is_object());
    const std::map<std::string, float> lengths = {{"Cab", 9.0f}, {"Middle", 7.5f}, {"Bellows", 0.5f}};
    for (const auto& [name, length] : lengths) {
        SCOPED_TRACE(name);
        const int node = r.model->find_node(name);
        ASSERT_GE(node, 0);
        const std::map<std::string, Bounds> parts = section_parts(*r.model, node);
        // The body without what stands on its roof.
        Bounds all;
        for (const auto& [material, b] : parts) {
            if (material == "*" || material == "equipement") continue;
            all.add(b.lo);
            all.add(b.hi);
        }
        // On the track at the section's centre: 2.4 m wide, its length along z (the cab's
        // rounded nose beyond it), from the rail up.
        EXPECT_NEAR(all.lo.x, -1.2f, 0.01f);
        EXPECT_NEAR(all.hi.x, 1.2f, 0.01f);
        EXPECT_NEAR(all.hi.z, length / 2.0f, 0.01f);
        EXPECT_NEAR(all.lo.z, -length / 2.0f - (name == "Cab" ? 0.55f : 0.0f), name == "Cab" ? 0.1f : 0.01f);
        EXPECT_GE(all.lo.y, 0.0f);
        EXPECT_NEAR(all.hi.y, 3.3f, 0.01f);
        // The network's green band along the foot, and on the middle car's roof the pantograph
        // reaching up toward the line.
        ASSERT_TRUE(parts.contains("livree"));
        EXPECT_LT(parts.at("livree").hi.y, 1.0f);
        if (name == "Middle") {
            ASSERT_TRUE(parts.contains("equipement"));
            EXPECT_GT(parts.at("equipement").hi.y, 4.2f);
        }

        ASSERT_TRUE(rooms->contains(name));
        const engine::io::Json& room = (*rooms)[name];
        EXPECT_LE(room.value("half_width", 1.0), 1.1);
        EXPECT_GE(room.value("z_min", -1.0), -length / 2.0 - 1e-6);
        EXPECT_LE(room.value("z_max", 1.0), length / 2.0 + 1e-6);
        ASSERT_TRUE(parts.contains("floor") && parts.contains("ceiling"));
        EXPECT_NEAR(parts.at("floor").hi.y, room.value("floor", 0.35), 0.01);
        EXPECT_NEAR(parts.at("ceiling").lo.y, room.value("ceiling", 2.9), 0.01);
        // Every door of the room opens where the model has a door panel.
        for (const engine::io::Json& door : room.value("doors", engine::io::Json::array())) {
            ASSERT_TRUE(parts.contains("door"));
            const double z = door[0].get<double>();
            EXPECT_GE(z - door[1].get<double>() / 2.0, parts.at("door").lo.z - 0.01);
            EXPECT_LE(z + door[1].get<double>() / 2.0, parts.at("door").hi.z + 0.01);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Whether the ray from `from` along `dir` meets the triangle within `reach`.
bool ray_hits(glm::vec3 from, glm::vec3 dir, glm::vec3 a, glm::vec3 b, glm::vec3 c, float reach) {
    const glm::vec3 e1 = b - a, e2 = c - a, q = glm::cross(dir, e2);
    const float det = glm::dot(e1, q);
    if (std::abs(det) < 1e-9f) return false;
    const glm::vec3 t = from - a;
    const float u = glm::dot(t, q) / det;
    const glm::vec3 r = glm::cross(t, e1);
    const float v = glm::dot(dir, r) / det;
    const float along = glm::dot(e2, r) / det;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f && along > 1e-4f && along < reach;
}

// The destination sign stands on the cab where the tram puts it (2.867 m up, 3.671 m toward
// the front, facing forward tilted 28°): nothing of the cab stands in front of its face, and the
// dark housing it sits on lies just behind it. Each section kind is drawn in a number of
// triangles that a rounded body takes and a plain box does not.
TEST(TramModel, TheCabShowsItsSignAndTheSectionsTheirShapes) {
    const fs::path dir = fs::temp_directory_path() / ("citygen_tram_sign_" + std::to_string(::getpid()));
    ASSERT_TRUE(write_tram_model(dir));
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, TRAM_MODEL);
    ASSERT_TRUE(r) << r.error;
    const glm::vec3 origin(0.0f, 2.867f, -3.671f), across(-1.0f, 0.0f, 0.0f), up(0.0f, 0.8824f, 0.4705f), facing(0.0f, 0.4705f, -0.8824f);
    const std::map<std::string, std::array<int, 2>> triangles = {{"Cab", {700, 6000}}, {"Middle", {700, 6000}}, {"Bellows", {100, 1500}}};
    for (const auto& [name, range] : triangles) {
        SCOPED_TRACE(name);
        const int node = r.model->find_node(name);
        ASSERT_GE(node, 0);
        int count = 0, blocked = 0, housing = 0;
        for (std::size_t n = 0; n < r.model->nodes.size(); ++n) {
            int at = static_cast<int>(n);
            while (at >= 0 && at != node) at = r.model->nodes[static_cast<std::size_t>(at)].parent;
            if (at != node || r.model->nodes[n].mesh < 0) continue;
            for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<std::size_t>(r.model->nodes[n].mesh)].surfaces) {
                const auto& a = surface.arrays;
                const std::string material = r.model->materials[static_cast<std::size_t>(surface.material)].name;
                count += static_cast<int>(a.indices.size() / 3);
                if (name != "Cab") continue;
                for (std::size_t t = 0; t + 2 < a.indices.size(); t += 3) {
                    const glm::vec3 p0 = a.positions[a.indices[t]], p1 = a.positions[a.indices[t + 1]], p2 = a.positions[a.indices[t + 2]];
                    for (const float sx : {-0.85f, -0.4f, 0.0f, 0.4f, 0.85f}) {
                        for (const float sy : {-0.18f, 0.0f, 0.18f}) {
                            const glm::vec3 point = origin + across * sx + up * sy;
                            if (ray_hits(point, facing, p0, p1, p2, 3.0f)) ++blocked;
                            if (material == "joint" && std::abs(sx) < 0.5f && ray_hits(point, -facing, p0, p1, p2, 0.05f)) ++housing;
                        }
                    }
                }
            }
        }
        EXPECT_GE(count, range[0]);
        EXPECT_LE(count, range[1]);
        if (name != "Cab") continue;
        EXPECT_EQ(blocked, 0);
        EXPECT_GE(housing, 9);  // every point of the sign's middle has its housing within 5 cm
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace citygen
