/*
 * Runs the mission service inside a real scene tree and checks what it reports about its world,
 * its run and its places. The fixture builds a service whose single mission has one step that
 * stays RUNNING, so a run lasts until the test abandons it and the step's guide stays on show. Two
 * tests leave the mission unstarted, one starts it afresh for each guide, and the last swaps the
 * coded catalogue for a library read from disk to follow the world port from entering the tree to
 * leaving it.
 */
#include "src/missions/jeu/mission_service.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/rides/ride_beacon.h"
#include "src/rides/ride_router.h"
#include "tests/src/missions/mission_fixture.h"

namespace game::missions {
namespace {

using testing::CodeCatalogue;
using testing::EngineFixture;
using testing::ScriptedObjective;
using Status = MissionObjective::Status;

class MissionServiceTest : public ::testing::Test {
protected:
    // A service whose one step shows `guide` and runs until the test ends it.
    MissionService& service_showing(Json guide) {
        // The registry is filled before it is moved into the service, which owns it from then on.
        auto registry = std::make_unique<MissionRegistry>();
        // The guide is captured by value because the factory outlives this call, and it is copied
        // again into each objective it makes.
        registry->set("attendre", [guide] {
            return std::make_unique<ScriptedObjective>([](ScriptedObjective&, double) { return Status::RUNNING; }, guide);
        });
        catalogue.add(EngineFixture::mission("M01", {"attendre"}));
        service = tree.root()->add(std::make_unique<MissionService>(std::move(registry), catalogue));
        return *service;
    }

    engine::SceneTree tree;
    CodeCatalogue catalogue;
    // Borrowed: the tree's root owns the service, and this stays null until service_showing has
    // run.
    MissionService* service = nullptr;
};

TEST_F(MissionServiceTest, TheGameAdapterIsThePortFromTheStartAndTheBeaconItsFirstChild) {
    MissionService& s = service_showing(Json::object());
    EXPECT_EQ(s.world(), &s.world_adapter());
    EXPECT_EQ(catalogue.world, &s.world_adapter());
    ASSERT_FALSE(s.get_children().empty());
    EXPECT_EQ(s.get_children().front()->name(), "Beacon");
    // The cast brings both sides to the same base pointer type, so the comparison is about the
    // object itself and not just a node of the same name.
    EXPECT_EQ(static_cast<engine::Node*>(s.beacon()), s.get_children().front().get());
    EXPECT_EQ(s._router(), nullptr);  // no traffic graph in this scene
    EXPECT_EQ(tree.first_in_group<game::MissionService>(game::MissionService::GROUP), &s);
}

TEST_F(MissionServiceTest, WithoutARunNothingIsRunningNorListed) {
    // The guide has a usable point, yet nothing is listed below, because the mission is in the
    // catalogue but was never started.
    MissionService& s = service_showing(Json{{"xz", {5.0, 5.0}}, {"mode", "pied"}});
    EXPECT_FALSE(s.running());
    EXPECT_TRUE(s.known_places().empty());
    EXPECT_FALSE(s.place("@maison"));  // aliases belong to a mission
    // A "gps:" reference carries its own coordinates, so it resolves without a mission, and with
    // no name to give.
    const std::optional<MissionPlace> p = s.place("gps:-1.55,47.21");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nom, "");
}

TEST_F(MissionServiceTest, TheShownGuidesUnfinishedTargetsAreListed) {
    // The expected names keep the list's order. Finished targets drop out, a target without a
    // label counts with an empty name, and a guide without "cibles" is itself the one target.
    struct Case {
        const char* what;
        Json guide;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"one target", Json{{"xz", {5.0, 5.0}}, {"mode", "pied"}, {"label", "Quai"}}, {"Quai"}},
        {"two of three left",
         Json{{"xz", {5.0, 5.0}},
              {"mode", "pied"},
              {"cibles", {Json{{"xz", {1.0, 0.0}}, {"label", "A"}}, Json{{"xz", {2.0, 0.0}}, {"label", "B"}, {"fait", true}},
                          Json{{"xz", {3.0, 0.0}}}}}},
         {"A", ""}},
        {"all done",
         Json{{"xz", {5.0, 5.0}},
              {"mode", "pied"},
              {"cibles", {Json{{"xz", {1.0, 0.0}}, {"fait", true}}, Json{{"xz", {2.0, 0.0}}, {"fait", true}}}}},
         {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own tree and catalogue, so no run or guide of the case before can
        // reach it.
        engine::SceneTree own_tree;
        CodeCatalogue own_catalogue;
        auto registry = std::make_unique<MissionRegistry>();
        const Json guide = c.guide;
        registry->set("attendre", [guide] {
            return std::make_unique<ScriptedObjective>([](ScriptedObjective&, double) { return Status::RUNNING; }, guide);
        });
        own_catalogue.add(EngineFixture::mission("M01", {"attendre"}));
        auto* s = own_tree.root()->add(std::make_unique<MissionService>(std::move(registry), own_catalogue));
        ASSERT_TRUE(s->start("M01")) << c.what;
        // Three frames of 0.3 s make 0.9 s of play; the step never finishes, so the run is still
        // there to be read.
        for (int i = 0; i < 3; ++i) own_tree.iteration(0.3);
        const std::optional<RunningMission> r = s->running();
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->id, "M01");
        EXPECT_EQ(r->titre, "Mission M01");
        std::vector<std::string> names;
        for (const MissionTargetPlace& t : s->known_places()) names.push_back(t.nom);
        EXPECT_EQ(names, c.names) << c.what;
        s->abandon();
        EXPECT_TRUE(s->known_places().empty()) << c.what;
    }
}

TEST_F(MissionServiceTest, EnteringTheSceneReadsTheCatalogueThroughTheGameAdapter) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brumaline_mission_service_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "catalogue");
    // The temporary stream is closed at the end of this statement, so the broken text is on disk
    // before the library looks for it.
    std::ofstream(dir / "catalogue" / "M99.json") << "{pas du json";
    MissionLibrary library({dir / "catalogue", dir / "schema.json", dir / "fr.json"});
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it has to be removed before the list goes;
    // doing it right after the add also keeps later lines out of the count.
    engine::log::set_sink([&lines](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    // Adding the service to the tree is what makes the catalogue be read, so the sink must already
    // be in place.
    auto* s = tree.root()->add(std::make_unique<MissionService>(std::make_unique<MissionRegistry>(), library));
    engine::log::clear_sink();
    EXPECT_EQ(&library.world(), &s->world_adapter());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("Missions : M99.json illisible"), std::string::npos) << lines[0];
    // Gone with the service, the adapter is no longer the catalogue's port.
    const MissionWorld* adapter = &s->world_adapter();
    // The adapter may die with the service here, so afterwards its old address is only compared
    // and never followed.
    tree.root()->remove_child(s);
    EXPECT_NE(&library.world(), adapter);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game::missions
