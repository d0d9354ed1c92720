/*
 * Runs scene builders through the background loader and checks how a load ends: a finished tree
 * changes hands, while an unknown or empty scene shows up as a status. Each test requests a path,
 * and accepted loads are polled until they settle before being taken. The scene registry is
 * shared, so the tests clear it at their end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/jobs/main_thread.h"
#include "engine/scene/background_loader.h"
#include "engine/scene/scene_registry.h"

using namespace engine;

namespace {

// Gives up after 500 sleeps of 2 ms, at least a second, so a stuck load fails the caller's
// assertion instead of hanging the run.
LoadStatus wait_for(std::string_view path) {
    for (int i = 0; i < 500; ++i) {
        const LoadStatus s = BackgroundLoader::status(path);
        if (s != LoadStatus::in_progress) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return LoadStatus::in_progress;
}

}  // namespace

TEST(BackgroundLoader, BuildsOffTheMainThreadAndHandsTheTreeOver) {
    jobs::init_main_thread();
    // Starts true, so the check below passes only if the builder really ran, and on another
    // thread.
    bool built_on_main = true;
    SceneRegistry::add("scenes/test_main", [&] {
        built_on_main = jobs::is_main_thread();
        auto root = std::make_unique<Node>("Main");
        root->emplace_child<Node>("Nantes")->emplace_child<Node>("Map");
        return root;
    });
    ASSERT_TRUE(BackgroundLoader::request("scenes/test_main"));
    ASSERT_EQ(wait_for("scenes/test_main"), LoadStatus::loaded);
    EXPECT_DOUBLE_EQ(BackgroundLoader::progress("scenes/test_main"), 1.0);
    std::unique_ptr<Node> scene = BackgroundLoader::take("scenes/test_main");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(built_on_main);
    EXPECT_NE(scene->get_node("Nantes/Map"), nullptr);
    EXPECT_EQ(BackgroundLoader::status("scenes/test_main"), LoadStatus::invalid) << "taken loads are forgotten";
    SceneRegistry::clear();
}

TEST(BackgroundLoader, UnknownOrFailingScenesAreReportedNotCrashed) {
    EXPECT_FALSE(BackgroundLoader::request("scenes/absent"));
    EXPECT_EQ(BackgroundLoader::status("scenes/absent"), LoadStatus::invalid);
    // A null tree fails later than an unknown path: the request is accepted, then the status turns
    // to failed.
    SceneRegistry::add("scenes/broken", [] { return std::unique_ptr<Node>(); });
    ASSERT_TRUE(BackgroundLoader::request("scenes/broken"));
    EXPECT_EQ(wait_for("scenes/broken"), LoadStatus::failed);
    EXPECT_EQ(BackgroundLoader::take("scenes/broken"), nullptr);
    BackgroundLoader::clear();
    SceneRegistry::clear();
}
