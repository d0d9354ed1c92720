// The step types completed by an action: items taken and handed over, photographs, payments.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "people_fixture.h"
#include "src/missions/moteur/objectives/obj_item.h"
#include "src/missions/moteur/objectives/obj_pay.h"
#include "src/missions/moteur/objectives/obj_photo.h"

namespace game::missions {
namespace {

using testing::hold_step;
using testing::PeopleFixture;

// Two places 40 m apart, so that standing at one is never within reach of the other.
struct ObjItemTest : PeopleFixture {
    ObjItemTest() {
        add_place("colis", {0, 0}, "le dépôt");
        add_place("cafe", {40, 0}, "le café");
    }
    static Json key_step(const char* type) {
        return Json{{"type", type}, {"objet", "cle"}, {"nom", "la clé"}};
    }
};

TEST_F(ObjItemTest, TheBoxLiesAtThePlaceAndGoesWithTheTake) {
    Json take = key_step("ramasser");
    take["lieu"] = "colis";
    // The closing hold step keeps the mission running after the item is taken, so the end of the
    // first step can be told apart from the end of the run.
    ASSERT_TRUE(play(Json::array({take, hold_step()})));
    ASSERT_EQ(world.markers.size(), 1U);
    EXPECT_EQ(text_of(world.markers.begin()->second, "kind"), "objet");
    frames(2);
    EXPECT_EQ(text_of(world.target, "label"), "le dépôt");
    EXPECT_EQ(world.zone["rayon"], 6.0);
    // The reach lies between these two positions: at 3.5 m there is no hint, at 2.5 m there is
    // one. It is much tighter than the 6 m zone shown to the player.
    EXPECT_EQ(engine->action_hint({3.5, 0}), "");
    EXPECT_EQ(engine->action_hint({2.5, 0}), "prendre la clé");
    // Same position, but in a vehicle: both the hint and the action are refused, since an item is
    // taken on foot.
    world.vehicle = make_car({2.5, 0});
    EXPECT_EQ(engine->action_hint({2.5, 0}), "");
    EXPECT_FALSE(engine->interact({2.5, 0}));
    world.vehicle = NodeRef{};
    ASSERT_TRUE(engine->interact({2.5, 0}));
    // The box disappears and the carried item is recorded by the action itself, before the next
    // frame. This also makes the second attempt fail while the step is still the current one.
    EXPECT_TRUE(world.markers.empty());
    EXPECT_EQ(fact("porte"), "cle");
    EXPECT_FALSE(engine->interact({2.5, 0}));  // taken once
    frames(3);
    EXPECT_EQ(objective<ObjItem>(), nullptr);
    ASSERT_NE(engine->current(), nullptr);
}

TEST_F(ObjItemTest, HandingOverToAnActorOrAtAPlace) {
    struct Case {
        bool to_actor;
        const char* hint;
    };
    for (const Case c : {Case{true, "donner la clé à Marie"}, Case{false, "déposer la clé"}}) {
        SCOPED_TRACE(c.hint);
        // The item is picked up first in both cases, as the delivery has to clear "porte", the
        // fact written by the pick-up.
        Json take = key_step("ramasser");
        take["lieu"] = "colis";
        Json give = key_step("livrer");
        if (c.to_actor) {
            give["acteur"] = "marie";
        } else {
            give["lieu"] = "cafe";
        }
        ASSERT_TRUE(play(Json::array({take, give, hold_step()}),
                         Json::array({{{"role", "marie"}, {"nom", "Marie"}, {"lieu", "cafe"}}})));
        ASSERT_TRUE(engine->interact({0, 0}));
        frames(3);
        ASSERT_NE(objective<ObjItem>(), nullptr);
        // Taking and delivering share one objective class; this flag shows that the run has moved
        // on to the delivery.
        EXPECT_TRUE(objective<ObjItem>()->deliver);
        EXPECT_EQ(objective<ObjItem>()->progress(), "Remettez la clé");
        EXPECT_EQ(engine->action_hint({35, 0}), "");
        // The actor waits at the café, so both variants use the same distances: 5 m is too far, 2
        // m is close enough. Only the wording of the hint depends on the receiver.
        EXPECT_EQ(engine->action_hint({38, 0}), c.hint);
        ASSERT_TRUE(engine->interact({38, 0}));
        EXPECT_TRUE(fact("porte").is_null());
        // The count is 1 in the second pass too, because facts belong to a run and the first run
        // was abandoned.
        EXPECT_EQ(fact("livres"), 1);
        frames(3);
        EXPECT_EQ(objective<ObjItem>(), nullptr);
        engine->abandon("test");
    }
}

TEST(ObjPhoto, FramedWithinTheAngle) {
    struct Case {
        glm::dvec3 direction;
        glm::dvec3 aim;
        bool framed;
    };
    // At a depth of 10, a sideways offset of 10 * tan(21°) puts the subject 21° off the axis, just
    // inside the limit of 22°; with 23° it falls just outside.
    const double tan21 = std::tan(21.0 * std::numbers::pi / 180.0);
    const double tan23 = std::tan(23.0 * std::numbers::pi / 180.0);
    // The last three rows are a subject straight behind, a null direction and a subject one
    // millimetre from the eye. The last two give no usable angle and must be answered with false.
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, -10}, true},
        {{0, 0, -1}, {10 * tan21, 0, -10}, true},
        {{0, 0, -1}, {10 * tan23, 0, -10}, false},
        {{0, 0, 1}, {0, 0, -10}, false},
        {{0, 0, 0}, {0, 0, -10}, false},
        {{0, 0, -1}, {0, 0, -0.001}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjPhoto::framed({0, 0, 0}, c.direction, c.aim, 22.0), c.framed);
    }
}

