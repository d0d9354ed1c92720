// The demo buses, trains and Navibus read back as the game reads them, against the vehicle
// interior files: every section with its three levels under the names the vehicles look for, the
// glazing materials, sections standing on the road or the rail top at their own centre, and rooms
// that fit inside the bodies with their doors where the model has door panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "engine/io/json_file.h"
#include "tests/tools/citygen/model_parts.h"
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

}  // namespace
}  // namespace citygen
