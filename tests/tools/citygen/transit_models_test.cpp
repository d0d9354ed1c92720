// The demo buses, trains and Navibus read back as the game reads them, against the vehicle
// interior files: every section with its three levels under the names the vehicles look for, the
// glazing materials, sections standing on the road or the rail top at their own centre, and rooms
// that fit inside the bodies with their doors where the model has door panels; the trains' bodies
// in their livery, each vertex naming its part where it stands, the boat's hull in its colours,
// and the files the same on every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/io/json_file.h"
#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/transit_bus_body.h"
#include "tools/citygen/transit_models.h"

namespace citygen {
namespace {

namespace fs = std::filesystem;
using engine::io::Json;

Json rooms_of(const char* file) {
    const auto doc = engine::io::read_json(fs::path(BRUMALINE_SOURCE_DIR) / "data/vehicles" / file, "Test");
    return doc && doc->is_object() ? *doc : Json::object();
}

class TransitModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("citygen_transit_models_" + std::to_string(::getpid()));
        written = write_transit_models(dir);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Checks every section of the plans against its model file and its room.
    static void check(const std::vector<VehicleModelPlan>& plans, const Json& rooms) {
        for (const VehicleModelPlan& v : plans) {
            SCOPED_TRACE(v.file);
            const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, v.file);
            ASSERT_TRUE(r) << r.error;
            for (const VehicleSectionPlan& s : v.sections) {
                SCOPED_TRACE(s.name);
                const float hw = v.width / 2.0f, hz = s.length / 2.0f;
                for (int level = 0; level < 3; ++level) {
                    const std::string name = std::string(s.name) + "_lod" + std::to_string(level);
                    const int node = r.model->find_node(name);
                    ASSERT_GE(node, 0) << name;
                    if (v.nested) {
                        EXPECT_EQ(r.model->nodes[static_cast<std::size_t>(node)].parent, r.model->find_node(s.name)) << name;
                    }
                    const std::map<std::string, Bounds> parts = section_parts(*r.model, node);
                    ASSERT_TRUE(parts.contains("*") && parts.contains(v.glass_material) && parts.contains(v.body_material)) << name;
                    const Bounds& all = parts.at("*");
                    EXPECT_NEAR(all.lo.x, -hw, 0.01f);
                    EXPECT_NEAR(all.hi.x, hw, 0.01f);
                    EXPECT_NEAR(all.hi.z, hz, 0.01f);
                    EXPECT_NEAR(all.lo.z, -hz, s.cab && level < 2 ? 0.2f : 0.01f);
                    EXPECT_GE(all.lo.y, 0.0f);
                    EXPECT_NEAR(all.hi.y, v.height, 0.01f);
                }
                if (v.nested) {
                    EXPECT_GE(r.model->find_node(std::string(s.name) + "_shadow"), 0);
                }
                ASSERT_TRUE(rooms.contains(s.name));
                const Json& room = rooms[s.name];
                EXPECT_LT(room.value("half_width", 9.0), hw);
                EXPECT_GE(room.value("z_min", -9e9), -hz - 1e-6);
                EXPECT_LE(room.value("z_max", 9e9), hz + 1e-6);
                EXPECT_NEAR(room.value("floor", 0.0), v.floor, 1e-6);
                // The room's doors are the model's door panels.
                const Json doors = room.value("doors", Json::array());
                EXPECT_EQ(doors.size(), s.doors.size() + (room.contains("driver") && s.doors.empty() ? 1U : 0U));
                for (std::size_t k = 0; k < s.doors.size() && k < doors.size(); ++k) EXPECT_NEAR(doors[k][0].get<double>(), s.doors[k], 1e-6);
                for (const Json& seat : room.value("seats", Json::array())) {
                    EXPECT_LT(std::abs(seat[0].get<double>()), room.value("half_width", 0.0));
                    EXPECT_GE(seat[1].get<double>(), room.value("z_min", 0.0));
                    EXPECT_LE(seat[1].get<double>(), room.value("z_max", 0.0));
                }
            }
            if (v.seat_section != nullptr) {
                const int seat = r.model->find_node(std::string(v.seat_section) + "_seat");
                ASSERT_GE(seat, 0);
                EXPECT_EQ(r.model->nodes[static_cast<std::size_t>(seat)].parent, r.model->find_node(v.seat_section));
            }
        }
    }
    static inline fs::path dir;
    static inline bool written = false;
};

