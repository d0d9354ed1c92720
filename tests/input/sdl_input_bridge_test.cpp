// The SDL side of Input, driven by SDL events and by SDL's virtual pads (no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input_bridge.h"

namespace engine::input {
namespace {

// What the rumble callback last received, and how often it was called.
struct Rumble {
    Uint16 low = 0, high = 0;
    int calls = 0;
};

// SDL calls this through a C function pointer, so the recorder comes in as userdata, the pointer
// set in attach_pad(). Returning 0 reports success.
int SDLCALL record_rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* r = static_cast<Rumble*>(userdata);
    r->low = low;
    r->high = high;
    ++r->calls;
    return 0;
}

// SDL is started before the bridge and shut down after it, because the bridge works on top of SDL.
class SdlBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        Input::clear();
        sdl::start();
        // The sink stores log lines of any level and captures this. TearDown() clears it first, so
        // that nothing is logged into a fixture that is being destroyed.
        log::set_sink([this](log::Level, bool, std::string_view line) { warnings_.emplace_back(line); });
    }
    void TearDown() override {
        log::clear_sink();
        sdl::stop();
        Input::clear();
        SDL_Quit();
    }
    // Carries pending SDL events to the bridge. Attaching, moving or detaching a virtual pad has
    // to be followed by this call before Input is asked about it.
    static void pump() {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl::feed_sdl_event(e);
    }
    int attach_pad(SDL_JoystickType type, Rumble* rumble) {
        // Zeroed first, so the callbacks that aren't set below stay null.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x054c;
        desc.product_id = 0x0268;
        desc.name = "Manette, virtuelle";
        // SDL keeps this pointer and passes it to each rumble call, so the caller's Rumble must
        // live as long as the pad is attached.
        desc.userdata = rumble;
        desc.Rumble = record_rumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // Pumped before returning, so the connection has already reached Input when the caller
        // checks it.
        pump();
        return index;
    }
    std::vector<std::string> warnings_;
};

TEST_F(SdlBridge, KeyEventsCarryCodeAndPosition) {
    Input::map().add_action("move_forward");
    // An SDL scancode is passed as it is: the engine's positions use SDL's numbers, which the
    // check against scancode_of_char('w') below also relies on.
    Input::map().add_binding("move_forward", InputBinding::physical_key(SDL_SCANCODE_W));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_z;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    Input::begin_frame();
    sdl::feed_sdl_event(e);
    EXPECT_TRUE(Input::is_action_just_pressed("move_forward"));
    EXPECT_TRUE(Input::is_key_pressed(key_of_char('z')));
    InputEvent out;
    ASSERT_TRUE(Input::next_event(out));
    EXPECT_EQ(out.keycode, key_of_char('z'));
    EXPECT_EQ(out.physical, scancode_of_char('w'));
    EXPECT_EQ(out.unicode, U'z');
    EXPECT_EQ(out.device, 0);
}

TEST_F(SdlBridge, TouchMadeMouseEventsComeFromTheEmulatedDevice) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL puts this id on the mouse events it makes from touches. The bridge turns it into
    // EMULATED_DEVICE, so a game can tell them from a real mouse and avoid handling one touch
    // twice.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 40;
    e.button.y = 30;
    sdl::feed_sdl_event(e);
    InputEvent out;
    ASSERT_TRUE(Input::next_event(out));
    EXPECT_EQ(out.device, EMULATED_DEVICE);
    EXPECT_EQ(out.mouse_button, MouseButton::left);
    EXPECT_EQ(out.position, glm::vec2(40.0f, 30.0f));
}

TEST_F(SdlBridge, VirtualPadConnectsMovesRumblesAndLeaves) {
    Rumble rumble;
    const int index = attach_pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, &rumble);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(Input::is_joy_connected(0));
    const JoyInfo info = Input::joy_info(0);
    EXPECT_TRUE(info.known);
    EXPECT_EQ(info.vendor_id, 0x054c);
    EXPECT_EQ(info.guid.size(), 32u);

    // SDL finds a joystick by instance id only while it is open, so a non-null result also shows
    // that the bridge opened the pad.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joystick, nullptr);
    // The lowest 16-bit value must give exactly -1.0, although the positive side ends at 32767.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
    pump();
    EXPECT_FLOAT_EQ(Input::joy_axis(0, JoyAxis::left_x), -1.0f);
    EXPECT_TRUE(Input::is_joy_button_pressed(0, JoyButton::y));

    Input::start_joy_vibration(0, 0.5f, 1.0f, 0.2f);
    // SDL's low-frequency motor is the strong one. Strengths scale to 0..65535, so 1.0 gives
    // 65535, and 0.5 gives 32767.5, cut down to 32767.
    EXPECT_EQ(rumble.low, 65535) << "strong motor";
    EXPECT_EQ(rumble.high, 32767) << "weak motor";

    // The pad leaves while Y is still down, so its button state has to go with it.
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_FALSE(Input::is_joy_connected(0));
    EXPECT_FALSE(Input::is_joy_button_pressed(0, JoyButton::y));
}

TEST_F(SdlBridge, MappingAddedAtRunTimeNamesAnUnknownPad) {
    Rumble rumble;
    const int index = attach_pad(SDL_JOYSTICK_TYPE_UNKNOWN, &rumble);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(Input::is_joy_connected(0));
    const JoyInfo before = Input::joy_info(0);
    if (before.known) GTEST_SKIP() << "this SDL maps virtual pads by itself";
    // A mapping is the pad's GUID, a name, then pairs that tie a control to a button (b) or an
    // axis (a). Using the GUID of the attached pad makes SDL apply it to that pad.
    const std::string mapping = before.guid + ",Manette de secours,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1";
    EXPECT_TRUE(Input::add_mapping(mapping));
    pump();
    EXPECT_TRUE(Input::is_joy_known(0));
    EXPECT_EQ(Input::joy_info(0).name, "Manette de secours");
    // The name given by the device stays available, comma included, while name now comes from the
    // mapping.
    EXPECT_EQ(Input::joy_info(0).raw_name, "Manette, virtuelle");
    SDL_JoystickDetachVirtual(index);
    pump();
}

TEST_F(SdlBridge, BadMappingIsRefusedWithAWarning) {
    EXPECT_FALSE(Input::add_mapping("pas une correspondance"));
    ASSERT_EQ(warnings_.size(), 1u);
    // rfind() with position 0 tests whether the line starts with this text, leaving the rest of
    // the message free.
    EXPECT_EQ(warnings_[0].rfind("Input : correspondance de manette refusée", 0), 0u) << warnings_[0];
}

}  // namespace
}  // namespace engine::input
