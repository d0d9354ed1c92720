/*
 * Drives the mission HUD through a real mission engine in a scene tree and reads back the texts,
 * cards and hints it would show. The fixture registers a scripted objective and three small
 * missions, adds the HUD after the nodes it works with, and gives it a clock that the tests move
 * by hand. Service calls such as start, say, ask and fail change the HUD at once, while
 * visibility, expiry and hints are checked after frames. Key presses go through the UI input
 * dispatcher, whose result tells whether the HUD took the event or left it to others.
 */
#include "src/ui/mission_hud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_input.h"
#include "src/profiles/content_policy.h"
#include "src/ui/death_screen.h"
#include "tests/src/missions/mission_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using engine::input::InputEvent;
using engine::io::Json;
using missions::MissionEngine;
using missions::MissionObjective;
using missions::testing::CodeCatalogue;
using missions::testing::ScriptedObjective;

// Places on the keyboard, not characters: ROW_1 + n is the key n places to the right of the 1.
constexpr engine::input::Scancode ROW_1 = 30, KP_1 = 89;

// An objective that runs until told and offers to talk to Léa.
class TalkObjective : public ScriptedObjective {
public:
    // The step never succeeds or fails by itself, so a run goes on until the test ends it through
    // the service.
    TalkObjective() : ScriptedObjective([](ScriptedObjective&, double) { return Status::RUNNING; }) {}
    [[nodiscard]] std::string action_hint(glm::dvec2 /*at*/) const override { return hint; }
    // Static, so a test can set it without holding the objective the engine has built. Being
    // shared, it must be cleared for each test, which SetUp does.
    static inline std::string hint;
};

// A scene with the mission engine on the stand-alone world, the HUD bound to it on its own
// clock, a player on foot and the death screen.
class MissionHudScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The input map is shared by the whole process: a binding left by another test would
        // change the key named in the texts.
        engine::input::Input::map().erase_action("interact");
        TalkObjective::hint.clear();
        // The engine owns the objective; `objective` only remembers the last one built, so it is
        // to be read while its run is on.
        registry.set("attendre", [this] {
            auto o = std::make_unique<TalkObjective>();
            objective = o.get();
            return o;
        });
        Json m = missions::testing::EngineFixture::mission("M01", {"attendre"});
        m["titre"] = "Le quai des brumes";
        // The name in braces stands for an action, which the HUD replaces with the key that
        // triggers it.
        m["etapes"][0]["objectif"] = "Appuie sur {interact} au quai";
        catalogue.add(m);
        // M02 has an intro and an objective text, while M03 has the intro alone, to tell apart
        // what remains when the intro ends.
        Json intro = missions::testing::EngineFixture::mission("M02", {"attendre"});
        intro["textes"] = {{"intro", "Léa t'attend."}};
        intro["etapes"][0]["objectif"] = "Va au quai";
        catalogue.add(intro);
        Json quiet = missions::testing::EngineFixture::mission("M03", {"attendre"});
        quiet["textes"] = {{"intro", "Léa t'attend."}};
        catalogue.add(quiet);
        policy = tree.root()->emplace_child<ContentPolicy>(engine::os::UserArgs(std::vector<std::string>{}));
        death = tree.root()->emplace_child<DeathScreen>();
        player = tree.root()->emplace_child<PlayerStandIn>();
        service = tree.root()->emplace_child<MissionEngine>(registry, catalogue, &world);
        // Added after the death screen, the player and the service, so that it can find them once
        // it is ready.
        hud = tree.root()->emplace_child<MissionHud>();
        hud->set_clock([this] { return now_ms; });
        // The first frame makes the scene ready, and the HUD binds itself to the service.
        frame();
    }

    // One frame of `ms` on the HUD's clock.
    void frame(int64_t ms = 100) {
        // The clock moves before the tree runs, so the HUD sees the new time in that same frame.
        // The tree gets the same step in seconds.
        now_ms += ms;
        tree.iteration(ms / 1000.0);
    }
    void frames_for(int64_t ms) {
        // Goes in steps of 100 ms, so a duration that is not a multiple is rounded up: 250 would
        // run three frames, 300 ms.
        for (int64_t t = 0; t < ms; t += 100) frame();
    }
    static InputEvent key(engine::input::KeyCode code, engine::input::Scancode physical) {
        return InputEvent::key(code, physical, true);
    }

    engine::SceneTree tree;
    missions::MissionWorld world;
    CodeCatalogue catalogue;
    missions::MissionRegistry registry;
    // The tree owns the nodes behind this pointer and the four after it.
    ContentPolicy* policy = nullptr;
    DeathScreen* death = nullptr;
    PlayerStandIn* player = nullptr;
    MissionEngine* service = nullptr;
    MissionHud* hud = nullptr;
    TalkObjective* objective = nullptr;
    int64_t now_ms = 0;
};