TEST_F(TransitModels, EveryBusSectionHasItsLevelsItsGlazingAndARoomThatFits) {
    ASSERT_TRUE(written);
    const Json rooms = rooms_of("interieurs_bus.json");
    for (const char* name : {"Std", "ArtFront", "ArtRear", "BwFront", "BwMid", "BwRear"}) {
        ASSERT_TRUE(rooms.contains(name)) << name;
        EXPECT_EQ(rooms[name].value("door_side", 0), 1) << name;  // bus doors are on the right
    }
    check(bus_model_plans(), rooms);
}

// A bus shows its doors on the right alone (the door's lower panel stands 3 cm inside the side),
// its wheels on the road, and its front the sign face over the windscreen.
TEST_F(TransitModels, BusesHaveTheirDoorsOnTheRightTheirWheelsAndASignFace) {
    ASSERT_TRUE(written);
    for (const VehicleModelPlan& v : bus_model_plans()) {
        SCOPED_TRACE(v.file);
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, v.file);
        ASSERT_TRUE(r) << r.error;
        const float hw = v.width / 2.0f;
        for (const VehicleSectionPlan& s : v.sections) {
            SCOPED_TRACE(s.name);
            const std::map<std::string, Bounds> parts = section_parts(*r.model, r.model->find_node(std::string(s.name) + "_lod0"));
            int left = 0, right = 0;
            const int node = r.model->find_node(std::string(s.name) + "_lod0");
            for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<size_t>(r.model->nodes[static_cast<size_t>(node)].mesh)].surfaces) {
                if (r.model->materials[static_cast<size_t>(surface.material)].name != "bus_body") continue;
                for (const glm::vec3& p : surface.arrays.positions) {
                    if (std::abs(p.x + hw - 0.03f) < 1e-3f) ++left;
                    if (std::abs(p.x - hw + 0.03f) < 1e-3f) ++right;
                }
            }
            EXPECT_EQ(left, 0);
            EXPECT_GT(right, 0);
            ASSERT_TRUE(parts.contains("pneu"));
            EXPECT_NEAR(parts.at("pneu").lo.y, 0.0f, 0.01f);
            EXPECT_EQ(parts.contains("bus_girouette"), s.cab);
        }
    }
}

// What the bus body shader reads: every door leaf stands in a door opening on the right, the
// front leaf sliding forward and the rear one back; the sign face's u runs across it from the
// viewer's left to right about its part's number and its v up; the wheels stand clear of the
// doorways; and every surface of the body names its parts (a surface without them would be
// painted as nothing).
TEST_F(TransitModels, BusBodiesNameTheirPartsAsTheShaderReadsThem) {
    ASSERT_TRUE(written);
    for (const VehicleModelPlan& v : bus_model_plans()) {
        SCOPED_TRACE(v.file);
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, v.file);
        ASSERT_TRUE(r) << r.error;
        for (const VehicleSectionPlan& s : v.sections) {
            SCOPED_TRACE(s.name);
            const auto in_door = [&](float z) {
                return std::any_of(s.doors.begin(), s.doors.end(), [&](float d) { return std::abs(z - d) < 0.65f + 1e-3f; });
            };
            std::array<int, 3> triangles{};
            for (int level = 0; level < 3; ++level) {
                SCOPED_TRACE(level);
                const auto& n = r.model->nodes[static_cast<size_t>(r.model->find_node(std::string(s.name) + "_lod" + std::to_string(level)))];
                std::set<std::pair<float, float>> leaves;  // (door, way)
                int sign_vertices = 0;
                for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<size_t>(n.mesh)].surfaces) {
                    const std::string material = r.model->materials[static_cast<size_t>(surface.material)].name;
                    triangles[static_cast<size_t>(level)] += static_cast<int>(surface.arrays.indices.size() / 3);
                    if (material == v.glass_material) continue;
                    const auto& a = surface.arrays;
                    ASSERT_EQ(a.uvs.size(), a.positions.size()) << material;
                    ASSERT_EQ(a.colors.size(), a.positions.size()) << material;
                    for (size_t i = 0; i < a.positions.size(); ++i) {
                        const glm::vec3 p = a.positions[i];
                        const int part = static_cast<int>(std::lround(a.uvs[i].x));
                        ASSERT_GE(part, 0);
                        ASSERT_LT(part, BUS_PARTS);
                        if (part == BUS_DOOR || part == BUS_DOOR_GLAZING) {
                            EXPECT_GT(p.x, v.width / 2.0f - 0.2f) << p.z;
                            const auto door = std::find_if(s.doors.begin(), s.doors.end(), [&](float d) { return std::abs(p.z - d) < 0.65f + 1e-3f; });
                            ASSERT_NE(door, s.doors.end()) << p.z;
                            EXPECT_EQ(a.uvs[i].y, p.z < *door ? -1.0f : 1.0f) << p.z;
                            leaves.insert({*door, a.uvs[i].y});
                        }
                        if (part == BUS_TYRE || part == BUS_HUB) {
                            EXPECT_FALSE(in_door(p.z)) << p.z;
                        }
                        if (material == "bus_girouette") {
                            ++sign_vertices;
                            EXPECT_EQ(part, BUS_SIGN);
                        }
                    }
                    if (material != "bus_girouette") continue;
                    // The viewer faces the bus's front (toward +z): their left is +x.
                    for (size_t i = 0; i < a.positions.size(); ++i) {
                        const float u = a.uvs[i].x - static_cast<float>(BUS_SIGN);
                        EXPECT_GE(u, -0.4f - 1e-4f);
                        EXPECT_LE(u, 0.4f + 1e-4f);
                        for (size_t k = 0; k < a.positions.size(); ++k) {
                            if (a.positions[k].x > a.positions[i].x + 0.1f) {
                                EXPECT_LT(a.uvs[k].x, a.uvs[i].x);
                            }
                            if (a.positions[k].y > a.positions[i].y + 0.1f) {
                                EXPECT_GT(a.uvs[k].y, a.uvs[i].y);
                            }
                        }
                    }
                }
                EXPECT_EQ(sign_vertices > 0, s.cab && level < 2);
                // At the near and middle levels, two leaves for every door.
                EXPECT_EQ(leaves.size(), level < 2 ? 2 * s.doors.size() : 0U);
            }
            // A shaped body near, fewer faces at each level away, a box far off.
            EXPECT_GT(triangles[0], triangles[1]);
            EXPECT_GE(triangles[1], 500);
            EXPECT_LE(triangles[0], 6000);
            EXPECT_LT(triangles[2], 150);
        }
    }
}

