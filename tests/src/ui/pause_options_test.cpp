// The options page of the pause menu, on a scratch user folder: what each row shows from the
// stored settings and what a change stores.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "src/profiles/content_policy.h"
#include "src/services/drive_settings.h"
#include "src/services/pad_settings.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/ui/pause_menu.h"
#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

namespace ui = engine::ui;
using engine::io::Json;
using engine::input::InputEvent;

// Tests work through the widgets: they press a segment or move a slider, then read the settings
// manager and the texts on the page. The settings live outside the scene tree, while the content
// policy and the menu are nodes that the tree owns.
class PauseOptions : public ProfilesTest {
protected:
    // The base fixture prepares the user folder first. The input actions and the settings manager
    // come next, so that both exist before open_menu builds a menu that shows key names and stored
    // values.
    void SetUp() override {
        ProfilesTest::SetUp();
        ProjectActions::declare();
        PauseMenu::ensure_input_actions();
        settings = std::make_unique<SettingsManager>();
        tree = std::make_unique<engine::SceneTree>();
        policy = tree->root()->emplace_child<ContentPolicy>();
    }
    // The tree goes first, so its nodes are destroyed while the settings manager they work with
    // still exists. `menu` and `policy` are dangling from then on. Input is reached through static
    // calls and outlives the fixture, hence the clear before the base fixture ends.
    void TearDown() override {
        tree.reset();
        settings.reset();
        engine::input::Input::clear();
        ProfilesTest::TearDown();
    }
    // The menu opened on its options page; `handheld` decides the keyboard rows.
    PauseMenu* open_menu(bool handheld = false) {
        // Each call adds a new menu and points `menu` at it, so a test that wants a second one
        // removes the first from the tree beforehand. The handheld flag is set before open,
        // because it decides which rows the options page gets.
        menu = tree->root()->emplace_child<PauseMenu>();
        menu->set_handheld(handheld);
        menu->open("options");
        return menu;
    }
    [[nodiscard]] ui::Control* body() const { return menu->page_body("options"); }
    // Gives null both for an unknown name and for an option that is not a box container.
    [[nodiscard]] ui::BoxContainer* box(std::string_view name) const {
        return dynamic_cast<ui::BoxContainer*>(menu->option(name));
    }
    // The name must be that of a Label, since the result of the cast is used directly.
    [[nodiscard]] std::string label(std::string_view name) const {
        return dynamic_cast<ui::Label*>(menu->option(name))->text();
    }
    // The texts of the shown segments, and of the pressed ones.
    static std::vector<std::string> segments(const ui::BoxContainer* b, bool pressed_only = false) {
        std::vector<std::string> out;
        for (size_t i = 0; i < b->child_count(); ++i) {
            auto* s = dynamic_cast<ui::Button*>(b->child(i));
            // A hidden button is left out even when it is pressed. A result of one text with
            // pressed_only therefore means that exactly one visible segment is pressed, and an
            // empty result that none is.
            if (s && s->is_visible() && (!pressed_only || s->is_pressed())) out.push_back(s->text());
        }
        return out;
    }
    // Unlike segments(), this does not look at visibility, so it can return a hidden button. A
    // missing text records a failure and returns null; callers press the result at once, so the
    // text has to match the button exactly, accents and spaces included.
    static ui::Button* segment(const ui::BoxContainer* b, std::string_view text) {
        for (size_t i = 0; i < b->child_count(); ++i) {
            auto* s = dynamic_cast<ui::Button*>(b->child(i));
            if (s && s->text() == text) return s;
        }
        ADD_FAILURE() << "no segment " << text;
        return nullptr;
    }
    // The section titles of the page, in order.
    [[nodiscard]] std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < body()->child_count(); ++i) {
            // A title is recognised by its node name, not by its type alone: notes and values are
            // Labels too. Only direct children of the page body are looked at, in child order,
            // which is the order the tests compare.
            if (auto* l = dynamic_cast<ui::Label*>(body()->child(i)); l && l->name() == "Section") out.push_back(l->text());
        }
        return out;
    }
    // Builds a press, not a release. The key code and the scancode both come from the same
    // character, so the event reads the same whichever of the two the receiver looks at.
    static InputEvent key(char c) {
        return InputEvent::key(static_cast<engine::input::KeyCode>(c), engine::input::scancode_of_char(c), true);
    }

    // Declared before the tree: members are destroyed in reverse order, so the tree would go
    // before the settings even without the resets in TearDown.
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<engine::SceneTree> tree;
    // Both pointers are borrowed from the tree, which owns the nodes.
    ContentPolicy* policy = nullptr;
    PauseMenu* menu = nullptr;
};

