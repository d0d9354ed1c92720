/*
 * Exercises the player chooser against a profile store on disk: creating, choosing, the adult
 * code, cancelling, the pad keyboard and the link with the pause menu. Some tests call try_create
 * and try_choose, which return an error text or an empty string on success; others go through
 * cards, handlers and dispatched input. Results are read in four places: the screen, the stored
 * file, the ContentPolicy node and a log of emitted signals. Opening pauses the tree, and a
 * successful choice saves, closes and unpauses before it is announced.
 */
#include "src/ui/profile_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/ui_input.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"
#include "src/services/project_actions.h"
#include "src/ui/pad_keyboard.h"
#include "src/ui/pause_menu.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

using engine::input::InputEvent;
using engine::io::Json;

// A pressed Escape, which the screen receives as its cancel action once SetUp has declared the
// input actions.
InputEvent escape_key() { return InputEvent::key(engine::input::KEY_ESCAPE, engine::input::SCANCODE_ESCAPE, true); }

class ProfileScreenTest : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // Both calls register input actions, done before any screen exists so that a dispatched
        // Escape or pad button has an action to match.
        ProjectActions::declare();
        PauseMenu::ensure_input_actions();
        tree = std::make_unique<engine::SceneTree>();
        policy = tree->root()->emplace_child<ContentPolicy>();
        screen = tree->root()->emplace_child<ProfileScreen>();
        // The log entry gains a suffix for each state still on when the signal arrives. A bare
        // "chosen:Zoé" therefore proves that the screen was closed, the tree running and the
        // chooser inactive by then.
        screen->chosen.connect([this](const Json& p) {
            // What a listener sees at the moment of the choice.
            events.push_back("chosen:" + p.value("prenom", std::string()) + (screen->is_open() ? ":open" : "") +
                             (tree->is_paused() ? ":paused" : "") + (ProfileScreen::active() ? ":active" : ""));
        });
        screen->cancelled.connect([this] { events.push_back("cancelled"); });
    }
    void TearDown() override {
        // Destroying the tree takes the screen and policy with it, so their raw pointers are dead
        // from here on. The input state is global and has to be cleared for the next test.
        tree.reset();
        engine::input::Input::clear();
        ProfilesTest::TearDown();
    }
    // Reads the file again on each call, so it shows what was really saved, where screen->data()
    // shows the screen's own copy.
    [[nodiscard]] Json stored() const { return PlayerProfiles::load_data(screen->profiles_path); }
    // A store with an adult profile "Papa" under code 2468 and a child "Léa".
    void store_family() {
        Json d = PlayerProfiles::empty();
        // The code is set before the adult profile is created, the state a family store has in
        // normal use. Note that an ASSERT in a helper ends the helper only, not the test that
        // called it. Tests call this before opening the screen, which then finds the profiles.
        ASSERT_TRUE(PlayerProfiles::set_code(d, "2468"));
        ASSERT_FALSE(PlayerProfiles::create(d, "Papa", "adulte").empty());
        ASSERT_FALSE(PlayerProfiles::create(d, "Léa", "enfant").empty());
        ASSERT_TRUE(PlayerProfiles::write_data(d, screen->profiles_path));
    }
    [[nodiscard]] std::string id_of(std::string_view prenom) const {
        // Searches the screen's copy, so the screen must have been opened on the store first. An
        // unknown name gives an empty id.
        for (const Json& p : screen->data()["profils"]) {
            if (p.value("prenom", std::string()) == prenom) return p.value("id", std::string());
        }
        return {};
    }

    std::unique_ptr<engine::SceneTree> tree;
    ContentPolicy* policy = nullptr;
    ProfileScreen* screen = nullptr;
    std::vector<std::string> events;
};