TEST_F(TransitModels, EveryTrainSectionHasItsLevelsAShadowAWindowSeatAndARoom) {
    ASSERT_TRUE(written);
    const Json rooms = rooms_of("interieurs_train.json");
    check(train_model_plans(), rooms);
    // The rider's window seat of the regional trains lies inside the room, against the wall.
    for (const char* name : {"AgcMid", "RegMid"}) {
        const Json& room = rooms[name];
        EXPECT_LT(std::abs(TRAIN_WINDOW_SEAT[0]), room.value("half_width", 0.0) - 0.2);
        EXPECT_GT(std::abs(TRAIN_WINDOW_SEAT[0]), room.value("half_width", 0.0) - 0.5);
        EXPECT_LT(std::abs(TRAIN_WINDOW_SEAT[1]), 8.0);  // within a metre of the car's walls' ends
    }
}

// A train section stands on its bogies' wheels at its near and middle levels; a cab's roof
// falls toward its nose, and the near cab carries its pantograph folded in the roof's well,
// its head at the roof's height.
TEST_F(TransitModels, TrainsStandOnTheirBogiesAndTheirCabsCarryTheirNoseAndPantograph) {
    ASSERT_TRUE(written);
    for (const VehicleModelPlan& v : train_model_plans()) {
        SCOPED_TRACE(v.file);
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, v.file);
        ASSERT_TRUE(r) << r.error;
        for (const VehicleSectionPlan& s : v.sections) {
            SCOPED_TRACE(s.name);
            const float hz = s.length / 2.0f;
            for (int level = 0; level < 3; ++level) {
                const int node = r.model->find_node(std::string(s.name) + "_lod" + std::to_string(level));
                const std::map<std::string, Bounds> parts = section_parts(*r.model, node);
                EXPECT_EQ(parts.contains("pneu"), level < 2) << level;
                if (level == 2 || !parts.contains("pneu")) continue;
                EXPECT_NEAR(parts.at("pneu").lo.y, 0.0f, 0.01f) << level;
                EXPECT_NEAR(parts.at("pneu").hi.y, s.cab && level == 0 ? v.height : 0.9f, 0.01f) << level;
                // The body's highest point over the cab's first half metre.
                float nose_top = -1.0f;
                const auto& n = r.model->nodes[static_cast<size_t>(node)];
                for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<size_t>(n.mesh)].surfaces) {
                    if (r.model->materials[static_cast<size_t>(surface.material)].name != v.body_material) continue;
                    for (const glm::vec3& p : surface.arrays.positions) {
                        if (p.z < -hz + 0.5f) nose_top = std::max(nose_top, p.y);
                    }
                }
                if (s.cab) {
                    EXPECT_LT(nose_top, v.height - 0.5f) << level;
                } else {
                    EXPECT_NEAR(nose_top, v.height, 0.01f) << level;
                }
            }
        }
    }
}

