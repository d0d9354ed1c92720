// The vehicle interior and guided line readers against damaged records: numbers past their
// bounds are refused before any cast, and a line or platform past the play zone or the caps is
// refused with a warning naming it.

#include <gtest/gtest.h>

#include "engine/io/json_file.h"
#include "src/systems/play_zone.h"
#include "src/systems/tram_line.h"
#include "src/tram/tram_network.h"
#include "src/tram/vehicle_interior.h"
#include "tests/support/log_lines.h"
#include "tests/support/nantes_reference.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

// A fixture that fails to parse marks the test as failed but still yields an empty Json, so the
// caller carries on instead of reading an empty optional.
engine::io::Json reproducer_json(std::string_view name) {
    const auto parsed = engine::io::try_parse_json(test_support::reproducer(std::string("support/reproducers/loaders/") + std::string(name)));
    EXPECT_TRUE(parsed.value) << name;
    return parsed.value.value_or(engine::io::Json());
}

// A bad field falls back or is dropped by itself while the rest of the record is still read: the
// door side becomes 0, one seat is lost, and the half width and the other seat keep their values.
TEST(VehicleInterior, ADoorSideOrSeatOutOfRangeIsRefusedBeforeTheCast) {
    const test_support::LogLines log;
    const engine::io::Json file = reproducer_json("interior_door_side.json");
    const VehicleInterior room = VehicleInterior::from_dict(file["voiture"], "interieurs_essai.json");
    EXPECT_EQ(room.door_side, 0);
    // Fatal on purpose, since the next check indexes the first seat.
    ASSERT_EQ(room.seats.size(), 1U) << "the bad entry alone is dropped";
    EXPECT_EQ(room.seats[0].z, 2.0f);
    EXPECT_EQ(room.half_width, 1.2f);
    EXPECT_EQ(log.count("interieurs_essai.json : valeur de « door_side » mal formée"), 1);
    EXPECT_EQ(log.count("interieurs_essai.json : valeur de « seats » mal formée"), 1);
}

// Refusal has two signs, a null line and one warning naming the record. The log has to exist
// before the calls whose warnings it counts.
TEST(TramLine, ALineOrPlatformPastTheBoundsIsRefusedWithAWarning) {
    const test_support::NantesReference nantes;
    const test_support::LogLines log;
    EXPECT_EQ(TramLine::from_dict(reproducer_json("tram_far_point.json")), nullptr);
    EXPECT_EQ(log.count("enregistrement tram_loin ignoré (point hors de la zone de jeu)"), 1);
    EXPECT_EQ(TramLine::from_dict(reproducer_json("tram_big_platform.json")), nullptr);
    EXPECT_EQ(log.count("enregistrement tram_quai ignoré (quai de plus de 2 ha ou de 1 km)"), 1);
    // The same line without its platform builds, and so do its meshes.
    engine::io::Json bare = reproducer_json("tram_big_platform.json");
    // Dropping only the platforms from the refused record shows that the platform alone caused the
    // refusal.
    bare.erase("platforms");
    const std::shared_ptr<TramLine> line = TramLine::from_dict(bare);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->length(), 700.0);
}

TEST(TramNetwork, ARefusedRecordIsNamedWithItsFileAndTheOthersStillLoad) {
    const test_support::NantesReference nantes;
    const test_support::LogLines log;
    engine::io::Json good = reproducer_json("tram_big_platform.json");
    good.erase("platforms");
    // The refused record comes first, so a loader that stopped at the first failure would return
    // no line and fail the size check below.
    const engine::io::Json doc = {{"lines", engine::io::Json::array({reproducer_json("tram_far_point.json"), good})}};
    const auto computed = TramNetwork::compute_lines(doc, engine::io::Json::object(), PlayZone::gps_rect(), false);
    // Loaded through the network, the warning also carries the data file's path ahead of the
    // record's name.
    EXPECT_EQ(log.count("TramLine : tram/tram_lines.json : enregistrement tram_loin ignoré (point hors de la zone de jeu)"), 1);
    ASSERT_EQ(computed->lines.size(), 1U);
    EXPECT_EQ(computed->lines[0]->relation, "tram_quai");
}

TEST(TramNetwork, AnOversizedPlatformIsNotDraped) {
    const test_support::NantesReference nantes;
    engine::io::Json bare = reproducer_json("tram_big_platform.json");
    bare.erase("platforms");
    const std::shared_ptr<TramLine> line = TramLine::from_dict(bare);
    ASSERT_NE(line, nullptr);
    // 7.5 by 5.5 km: once draped on a 4 m grid for half a minute.
    const std::vector<glm::dvec2> huge = {{-3000.0, -3000.0}, {4500.0, -3000.0}, {4500.0, 2500.0}, {-3000.0, 2500.0}};
    // Both calls write to the same arrays, so the emptiness check must come before the small
    // platform is added. The huge outline covers 7500 × 5500 m, or 4125 ha, against the 2 ha named
    // in the refusal message above; the small one is 40 × 3 m, or 0.012 ha.
    MeshArrays out;
    TramNetwork::add_platform(out, *line, huge);
    EXPECT_TRUE(out.vertices.empty());
    const std::vector<glm::dvec2> small = {{0.0, 2.0}, {40.0, 2.0}, {40.0, 5.0}, {0.0, 5.0}};
    TramNetwork::add_platform(out, *line, small);
    EXPECT_FALSE(out.vertices.empty());
}

}  // namespace
}  // namespace game