TEST_F(ProfileScreenTest, CreationChecksComeInOrder) {
    // The store is empty here, so the adult created below is the one that sets the code.
    screen->open_choice();
    struct Case {
        const char* prenom;
        const char* type;
        const char* code;
        const char* confirm;
        std::string_view error;
    };
    const Case cases[] = {
        {"   ", "adulte", "12", "", ProfileScreen::NO_NAME},
        {"Zoé", "pirate", "", "", ProfileScreen::NO_TYPE},
        {"Zoé", "adulte", "123", "123", ProfileScreen::CODE_DIGITS},
        {"Zoé", "adulte", "+123", "+123", ProfileScreen::CODE_DIGITS},
        {"Zoé", "adulte", "-123", "-123", ProfileScreen::CODE_DIGITS},
        {"Zoé", "adulte", "12345", "12345", ProfileScreen::CODE_DIGITS},
        {"Zoé", "adulte", "1234", "1243", ProfileScreen::CODES_DIFFER},
    };
    // Each case breaks the rule it names while the rules before it pass. The first one also has a
    // bad code, which shows that the name is checked first. The signed codes are four characters
    // long and would parse as numbers, so digits must be checked one by one. The last pair is well
    // formed but does not match.
    for (const Case& c : cases) EXPECT_EQ(screen->try_create(c.prenom, c.type, c.code, c.confirm), c.error) << c.code;
    EXPECT_FALSE(PlayerProfiles::has_code(screen->data()));  // nothing kept from a refusal
    EXPECT_TRUE(events.empty());

    // A code with leading zeros is valid and has to check back as typed, which it would not if it
    // were kept as a number.
    EXPECT_EQ(screen->try_create("Zoé", "adulte", "0042", "0042"), "");
    const Json d = stored();
    EXPECT_EQ(d["format"], "tarvenol-profils");
    EXPECT_EQ(d["version"], 1);
    ASSERT_EQ(d["profils"].size(), 1u);
    // The new profile is made the active one without a separate choice.
    EXPECT_EQ(d["actif"], d["profils"][0]["id"]);
    EXPECT_TRUE(PlayerProfiles::check_code(d, "0042"));
    EXPECT_EQ(policy->profile().value("prenom", std::string()), "Zoé");
    EXPECT_EQ(policy->kind(), "adulte");
    // Closed and unpaused before the listeners hear of it.
    EXPECT_EQ(events, std::vector<std::string>{"chosen:Zoé"});
}

TEST_F(ProfileScreenTest, OnceACodeIsSetAnAdultCreationWantsThatCode) {
    store_family();
    screen->open_choice();
    EXPECT_EQ(screen->try_create("Maman", "adulte", "1234"), ProfileScreen::WRONG_CODE);
    // Three digits give WRONG_CODE here and not CODE_DIGITS: with a code already set, the input is
    // compared with it and no longer judged as a new one. That is also why no confirmation is
    // passed.
    EXPECT_EQ(screen->try_create("Maman", "adulte", "123"), ProfileScreen::WRONG_CODE);
    // The form asks for the code once, under its plain label.
    screen->choose_type("adulte");
    EXPECT_TRUE(screen->code_box()->is_visible());
    EXPECT_FALSE(screen->confirm_field()->is_visible());
    EXPECT_EQ(screen->code_label()->text(), ProfileScreen::CODE_LABEL);
    EXPECT_EQ(screen->try_create("Maman", "adulte", "2468"), "");
    // The two stored profiles plus the new one; the two refusals above added nothing.
    EXPECT_EQ(stored()["profils"].size(), 3u);
}

TEST_F(ProfileScreenTest, TheFirstProfileAdoptsTheSingleSaveAndALaterOneDoesNot) {
    // A save from before any profile existed, at the path used when there is a single save.
    write_file(user_dir() / "sauvegarde.json", R"({"format": "tarvenol"})");
    screen->open_choice();
    ASSERT_EQ(screen->try_create("Léo", "enfant"), "");
    const std::string first = stored()["actif"];
    // The file is moved, not copied: gone from the old path and present at the new profile's own.
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "sauvegarde.json"));
    EXPECT_TRUE(std::filesystem::exists(*PlayerProfiles::save_path(first)));

    // Written again so that there is something to adopt. With a profile already in the store, the
    // second creation must leave it where it is.
    write_file(user_dir() / "sauvegarde.json", R"({"format": "tarvenol"})");
    screen->open_choice();
    ASSERT_EQ(screen->try_create("Inès", "tout_public"), "");
    EXPECT_TRUE(std::filesystem::exists(user_dir() / "sauvegarde.json"));
}

TEST_F(ProfileScreenTest, ChoosingWantsAKnownProfileAndTheAdultCode) {
    store_family();
    screen->open_choice();
    EXPECT_EQ(screen->try_choose("personne"), ProfileScreen::NOT_FOUND);
    // An empty code, a wrong one, one with a digit too many and one with a sign. The longer one
    // begins with the right digits, so a match on the first four is not enough.
    for (const char* code : {"", "1234", "24680", "+246"}) {
        EXPECT_EQ(screen->try_choose(id_of("Papa"), code), ProfileScreen::WRONG_CODE) << code;
    }
    // Refusals leave the screen open for another try, and the log checked at the end holds the one
    // successful choice.
    EXPECT_TRUE(screen->is_open());
    EXPECT_EQ(screen->try_choose(id_of("Papa"), "2468"), "");
    EXPECT_EQ(stored()["actif"], id_of("Papa"));
    EXPECT_EQ(events, std::vector<std::string>{"chosen:Papa"});
}