TEST_F(TransitModels, TheNavibusHasItsLevelsItsLightsAndItsSaloon) {
    ASSERT_TRUE(written);
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, NAVIBUS_MODEL);
    ASSERT_TRUE(r) << r.error;
    const Json rooms = rooms_of("interieurs_navibus.json");
    ASSERT_TRUE(rooms.contains("Navibus"));
    const Json& boat = rooms["Navibus"];
    EXPECT_EQ(boat.value("width", 0.0), 5.2);
    EXPECT_EQ(boat.value("length", 0.0), 20.0);
    EXPECT_EQ(boat.value("floor", 0.0), 1.0);
    ASSERT_TRUE(boat.contains("lights") && boat["lights"].contains("saloon"));
    const Json& lamp = boat["lights"]["saloon"];
    ASSERT_EQ(lamp.size(), 3U);
    for (int level = 0; level < 3; ++level) {
        const int node = r.model->find_node("Navibus_lod" + std::to_string(level));
        ASSERT_GE(node, 0);
        const Bounds all = section_parts(*r.model, node).at("*");
        // Hull coordinates: 5.2 × 20 m about the centre, below and above the water line.
        EXPECT_NEAR(all.hi.x - all.lo.x, 5.2f, 0.01f);
        EXPECT_NEAR(all.hi.z - all.lo.z, 20.0f, 0.01f);
        EXPECT_LT(all.lo.y, 0.0f);
        // The saloon lamp hangs under the roof, above the deck.
        EXPECT_GT(lamp[1].get<double>(), boat.value("floor", 0.0) + 1.5);
        EXPECT_LT(lamp[1].get<double>(), all.hi.y);
    }
    EXPECT_GE(r.model->find_node("Navibus_lights"), 0);
}

// Where each part a train body's vertex names may stand, against the section's own measures;
// the near and middle bodies name their stripe, band and roof, a section with doors its doors and
// a cab its front, and every vertex carries its part's one tone.
TEST_F(TransitModels, TrainBodiesWearTheirLiveryPartByPart) {
    ASSERT_TRUE(written);
    for (const VehicleModelPlan& v : train_model_plans()) {
        SCOPED_TRACE(v.file);
        ASSERT_NE(v.livery, Livery::none);
        const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, v.file);
        ASSERT_TRUE(r) << r.error;
        const float window_top = std::min(v.height - 0.35f, v.floor + 2.05f);
        std::map<int, std::set<std::array<float, 3>>> tones;  // by part, across the whole train
        for (const VehicleSectionPlan& s : v.sections) {
            SCOPED_TRACE(s.name);
            const float hz = s.length / 2.0f;
            for (int level = 0; level < 3; ++level) {
                SCOPED_TRACE(level);
                const auto& n = r.model->nodes[static_cast<size_t>(r.model->find_node(std::string(s.name) + "_lod" + std::to_string(level)))];
                std::map<int, int> count;
                for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<size_t>(n.mesh)].surfaces) {
                    if (r.model->materials[static_cast<size_t>(surface.material)].name != v.body_material) continue;
                    const auto& a = surface.arrays;
                    ASSERT_EQ(a.colors.size(), a.positions.size());
                    ASSERT_EQ(a.uvs.size(), a.positions.size());
                    for (size_t i = 0; i < a.positions.size(); ++i) {
                        const glm::vec3 p = a.positions[i];
                        const int part = static_cast<int>(std::lround(a.uvs[i].x));
                        ++count[part];
                        tones[part].insert({a.colors[i].r, a.colors[i].g, a.colors[i].b});
                        switch (part) {
                        case TRAIN_DOOR: {
                            const bool at_door = std::any_of(s.doors.begin(), s.doors.end(), [&](float d) { return std::abs(p.z - d) <= 0.65f + 1e-3f; });
                            EXPECT_TRUE(at_door) << p.z;
                            EXPECT_LE(p.y, window_top + 0.25f + 1e-3f);
                            break;
                        }
                        case TRAIN_BAND:
                            EXPECT_GE(p.y, window_top - 1e-3f);
                            EXPECT_LE(p.y, window_top + 0.25f + 1e-3f);
                            break;
                        case TRAIN_STRIPE: EXPECT_LE(p.y, v.floor + 0.35f + 1e-3f); break;
                        case TRAIN_SKIRT: EXPECT_LE(p.y, std::max(v.floor, 0.75f) + 1e-3f); break;  // under the floor, or the bogies' frames
                        case TRAIN_FRONT: EXPECT_LE(p.z, -hz + 1e-3f); break;
                        case TRAIN_ROOF: EXPECT_GE(p.y, window_top - 1e-3f); break;
                        case TRAIN_PAINT: break;
                        default: ADD_FAILURE() << "part " << part;
                        }
                    }
                }
                EXPECT_GT(count[TRAIN_PAINT], 0);
                EXPECT_GT(count[TRAIN_ROOF], 0);
                if (level == 2) continue;
                EXPECT_GT(count[TRAIN_STRIPE], 0);
                EXPECT_GT(count[TRAIN_BAND], 0);
                EXPECT_GT(count[TRAIN_SKIRT], 0);
                EXPECT_EQ(count[TRAIN_DOOR] > 0, !s.doors.empty());
                EXPECT_EQ(count[TRAIN_FRONT] > 0, s.cab);
            }
        }
        for (const auto& [part, set] : tones) EXPECT_EQ(set.size(), 1U) << "part " << part;
        // The paint and the band differ at a glance.
        ASSERT_TRUE(tones.contains(TRAIN_PAINT) && tones.contains(TRAIN_BAND));
        const auto paint = *tones[TRAIN_PAINT].begin(), band = *tones[TRAIN_BAND].begin();
        EXPECT_GT(std::abs(paint[0] - band[0]) + std::abs(paint[1] - band[1]) + std::abs(paint[2] - band[2]), 0.3f);
    }
}

