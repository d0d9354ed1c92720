/*
 * Checks the fingerprint of a map's node tree, a set of lines that pair each node's path with a
 * description, and the short summary of count and MD5 made from it. of_tile and of_map gather the
 * lines, summary condenses them, and write stores them in a file and returns the summary only on
 * success.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/hashing.h"
#include "engine/map/map_streamer.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/map_fingerprint.h"

using namespace game;

namespace {

std::unique_ptr<engine::map::TileNode> tile(int x, int y) {
    auto t = std::make_unique<engine::map::TileNode>(x, y, std::make_shared<const engine::map::TileData>());
    // emplace_child returns the new child, so the calls build a chain three deep and not three
    // siblings.
    t->emplace_child<engine::Node3D>("@Node3D@12")->emplace_child<engine::Node>("Skater3")->emplace_child<engine::Node3D>("Board");
    return t;
}

}  // namespace

TEST(MapFingerprint, KeysDescriptionsAndTheSummary) {
    auto a = tile(1, 2);
    auto b = tile(1, 2);
    b->find_child("@Node3D@12")->set_name("@Node3D@99");
    const MapFingerprint::Lines la = MapFingerprint::of_tile(*a);
    const MapFingerprint::Lines lb = MapFingerprint::of_tile(*b);
    EXPECT_EQ(la, lb) << "automatic names differ only by their counter";
    ASSERT_EQ(la.count("Node3D/Skater3/Board"), 1u);
    EXPECT_EQ(la.at("Node3D/Skater3"), "Node") << "a skater is named by its class alone";
    EXPECT_EQ(la.at("Node3D/Skater3/Board"), "Node3D") << "so is anything below it";
    // Only the beginning is compared, leaving the transform's numbers open.
    EXPECT_EQ(la.at("Node3D").rfind("[Node3D, [", 0), 0u) << "a static node shows its transform";

    // No tiles: one line feed and a summary of the empty text.
    engine::SceneTree tree;
    auto* map = tree.root()->add(std::make_unique<engine::map::MapStreamer>());
    EXPECT_EQ(MapFingerprint::summary(MapFingerprint::of_map(*map)), "0 nœuds, md5 " + engine::io::md5_hex(""));
}

// The summary comes back only when the file was written: a path that names a folder cannot
// take the file, and the folder is left as it was.
TEST(MapFingerprint, AFileThatCannotBeWrittenGivesNoSummary) {
    // The process id keeps runs at the same time apart, and the removal clears what an earlier run
    // with the same id may have left.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("brumaline_fingerprint_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "dossier");
    engine::SceneTree tree;
    auto* map = tree.root()->add(std::make_unique<engine::map::MapStreamer>());
    std::vector<std::string> logged;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    const std::optional<std::string> refused = MapFingerprint::write(*map, (dir / "dossier").string());
    const std::optional<std::string> written = MapFingerprint::write(*map, (dir / "empreinte.txt").string());
    // The sink writes into the local vector, so it is removed before the checks, where a failing
    // ASSERT would leave the function and the vector would be gone.
    engine::log::clear_sink();
    EXPECT_FALSE(refused);
    ASSERT_FALSE(logged.empty());
    // Read after both writes, so the one that succeeds must not log anything after the refusal.
    EXPECT_EQ(logged.back(), "MapFingerprint: écriture impossible " + (dir / "dossier").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "dossier"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "0 nœuds, md5 " + engine::io::md5_hex(""));
    // The one byte is the line feed; the MD5 above is that of the empty text, so the line feed is
    // not part of it.
    EXPECT_EQ(std::filesystem::file_size(dir / "empreinte.txt"), 1u);
    std::filesystem::remove_all(dir);
}
