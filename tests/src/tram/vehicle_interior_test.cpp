// Vehicle rooms from their records and the interior files: defaults, every field, the files'
// order, missing files and values of the wrong form.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/tram/vehicle_interior.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// Rooms are kept in static state behind VehicleInterior::for_section, so a room read by one test
// would be found by the next. The fixture therefore empties that state on both sides of each test,
// inside the base class's own set-up and tear-down, while the test's data folder is in place.
class VehicleInteriorFiles : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        VehicleInterior::clear();
    }
    void TearDown() override {
        VehicleInterior::clear();
        DataFolderTest::TearDown();
    }
    // Counts log lines holding the text, not occurrences: a line that names a key twice still
    // counts once.
    [[nodiscard]] int count_logged(std::string_view part) const {
        return static_cast<int>(std::count_if(logged.begin(), logged.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

TEST(VehicleInteriorRecord, AnEmptyRecordIsATwoMetreSquareClosedRoom) {
    const VehicleInterior r = VehicleInterior::from_dict(Json::object());
    // The record stores half the width, so the default of 1.0 gives the 2 m. For the length only
    // the difference of the two ends is checked, not where they lie.
    EXPECT_FLOAT_EQ(r.half_width * 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(r.z_max - r.z_min, 2.0f);
    EXPECT_FALSE(r.open_z_min);
    EXPECT_FALSE(r.open_z_max);
    EXPECT_FLOAT_EQ(r.floor_height, 0.35f);
    EXPECT_FLOAT_EQ(r.ceiling, 2.9f);
    EXPECT_TRUE(r.doors.empty() && r.seats.empty() && r.boxes.empty() && r.passengers.empty() && r.screens.empty());
    EXPECT_FALSE(r.driver.has_value());
    EXPECT_EQ(r.door_side, 0);
}

TEST(VehicleInteriorRecord, EveryKeyFillsItsField) {
    // The two end flags differ so that swapping them would show. The door side is written as a
    // decimal, -1.0, and must come out as the integer -1. The last key matches no field checked
    // here and must not stop the others from being read.
    const Json record = Json::parse(R"({
        "half_width": 1.1, "z_min": -3.0, "z_max": 3.0, "open_z_min": true, "open_z_max": false,
        "floor": 0.4, "ceiling": 2.5, "door_side": -1.0,
        "passengers": [[0.7, 1.0, 3.14, 0.45]], "driver": [0.0, -2.5, 0.0, 0.5],
        "screens": [[0.0, 2.6, 0.5, 1.57]], "doors": [[1.0, 1.3]],
        "boxes": [[0.35, 1.1, -1.0, 1.0]], "seats": [[0.7, 0.5, 0.0]], "ferry_deck": 7})");
    const VehicleInterior r = VehicleInterior::from_dict(record);
    EXPECT_FLOAT_EQ(r.half_width, 1.1f);
    EXPECT_FLOAT_EQ(r.z_min, -3.0f);
    EXPECT_FLOAT_EQ(r.z_max, 3.0f);
    EXPECT_TRUE(r.open_z_min);
    EXPECT_FALSE(r.open_z_max);
    EXPECT_FLOAT_EQ(r.floor_height, 0.4f);
    EXPECT_FLOAT_EQ(r.ceiling, 2.5f);
    EXPECT_EQ(r.door_side, -1);
    ASSERT_EQ(r.passengers.size(), 1u);
    EXPECT_FLOAT_EQ(r.passengers[0].height, 0.45f);
    ASSERT_TRUE(r.driver.has_value());
    // The second number of a driver's row is z, while in a screen's row the second is y. The
    // layouts are not interchangeable, though both rows hold four numbers.
    EXPECT_FLOAT_EQ(r.driver->z, -2.5f);
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_FLOAT_EQ(r.screens[0].y, 2.6f);
    EXPECT_FLOAT_EQ(r.screens[0].yaw, 1.57f);
    // Each corner is a vec2 of x then z, so entries 0 and 2 of the row make min and entries 1 and
    // 3 make max.
    ASSERT_EQ(r.boxes.size(), 1u);
    // [x_min, x_max, z_min, z_max]
    EXPECT_EQ(r.boxes[0].min, glm::vec2(0.35f, -1.0f));
    EXPECT_EQ(r.boxes[0].max, glm::vec2(1.1f, 1.0f));
    ASSERT_EQ(r.seats.size(), 1u);
    EXPECT_FLOAT_EQ(r.seats[0].z, 0.5f);

    // A door at z 1.0 of width 1.3 takes a body from 0.57 to 1.43 (within a float of the edges).
    for (const auto& [z, want] : {std::pair{0.5705f, 0}, {1.4295f, 0}, {1.0f, 0}, {0.5695f, -1}, {1.4305f, -1}}) {
        // The result is the door's index, or -1 for none. Half of 1.3 is 0.65, and the passable
        // half is 0.43, so 0.22 m is kept clear at each jamb: 1.0 - 0.43 = 0.57 and 1.0 + 0.43 =
        // 1.43.
        EXPECT_EQ(r.door_at(z), want) << z;
    }
    // Wall clamps of a room 1.1 m half wide.
    EXPECT_EQ(r.clamp_walls({2.0f, 0.0f}), glm::vec2(0.88f, 0.0f));
    // The closed end holds the body 0.22 m off the wall, 3.0 - 0.22 = 2.78, the same margin that
    // turns 1.1 into 0.88 at the side. An open end applies no limit, so a body can walk on into
    // the next section.
    EXPECT_NEAR(r.clamp_walls({0.0f, 5.0f}).y, 2.78f, 1e-6f);
    EXPECT_EQ(r.clamp_walls({0.0f, -5.0f}), glm::vec2(0.0f, -5.0f));  // open end
    // A taken seat is passed over; one exactly at reach is out of it.
    EXPECT_EQ(r.nearest_seat({0.7f, 0.5f}, 1.3f), 0);
    // The list holds seat indices. With the only seat taken, the search returns -1 even though the
    // body stands right on it.
    const int taken[] = {0};
    EXPECT_EQ(r.nearest_seat({0.7f, 0.5f}, 1.3f, taken), -1);
    // The distance is 1.8 - 0.5 = 1.3 along z, equal to the reach, so the comparison has to be
    // strict.
    EXPECT_EQ(r.nearest_seat({0.7f, 1.8f}, 1.3f), -1);
}

TEST(VehicleInteriorRecord, DriversOfAnotherLengthMeanNone) {
    // One number too few, one too many and none at all: a row that is not exactly four long leaves
    // the optional empty instead of giving a partly filled driver.
    for (const char* driver : {"[0.0, 1.0, 0.0]", "[0.0, 1.0, 0.0, 0.5, 1.0]", "[]"}) {
        const Json record = Json::parse(std::string(R"({"driver": )") + driver + "}");
        EXPECT_FALSE(VehicleInterior::from_dict(record).driver.has_value()) << driver;
    }
}

TEST_F(VehicleInteriorFiles, RoomsComeFromTheFilesInOrderLaterOnesReplacing) {
    // "Cab" stands in two files on purpose: 1.1 from the tram file, then 1.2 from the bus file.
    // Finding 1.2 shows that the bus file is applied after the tram file.
    write("vehicles/interieurs_tram.json", R"({"Cab": {"half_width": 1.1}, "Middle": {"z_max": 3.75}})");
    write("vehicles/interieurs_bus.json", R"({"Cab": {"half_width": 1.2}, "Bus": {"ceiling": 2.3}})");
    // Valid JSON whose root is a list, not an object of named sections. It adds no room and must
    // not disturb those of the other two files.
    write("vehicles/interieurs_train.json", R"([1, 2, 3])");
    const VehicleInterior* cab = VehicleInterior::for_section("Cab");
    ASSERT_NE(cab, nullptr);
    EXPECT_FLOAT_EQ(cab->half_width, 1.2f);
    ASSERT_NE(VehicleInterior::for_section("Middle"), nullptr);
    EXPECT_FLOAT_EQ(VehicleInterior::for_section("Middle")->z_max, 3.75f);
    EXPECT_FLOAT_EQ(VehicleInterior::for_section("Bus")->ceiling, 2.3f);
    EXPECT_EQ(VehicleInterior::for_section("Bellows"), nullptr);
    // Shared: the same room each time; the files are read once.
    EXPECT_EQ(VehicleInterior::for_section("Cab"), cab);
    // The train file gave nothing but does exist, so it must not be reported as missing.
    EXPECT_EQ(count_logged("absents"), 0);
}

TEST_F(VehicleInteriorFiles, MissingFilesAreNamedAndTheOthersStillRead) {
    write("vehicles/interieurs_tram.json", R"({"Cab": {}})");
    EXPECT_NE(VehicleInterior::for_section("Cab"), nullptr);
    // One line for each of the two files not written above, each carrying its own file name.
    EXPECT_EQ(count_logged("Intérieurs des véhicules absents : "), 2);
    EXPECT_EQ(count_logged("interieurs_train.json"), 1);
    EXPECT_EQ(count_logged("interieurs_bus.json"), 1);
    // Asked again: no new warning.
    EXPECT_EQ(VehicleInterior::for_section("Middle"), nullptr);
    // A name that is not found returns null without reading the files again, otherwise the count
    // would grow to 4.
    EXPECT_EQ(count_logged("absents"), 2);
}

TEST_F(VehicleInteriorFiles, ValuesOfTheWrongFormAreSkippedWithAWarningNamingTheFile) {
    // Six values are wrong here: the width, the flag given as a number, two of the three doors,
    // the boxes and the driver. The floor, the first door and the seats are good and must survive
    // beside them.
    write("vehicles/interieurs_tram.json", R"({"Cab": {
        "half_width": "large", "open_z_max": 1, "floor": 0.5,
        "doors": [[1.0, 1.3], [2.0], "porte"], "boxes": {"a": 1}, "driver": "Marcel",
        "seats": [[0.7, 0.5, 0.0]]}})");
    const VehicleInterior* cab = VehicleInterior::for_section("Cab");
    ASSERT_NE(cab, nullptr);
    // A rejected value leaves the field at its default, here 1.0.
    EXPECT_FLOAT_EQ(cab->half_width, 1.0f);
    EXPECT_FALSE(cab->open_z_max);
    EXPECT_FLOAT_EQ(cab->floor_height, 0.5f);
    ASSERT_EQ(cab->doors.size(), 1u);
    EXPECT_FLOAT_EQ(cab->doors[0].z, 1.0f);
    EXPECT_TRUE(cab->boxes.empty());
    EXPECT_FALSE(cab->driver.has_value());
    EXPECT_EQ(cab->seats.size(), 1u);
    // Five lines for six bad values, because the two bad doors share a single warning for their
    // key.
    EXPECT_EQ(count_logged("VehicleInterior : interieurs_tram.json"), 5);
    for (const char* key : {"« half_width »", "« open_z_max »", "« doors »", "« boxes »", "« driver »"}) {
        EXPECT_EQ(count_logged(key), 1) << key;
    }
}

// The demo city's three files read cleanly, each vehicle's sections under their own names.
TEST(VehicleInteriorDemo, TheDemoFilesGiveEverySectionARoomWithoutWarnings) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/vehicles/interieurs_tram.json")) GTEST_SKIP() << "no demo data";
    // The arguments are replaced before the folders are reset, so that folders looked up from here
    // on follow the demo path. The end of the test undoes both in the same order.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    VehicleInterior::clear();
    std::vector<std::string> logged;
    // The sink has to be in place before the first lookup, since that is when the files are read
    // and warnings are given.
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    const VehicleInterior* middle = VehicleInterior::for_section("Middle");
    // The sink refers to the local list of lines, so it is removed before the assertion below,
    // which can leave the test early.
    engine::log::clear_sink();
    for (const char* name : {"Cab", "Middle", "Bellows"}) EXPECT_NE(VehicleInterior::for_section(name), nullptr) << name;
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(middle->open_z_min && middle->open_z_max);
    EXPECT_EQ(middle->doors.size(), 2u);
    // Present files warn of nothing; the bus and train files are optional.
    for (const std::string& l : logged) {
        // A notice that the bus or train file is absent contains neither text, so it passes.
        EXPECT_EQ(l.find("mal formée"), std::string::npos) << l;
        EXPECT_EQ(l.find("interieurs_tram.json"), std::string::npos) << l;
    }
    // Drops the demo rooms so that later tests in the same process do not find them.
    VehicleInterior::clear();
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace
}  // namespace game