// On a handheld the "Clavier" section is missing altogether, which is why "Souris" becomes the
// first title. The key buttons are then not built at all, rather than built and hidden: key_button
// gives null.
TEST_F(PauseOptions, TheSectionsInOrderAndNoKeyboardOnAHandheld) {
    open_menu(false);
    EXPECT_EQ(sections(), (std::vector<std::string>{"Clavier", "Souris", "Manette", "Conduite", "Son", "Graphismes",
                                                    "Interface", "Mode test"}));
    EXPECT_NE(menu->keyboard_rows().key_button("jump"), nullptr);
    // The touch rows are built on every device (they add no row while there is no touch layer).
    EXPECT_TRUE(menu->touch_rows().built());

    // Removing the first menu leaves a single one in the tree; open_menu then replaces the pointer
    // before it is used again.
    tree->root()->remove_child(menu);
    open_menu(true);
    EXPECT_EQ(sections().front(), "Souris");
    EXPECT_FALSE(menu->keyboard_rows().shown());
    EXPECT_EQ(menu->keyboard_rows().key_button("jump"), nullptr);
    // No capture can start: no key button exists, and keys go on to the menu as usual.
    EXPECT_EQ(menu->_remap_action(), "");
    EXPECT_TRUE(menu->touch_rows().built());
}

// No fixture is needed, as these are static calls. Rows taken straight from option_rows() are not
// built yet; the test above sees them built once a menu has opened its options page.
TEST(MobileLayer, KeyboardOptionsAreWantedOffAHandheldOnly) {
    EXPECT_TRUE(MobileLayer::keyboard_options(false));
    EXPECT_FALSE(MobileLayer::keyboard_options(true));
    EXPECT_FALSE(MobileLayer::option_rows()->built());
}

TEST_F(PauseOptions, TheAdultRowsFollowTheAudienceAtEveryRefresh) {
    // Set before the menu exists, so that the first refresh already sees this audience.
    policy->set_kind("tout_public");
    open_menu();
    // The row is looked up again at each call, so the answer is current after the menu has been
    // closed and reopened.
    const auto shown = [this](std::string_view action) { return menu->keyboard_rows().key_row(action)->is_visible(); };
    EXPECT_FALSE(shown("attack_punch"));
    EXPECT_FALSE(shown("attack_kick"));
    EXPECT_TRUE(shown("dodge"));
    // A change of player to an adult, then the next opening.
    menu->close();
    policy->set_kind("adulte");
    menu->open("options");
    EXPECT_TRUE(shown("attack_punch"));
    EXPECT_TRUE(shown("attack_kick"));
    // And back to a child: gone again.
    menu->close();
    policy->set_kind("enfant");
    menu->open("options");
    EXPECT_FALSE(shown("attack_punch"));
}