struct ObjPhotoTest : PeopleFixture {
    ObjPhotoTest() { add_place("tour", {0, 0}, "la tour Bretagne"); }
    // The camera 1.7 m above the player, looking at `at`.
    void look(glm::dvec3 from, glm::dvec3 at) {
        // The direction is left at its full length, so the step has to cope with vectors that are
        // not normalised.
        world.eye = Json{{"origine", point_json(from)}, {"direction", point_json(at - from)}};
    }
};

TEST_F(ObjPhotoTest, DistanceThenFramingThenTheShot) {
    ASSERT_TRUE(play(Json::array({{{"type", "photographier"}, {"lieu", "tour"},
                                   {"anecdote", {{"qui", "Paul"}, {"texte", "Cinquante-trois mètres de béton."}}}},
                                  hold_step()})));
    ObjPhoto* step = objective<ObjPhoto>();
    ASSERT_NE(step, nullptr);
    struct Case {
        glm::dvec2 at;
        glm::dvec3 looking_at;
        const char* progress;
        bool hint;
    };
    // The rows follow the order of the checks. The first two look at the tower and fail on
    // distance alone, too far at 130 m and too close at 5 m; the third is at a good distance but
    // looks the opposite way; the fourth passes both.
    const Case cases[] = {
        {{130, 0}, {0, 6, 0}, "Photographiez la tour Bretagne", false},
        {{5, 0}, {0, 6, 0}, "Photographiez la tour Bretagne — reculez un peu", false},
        {{50, 0}, {100, 1.7, 0}, "Photographiez la tour Bretagne — cadrez le sujet", false},
        {{50, 0}, {0, 8, 3}, "Photographiez la tour Bretagne", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        world.pos = c.at;
        // Ground positions have two components; the second one becomes z, with the eye at a height
        // of 1.7.
        look({c.at.x, 1.7, c.at.y}, c.looking_at);
        frames(3);
        EXPECT_EQ(step->progress(), c.progress);
        EXPECT_EQ(engine->action_hint(c.at), c.hint ? "photographier la tour Bretagne" : "");
        if (!c.hint) {
            EXPECT_FALSE(engine->interact(c.at));
        }
    }
    // The last row left a valid position and framing, so the vehicle is the only thing that can
    // refuse the shot here.
    world.vehicle = make_car({50, 0});
    frames(3);
    EXPECT_EQ(step->progress(), "Photographiez la tour Bretagne — à pied");
    EXPECT_FALSE(engine->interact({50, 0}));
    world.vehicle = NodeRef{};
    // No frame runs after leaving the vehicle: the conditions are read again at the moment of the
    // action.
    ASSERT_TRUE(engine->interact({50, 0}));
    EXPECT_EQ(fact("photos"), 1);
    EXPECT_EQ(engine->line_text(), "Cinquante-trois mètres de béton.");
    frames(3);
    EXPECT_EQ(objective<ObjPhoto>(), nullptr);
}

// A group that asks for both an item and a photograph shows both, then what is left.
TEST_F(ObjItemTest, GroupOfAnItemAndAPhotograph) {
    add_place("tour", {0, 60}, "la tour");
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"mode", "tous"},
                                   {"etapes", {{{"type", "ramasser"}, {"lieu", "colis"}, {"nom", "le sac"}},
                                               {{"type", "photographier"}, {"lieu", "tour"}}}}},
                                  hold_step()})));
    frames(2);
    MissionRun* run = engine->current();
    Json targets = run->objective->targets();
    ASSERT_EQ(targets.size(), 2U);
    EXPECT_EQ(text_of(targets[0], "label"), "le dépôt");
    EXPECT_EQ(text_of(targets[1], "label"), "la tour");
    EXPECT_EQ(run->objective->progress(), "Récupérez le sac · Photographiez la tour");
    // The group passes the action to the child it concerns: next to the depot, it takes the bag
    // and leaves the photograph pending.
    ASSERT_TRUE(engine->interact({1, 0}));
    frames(3);
    targets = run->objective->targets();
    ASSERT_EQ(targets.size(), 2U);
    EXPECT_TRUE(bool_of(targets[0], "fait"));
    EXPECT_FALSE(bool_of(targets[1], "fait"));
    EXPECT_EQ(run->objective->progress(), "Photographiez la tour");
}

