// Default gamepad bindings, their dead zones, turning the gamepad off and on, and the
// fallback mappings of unknown pads.
#include "src/services/pad_bindings.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "services_fixture.h"
#include "src/services/key_bindings.h"
#include "src/services/pad_fallback.h"
#include "src/services/pad_settings.h"

namespace game {
namespace {

using namespace engine::input;

// Walks the whole shared input map and adds one per joypad binding, so a test can compare totals
// before and after the gamepad is switched. A button bound to two actions counts twice.
size_t pad_binding_count() {
    size_t n = 0;
    for (const std::string& a : Input::map().actions()) {
        for (const InputBinding& b : Input::map().bindings(a)) n += b.is_joypad() ? 1 : 0;
    }
    return n;
}

// Returns a copy, so a snapshot taken before a switch stays as it was while later calls change the
// map.
std::vector<InputBinding> bindings_of(std::string_view action) {
    const auto b = Input::map().bindings(action);
    return {b.begin(), b.end()};
}

class PadBindingsTest : public ServicesTest {};

TEST_F(PadBindingsTest, DefaultsAndDeadZones) {
    Input::map().add_action("jump");
    // Device 2 here and the value -0.5 below check that only the button, or the axis and its sign,
    // decides whether a default is already present. Each action must therefore still have one
    // binding after apply.
    Input::map().add_binding("jump", InputBinding::joy_press(JoyButton::a).on_device(2));
    Input::map().add_action("move_left");
    Input::map().add_binding("move_left", InputBinding::joy_direction(JoyAxis::left_x, -0.5f));
    PadBindings::apply(false);
    // A binding on that button or axis direction is there already, on whatever device.
    EXPECT_EQ(bindings_of("jump").size(), 1u);
    EXPECT_EQ(bindings_of("move_left").size(), 1u);
    // The test declared only jump and move_left, so the bindings found on the other actions come
    // from apply itself.
    EXPECT_TRUE(Input::map().has_binding("attack_kick", InputBinding::joy_press(JoyButton::right_shoulder)));
    EXPECT_TRUE(Input::map().has_binding("look_up", InputBinding::joy_direction(JoyAxis::right_y, -1.0f)));
    EXPECT_TRUE(Input::map().has_binding("brake", InputBinding::joy_direction(JoyAxis::trigger_left, 1.0f)));
    // Button 15 belongs to the set that apply(true) adds, so after apply(false) it must be absent.
    EXPECT_FALSE(Input::map().has_binding("brake", InputBinding::joy_press(static_cast<JoyButton>(15))));
    EXPECT_FLOAT_EQ(Input::map().deadzone("look_down"), 0.15f);
    EXPECT_FLOAT_EQ(Input::map().deadzone("heli_left"), 0.15f);
    // Acceleration gets a smaller dead zone than the look and helicopter axes. The jump action,
    // declared before apply and bound to a button, keeps the engine's default.
    EXPECT_FLOAT_EQ(Input::map().deadzone("accelerate"), 0.05f);
    EXPECT_FLOAT_EQ(Input::map().deadzone("jump"), DEFAULT_DEADZONE);

    // Runs on top of the first apply without clearing the map: the extra buttons are added to
    // actions that already have bindings.
    PadBindings::apply(true);
    EXPECT_TRUE(Input::map().has_binding("brake", InputBinding::joy_press(static_cast<JoyButton>(15))));
    EXPECT_TRUE(Input::map().has_binding("heli_up", InputBinding::joy_press(static_cast<JoyButton>(16))));
}

TEST_F(PadBindingsTest, GamepadOffTakesEveryBindingOutAndBackExactly) {
    SettingsManager& s = start_run();
    // Put in by hand after the service has started, so the round trip must also bring back a
    // binding added that late.
    Input::map().add_binding("jump", InputBinding::joy_press(JoyButton::y));
    std::vector<std::vector<InputBinding>> before;
    const std::vector<std::string> actions = Input::map().actions();
    for (const std::string& a : actions) before.push_back(bindings_of(a));
    const size_t pads = pad_binding_count();
    // Guards the checks below: with few or no pad bindings, a count of zero after switching off
    // would prove little.
    ASSERT_GT(pads, 30u);

    PadSettings::change("non", 1.0, false);
    EXPECT_EQ(pad_binding_count(), 0u);
    // Only pad bindings are taken out. The space key declared by the fixture stays, and is first
    // in the list.
    EXPECT_EQ(bindings_of("jump").front(), InputBinding::physical_key(SCANCODE_SPACE));
    EXPECT_EQ(saved().get_text("pad", "use", ""), "non");
    // Adding the defaults again while off leaves them out, and stashes nothing twice.
    KeyBindings::ensure_input_actions();
    EXPECT_EQ(pad_binding_count(), 0u);
    // The stash still holds the number counted before switching off, so the second pass over the
    // defaults added no duplicates to it.
    EXPECT_EQ(PadBindings::stashed_count(), pads);

    PadSettings::change("auto", 1.0, false);
    // The action names were listed once, before the switch, so index i pairs each action with its
    // own snapshot in before.
    for (size_t i = 0; i < actions.size(); ++i) {
        std::vector<InputBinding> now = bindings_of(actions[i]);
        std::vector<InputBinding> was = before[i];
        // Bindings come back after the keyboard ones; the set is what matters.
        auto by_kind = [](const InputBinding& a, const InputBinding& b) { return a.kind < b.kind; };
        // A stable sort by kind puts both lists in the same layout but keeps the order inside each
        // kind. The comparison still fails if two bindings of one kind come back swapped, lost or
        // doubled.
        std::stable_sort(now.begin(), now.end(), by_kind);
        std::stable_sort(was.begin(), was.end(), by_kind);
        EXPECT_EQ(now, was) << actions[i];
    }
    EXPECT_EQ(PadBindings::stashed_count(), 0u);
    (void)s;
}

TEST_F(PadBindingsTest, GamepadOffInTheFileAppliesAtLoad) {
    // Written before the start, so the option is read while the service loads and the bindings
    // must be gone without any call to change.
    write_settings("[pad]\nuse=\"non\"\n");
    start_run();
    EXPECT_EQ(pad_binding_count(), 0u);
    EXPECT_FALSE(PadSettings::enabled());
    // An action removed while its bindings wait is not brought back.
    Input::map().erase_action("pause");
    // Puts the stashed bindings back. Those of the erased action are dropped instead of declaring
    // it again, while the other actions get theirs, as the last check shows.
    PadBindings::enable();
    EXPECT_FALSE(Input::map().has_action("pause"));
    EXPECT_GT(pad_binding_count(), 0u);
}

// A pad the platform does not know: a PS3 pad on Linux (vendor 054c, product 0268).
constexpr std::string_view PS3_GUID = "030000004c0500006802000011010000";

TEST_F(PadBindingsTest, FallbackIdsAndMappings) {
    // The ids are stored low byte first: the characters 4c05 at offset 8 give 054c, and 6802 at
    // offset 16 give 0268.
    EXPECT_EQ(PadFallback::ids_of(PS3_GUID), "054c:0268");
    EXPECT_EQ(PadFallback::ids_of("030000004C0500006802000011010000"), "054c:0268");
    // With its first character cut off the identifier has 31 digits, and the result is empty
    // rather than ids read from shifted positions. The next case does the same for digits that are
    // not hexadecimal.
    EXPECT_EQ(PadFallback::ids_of(PS3_GUID.substr(1)), "");
    EXPECT_EQ(PadFallback::ids_of("03000000zz0500006802000011010000"), "");

    // Commas separate the fields of a mapping, so the comma in the pad's name becomes a space.
    // With the space already there, two stand between the words.
    const std::string linux_map = PadFallback::mapping_for(PS3_GUID, "Sony, PS3", "Linux");
    EXPECT_EQ(linux_map, std::string(PS3_GUID) + ",Sony  PS3," + std::string(PadFallback::MAPPINGS[0].body) +
                             ",platform:Linux");
    // The platform field uses its own spelling, Mac OS X, for macOS. A platform without a mapping,
    // or a malformed identifier, gives an empty string.
    EXPECT_TRUE(PadFallback::mapping_for(PS3_GUID, "p", "macOS").ends_with(",platform:Mac OS X"));
    EXPECT_EQ(PadFallback::mapping_for(PS3_GUID, "p", "Android"), "");
    EXPECT_EQ(PadFallback::mapping_for(PS3_GUID.substr(1), "p", "Linux"), "");

    // The guide-less rows are the 2563:0575 body without its guide button.
    std::string without_guide(PadFallback::MAPPINGS[3].body);
    // Ten is the length of the searched text, its comma included, so the remaining fields stay
    // correctly separated.
    without_guide.erase(without_guide.find("guide:b12,"), 10);
    EXPECT_EQ(PadFallback::MAPPINGS[5].body, without_guide);
    EXPECT_EQ(PadFallback::MAPPINGS[6].body, without_guide);
    EXPECT_EQ(PadFallback::MAPPINGS[4].body, PadFallback::MAPPINGS[3].body);
}

// Records each mapping handed to the platform and reports success, so the test can see exactly
// what was added.
class MappingBackend : public InputBackend {
public:
    bool add_mapping(std::string_view mapping) override {
        added.emplace_back(mapping);
        return true;
    }
    std::vector<std::string> added;
};

TEST_F(PadBindingsTest, FallbackIsAddedOnlyForUnknownPadsWithARow) {
    MappingBackend backend;
    // The backend lives on this test's stack, so it is taken out of the shared Input again at the
    // end.
    Input::set_backend(&backend);
    // Pad 0 is unknown and its ids have a row. Pad 1 has the same identifier but its last flag
    // marks it as known, pad 2 has ids aaaa:bbbb without a row, and pad 5 is never connected. Only
    // the first may add a mapping.
    Input::joy_connection_changed(0, true, JoyInfo{"PS3", "PS3", std::string(PS3_GUID), 0x054c, 0x0268, false});
    Input::joy_connection_changed(1, true, JoyInfo{"Xbox", "Xbox", std::string(PS3_GUID), 0x054c, 0x0268, true});
    Input::joy_connection_changed(2, true, JoyInfo{"Autre", "Autre", "03000000aaaa0000bbbb000011010000", 0, 0, false});
    EXPECT_TRUE(PadFallback::apply(0));
    EXPECT_FALSE(PadFallback::apply(1));
    EXPECT_FALSE(PadFallback::apply(2));
    EXPECT_FALSE(PadFallback::apply(5));
    ASSERT_EQ(backend.added.size(), 1u);
    EXPECT_TRUE(backend.added.front().starts_with(std::string(PS3_GUID) + ",PS3,a:b0,"));
    Input::set_backend(nullptr);
}

}  // namespace
}  // namespace game