TEST_F(PauseOptions, ARemapLeavesNoLayoutPressedAndAzertyPutsTheMovementKeysBack) {
    open_menu();
    ui::BoxContainer* layout = menu->keyboard_rows().layout();
    // A layout has to be pressed first, otherwise the empty selection after the remap would prove
    // nothing.
    segment(layout, "QWERTY")->press();
    EXPECT_EQ(segments(layout, true), std::vector<std::string>{"QWERTY"});

    // The same button is used throughout: its text goes from the key to the prompt and then to
    // "J", so the remap has to update the button in place.
    ui::Button* forward = menu->keyboard_rows().key_button("move_forward");
    forward->press();
    EXPECT_EQ(menu->_remap_action(), "move_forward");
    EXPECT_EQ(forward->text(), "Appuie sur une touche…");
    // A settings change meanwhile keeps the prompt.
    settings->settings_changed.emit();
    EXPECT_EQ(forward->text(), "Appuie sur une touche…");
    // Mouse events are not taken by the capture.
    EXPECT_FALSE(menu->menu_input(InputEvent::mouse_click(engine::input::MouseButton::left, true, {5, 5})));
    EXPECT_EQ(menu->_remap_action(), "move_forward");
    // True means the capture took the key, so the menu does not also act on it. The binding, the
    // button text and the preset all change in this one call.
    EXPECT_TRUE(menu->menu_input(key('j')));
    EXPECT_EQ(menu->_remap_action(), "");
    EXPECT_EQ(PauseMenu::key_name("move_forward"), "J");
    EXPECT_EQ(forward->text(), "J");
    EXPECT_EQ(settings->get_current_preset(), "custom");
    // The preset is now "custom", which is the preset of no layout segment, so none may stay
    // pressed.
    EXPECT_TRUE(segments(layout, true).empty());

    segment(layout, "AZERTY")->press();
    EXPECT_EQ(segments(layout, true), std::vector<std::string>{"AZERTY"});
    const char* actions[] = {"move_forward", "move_back", "move_left", "move_right"};
    const char* keys[] = {"Z", "S", "Q", "D"};
    for (int i = 0; i < 4; ++i) {
        // The binding and the button are checked separately, because a button could show a stale
        // text over a correct binding. For move_forward, both must go from "J" to "Z".
        EXPECT_EQ(PauseMenu::key_name(actions[i]), keys[i]);
        EXPECT_EQ(menu->keyboard_rows().key_button(actions[i])->text(), keys[i]);
    }
}

TEST_F(PauseOptions, EscapeDuringACaptureKeepsTheKeyAndTheMenuAndClosingCancels) {
    open_menu();
    // The current key is read rather than written out, so the test does not depend on which key
    // jump has by default.
    const std::string before = PauseMenu::key_name("jump");
    menu->keyboard_rows().key_button("jump")->press();
    // The capture consumes Escape before the menu can treat it as a request to close. That is why
    // the call returns true and the menu is still open.
    EXPECT_TRUE(menu->menu_input(InputEvent::key(engine::input::KEY_ESCAPE, engine::input::SCANCODE_ESCAPE, true)));
    EXPECT_TRUE(menu->is_open());
    EXPECT_EQ(menu->_remap_action(), "");
    EXPECT_EQ(PauseMenu::key_name("jump"), before);
    EXPECT_EQ(menu->keyboard_rows().key_button("jump")->text(), before);

    // Another key button moves the capture; closing the menu ends it with nothing changed.
    menu->keyboard_rows().key_button("jump")->press();
    // Pressed while the capture for jump is pending: only one capture exists at a time, so jump
    // gets its key text back and horn takes the prompt.
    menu->keyboard_rows().key_button("horn")->press();
    EXPECT_EQ(menu->_remap_action(), "horn");
    EXPECT_EQ(menu->keyboard_rows().key_button("jump")->text(), before);
    menu->close();
    EXPECT_EQ(menu->_remap_action(), "");
    menu->open("options");
    // Only the prompt is ruled out, as the key that horn has by default does not matter here.
    EXPECT_NE(menu->keyboard_rows().key_button("horn")->text(), "Appuie sur une touche…");
}