using ObjPayTest = PeopleFixture;

TEST_F(ObjPayTest, EurosWithAndWithoutCents) {
    // The amount is worded through a step of a running mission, so any step will do and a hold
    // step is enough.
    ASSERT_TRUE(play(Json::array({hold_step()})));
    const MissionObjective& step = *engine->current()->objective;
    struct Case {
        int64_t cents;
        const char* shown;
    };
    // Cents are padded to two digits, as in 205 giving 2,05, and dropped altogether when they are
    // zero, as in 3000 giving 30.
    for (const Case c : {Case{205, "2,05 €"}, Case{250, "2,50 €"}, Case{5, "0,05 €"}, Case{3000, "30 €"}, Case{0, "0 €"}}) {
        EXPECT_EQ(ObjPay::euros(step, c.cents), c.shown);
    }
}

TEST_F(ObjPayTest, WaitsForTheMoneyThenPaysOnce) {
    world.cents = 1000;
    ASSERT_TRUE(play(Json::array({{{"type", "payer"}, {"centimes", 1250}}, hold_step()})));
    frames(30);
    ObjPay* step = objective<ObjPay>();
    ASSERT_NE(step, nullptr);
    // The missing part is 1250 - 1000 = 250 cents. Nothing is taken in advance: the player keeps
    // the 1000 until the full price can be paid.
    EXPECT_EQ(step->progress(), "Payez 12,50 € (il manque 2,50 €)");
    EXPECT_EQ(world.cents, 1000);
    world.cents = 1250;
    frames(10);  // asked again every second
    // The run has reached the hold step, and the balance of 0 shows that the price was taken
    // exactly once.
    EXPECT_EQ(engine->current()->step_id(), "z");
    EXPECT_EQ(world.cents, 0);
    EXPECT_EQ(fact("paye"), 1250);
}

TEST_F(ObjPayTest, AHomeCounterGivesTheAmount) {
    struct Case {
        int64_t rent;
        Json goal;
        const char* progress;
    };
    const Case cases[] = {
        {4500, "Réglez le loyer", "Réglez le loyer : 45 €"},
        {4500, nullptr, "Payez 45 €"},
        {0, nullptr, "Payez 20 €"},  // a counter at 0 leaves the amount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        world.home["loyer"] = c.rent;
        // With an empty purse the payment cannot go through, so the step is still there to be
        // examined below.
        world.cents = 0;
        Json pay{{"type", "payer"}, {"centimes", 2000}, {"compte", "loyer"}, {"libelle", "loyer"}};
        if (!c.goal.is_null()) pay["objectif"] = c.goal;
        ASSERT_TRUE(play(Json::array({pay, hold_step()})));
        world.home["loyer"] = 9900;  // fixed at the start
        ASSERT_NE(objective<ObjPay>(), nullptr);
        // A positive counter overrides the 2000 cents of the step, and the amount is settled when
        // the step starts: the 9900 written since then is ignored.
        EXPECT_EQ(objective<ObjPay>()->cents, c.rent > 0 ? c.rent : 2000);
        // Enough money removes the missing amount from the text. No frame follows, so the step
        // does not pay before it is read.
        world.cents = 100000;
        EXPECT_EQ(objective<ObjPay>()->progress(), c.progress);
        engine->abandon("test");
    }
}

}  // namespace
}  // namespace game::missions