// Behind its bow, the boat's hull is dark under the water line, white above it and green under
// the deck's edge, face by face (no face takes a neighbouring band's colour at a corner).
TEST_F(TransitModels, TheNavibusHullWearsTheNetworksColours) {
    ASSERT_TRUE(written);
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, NAVIBUS_MODEL);
    ASSERT_TRUE(r) << r.error;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const auto& n = r.model->nodes[static_cast<size_t>(r.model->find_node("Navibus_lod" + std::to_string(level)))];
        int under = 0, topside = 0, band = 0;
        for (const engine::assets::ModelSurface& surface : r.model->meshes[static_cast<size_t>(n.mesh)].surfaces) {
            if (r.model->materials[static_cast<size_t>(surface.material)].name != "coque") continue;
            const auto& a = surface.arrays;
            ASSERT_EQ(a.colors.size(), a.positions.size());
            for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
                const glm::vec3 mid = (a.positions[a.indices[t]] + a.positions[a.indices[t + 1]] + a.positions[a.indices[t + 2]]) / 3.0f;
                if (mid.z < -6.9f || std::abs(mid.x) < 2.55f) continue;  // the sides behind the bow, whose sheer rises
                for (size_t k = t; k < t + 3; ++k) {
                    const glm::vec4 c = a.colors[a.indices[k]];
                    if (mid.y < 0.0f) {
                        EXPECT_LT(c.r + c.g + c.b, 0.3f) << mid.y;
                    } else if (mid.y < 0.5f) {
                        EXPECT_GT(std::min({c.r, c.g, c.b}), 0.8f) << mid.y;
                    } else if (mid.y < 1.0f) {
                        EXPECT_GT(c.g, 2.0f * c.r) << mid.y;
                    }
                }
                ++(mid.y < 0.0f ? under : mid.y < 0.5f ? topside : band);
            }
        }
        EXPECT_GT(under, 0);
        EXPECT_GT(topside, 0);
        EXPECT_GT(band, 0);
    }
}

TEST_F(TransitModels, TheFilesAreTheSameOnEveryRun) {
    ASSERT_TRUE(written);
    const fs::path again = dir.string() + "_encore";
    ASSERT_TRUE(write_transit_models(again));
    const auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    size_t compared = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(bytes(e.path()), bytes(again / fs::relative(e.path(), dir))) << e.path();
        ++compared;
    }
    EXPECT_GE(compared, 8U);
    std::error_code ec;
    fs::remove_all(again, ec);
}

}  // namespace
}  // namespace citygen