TEST_F(PauseOptions, TheQualityDecidesTheAntialiasingChoicesAndTheirNote) {
    open_menu();
    struct Case {
        const char* quality;
        std::vector<std::string> choices;
        const char* note_part;
    };
    // An empty list of choices means that the whole row is hidden, so its segments are not
    // compared. The note is searched for a part only, which leaves the rest of its wording free.
    const Case cases[] = {
        {"Ultra", {}, "Anticrénelage temporel (FSR 2) en qualité ultra."},
        {"Élevé", {"Léger (FXAA)", "Équilibré (SMAA)", "Net (MSAA 2x)", "Très net (MSAA 4x)"}, "Défaut de cette qualité : MSAA 2x ;"},
        {"Moyen", {"Léger (FXAA)", "Équilibré (SMAA)", "Net (MSAA 2x)"}, "Défaut de cette qualité : SMAA ;"},
        {"Bas", {"Léger (FXAA)", "Équilibré (SMAA)", "Net (MSAA 2x)"}, "Défaut de cette qualité : FXAA ;"},
    };
    for (const Case& c : cases) {
        segment(box("quality"), c.quality)->press();
        EXPECT_EQ(segments(box("quality"), true), std::vector<std::string>{c.quality});
        EXPECT_EQ(menu->option("aa_row")->is_visible(), !c.choices.empty()) << c.quality;
        if (!c.choices.empty()) {
            EXPECT_EQ(segments(box("aa")), c.choices) << c.quality;
        }
        EXPECT_NE(label("aa_note").find(c.note_part), std::string::npos) << c.quality << ": " << label("aa_note");
    }
    // "Bas" is the last case of the loop, so its press is the one still stored. Reordering the
    // cases would change this value.
    EXPECT_EQ(settings->saved_quality, "bas");
    // The mode in effect is pressed: a stored MSAA 4x on "moyen" (which does not offer it)
    // shows the quality's own SMAA.
    segment(box("quality"), "Élevé")->press();
    segment(box("aa"), "Très net (MSAA 4x)")->press();
    EXPECT_EQ(settings->antialiasing, "msaa4x");
    EXPECT_EQ(segments(box("aa"), true), std::vector<std::string>{"Très net (MSAA 4x)"});
    segment(box("quality"), "Moyen")->press();
    EXPECT_EQ(segments(box("aa"), true), std::vector<std::string>{"Équilibré (SMAA)"});
}

TEST_F(PauseOptions, AFixedResolutionDisablesTheFloorsAndTheVolumeMovesByFive) {
    open_menu();
    // The order matters: the fixed resolution disables the three floors, and the automatic one has
    // to enable them again before "85 %" is pressed. That press stores the fraction 0.85, not the
    // percentage.
    segment(box("resolution"), "Toujours 100 %")->press();
    EXPECT_FALSE(settings->dynamic_resolution);
    for (const char* f : {"70 %", "77 %", "85 %"}) EXPECT_TRUE(segment(box("floor"), f)->is_disabled()) << f;
    segment(box("resolution"), "Automatique (recommandé)")->press();
    for (const char* f : {"70 %", "77 %", "85 %"}) EXPECT_FALSE(segment(box("floor"), f)->is_disabled()) << f;
    segment(box("floor"), "85 %")->press();
    EXPECT_DOUBLE_EQ(settings->resolution_floor, 0.85);
    EXPECT_EQ(segments(box("floor"), true), std::vector<std::string>{"85 %"});

    auto* volume = dynamic_cast<ui::Slider*>(menu->option("volume"));
    EXPECT_DOUBLE_EQ(volume->step(), 5.0);
    const struct {
        double set;
        const char* text;
    } cases[] = {{0, "0 %"}, {5, "5 %"}, {47, "45 %"}, {50, "50 %"}, {100, "100 %"}};
    // The slider snaps to its step before anything is stored or shown: 47 / 5 is 9.4, the nearest
    // step is 9, and the value becomes 45. The label reads "45 %".
    for (const auto& c : cases) {
        volume->set_value(c.set);
        EXPECT_EQ(label("volume_value"), c.text) << c.set;
        // Compared with the slider's value and not with c.set, which differs when the slider
        // snaps. The setting is a fraction, 0.45 for 45, and the tolerance absorbs the rounding of
        // the multiplication.
        EXPECT_NEAR(settings->master_volume * 100.0, volume->value(), 1e-9);
    }
}