TEST_F(MissionHudScene, ARunShowsItsTitleInCapitalsAndItsObjectiveWithTheKeysNamed) {
    EXPECT_EQ(hud->service(), service);  // bound once the scene was ready
    // The panels are made only when there is something to show, not when the HUD is bound.
    EXPECT_FALSE(hud->built());
    ASSERT_TRUE(service->start("M01"));
    frame();
    ASSERT_TRUE(hud->built());
    EXPECT_EQ(hud->objective_text(), "Appuie sur E au quai");
    // Reaches the title by its place, the first child of the objective panel's first child: a
    // change in that nesting breaks this lookup, not the HUD.
    const auto* title = dynamic_cast<const engine::ui::Label*>(hud->find_child("Root")->find_child("Objective")->get_children()[0]->get_children()[0].get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->shown_text(), "LE QUAI DES BRUMES");
    service->abandon();
    // No frame is run: abandoning clears the objective through the service's signals.
    EXPECT_EQ(hud->objective_text(), "");
}

TEST_F(MissionHudScene, TheIntroStandsAboveTheObjectiveForFourSecondsAndAloneWithoutOne) {
    ASSERT_TRUE(service->start("M02"));
    frame();
    EXPECT_EQ(hud->objective_text(), "Léa t'attend.\nVa au quai");
    // With the frame above, 3.8 s have gone by since the start, so the intro still stands; the
    // next 300 ms bring it to 4.1 s, past its four seconds.
    frames_for(3700);
    EXPECT_EQ(hud->objective_text(), "Léa t'attend.\nVa au quai");
    frames_for(300);
    EXPECT_EQ(hud->objective_text(), "Va au quai");
    service->abandon();

    ASSERT_TRUE(service->start("M03"));
    frame();
    EXPECT_EQ(hud->objective_text(), "Léa t'attend.");
    frames_for(4000);
    // With no objective text to fall back on, the panel ends up empty.
    EXPECT_EQ(hud->objective_text(), "");
}

TEST_F(MissionHudScene, LinesAndChoicesShowInTheLinePanel) {
    ASSERT_TRUE(service->start("M01"));
    service->say("Léa", "Prends {jump} pour sauter");
    EXPECT_EQ(hud->line_who(), "Léa");
    EXPECT_EQ(hud->line_text(), "Prends Espace pour sauter");
    // An empty speaker must clear the name, or Léa's would stay above another voice's line.
    service->say("", "Une voix");
    EXPECT_EQ(hud->line_who(), "");
    EXPECT_EQ(hud->line_text(), "Une voix");
    service->ask("Léa", "Tu viens ?", {"Oui", "Non"});
    EXPECT_EQ(hud->line_text(), "Tu viens ?\n1. Oui\n2. Non");

    // 3 on two options goes on to others; 2 picks the second, by the key's place.
    EXPECT_FALSE(engine::ui::UiInput::dispatch(key('3', ROW_1 + 2)));
    // -1 means nothing chosen yet; after that the value counts from zero, so "Oui" is 0 and "Non"
    // is 1.
    EXPECT_EQ(objective->chosen, -1);
    EXPECT_FALSE(engine::ui::UiInput::dispatch(key('z', engine::input::scancode_of_char('z'))));
    InputEvent repeat = key('1', ROW_1);
    // A key held down sends repeats, and these must not answer a question that appears while it is
    // held.
    repeat.echo = true;
    EXPECT_FALSE(engine::ui::UiInput::dispatch(repeat));
    EXPECT_TRUE(engine::ui::UiInput::dispatch(key(static_cast<engine::input::KeyCode>(U'é'), ROW_1 + 1)));  // AZERTY's 2
    EXPECT_EQ(objective->chosen, 1);
    // The keypad's 1 chooses like the row's, and it replaces the earlier answer, since the
    // scripted objective keeps the question open.
    EXPECT_TRUE(engine::ui::UiInput::dispatch(key(engine::input::key_of_scancode(KP_1), KP_1)));
    EXPECT_EQ(objective->chosen, 0);
    EXPECT_TRUE(engine::ui::UiInput::dispatch(key('2', engine::input::SCANCODE_NONE)));  // no place: its code
    EXPECT_EQ(objective->chosen, 1);

    // An empty question without options clears the panel, and the number keys go back to the rest
    // of the game.
    service->ask("", "", {});
    EXPECT_EQ(hud->line_text(), "");
    EXPECT_FALSE(engine::ui::UiInput::dispatch(key('1', ROW_1)));
}

