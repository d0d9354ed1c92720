/*
 * Exercises mission objectives, the registry that builds them by type name, the plain bodies of
 * the mission world and the progress record. Many cases call one class directly, without an
 * engine. The cases on an engine fixture add a mission to the catalogue, start it, and reach the
 * objective under test through last_objective; the order matters because start finds the mission
 * by its id. The last fixture gives the engine its own world before a run begins, so that road
 * snapping yields known numbers.
 */
#include "src/missions/moteur/mission_objective.h"

#include <gtest/gtest.h>

#include "engine/scene3d/node3d.h"
#include "mission_fixture.h"
#include "src/missions/moteur/mission_progress.h"
#include "src/missions/moteur/mission_registry.h"

namespace game::missions {
namespace {

using testing::EngineFixture;
using testing::ScriptedObjective;

Json guide_at(double x, double z, const char* mode = "pied") {
    return Json{{"xz", {x, z}}, {"position", {x, 0.0, z}}, {"mode", mode}, {"label", "ici"}};
}

TEST(MissionObjective, GuideChangedOnlyForWhatTheWorldShows) {
    Json three = guide_at(0, 0);
    three["cibles"] = Json::array({{{"xz", {0, 0}}, {"fait", false}}, {{"xz", {50, 0}}, {"fait", false}}});
    // The variants below copy this guide and change one thing in its second target. From x = 50,
    // 59 is a move of 9 m and does not count, while 61 is 11 m and does. The guide's own point is
    // held to a tighter limit, between 0.9 and 1.1 m.
    Json moved_target = three;
    moved_target["cibles"][1]["xz"] = Json::array({59.0, 0.0});
    Json far_target = three;
    far_target["cibles"][1]["xz"] = Json::array({61.0, 0.0});
    Json done_target = three;
    done_target["cibles"][1]["fait"] = true;
    Json relabelled = guide_at(0, 0);
    relabelled["label"] = "ailleurs";
    struct Case {
        const char* what;
        Json old_guide;
        Json new_guide;
        bool changed;
    };
    const Case cases[] = {
        {"nothing shown", Json::object(), guide_at(0, 0), true},
        {"moved 0.9 m", guide_at(0, 0), guide_at(0.9, 0), false},
        {"moved 1.1 m", guide_at(0, 0), guide_at(0, 1.1), true},
        {"mode", guide_at(0, 0), guide_at(0, 0, "route"), true},
        {"label alone", guide_at(0, 0), relabelled, false},
        {"targets added", guide_at(0, 0), three, true},
        {"a target moved 9 m", three, moved_target, false},
        {"a target moved 11 m", three, far_target, true},
        {"a target done", three, done_target, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MissionObjective::guide_changed(c.old_guide, c.new_guide), c.changed) << c.what;
    }
}

// Gives a fixed guide and n targets, so that full_guide varies with the length of the list alone.
// For n = 1 the base class supplies the list, which covers its default answer.
class Targets : public MissionObjective {
public:
    explicit Targets(int n) : n_(n) {}
    [[nodiscard]] Json guide() const override { return guide_at(1, 2); }
    [[nodiscard]] Json targets() const override {
        if (n_ == 1) return MissionObjective::targets();
        Json list = Json::array();
        for (int i = 0; i < n_; ++i) list.push_back(Json{{"xz", {i, 0}}, {"label", "t"}, {"fait", false}});
        return list;
    }

private:
    int n_;
};

TEST(MissionObjective, FullGuideListsSeveralTargetsOnly) {
    EXPECT_FALSE(Targets(1).full_guide().contains("cibles"));
    EXPECT_EQ(Targets(3).full_guide()["cibles"].size(), 3U);
    EXPECT_TRUE(MissionObjective().full_guide().empty());
    EXPECT_EQ(MissionObjective().step(0.1), MissionObjective::Status::DONE);
}

using MissionObjectiveHelpers = EngineFixture;

TEST_F(MissionObjectiveHelpers, StoppedNearCountsASecondBelowTheStopSpeed) {
    auto car_node = std::make_unique<engine::Node3D>("Voiture");
    car_node->set_global_position({3.0F, 0.0F, 0.0F});
    const NodeRef car(car_node.get());
    MissionObjective objective;
    objective.start(nullptr, Json::object(), engine.get());
    double timer = 0.0;
    world.velocities[car.object_id()] = {1.4, 0.0, 0.0};
    bool stopped = false;
    // Seven frames of 0.125 s give 0.875 s, short of the second that is needed. 0.125 is exact in
    // binary, so the eight frames further down make exactly 1.0; ten frames of 0.1 would add up to
    // slightly less.
    for (int i = 0; i < 7; ++i) stopped = objective.stopped_near(car, {0, 0}, 5.0, 0.125, timer);
    EXPECT_FALSE(stopped);
    world.velocities[car.object_id()] = {1.6, 0.0, 0.0};
    // At 1.6 the car counts as moving, and the timer, which the caller owns, goes back to 0.
    // Without that reset the 0.875 s already gathered would let the next stop pass after one
    // frame.
    EXPECT_FALSE(objective.stopped_near(car, {0, 0}, 5.0, 0.1, timer));
    EXPECT_EQ(timer, 0.0);
    world.velocities[car.object_id()] = {0.0, 5.0, 1.4};  // vertical speed does not count
    for (int i = 0; i < 8; ++i) stopped = objective.stopped_near(car, {0, 0}, 5.0, 0.125, timer);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(objective.stopped_near(car, {10, 0}, 5.0, 0.1, timer));  // too far
    EXPECT_FALSE(objective.stopped_near({}, {0, 0}, 5.0, 0.1, timer));
    EXPECT_EQ(timer, 0.0);
}

TEST_F(MissionObjectiveHelpers, PropsAreRemovedAtCleanupOnce) {
    catalogue.add(mission("M01", {"attendre"}));
    ASSERT_TRUE(engine->start("M01"));
    ScriptedObjective* objective = last_objective;
    EXPECT_EQ(objective->place_prop("place", Json::object()), 1);
    EXPECT_EQ(objective->place_prop("zone", Json::object()), 2);
    EXPECT_EQ(world.markers.size(), 2U);
    // Abandoning the run cleans up its objective, which takes away the two markers it placed.
    // After that there is no run to tie a marker to, so show_marker answers 0 and adds nothing to
    // the world.
    engine->abandon();
    EXPECT_TRUE(world.markers.empty());
    EXPECT_EQ(engine->show_marker("place", Json::object()), 0);  // no run
    EXPECT_TRUE(world.markers.empty());
}

TEST(MissionRegistry, TypesRowsAndSchema) {
    MissionRegistry registry(std::filesystem::path(::testing::TempDir()) / "absent_schema.json");
    // TYPES is the closed list of accepted names, so adding or removing a type means changing this
    // count. set refuses a name outside the list, and create answers null for it.
    EXPECT_EQ(MissionRegistry::TYPES.size(), 38U);
    EXPECT_FALSE(registry.has("livrer"));  // row not filled yet
    EXPECT_FALSE(registry.set("inconnu", [] { return std::make_unique<MissionObjective>(); }));
    EXPECT_EQ(registry.create("inconnu"), nullptr);
    const auto item = [] { return std::make_unique<MissionObjective>(); };
    EXPECT_TRUE(registry.set("livrer", item));
    EXPECT_TRUE(registry.set("ramasser", item));
    EXPECT_TRUE(registry.has("livrer"));
    EXPECT_NE(registry.create("ramasser"), nullptr);
    EXPECT_TRUE(registry.schema().is_object());
    EXPECT_TRUE(registry.schema().empty());
}

TEST(MissionRegistry, SchemaReadOnce) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "mission_schema_test.json";
    ASSERT_TRUE(engine::io::write_json(path, Json{{"etapes", {{"aller_a", Json::object()}}}}, "test"));
    MissionRegistry registry(path);
    EXPECT_TRUE(registry.schema().contains("etapes"));
    ASSERT_TRUE(engine::io::write_json(path, Json::array(), "test"));
    EXPECT_TRUE(registry.schema().contains("etapes"));  // kept from the first read
    MissionRegistry fresh(path);
    EXPECT_TRUE(fresh.schema().empty());  // not a dictionary
    // A schema that was missing or unreadable is read again at the next use.
    ASSERT_TRUE(engine::io::write_json(path, Json{{"etats", {"publiee"}}}, "test"));
    EXPECT_TRUE(fresh.schema().contains("etats"));
    // Removing the file gives the next registry the missing case, after the wrong-type case above.
    // Neither empty result is kept, so a file written later is picked up by the same registry.
    std::filesystem::remove(path);
    MissionRegistry late(path);
    EXPECT_TRUE(late.schema().empty());
    ASSERT_TRUE(engine::io::write_json(path, Json{{"etats", {"publiee"}}}, "test"));
    EXPECT_TRUE(late.schema().contains("etats"));
    std::filesystem::remove(path);
}

TEST(MissionWorld, StandAloneBodies) {
    MissionWorld world;
    world.cents = 400;
    EXPECT_FALSE(world.spend(500));
    EXPECT_EQ(world.cents, 400);
    world.cents = 600;
    EXPECT_TRUE(world.spend(500));
    EXPECT_EQ(world.cents, 100);
    world.pay(250);
    EXPECT_EQ(world.paid, 250);
    EXPECT_EQ(world.profile_rank("polar"), 0);
    EXPECT_EQ(world.profile_rank("adulte"), 2);
    EXPECT_EQ(world.show_marker("place", Json::object()), 1);
    EXPECT_EQ(world.show_marker("zone", Json::object()), 2);
    EXPECT_EQ(world.show_marker("objet", Json::object()), 3);
    world.remove_marker(2);
    EXPECT_EQ(world.markers.size(), 2U);
    EXPECT_TRUE(world.markers.count(1) && world.markers.count(3));
    EXPECT_TRUE(world.transport_line({}).empty());
    world.home["pose"] = 2;
    EXPECT_EQ(world.home_facts()["meubles_poses"], 2);
    EXPECT_TRUE(world.make_score()->rating() == 5);
}

TEST(MissionWorld, AliasesResolveOneLevel) {
    MissionWorld world;
    world.places["lieu:pont"] = Json{{"nom", "Pont"}, {"xz", {1, 2}}};
    const Json aliases{{"rdv", "lieu:pont"}, {"boucle", "@rdv"}};
    EXPECT_EQ(world.place("@rdv", aliases)["nom"], "Pont");
    EXPECT_TRUE(world.place("@absent", aliases).empty());
    // boucle leads to @rdv, which is not resolved a second time, so no place is found. Stopping
    // after one level also means that aliases pointing at each other cannot loop.
    EXPECT_TRUE(world.place("@boucle", aliases).empty());
    EXPECT_TRUE(world.place("lieu:ailleurs").empty());
}

TEST(MissionWorld, NullScoreLosesAStarPerHit) {
    NullScore score;
    // Five stars lose one per hit and reach 1 after four hits; the last two check that the rating
    // goes no lower.
    for (int i = 0; i < 6; ++i) score.on_npc_hit();
    EXPECT_EQ(score.rating(), 1);
    score.reset();
    EXPECT_EQ(score.rating(), 5);
}

TEST(MissionProgress, RecordsAndStamps) {
    MissionProgress p;
    // Hours count from 1970-01-01 00:00: 2026-06-21 lies 20625 days later, and 20625 * 24 + 14.5 =
    // 495014.5. Text that is no date gives -1, which stamp_of turns into an empty string.
    EXPECT_DOUBLE_EQ(MissionProgress::hours_of("2026-06-21 14:30"), 495014.5);
    EXPECT_EQ(MissionProgress::stamp_of(495014.5), "2026-06-21 14:30");
    EXPECT_EQ(MissionProgress::hours_of("pas une date"), -1.0);
    EXPECT_EQ(MissionProgress::stamp_of(-1.0), "");
    for (const char* id : {"A", "B", "C", "D", "E", "F"}) p.record_end(id, "");
    EXPECT_EQ(p.recent, (std::vector<std::string>{"F", "E", "D", "C", "B"}));
    p.record_success("A", false, 900, 3, 60.0, 10.0, Json::array({"u"}));
    // A replay can better the time (40 under 60) and the note (5 over 3), but the gain, the hour
    // and the unlocks stay those of the first win.
    p.record_success("A", true, 0, 5, 40.0, 20.0, Json::array({"v"}));
    const Json e = p.entry("A");
    EXPECT_EQ(e["reussites"], 1);
    EXPECT_EQ(e["rejouees"], 1);
    EXPECT_EQ(e["meilleur_temps"], 40.0);
    EXPECT_EQ(e["gain"], 900);
    EXPECT_EQ(e["derniere_h"], 10.0);
    EXPECT_EQ(e["note"], 5);
    EXPECT_EQ(p.unlocks, (std::vector<std::string>{"u"}));
    EXPECT_EQ(p.entry("inconnue")["derniere_h"], -1.0);
    EXPECT_EQ(p.to_save(nullptr)["en_cours"], nullptr);
}

}  // namespace
}  // namespace game::missions

