/*
 * Puts a road file in the data folder, or none, runs the network build on the worker pool and
 * looks at what it hands back. A bad file must still end in a finished build, with an empty graph
 * and one warning.
 */
#include "src/traffic/road_network_build.h"

#include "engine/jobs/worker_pool.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

class RoadNetworkBuildTest : public RoadTest {
protected:
    static void run(RoadNetworkBuild& build) {
        build.start({});
        // Once the pool is idle the task has ended, so a single poll has to pick up its result.
        engine::jobs::WorkerPool::shared().wait_idle();
        ASSERT_TRUE(build.poll());
    }
};

TEST_F(RoadNetworkBuildTest, AnEmptyOrUnreadableGraphIsNoNetwork) {
    for (const char* text : {static_cast<const char*>(nullptr), "{ pas du JSON", R"({"nodes": [], "edges": []})"}) {
        SCOPED_TRACE(text ? text : "absent");
        // Clears the last case's file, so that the null case really finds none.
        std::filesystem::remove(data / RoadGraph::FILE);
        if (text) write(RoadGraph::FILE, text);
        logged.clear();
        RoadNetworkBuild build;
        run(build);
        EXPECT_TRUE(build.finished());
        EXPECT_FALSE(build.ready());
        ASSERT_TRUE(build.result().graph);
        EXPECT_EQ(build.result().graph->edge_count(), 0);
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_EQ(logged[0].rfind("RoadGraph : graphe routier vide ou illisible : roads/traffic.json (", 0), 0U) << logged[0];
    }
}

TEST_F(RoadNetworkBuildTest, TheTaskBuildsTheGraphAndItsSignals) {
    Town town;
    write(RoadGraph::FILE, engine::io::dump_json(town.file.json()));
    RoadNetworkBuild build;
    EXPECT_FALSE(build.poll());
    run(build);
    EXPECT_TRUE(build.ready());
    EXPECT_GT(build.result().graph->edge_count(), 0);
    EXPECT_EQ(build.result().signals->controllers().size(), 1U);
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace game