TEST_F(MissionHudScene, PausedOrDeadNothingShowsAndNumberKeysDoNotChoose) {
    ASSERT_TRUE(service->start("M01"));
    service->ask("Léa", "Tu viens ?", {"Oui", "Non"});
    frame();
    EXPECT_TRUE(hud->is_visible());
    struct Case {
        const char* what;
        bool paused;
        bool dead;
        int forced;
    };
    // The question stays open through the three cases. Each one hides the HUD, checks that the key
    // is neither taken nor counted as an answer, then puts everything back and runs a frame, so
    // the next case starts from a visible HUD.
    for (const Case& c : {Case{"paused", true, false, 0}, Case{"dead", false, true, 0}, Case{"capture", false, false, -1}}) {
        tree.set_pause(c.paused);
        if (c.dead) death->show_death();
        hud->forced = c.forced;
        frame();
        EXPECT_FALSE(hud->is_visible()) << c.what;
        EXPECT_FALSE(engine::ui::UiInput::dispatch(key('1', ROW_1))) << c.what;
        EXPECT_EQ(objective->chosen, -1) << c.what;
        tree.set_pause(false);
        death->hide();
        hud->forced = 0;
        frame();
        EXPECT_TRUE(hud->is_visible()) << c.what;
    }
}

TEST_F(MissionHudScene, TheCardsOfEachEndAndTheirKeys) {
    struct Case {
        const char* what;
        const char* tone;
        Json result;
        const char* title;
        const char* body;
        const char* keys;
        int choice;
        int64_t lasts_ms;
    };
    // The pay is zero, so the body holds only the mission's text and its title.
    const Json won{{"ok", true}, {"titre", "Le quai"}, {"euros", 0}, {"total", 0}, {"texte", "Bien joué."}};
    // An empty text leaves the HUD to word the body from the reason; a text of the mission's own
    // is shown instead, as "own text" checks with the same reason as "death".
    const auto failed = [](const char* reason, const char* text) {
        return Json{{"ok", false}, {"raison", reason}, {"titre", "Le quai"}, {"texte", text}};
    };
    // The choice is 1 for a success, -1 for a failure and 0 for an abandon, which offers no keys
    // and leaves soonest. The "enfant" tone changes the titles and replaces the failure's reason
    // with an invitation to try again.
    const std::vector<Case> cases = {
        {"success", "tout_public", won, "Mission réussie", "Bien joué.\nLe quai", MissionHud::SUCCESS_KEYS, 1, 8000},
        {"child success", "enfant", won, "Bravo !", "Bien joué.\nLe quai", MissionHud::SUCCESS_KEYS, 1, 8000},
        {"passenger", "tout_public", failed("client_descendu", ""), "Mission échouée", "Le passager est descendu.",
         MissionHud::FAILURE_KEYS, -1, 20000},
        {"death", "adulte", failed("mort", ""), "Mission échouée", "Mission interrompue.", MissionHud::FAILURE_KEYS, -1, 20000},
        {"too late", "tout_public", failed("temps_max", ""), "Mission échouée", "Trop tard !", MissionHud::FAILURE_KEYS, -1, 20000},
        {"other", "tout_public", failed("arrete", ""), "Mission échouée", "La mission s'arrête là.", MissionHud::FAILURE_KEYS, -1,
         20000},
        {"own text", "tout_public", failed("mort", "Le pont a cédé."), "Mission échouée", "Le pont a cédé.", MissionHud::FAILURE_KEYS,
         -1, 20000},
        {"child failure", "enfant", failed("temps_max", ""), "Presque !", "On recommence ?", MissionHud::FAILURE_KEYS, -1, 20000},
        {"abandon", "tout_public", failed("abandon", ""), "Mission abandonnée", "", "", 0, 2500},
    };
    for (const Case& c : cases) {
        // The tone is set before the card is shown, so that the card is worded in it.
        policy->set_kind(c.tone);
        hud->show_result(c.result);
        EXPECT_TRUE(hud->result_visible()) << c.what;
        hud->layout({1920, 1080});
        // (960, 540) is the middle of the 1920 × 1080 layout, where the card stands.
        EXPECT_EQ(hud->hit({960, 540}), nullptr) << c.what << ": the card lets the mouse through";
        EXPECT_EQ(hud->result_title(), c.title) << c.what;
        EXPECT_EQ(hud->result_body(), c.body) << c.what;
        EXPECT_EQ(hud->result_keys(), c.keys) << c.what;
        EXPECT_EQ(hud->result_choice(), c.choice) << c.what;
        // Stops one frame short: for 8000 ms the card is still there at 7900 and gone on the frame
        // that reaches 8000.
        frames_for(c.lasts_ms - 100);
        EXPECT_TRUE(hud->result_visible()) << c.what;
        frame();
        EXPECT_FALSE(hud->result_visible()) << c.what;
        // The choice must fall back to 0 with the card, so that no key acts on a card that has
        // gone.
        EXPECT_EQ(hud->result_choice(), 0) << c.what;
    }
}

