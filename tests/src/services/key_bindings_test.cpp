// Keyboard presets, remapping and its storage, key names, and the defaults of missing actions.
#include "src/services/key_bindings.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "services_fixture.h"

namespace game {
namespace {

using namespace engine::input;

// Keeps the order of the map, so front() on the result is the action's first keyboard binding. An
// action with only mouse or pad bindings gives an empty list, on which front() must not be called.
std::vector<InputBinding> keyboard_of(std::string_view action) {
    std::vector<InputBinding> keys;
    for (const InputBinding& b : Input::map().bindings(action)) {
        if (b.is_keyboard()) keys.push_back(b);
    }
    return keys;
}

// The defaulted comparison covers the name, the dead zone and every binding in order, so two
// snapshots are equal only if nothing has changed.
struct ActionSnapshot {
    std::string name;
    float deadzone;
    std::vector<InputBinding> bindings;
    bool operator==(const ActionSnapshot&) const = default;
};

std::vector<ActionSnapshot> snapshot() {
    std::vector<ActionSnapshot> all;
    const InputMap& map = Input::map();
    for (const std::string& a : map.actions()) {
        const auto b = map.bindings(a);
        // The bindings are copied into the snapshot, so later edits to the map cannot alter it.
        all.push_back({a, map.deadzone(a), {b.begin(), b.end()}});
    }
    return all;
}

// A keyboard layout that puts French keys at the US positions of W, Q and A.
class AzertyBackend : public InputBackend {
public:
    // KEY_NONE stands for a position this layout does not cover; the lookup then falls back to the
    // US letter, as the 's' case further down shows.
    [[nodiscard]] KeyCode layout_keycode(Scancode position) const override {
        if (position == scancode_of_char('w')) return 'z';
        if (position == scancode_of_char('q')) return 'a';
        if (position == scancode_of_char('a')) return 'q';
        return KEY_NONE;
    }
};

class KeyBindingsTest : public ServicesTest {};

TEST_F(KeyBindingsTest, PresetsGiveTheMovementKeysAndKeepOtherBindings) {
    SettingsManager& s = start_run();
    s.apply_preset("azerty");
    EXPECT_EQ(s.get_current_preset(), "azerty");
    EXPECT_EQ(key_of("move_forward"), 'z');
    EXPECT_EQ(key_of("move_left"), 'q');
    EXPECT_EQ(key_of("move_back"), 's');
    // The key is named by its position too, and the stick binding stays.
    EXPECT_EQ(keyboard_of("move_forward").front().physical, scancode_of_char('z'));
    EXPECT_TRUE(Input::map().has_binding("move_forward", InputBinding::joy_direction(JoyAxis::left_y, -1.0f)));
    EXPECT_EQ(saved().get_text("input", "preset", ""), "azerty");

    // An unknown preset name falls back to qwerty, and it is the fallback that gets saved, not the
    // name asked for.
    s.apply_preset("colemak");
    EXPECT_EQ(s.get_current_preset(), "qwerty");
    EXPECT_EQ(key_of("move_forward"), 'w');
    EXPECT_EQ(key_of("move_left"), 'a');
    EXPECT_EQ(saved().get_text("input", "preset", ""), "qwerty");
}

TEST_F(KeyBindingsTest, RemapPersistsAndAPresetRestoresTheMovementKeys) {
    SettingsManager& s = start_run();
    s.remap_action("move_forward", InputEvent::key('i', scancode_of_char('i'), true));
    s.remap_action("jump", InputEvent::key('k', scancode_of_char('k'), true));
    // Remapping a single key is enough to turn the preset into custom, and the new code is written
    // to the file at once.
    EXPECT_EQ(s.get_current_preset(), "custom");
    EXPECT_EQ(saved().get_int("input", "jump", 0), 'k');

    // A second start reads the saved file again. Under custom the stored movement codes are used,
    // so move_forward is 'i', while move_left, which was not remapped, is still 'a'.
    SettingsManager& restarted = start_run();
    EXPECT_EQ(restarted.get_current_preset(), "custom");
    EXPECT_EQ(key_of("jump"), 'k');
    EXPECT_EQ(key_of("move_forward"), 'i');
    EXPECT_EQ(key_of("move_left"), 'a');

    // A preset touches the movement keys only. After another start move_forward is still 'w', yet
    // jump keeps its remapped 'k'.
    restarted.apply_preset("qwerty");
    EXPECT_EQ(key_of("move_forward"), 'w');
    start_run();
    EXPECT_EQ(key_of("move_forward"), 'w');
    EXPECT_EQ(key_of("jump"), 'k');
}

TEST_F(KeyBindingsTest, RemapOfAMissingActionOrANonKeyChangesNothing) {
    SettingsManager& s = start_run();
    int changes = 0;
    s.settings_changed.connect([&] { ++changes; });
    // The action voler does not exist and a mouse click carries no key. Either call must leave the
    // map and the preset alone and must not emit settings_changed.
    s.remap_action("voler", InputEvent::key('v', scancode_of_char('v'), true));
    s.remap_action("jump", InputEvent::mouse_click(MouseButton::left, true, {}));
    EXPECT_FALSE(Input::map().has_action("voler"));
    EXPECT_EQ(s.get_current_preset(), "qwerty");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(keyboard_of("jump").front().physical, SCANCODE_SPACE);
}

TEST_F(KeyBindingsTest, APresetInTheFileWinsOverSavedMovementKeys) {
    // The stored 119 is 'w', but the azerty preset in the same file wins and gives 'z'. Jump is
    // not a movement key, so its code counts, and the quoted "107" is read as the number for 'k'.
    write_settings("[input]\npreset=\"azerty\"\nmove_forward=119\njump=\"107\"\ninteract=0\nhorn=-5\n");
    start_run();
    EXPECT_EQ(key_of("move_forward"), 'z');
    EXPECT_EQ(key_of("jump"), 'k');
    // An empty or impossible code leaves the action's own binding.
    EXPECT_TRUE(keyboard_of("interact").empty());
    EXPECT_TRUE(keyboard_of("horn").empty());
}

TEST_F(KeyBindingsTest, StoredKeysComeFromTheFirstKeyboardBindingWithACode) {
    SettingsManager& s = start_run();
    // Saving without any change writes the default keys, which shows what each action stores on
    // its own.
    s.save_settings();
    const engine::io::ConfigFile file = saved();
    EXPECT_EQ(file.get_int("input", "jump", 0), KEY_SPACE);
    EXPECT_EQ(file.get_int("input", "dodge", 0), 'x');
    EXPECT_EQ(file.get_int("input", "toggle_key_help", 0), KEY_F1);
    EXPECT_EQ(file.get_int("input", "skate_manual", 0), KEY_LEFT_SHIFT);
    // Actions without a usable key code get no entry at all, instead of a zero that would have to
    // be told apart on loading.
    EXPECT_FALSE(file.has_key("input", "attack_punch"));
    EXPECT_FALSE(file.has_key("input", "interact"));
    EXPECT_FALSE(file.has_key("input", "sprint"));
}

TEST_F(KeyBindingsTest, ActionKeyNames) {
    SettingsManager& s = start_run();
    // Pad and wheel bindings have no name to show, so these two actions read as unassigned, just
    // like an action that does not exist. The left and right mouse buttons do have names.
    Input::map().add_action("pad_only");
    Input::map().add_binding("pad_only", InputBinding::joy_press(JoyButton::a));
    Input::map().add_action("wheel_only");
    Input::map().add_binding("wheel_only", InputBinding::mouse(MouseButton::wheel_up));
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"attack_punch", "Clic gauche"}, {"attack_kick", "Clic droit"}, {"toggle_key_help", "F1"},
        {"jump", "Space"},               {"move_forward", "W"},         {"skate_manual", "Shift"},
        {"home_undo", "Backspace"},      {"pad_only", "non attribuée"}, {"wheel_only", "non attribuée"},
        {"inexistante", "non attribuée"},
    };
    for (const auto& [action, name] : cases) EXPECT_EQ(s.get_action_key_name(action), name) << action;
}

