// BusRoute against damaged bus line files: a route reaching past the play zone, to the pole or
// longer than the city could hold is skipped with a warning naming the file and the route, and
// the others still load.

#include <gtest/gtest.h>

#include "engine/io/json_file.h"
#include "src/bus/bus_route.h"
#include "src/npc/npc_keep_clear.h"
#include "tests/support/log_lines.h"
#include "tests/support/nantes_reference.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

TEST(BusRoute, ARouteOutOfBoundsIsSkippedAndTheOthersLoad) {
    const test_support::NantesReference nantes;
    const test_support::LogLines log;
    const auto file = engine::io::try_parse_json(test_support::reproducer("support/reproducers/loaders/bus_far_point.json"));
    ASSERT_TRUE(file.value);
    const auto routes = BusRoute::routes_of(*file.value);
    ASSERT_EQ(routes.size(), 1U);
    EXPECT_EQ(routes[0]->relation, "bus_bon");
    for (const char* relation : {"bus_loin", "bus_pole", "bus_160km"}) {
        EXPECT_EQ(log.count(std::string("BusRoute : trajet ") + relation + " illisible"), 1) << relation;
    }
    EXPECT_EQ(log.count("dans bus/bus_lines.json"), 3);
    EXPECT_EQ(NpcKeepClear::lane_count(), 1) << "only the route kept files its lane";
}

}  // namespace
}  // namespace game