TEST_F(MissionHudScene, AWorldJumpEndsTheRunWithoutACard) {
    ASSERT_TRUE(service->start("M01"));
    frame();
    // A jump ends the run without counting as a failure, so there is nothing to retry and no card
    // to show.
    service->on_world_jump();
    EXPECT_FALSE(hud->result_visible());
    EXPECT_EQ(hud->objective_text(), "");
}

TEST_F(MissionHudScene, BackspaceOnlyHidesTheFailureCardAndEnterRetries) {
    struct Case {
        const char* what;
        InputEvent press;
        bool retried;
    };
    // Each key is tried with its pad counterpart. Backspace and B only close the card; both Enter
    // keys and A close it and start the mission again.
    for (const Case& c : {Case{"Backspace", key(engine::input::KEY_BACKSPACE, engine::input::SCANCODE_BACKSPACE), false},
                          Case{"pad B", InputEvent::joy_press(engine::input::JoyButton::b, true), false},
                          Case{"Enter", key(engine::input::KEY_ENTER, engine::input::SCANCODE_ENTER), true},
                          Case{"keypad Enter", key(engine::input::key_of_scancode(88), 88), true},
                          Case{"pad A", InputEvent::joy_press(engine::input::JoyButton::a, true), true}}) {
        ASSERT_TRUE(service->start("M01")) << c.what;
        service->fail("temps_max");
        ASSERT_EQ(hud->result_choice(), -1) << c.what;
        // A key that means nothing to the card passes through and leaves it up.
        EXPECT_FALSE(engine::ui::UiInput::dispatch(key('x', engine::input::scancode_of_char('x')))) << c.what;
        EXPECT_TRUE(hud->result_visible()) << c.what;
        EXPECT_TRUE(engine::ui::UiInput::dispatch(c.press)) << c.what;
        EXPECT_FALSE(hud->result_visible()) << c.what;
        // Tells the two groups apart: in both the card has gone, but only a retry has a run under
        // way.
        EXPECT_EQ(service->running(), c.retried) << c.what;
        EXPECT_FALSE(engine::ui::UiInput::dispatch(c.press)) << c.what;  // no card: the key goes on
        if (service->running()) service->abandon();
        // Abandoning a retried run brings up a card of its own for 2.5 s; waiting it out lets the
        // next case start without one.
        frames_for(2500);
    }
}