TEST_F(KeyBindingsTest, AKeyNameOfAMissingActionAddsTheDefaultsFirst) {
    // No run has been started here, so asking for a name is what fills the map. The check on
    // home_edit shows that actions other than the requested one are added as well.
    EXPECT_EQ(KeyBindings::action_key_name("attack_punch"), "Clic gauche");
    EXPECT_TRUE(Input::map().has_action("home_edit"));
}

TEST_F(KeyBindingsTest, KeyCodeOfFollowsItsOrderOfRules) {
    InputEvent label_only;
    label_only.key_label = 'e';
    InputEvent typed_e_acute;
    typed_e_acute.unicode = U'é';
    InputEvent typed_space;
    typed_space.unicode = 32;
    InputEvent both = InputEvent::key('q', scancode_of_char('a'), true);
    // The first case carries two answers, and its key code 'q' wins over the position of 'a'. The
    // others offer one source each: position, label or typed character, with character 32 mapped
    // to KEY_SPACE. An empty event gives KEY_NONE.
    const std::vector<std::pair<InputEvent, KeyCode>> headless = {
        {both, 'q'},
        {InputEvent::key(KEY_NONE, scancode_of_char('w'), true), 'w'},
        {InputEvent::key(KEY_NONE, SCANCODE_F1 + 1, true), key_of_scancode(SCANCODE_F1 + 1)},
        {label_only, 'e'},
        {typed_e_acute, U'é'},
        {typed_space, KEY_SPACE},
        {InputEvent{}, KEY_NONE},
    };
    for (const auto& [event, code] : headless) EXPECT_EQ(SettingsManager::key_code_of(event), code);

    // With a real display the layout decides what a position stands for.
    AzertyBackend layout;
    Input::set_backend(&layout);
    engine::os::Machine::set_display_driver("x11");
    EXPECT_EQ(SettingsManager::key_code_of(InputEvent::key(KEY_NONE, scancode_of_char('w'), true)), 'z');
    EXPECT_EQ(SettingsManager::key_code_of(InputEvent::key(KEY_NONE, scancode_of_char('s'), true)), 's');
    // A stored binding goes through the same layout lookup as an event, so the position of Q is
    // reported as 'a'.
    EXPECT_EQ(KeyBindings::key_code_of(InputBinding::physical_key(scancode_of_char('q'))), 'a');
    // The backend is a local variable that Input knows only by pointer, so it has to be detached
    // before this test returns.
    Input::set_backend(nullptr);
}

