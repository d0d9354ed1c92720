// Stick shaping, camera turns from the game's own events, and the pad and driving options.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "services_fixture.h"
#include "src/services/drive_settings.h"
#include "src/services/look_motion.h"
#include "src/services/pad_settings.h"
#include "src/services/pad_stick.h"

namespace game {
namespace {

using engine::input::InputEvent;

// Compares each component with a small tolerance, since the expected values come out of float
// divisions and powers.
void expect_vec(glm::vec2 got, glm::vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

TEST(PadStick, ShapeRemovesARadialDeadZone) {
    struct Case {
        glm::vec2 raw;
        float deadzone;
        glm::vec2 shaped;
    };
    // The dead zone applies to the length of the stick vector, and the rest is stretched back to
    // 0..1 along the same direction: (0.575 - 0.15) / 0.85 = 0.5. The length is capped at 1, so
    // (3, 4) gives (0.6, 0.8). A dead zone of 1 or more leaves no range to stretch and gives zero.
    const std::vector<Case> cases = {
        {{0.1f, 0.1f}, 0.15f, {0.0f, 0.0f}},    // each axis below 0.15 would pass alone
        {{1.0f, 0.0f}, 0.15f, {1.0f, 0.0f}},
        {{0.575f, 0.0f}, 0.15f, {0.5f, 0.0f}},
        {{0.0f, -0.15f}, 0.15f, {0.0f, 0.0f}},
        {{0.6f, 0.8f}, 0.5f, {0.6f, 0.8f}},
        {{3.0f, 4.0f}, 0.15f, {0.6f, 0.8f}},     // beyond full travel: length 1
        {{0.9f, 0.0f}, 1.0f, {0.0f, 0.0f}},
        {{0.9f, 0.0f}, 1.5f, {0.0f, 0.0f}},
        {{0.0f, 0.0f}, -0.1f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw.x << "," << c.raw.y << " dz " << c.deadzone);
        expect_vec(PadStick::shape(c.raw, c.deadzone), c.shaped);
    }
    // Without a second argument the dead zone is 0.15, as this repeats the third row.
    expect_vec(PadStick::shape({0.575f, 0.0f}), {0.5f, 0.0f});
}

TEST(PadStick, CurveAndRunThresholds) {
    // The curve raises the length to a power, 2 unless given, and keeps the direction: 0.5 becomes
    // 0.25, and with 3 it becomes 0.125. Lengths above 1 are capped first or after, with the same
    // result of 1.
    expect_vec(PadStick::curve({0.5f, 0.0f}), {0.25f, 0.0f});
    expect_vec(PadStick::curve({2.0f, 0.0f}), {1.0f, 0.0f});
    expect_vec(PadStick::curve({0.0f, 0.0f}), {0.0f, 0.0f});
    expect_vec(PadStick::curve({0.0f, -0.5f}, 3.0f), {0.0f, -0.125f});
    // The answer depends on whether the player already runs. At 0.9 a runner goes on and a walker
    // does not start; running lasts down to 0.8 inclusive, and 0.92 is enough to start. The gap
    // stops flicker around one threshold.
    EXPECT_FALSE(PadStick::runs(false, 0.9f));
    EXPECT_TRUE(PadStick::runs(true, 0.9f));
    EXPECT_FALSE(PadStick::runs(true, 0.79f));
    EXPECT_TRUE(PadStick::runs(true, 0.8f));
    EXPECT_TRUE(PadStick::runs(false, 0.92f));
}

TEST(LookMotion, GameEventsTurnTheCameraWhateverThePointer) {
    using namespace engine::input;
    // This test has no fixture, so it clears the shared Input itself, before and after, to leave
    // no captured pointer to later tests.
    Input::clear();
    const InputEvent mouse = InputEvent::mouse_move({4.0f, 0.0f}, {10.0f, 10.0f});
    EXPECT_FALSE(LookMotion::turns_camera(mouse));
    EXPECT_TRUE(LookMotion::turns_camera(mouse.synthetic()));
    // Being synthetic is not enough: only a motion turns the camera, so a synthetic key press does
    // not.
    EXPECT_FALSE(LookMotion::turns_camera(InputEvent::key('a', 4, true).synthetic()));
    Input::set_mouse_mode(MouseMode::captured);
    EXPECT_TRUE(LookMotion::turns_camera(mouse));
    Input::clear();
}

TEST(LookMotion, ToMouseUndoesTheLookHandlers) {
    // A sensitivity of zero or below gives no motion, which also avoids dividing by zero.
    expect_vec(LookMotion::to_mouse({0.3f, 0.2f}, 0.0f), {0.0f, 0.0f});
    expect_vec(LookMotion::to_mouse({0.3f, 0.2f}, -1.0f), {0.0f, 0.0f});
    const float sens = 0.002f;
    for (const bool invert : {false, true}) {
        // With 0.002 the yaw of 0.3 needs an x of 150, and the pitch of 0.2 a y of -100, or 100
        // when inverted. The handlers' own formula must then give the angles back.
        const glm::vec2 motion = LookMotion::to_mouse({0.3f, 0.2f}, sens, invert);
        const float s = invert ? -1.0f : 1.0f;
        // What the handlers do with a motion: yaw −x·sens, pitch −y·sens·s.
        EXPECT_NEAR(-motion.x * sens, -0.3f, 1e-5f);
        EXPECT_NEAR(-motion.y * sens * s, 0.2f, 1e-5f);
    }
    EXPECT_NEAR(LookMotion::to_mouse({0.0f, 0.2f}, sens, true).y, -LookMotion::to_mouse({0.0f, 0.2f}, sens).y, 1e-3f);
}

class PadOptionsTest : public ServicesTest {};

TEST_F(PadOptionsTest, ChangesAreValidatedAndSaved) {
    SettingsManager& s = start_run();
    int changes = 0;
    s.settings_changed.connect([&] { ++changes; });
    // The unknown word falls back to auto and the scale 0.1 is raised to the minimum of 0.25,
    // while the valid third value is kept.
    PadSettings::change("toujours", 0.1, true);
    EXPECT_EQ(PadSettings::use(), "auto");
    EXPECT_DOUBLE_EQ(PadSettings::look_scale(), 0.25);
    EXPECT_TRUE(PadSettings::invert_y());
    DriveSettings::change("simulation", false);
    EXPECT_EQ(DriveSettings::aids(), "arcade");
    EXPECT_FALSE(DriveSettings::rumble());
    // One signal per change call, even though some of the values were replaced.
    EXPECT_EQ(changes, 2);
    const engine::io::ConfigFile file = saved();
    EXPECT_DOUBLE_EQ(file.get_real("pad", "look_scale", 0.0), 0.25);
    EXPECT_TRUE(file.get_bool("pad", "invert_y", false));
    EXPECT_EQ(file.get_text("conduite", "aides", ""), "arcade");
    EXPECT_FALSE(file.get_bool("conduite", "vibrations", true));

    // A valid word is kept as given, so the fallback above is not simply a fixed answer.
    PadSettings::change("oui", 1.0, false);
    EXPECT_TRUE(PadSettings::enabled());
    DriveSettings::change("realiste", true);
    EXPECT_EQ(DriveSettings::aids(), "realiste");
}

TEST_F(PadOptionsTest, OptionsOfAFileOfOtherKindsAreConverted) {
    // Numbers and booleans written as text, and a boolean written as 0, are converted instead of
    // falling back to the defaults.
    write_settings("[pad]\nuse=\"oui\"\nlook_scale=\"2\"\ninvert_y=\"true\"\n[conduite]\nvibrations=0\n");
    start_run();
    EXPECT_EQ(PadSettings::use(), "oui");
    EXPECT_DOUBLE_EQ(PadSettings::look_scale(), 2.0);
    EXPECT_TRUE(PadSettings::invert_y());
    EXPECT_FALSE(DriveSettings::rumble());
}

}  // namespace
}  // namespace game
