#include "src/ui/speedometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "src/ui/death_screen.h"
#include "src/ui/speedometer_art.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;

class DrivingPlayer : public PlayerStandIn {
public:
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return car; }
    engine::Node3D* car = nullptr;
};

// A clock whose sun stands where the test puts it.
class SunClock : public test_support::StillClock {
public:
    [[nodiscard]] std::optional<double> sun_elevation() const override { return sun; }
    double sun = 30.0;  // degrees
};

class SpeedometerTest : public DataFolderTest {
protected:
    void TearDown() override {
        tree_.reset();
        DataFolderTest::TearDown();
    }

    // The main scene's HUD part: the dial beside the death screen.
    Speedometer& start(const std::vector<std::string>& args = {}) {
        use_args(args);
        tree_ = std::make_unique<engine::SceneTree>();
        main_ = tree_->root()->emplace_child<engine::Node>("Main");
        meter_ = main_->emplace_child<Speedometer>();
        death_ = main_->emplace_child<DeathScreen>();
        return *meter_;
    }
    // Frames of the dial with the car's reading (none: nobody drives).
    void run(int frames, const Speedometer::CarReading* car) {
        for (int i = 0; i < frames; ++i) meter_->advance(FRAME, car);
    }
    // Frames drawn; the baked image takes four to paint its face, its two rings and its needle.
    void draw(glm::vec2 screen = {800, 600}, int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            canvas_.begin_frame();
            meter_->_draw(canvas_, screen);
            canvas_.build(list_);
        }
    }

    std::unique_ptr<engine::SceneTree> tree_;
    engine::Node* main_ = nullptr;
    Speedometer* meter_ = nullptr;
    DeathScreen* death_ = nullptr;
    engine::ui::Canvas canvas_;
    engine::render::CanvasDrawList list_;
};

Speedometer::CarReading cruising(double kmh, double rpm = 2500.0) {
    return {.kmh = kmh, .throttle = 0.3, .gear = 2, .rpm = rpm};
}

TEST_F(SpeedometerTest, TheCommandLineForcesTheDialOnOrOff) {
    struct Case {
        std::vector<std::string> args;
        int forced;
    };
    for (const Case& c : {Case{{}, 0}, Case{{"--speedometer"}, 1}, Case{{"--no-speedometer"}, -1},
                          Case{{"--capture"}, -1}, Case{{"--capture=bouffay"}, -1}, Case{{"--aircraft-capture"}, -1},
                          Case{{"--capture", "--speedometer"}, 1}, Case{{"--speedometer", "--no-speedometer"}, -1},
                          Case{{"--capture=x", "--speedometer", "--no-speedometer"}, -1},
                          Case{{"--capture-fenetre"}, 0}, Case{{"--scenario=drive_car"}, 0}}) {
        EXPECT_EQ(Speedometer::forced_state(c.args), c.forced) << (c.args.empty() ? "" : c.args.front());
    }
    const Speedometer::CarReading car = cruising(40);
    for (const auto& [args, shows] : {std::pair{std::vector<std::string>{"--capture"}, false},
                                      {std::vector<std::string>{"--capture", "--speedometer"}, true},
                                      {std::vector<std::string>{"--no-speedometer", "--speedometer"}, false}}) {
        Speedometer& meter = start(args);
        run(30, &car);
        EXPECT_EQ(meter.visible(), shows) << args.front() << " " << args.back();
        EXPECT_EQ(meter.alpha(), shows ? 1.0 : 0.0);
    }
}