namespace game::missions {
namespace {

class KerbWorld : public MissionWorld {
public:
    // Shifts a point 2 m along x, enough to tell a snapped point from the original. Beyond x =
    // 1000 it answers with an empty object, the case where no road is found.
    [[nodiscard]] Json snap_to_road(glm::dvec2 xz) const override {
        if (xz.x > 1000.0) return Json::object();
        return Json{{"xz", {xz.x + 2.0, xz.y}}, {"position", {xz.x + 2.0, 0.0, xz.y}}, {"yaw", 0.0}, {"point", {0, 0, 0}}};
    }
};

struct MissionObjectivePlaces : testing::EngineFixture {
    MissionObjectivePlaces() { engine->set_world(&kerb); }
    KerbWorld kerb;
};

TEST_F(MissionObjectivePlaces, TargetOnTheRoadKeepsNameAndReference) {
    Json def = mission("M01", {"attendre"});
    def["lieux"] = Json{{"rdv", "lieu:gare"}};
    catalogue.add(def);
    kerb.places["lieu:gare"] = Json{{"nom", "Gare"}, {"xz", {10.0, 5.0}}};
    kerb.places["lieu:loin"] = Json{{"nom", "Loin"}, {"xz", {5000.0, 5.0}}};
    ASSERT_TRUE(engine->start("M01"));
    const ScriptedObjective* objective = last_objective;
    const Json kerbside = objective->target("@rdv", true);
    // Snapping replaces the coordinates, 10 + 2 = 12, while the name still comes from the place.
    // ref keeps the text that was asked for, @rdv, and not the place it resolved to.
    EXPECT_EQ(kerbside["xz"], Json::array({12.0, 5.0}));
    EXPECT_EQ(kerbside["nom"], "Gare");
    EXPECT_EQ(kerbside["ref"], "@rdv");
    EXPECT_EQ(objective->target("@rdv")["xz"], Json::array({10.0, 5.0}));
    EXPECT_EQ(objective->target("lieu:loin", true)["nom"], "Loin");  // no kerb: the place itself
    EXPECT_TRUE(objective->target("lieu:inconnu", true).empty());
}

}  // namespace
}  // namespace game::missions