TEST_F(ProfileScreenTest, ModesShowTheirTitlesAndButtons) {
    screen->open_choice();
    // With no profile stored the screen skips the list and opens on the creation form. There is no
    // list to return to, hence no back button, and the title stays the general question.
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::creation);
    EXPECT_EQ(screen->title(), "Qui joue ?");
    EXPECT_FALSE(screen->back_button()->is_visible());
    EXPECT_TRUE(screen->ok_button()->is_visible());
    EXPECT_TRUE(screen->name_field()->has_focus());
    screen->close();

    store_family();
    // The new opening picks up the store written since the last one and now starts on the list.
    screen->open_choice();
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::list);
    EXPECT_EQ(screen->title(), "Qui joue ?");
    EXPECT_FALSE(screen->ok_button()->is_visible());
    EXPECT_FALSE(screen->back_button()->is_visible());  // no cancel allowed
    ASSERT_NE(screen->profile_card(id_of("Léa")), nullptr);
    EXPECT_EQ(screen->profile_card(id_of("Léa"))->text(), "Léa\nRoviz Ozuzoro");
    EXPECT_TRUE(screen->profile_card(id_of("Léa"))->has_focus());  // the active profile's card

    // "nouveau" is the key of the extra card that leads to the creation form. Reached this way,
    // the form has its own title and a back button to the list.
    screen->profile_card("nouveau")->pressed.emit();
    EXPECT_EQ(screen->title(), "Nouveau joueur");
    EXPECT_TRUE(screen->back_button()->is_visible());
    EXPECT_FALSE(screen->code_box()->is_visible());  // "enfant" chosen
    EXPECT_TRUE(screen->type_card("enfant")->is_pressed());

    screen->_on_back();
    // An adult profile does not start the game from its card but leads to the code prompt.
    screen->_on_profile(id_of("Papa"));
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::code);
    EXPECT_EQ(screen->title(), "Papa : code parental");
    EXPECT_TRUE(screen->code_field()->has_focus());
    EXPECT_TRUE(screen->code_field()->secret());
    EXPECT_EQ(screen->code_field()->keyboard_kind(), engine::ui::KeyboardKind::number);
    EXPECT_EQ(screen->code_field()->max_length(), 4);
    screen->code_field()->set_text("1111");
    screen->_on_ok();
    EXPECT_EQ(screen->error(), ProfileScreen::WRONG_CODE);
    // A wrong code keeps the prompt open with its error, so the player can try again at once.
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::code);
    // The cancel action goes back to the list and clears the error.
    EXPECT_TRUE(engine::ui::UiInput::dispatch(escape_key()));
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::list);
    EXPECT_EQ(screen->error(), "");
    EXPECT_TRUE(screen->is_open());
}

TEST_F(ProfileScreenTest, PadAOnATextFieldOpensThePadKeyboardAndCancelClosesItFirst) {
    using engine::input::JoyButton;
    // Pad button A, pressed. What it does depends on the focus: it opens the keyboard on a text
    // field and presses a button.
    const InputEvent pad_a = InputEvent::joy_press(JoyButton::a, true);
    store_family();
    screen->open_choice();
    screen->profile_card("nouveau")->pressed.emit();
    ASSERT_TRUE(screen->name_field()->has_focus());
    PadKeyboard* keyboard = screen->pad_keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(engine::ui::UiInput::dispatch(pad_a));
    ASSERT_TRUE(keyboard->is_open());
    EXPECT_EQ(keyboard->key_count(), 33U);  // letters for the name
    keyboard->press("T");
    keyboard->press("O");
    keyboard->press("M");
    // The keys are capital letters, but the field ends up with a capital on the first letter
    // alone.
    EXPECT_EQ(screen->name_field()->text(), "Tom");

    // The cancel action closes the keyboard alone and gives the field its focus back.
    EXPECT_TRUE(engine::ui::UiInput::dispatch(escape_key()));
    EXPECT_FALSE(keyboard->is_open());
    // Still on the form: the open keyboard used up the cancel action, which would otherwise have
    // gone back to the list.
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::creation);
    // The focus comes back after a frame, not within the cancel call.
    tree->iteration(1.0 / 60.0);
    EXPECT_TRUE(screen->name_field()->has_focus());

    // A pad A on a button presses it, and the keyboard stays shut.
    screen->type_card("enfant")->grab_focus();
    (void)engine::ui::UiInput::dispatch(pad_a);
    EXPECT_FALSE(keyboard->is_open());
    EXPECT_EQ(screen->mode(), ProfileScreen::Mode::creation);

    // The code prompt's field gets the digits; going back to the list closes it, no refocus.
    screen->_on_back();
    screen->_on_profile(id_of("Papa"));
    ASSERT_TRUE(screen->code_field()->has_focus());
    EXPECT_TRUE(engine::ui::UiInput::dispatch(pad_a));
    // The layout follows the focused field's keyboard kind, so the same keyboard object now has 12
    // keys instead of 33.
    EXPECT_EQ(keyboard->key_count(), 12U);
    screen->_on_back();
    EXPECT_FALSE(keyboard->is_open());
    // Gives a delayed refocus the chance to happen, so the check below would catch focus going
    // back to a field that is no longer shown.
    tree->iteration(1.0 / 60.0);
    EXPECT_FALSE(screen->code_field()->has_focus());
}