TEST_F(MissionHudScene, TheHintNamesTheInteractKeyOnFootOnceItSettles) {
    ASSERT_TRUE(service->start("M01"));
    TalkObjective::hint = "Parler à Léa";
    frames_for(400);
    EXPECT_EQ(hud->hint_text(), "");  // held back for half a second
    // Now 800 ms after the hint was set, past the half second it is held back.
    frames_for(400);
    EXPECT_EQ(hud->hint_text(), "E : Parler à Léa");
    player->driving = true;
    // At the wheel the hint must go within 300 ms, although the objective still offers it.
    frames_for(300);
    EXPECT_EQ(hud->hint_text(), "");
    player->driving = false;
    TalkObjective::hint.clear();
    // A full second is longer than the delay, so a hint still pending would have shown by now.
    frames_for(1000);
    EXPECT_EQ(hud->hint_text(), "");
}

// A service whose street giver Léa stands by the player while no run is on.
class GiverService : public MissionEngine {
public:
    using MissionEngine::MissionEngine;

protected:
    // Gives the name alone; the hint shown adds "Parler à" and the key in front of it.
    [[nodiscard]] std::string _idle_hint(glm::dvec2 /*at*/) const override { return "Léa"; }
};

TEST_F(MissionHudScene, AGiversInviteShowsBeforeAnyMissionHasShownAnything) {
    missions::MissionWorld giver_world;
    auto* givers = tree.root()->emplace_child<GiverService>(registry, catalogue, &giver_world);
    // Takes the place of the service found at the start; binding by itself must not build the
    // panels.
    hud->bind_service(givers);
    EXPECT_FALSE(hud->built());
    // No run is started: the giver's hint alone has to make the HUD build its panels, once the
    // hint has settled.
    frames_for(800);
    EXPECT_EQ(hud->hint_text(), "E : Parler à Léa");
}

TEST_F(MissionHudScene, BindingAnotherServiceLeavesTheFirstOneUnheard) {
    missions::MissionWorld other_world;
    auto* stand_in = tree.root()->emplace_child<MissionEngine>(registry, catalogue, &other_world);
    hud->bind_service(stand_in);
    // Going back to the first service must drop the connection to the second, or the line below
    // would be shown.
    hud->bind_service(service);
    stand_in->say("Autre", "Ne devrait pas s'afficher");
    EXPECT_EQ(hud->line_text(), "");
    service->say("Léa", "Me voilà");
    EXPECT_EQ(hud->line_text(), "Me voilà");
    // Binding to null is allowed: it stops listening but leaves the last line on the panel.
    hud->bind_service(nullptr);
    service->say("Léa", "Plus personne");
    EXPECT_EQ(hud->line_text(), "Me voilà");
}

TEST(MissionHud, SuccessLines) {
    struct Case {
        const char* what;
        Json result;
        std::vector<std::string> lines;
    };
    // Amounts are in hundredths of a euro: 1500 reads +15,00 and -250 reads −2,50, with a true
    // minus sign and a no-break space before the €. Zero pay and a zero total add nothing. A
    // replay shows its notice instead of its pay, even with 1500 in the result. A note of 3 gives
    // three filled stars out of five, and a note of 0 or none at all gives no star line.
    const std::vector<Case> cases = {
        {"replay", Json{{"titre", "Le quai"}, {"rejouee", true}, {"note", 3}, {"euros", 1500}, {"total", 1500}},
         {"Le quai", "★★★☆☆", "Rejouée pour le plaisir : pas de récompense"}},
        {"replay without a note", Json{{"titre", "Le quai"}, {"rejouee", true}, {"note", 0}},
         {"Le quai", "Rejouée pour le plaisir : pas de récompense"}},
        {"pay and bonus",
         Json{{"titre", "Le quai"},
              {"euros", 1500},
              {"bonus", {Json{{"libelle", "Sans casse"}, {"euros", 500}}}},
              {"total", 2000},
              {"note", 5},
              {"debloque", {"La criée"}}},
         {"Le quai  +15,00\u00a0€", "Sans casse  +5,00\u00a0€", "★★★★★", "Total  +20,00\u00a0€", "Nouvelle mission : La criée"}},
        {"no pay", Json{{"titre", "Le quai"}, {"euros", 0}, {"total", 0}}, {"Le quai"}},
        {"a cost", Json{{"titre", "Le quai"}, {"euros", -250}, {"total", -250}},
         {"Le quai  \u2212" "2,50\u00a0€", "Total  \u2212" "2,50\u00a0€"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MissionHud::success_lines(c.result), c.lines) << c.what;
}

}  // namespace
}  // namespace game