TEST_F(SpeedometerTest, ItFadesInAtTheWheelAndHidesAtOnceWhenPausedOrUnderTheDeathScreen) {
    Speedometer& meter = start();
    const Speedometer::CarReading car = cruising(40);
    run(10, nullptr);
    EXPECT_FALSE(meter.visible()) << "nobody drives";
    run(9, &car);
    EXPECT_TRUE(meter.visible());
    EXPECT_NEAR(meter.alpha(), 0.5, 1e-6);
    run(9, &car);
    EXPECT_DOUBLE_EQ(meter.alpha(), 1.0);

    tree_->set_pause(true);
    run(1, &car);
    EXPECT_FALSE(meter.visible()) << "hidden in the frame of the pause";
    EXPECT_EQ(meter.alpha(), 0.0);
    EXPECT_EQ(meter.shown_kmh(), 0.0);
    tree_->set_pause(false);
    run(1, &car);
    EXPECT_NEAR(meter.alpha(), 1.0 / 18.0, 1e-6) << "fades in again";
    run(20, &car);

    death_->show_death();
    run(1, &car);
    EXPECT_FALSE(meter.visible());
    death_->hide();
    run(20, &car);
    EXPECT_DOUBLE_EQ(meter.alpha(), 1.0);

    // The player leaves the car: the dial fades out over 0.3 s, its values frozen.
    const double shown = meter.shown_kmh();
    run(9, nullptr);
    EXPECT_NEAR(meter.alpha(), 0.5, 1e-6);
    EXPECT_EQ(meter.shown_kmh(), shown);
    run(9, nullptr);
    EXPECT_FALSE(meter.visible());
    EXPECT_EQ(meter.shown_kmh(), 0.0);
}

TEST_F(SpeedometerTest, ReverseTheCityLimitAndTheEnginesStates) {
    Speedometer& meter = start();
    // Backwards: a negative speed, "R", the needle on the magnitude.
    Speedometer::CarReading back = cruising(-20);
    back.reverse = true;
    run(120, &back);
    EXPECT_NEAR(meter.shown_kmh(), -20.0, 0.01);
    EXPECT_EQ(meter.gear_text(), "R");

    // Over the limit the sign is wanted at once and fades in over 0.3 s; it goes below 48 km/h.
    const Speedometer::CarReading fast = cruising(60);
    int frames = 0;
    while (!meter.limit_on() && frames < 600) {
        run(1, &fast);
        ++frames;
    }
    ASSERT_TRUE(meter.limit_on());
    EXPECT_GT(meter.shown_kmh(), 52.0);
    EXPECT_NEAR(meter.limit_alpha(), 1.0 / 18.0, 1e-6);
    run(17, &fast);
    EXPECT_DOUBLE_EQ(meter.limit_alpha(), 1.0);
    const Speedometer::CarReading slow = cruising(30);
    while (meter.shown_kmh() > 48.5) run(1, &slow);
    EXPECT_TRUE(meter.limit_on()) << meter.shown_kmh();
    while (meter.shown_kmh() > 48.0) run(1, &slow);
    EXPECT_FALSE(meter.limit_on()) << meter.shown_kmh();

    // An engine that is off shows every segment unlit; a car without an engine state, none.
    Speedometer::CarReading off = cruising(30, 0.0);
    off.headlights = true;
    run(1, &off);
    EXPECT_EQ(meter.tach_lit(), 0);
    EXPECT_EQ(meter.gear_text(), "3");
    EXPECT_TRUE(meter.headlights());
    run(1, &fast);
    EXPECT_FALSE(meter.headlights());
    EXPECT_EQ(meter.tach_lit(), SpeedometerMath::tach_segments(2500.0));
    const Speedometer::CarReading silent = cruising(30, -1.0);
    run(1, &silent);
    EXPECT_EQ(meter.gear_text(), "");
    EXPECT_EQ(meter.tach_lit(), -1);

    // Standing still with the pedal up: 0 and "N"; with the pedal down, the gear.
    Speedometer::CarReading still{.kmh = 0.4, .throttle = 0.0, .gear = 0, .rpm = 800.0};
    run(300, &still);
    EXPECT_EQ(meter.shown_kmh(), 0.0);
    EXPECT_EQ(meter.gear_text(), "N");
    still.throttle = 0.2;
    run(1, &still);
    EXPECT_EQ(meter.gear_text(), "1");
}

