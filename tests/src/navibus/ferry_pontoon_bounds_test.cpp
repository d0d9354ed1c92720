// FerryPontoonPlan against a damaged pontoon record: a float and a walkway past their caps are
// replaced or skipped with a warning naming the pontoon and the file, and the railing posts of
// any length stay bounded.

#include <gtest/gtest.h>

#include <limits>

#include "engine/io/json_file.h"
#include "src/navibus/ferry_mesher.h"
#include "src/navibus/ferry_pontoon_plan.h"
#include "tests/support/log_lines.h"
#include "tests/support/nantes_reference.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

TEST(FerryPontoonPlan, AFloatAndAWalkwayPastTheirCapsAreNotBuilt) {
    const test_support::NantesReference nantes;
    const test_support::LogLines log;
    const auto record = engine::io::try_parse_json(test_support::reproducer("support/reproducers/loaders/ferry_long_gangway.json"));
    ASSERT_TRUE(record.value);
    const FerryPontoonPlan plan = FerryPontoonPlan::from_dict("Gare Maritime", *record.value, {});
    EXPECT_FALSE(plan.skipped);
    EXPECT_EQ(plan.half_length, 10.0);
    EXPECT_TRUE(plan.spans.empty());
    EXPECT_EQ(log.count("FerryPontoonPlan : ponton Gare Maritime : flotteur de plus de 120 m"), 1);
    EXPECT_EQ(log.count("FerryPontoonPlan : ponton Gare Maritime : passerelle de plus de 200 m, accès ignoré dans navibus/navibus_lines.json"), 1);
}

TEST(FerryMesher, PostsOfAnyRailingAreBounded) {
    struct Case {
        float length;
        int posts;
    };
    for (const Case c : {Case{3.0f, 3}, Case{0.0f, 2}, Case{1.0e9f, FerryMesher::MAX_POSTS},
                         Case{std::numeric_limits<float>::infinity(), FerryMesher::MAX_POSTS},
                         Case{std::numeric_limits<float>::quiet_NaN(), 2}}) {
        EXPECT_EQ(FerryMesher::post_count(c.length), c.posts) << c.length;
    }
}

}  // namespace
}  // namespace game