TEST_F(PauseOptions, AQualityForcedOnTheCommandLineOverAnotherStoredOneIsNamedInTheNote) {
    // The three fields are set before the menu opens, so its first refresh sees them: "moyen" is
    // stored, but "bas" is forced and in effect. It is the difference between the forced and the
    // stored quality that brings the extra sentence.
    settings->saved_quality = "moyen";
    settings->graphics_quality = "bas";
    settings->quality_forced = "bas";
    open_menu();
    const std::string note = label("quality_note");
    // A search backwards from position 0 is a test for a prefix. The usual note has to come first,
    // with the sentence about the forced quality added after it.
    EXPECT_EQ(note.rfind("Voitures et passants suivent tout de suite", 0), 0U);
    EXPECT_NE(note.find(" Qualité « bas » imposée au lancement (--quality) : le choix ici vaut pour la session et les "
                        "suivants sans cette option."),
              std::string::npos)
        << note;
    // Forced to the stored quality: nothing to say.
    settings->quality_forced = "moyen";
    settings->graphics_quality = "moyen";
    // Writing to the fields directly tells nobody, so the signal is sent by hand to make the open
    // page refresh its note.
    settings->settings_changed.emit();
    EXPECT_EQ(label("quality_note").find("imposée"), std::string::npos);
}

TEST_F(PauseOptions, TheDeviceAndInterfaceRowsStoreWhatTheyShow) {
    open_menu();
    PausePointerRows& pointer = menu->pointer_rows();
    pointer.get<ui::Slider>("sensitivity")->set_value(1.5);
    EXPECT_DOUBLE_EQ(settings->mouse_scale, 1.5);
    EXPECT_EQ(pointer.get<ui::Label>("sensitivity_value")->text(), "× 1.50");
    pointer.get<ui::Button>("invert")->press();
    EXPECT_TRUE(settings->invert_y);
    // Checked again after the inversion: changing one mouse setting must not put the other back to
    // its default.
    EXPECT_DOUBLE_EQ(settings->mouse_scale, 1.5);
    EXPECT_EQ(pointer.get<ui::Button>("invert")->text(), "Oui");

    segment(pointer.pad().get<ui::BoxContainer>("use"), "Non")->press();
    EXPECT_EQ(PadSettings::use(), "non");
    pointer.pad().get<ui::Slider>("speed")->set_value(2.0);
    // The same check for the pad: storing the speed must leave the earlier "non" in place.
    EXPECT_EQ(PadSettings::use(), "non");
    EXPECT_DOUBLE_EQ(PadSettings::look_scale(), 2.0);
    segment(pointer.drive().get<ui::BoxContainer>("aids"), "Réaliste")->press();
    EXPECT_EQ(DriveSettings::aids(), "realiste");

    dynamic_cast<ui::Slider*>(menu->option("minimap_size"))->set_value(1.2);
    EXPECT_NEAR(settings->minimap_scale, 1.2, 1e-9);
    EXPECT_EQ(label("minimap_size_value"), "× 1.2");
    dynamic_cast<ui::Button*>(menu->option("test_mode"))->press();
    EXPECT_TRUE(settings->test_mode);
    EXPECT_TRUE(menu->nav_button("test")->is_visible());
    // Pad and drive settings are reached through static calls and are not part of the fixture's
    // settings manager, so they are reset here for the tests that follow. A failed EXPECT does not
    // leave the test, so these lines are still reached after one.
    PadSettings::reset();
    DriveSettings::reset();
}

}  // namespace
}  // namespace game