TEST_F(SpeedometerTest, TheFaceIsPaintedOnceAndTheLiveArtOnlyWhenWhatItShowsChanges) {
    Speedometer& meter = start();
    auto* clock = main_->emplace_child<SunClock>();
    const Speedometer::CarReading car = cruising(72);
    run(600, &car);
    draw();
    ASSERT_EQ(meter.bakes(), 1);
    const int repaints = meter.repaints();
    EXPECT_EQ(repaints, 1);
    for (int i = 0; i < 120; ++i) {
        run(1, &car);
        draw();
    }
    EXPECT_EQ(meter.bakes(), 1);
    EXPECT_EQ(meter.repaints(), repaints) << "nothing shown changed";

    // A new whole km/h repaints the readout; a new rev count only cuts the rings elsewhere.
    const Speedometer::CarReading faster = cruising(73);
    while (SpeedometerMath::display_kmh(meter.shown_kmh()) != 73) run(1, &faster);
    draw();
    EXPECT_EQ(meter.repaints(), repaints + 1);
    const Speedometer::CarReading revving = cruising(73, 4000.0);
    run(1, &revving);
    draw();
    EXPECT_EQ(meter.repaints(), repaints + 1);
    EXPECT_EQ(meter.bakes(), 1);

    // The gear box going repaints the face alone, in one frame; the screen's size and a night
    // change, the whole image over four.
    const Speedometer::CarReading silent = cruising(73, -1.0);
    run(1, &silent);
    draw({800, 600}, 1);
    EXPECT_EQ(meter.bakes(), 2);
    draw({1024, 768}, 3);
    EXPECT_EQ(meter.bakes(), 2) << "the needle is still to paint";
    draw({1024, 768}, 1);
    EXPECT_EQ(meter.bakes(), 3);
    clock->sun = -10.0;
    run(61, &silent);
    EXPECT_EQ(meter.night(), 1.0);
    draw({1024, 768});
    EXPECT_EQ(meter.bakes(), 4);
    // A small move of the sun is not a change.
    clock->sun = -5.9;
    run(61, &silent);
    draw({1024, 768});
    EXPECT_EQ(meter.bakes(), 4);
}

// 0..1 distance between two colours' RGB.
float rgb_gap(glm::vec4 got, engine::ui::Color want) {
    return std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
}

TEST_F(SpeedometerTest, TheBakedDialAt90KmhHoldsTheNeedleTheScaleAndTheLitRevSegments) {
    Speedometer& meter = start();
    const Speedometer::CarReading car = cruising(90, 3500.0);
    run(600, &car);
    draw();
    ASSERT_EQ(meter.tach_lit(), 14);
    const SpeedometerBake& baked = meter.baked();
    const float R = meter.dial().width / 2;  // 75 px
    ASSERT_EQ(baked.height(), 150);

    // The needle's region: pointing along +x from its pivot, in the needle's colour.
    const int pivot_x = 152 + static_cast<int>(std::ceil(0.16f * R));
    const int pivot_y = static_cast<int>(std::ceil(0.11f * R));
    const glm::vec4 tip = baked.at(pivot_x + static_cast<int>(0.5f * R), pivot_y);
    EXPECT_GT(tip.a, 0.95f);
    EXPECT_LT(rgb_gap(tip, SpeedometerArt::NEEDLE), 0.05f);
    EXPECT_LT(baked.at(pivot_x + static_cast<int>(0.5f * R), pivot_y - static_cast<int>(0.08f * R)).a, 0.05f);

    // The face: the amber city-limit tick at 50 km/h, a white major tick at 40, the face between.
    const auto on_face = [&](double kmh, float radius) {
        const double a = SpeedometerMath::scale_angle(kmh);
        return baked.at(static_cast<int>(R + radius * R * std::cos(a)), static_cast<int>(R + radius * R * std::sin(a)));
    };
    EXPECT_LT(rgb_gap(on_face(50, 0.755f), SpeedometerArt::AMBER), 0.06f);
    EXPECT_LT(rgb_gap(on_face(40, 0.745f), SpeedometerArt::INK_DAY), 0.06f);
    EXPECT_LT(rgb_gap(on_face(45, 0.745f), SpeedometerArt::BG_DAY), 0.03f);
    EXPECT_NEAR(on_face(45, 0.745f).a, SpeedometerArt::BG_DAY.a, 0.02f);

    // The rev counter's two rings: every segment lit, every one dim, the red zone from 22 on;
    // the gaps between segments, where the screen cuts the rings, no more than the segments' soft edges.
    const double step = SpeedometerMath::SWEEP / SpeedometerMath::TACH_SEGMENTS;
    const auto on_ring = [&](bool lit, double k) {
        const double a = SpeedometerMath::START_ANGLE + k * step;
        const float x0 = meter.ring_region(lit).x;
        return baked.at(static_cast<int>(x0 + R + 0.88f * R * std::cos(a)), static_cast<int>(R + 0.88f * R * std::sin(a)));
    };
    for (int i = 0; i < SpeedometerMath::TACH_SEGMENTS; ++i) {
        const bool red = i >= 22;
        for (const bool lit : {true, false}) {
            const glm::vec4 px = on_ring(lit, i + 0.5);
            EXPECT_NEAR(px.a, lit ? (red ? 1.0f : 0.9f) : (red ? 0.16f : 0.1f), 0.03f) << "segment " << i << " " << lit;
            EXPECT_LT(rgb_gap(px, red ? SpeedometerArt::TACH_RED : SpeedometerArt::TACH_ON), 0.05f) << "segment " << i;
            EXPECT_LT(on_ring(lit, i).a, 0.75f * px.a) << "gap before segment " << i;
        }
    }
    // The readout: "90" under the centre in ink, not amber under the limit sign's speed.
    const SpeedometerBake& readout = meter.readout_pixels();
    const SpeedometerBake::Box box = readout.painted();
    EXPECT_GT(box.x1 - box.x0, static_cast<int>(0.3f * R));
    EXPECT_LT(box.y0, static_cast<int>(R - 0.3f * R)) << "the gear in its box";
}