TEST_F(KeyBindingsTest, EnsureInputActionsAddsOnlyWhatIsMissing) {
    // One action is present without bindings and another has a key of its own. Neither may receive
    // defaults, since being present is what counts, even with an empty list.
    Input::map().add_action("dodge");
    Input::map().add_action("flip_vehicle");
    Input::map().add_binding("flip_vehicle", InputBinding::physical_key(scancode_of_char('f')));
    KeyBindings::ensure_input_actions();
    const auto first = snapshot();
    // A second call must change nothing, or each start would pile up duplicate bindings.
    KeyBindings::ensure_input_actions();
    EXPECT_EQ(snapshot(), first);

    EXPECT_TRUE(keyboard_of("dodge").empty());
    EXPECT_EQ(keyboard_of("flip_vehicle").front().physical, scancode_of_char('f'));
    // F1 is bound by code and position, whereas the letters below are bound by position only and
    // so follow the keyboard layout.
    EXPECT_EQ(keyboard_of("toggle_key_help").front(), InputBinding::key(KEY_F1, SCANCODE_F1));
    EXPECT_EQ(keyboard_of("open_places").front(), InputBinding::physical_key(scancode_of_char('t')));
    EXPECT_EQ(keyboard_of("home_rotate").front(), InputBinding::physical_key(scancode_of_char('r')));
    EXPECT_TRUE(Input::map().has_binding("skate_grab", InputBinding::joy_press(JoyButton::left_shoulder)));
    EXPECT_TRUE(Input::map().has_binding("home_store", InputBinding::joy_press(JoyButton::b)));
    EXPECT_EQ(Input::map().bindings("home_undo").size(), 1u);
}

TEST_F(KeyBindingsTest, LayoutFromTheLocale) {
    // The language decides, with or without a country: fr alone and fr_FR both give azerty, while
    // an empty locale gives qwerty.
    EXPECT_EQ(KeyBindings::layout_for_locale("fr_FR.UTF-8"), "azerty");
    EXPECT_EQ(KeyBindings::layout_for_locale("fr"), "azerty");
    EXPECT_EQ(KeyBindings::layout_for_locale("en_US"), "qwerty");
    EXPECT_EQ(KeyBindings::layout_for_locale(""), "qwerty");
    // LC_ALL takes precedence over the other locale variables, so the result does not depend on
    // the machine running the test. It is removed afterwards because the environment is shared by
    // the whole process.
    setenv("LC_ALL", "fr_BE.UTF-8", 1);
    EXPECT_EQ(KeyBindings::detected_layout(), "azerty");
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace game