TEST_F(ProfileScreenTest, EnterInACodeFieldActsAsOk) {
    store_family();
    screen->open_choice();
    screen->_on_profile(id_of("Papa"));
    screen->code_field()->set_text("2468");
    // Emits the signal the field sends on Enter, with its current text, so no key event is needed.
    screen->code_field()->text_submitted.emit(screen->code_field()->text());
    EXPECT_FALSE(screen->is_open());
    EXPECT_EQ(events, std::vector<std::string>{"chosen:Papa"});
}

TEST_F(ProfileScreenTest, CancellingIsOnlyForAnOpeningThatAllowsIt) {
    store_family();
    screen->open_choice(false);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(ProfileScreen::active());
    // The event counts as handled even though cancelling is refused, so Escape does not reach
    // anything behind the chooser.
    EXPECT_TRUE(engine::ui::UiInput::dispatch(escape_key()));
    EXPECT_TRUE(screen->is_open());
    EXPECT_TRUE(events.empty());
    // A plain close() announces nothing: the log at the end of the test holds the later
    // cancellation alone.
    screen->close();

    screen->open_choice(true);
    EXPECT_TRUE(screen->back_button()->is_visible());
    // On the list the back button serves as cancel, and is visible only because this opening
    // allows it.
    EXPECT_EQ(screen->back_button()->text(), "Annuler");
    EXPECT_TRUE(engine::ui::UiInput::dispatch(escape_key()));
    EXPECT_FALSE(screen->is_open());
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(ProfileScreen::active());
    EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
}

TEST_F(ProfileScreenTest, AChildChoiceGoesAtOnceFromItsCard) {
    store_family();
    screen->open_choice();
    // No code stands between a child's card and the game, so one press closes the screen, sets the
    // policy and saves the active profile.
    screen->profile_card(id_of("Léa"))->pressed.emit();
    EXPECT_FALSE(screen->is_open());
    EXPECT_EQ(policy->kind(), "enfant");
    EXPECT_EQ(stored()["actif"], id_of("Léa"));
}

// The pause menu beside it: the start-up road and the change of player.
TEST_F(ProfileScreenTest, ThePauseMenuOpensItAtStartUpAndForAChangeOfPlayer) {
    // The menu is given no pointer to the chooser; the two nodes merely share the tree.
    auto* menu = tree->root()->emplace_child<PauseMenu>();
    store_family();
    menu->offer_continue();  // two profiles: who plays?
    ASSERT_TRUE(screen->is_open());
    // At start-up nobody is playing yet, so there is nothing to go back to and the choice is
    // mandatory.
    EXPECT_FALSE(screen->can_cancel());
    // False means the menu did not take the event, which leaves Escape to the open chooser.
    EXPECT_FALSE(menu->menu_input(escape_key()));  // the menu leaves the chooser alone
    ASSERT_EQ(screen->try_choose(id_of("Léa")), "");
    EXPECT_TRUE(menu->session_started());  // no save for Léa: play at once
    EXPECT_FALSE(menu->is_open());

    menu->open("jeu");
    EXPECT_TRUE(menu->game_page().control("player")->is_visible());
    // The menu closes before the chooser takes over. A player is already in the game this time, so
    // cancelling is allowed.
    menu->change_player();
    EXPECT_FALSE(menu->is_open());
    ASSERT_TRUE(screen->is_open());
    EXPECT_TRUE(screen->can_cancel());
    ASSERT_EQ(screen->try_choose(id_of("Papa"), "2468"), "");
    // The policy follows the change during a session, from the child's kind to the adult's.
    EXPECT_EQ(policy->kind(), "adulte");
}

}  // namespace
}  // namespace game