// What the player sees: the frame drawn by the renderer, off screen.
TEST_F(SpeedometerTest, OnScreenTheNeedlePointsAtTheSpeedOverTheLitRing) {
    engine::render::RenderServerSettings s;
    s.backend = engine::render::BackendChoice::gl;
    s.offscreen = true;
    s.width = 800;
    s.height = 600;
    s.vsync = false;
    engine::render::RenderServer server(s);
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    Speedometer& meter = start();
    const Speedometer::CarReading car = cruising(90, 3500.0);
    run(600, &car);
    draw();
    server.set_canvas(&list_);
    server.draw();
    const engine::render::Image image = server.viewport_get_image(server.main_viewport());
    server.set_canvas(nullptr);
    ASSERT_EQ(image.width, 800);
    const float R = meter.dial().width / 2;
    const glm::vec2 c(meter.dial().x + R, meter.dial().y + R);
    const auto at = [&](double angle, float radius) {
        const int x = static_cast<int>(c.x + radius * R * std::cos(angle));
        const int y = static_cast<int>(c.y + radius * R * std::sin(angle));
        const size_t i = (static_cast<size_t>(y) * 800 + static_cast<size_t>(x)) * 4;
        return glm::vec4(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], 255) / 255.0f;
    };
    const double needle = SpeedometerMath::needle_angle(90.0);
    for (const float radius : {0.3f, 0.45f, 0.6f}) {
        EXPECT_LT(rgb_gap(at(needle, radius), SpeedometerArt::NEEDLE), 0.12f) << radius;
        for (const double off : {-0.35, 0.35}) EXPECT_LT(at(needle + off, radius).r, 0.5f) << radius << " " << off;
    }
    const double step = SpeedometerMath::SWEEP / SpeedometerMath::TACH_SEGMENTS;
    const glm::vec4 lit = at(SpeedometerMath::START_ANGLE + 5.5 * step, 0.88f);
    const glm::vec4 dim = at(SpeedometerMath::START_ANGLE + 18.5 * step, 0.88f);
    EXPECT_GT(lit.g, 0.75f);
    EXPECT_LT(dim.g, 0.25f);
}

TEST_F(SpeedometerTest, TheDrivenCarIsTheLivePlayersVehicleBase) {
    start();
    EXPECT_EQ(Speedometer::driven_vehicle(*tree_), nullptr) << "no player";
    auto* player = main_->emplace_child<DrivingPlayer>();
    auto* not_a_car = main_->emplace_child<engine::Node3D>("Tram");
    std::unique_ptr<VehicleBase> car = VehicleFactory::create("citadine");
    ASSERT_NE(car, nullptr);
    player->car = car.get();
    EXPECT_EQ(Speedometer::driven_vehicle(*tree_), nullptr) << "not driving";
    player->driving = true;
    EXPECT_EQ(Speedometer::driven_vehicle(*tree_), car.get());
    player->car = not_a_car;
    EXPECT_EQ(Speedometer::driven_vehicle(*tree_), nullptr) << "not a car";
    player->car = nullptr;
    EXPECT_EQ(Speedometer::driven_vehicle(*tree_), nullptr);
}

}  // namespace
}  // namespace game
