#pragma once
// PhoneDemo: the phone's driver screens staged in the city ("--phone-demo=TAG[@HOUR]"), run as
// the phone app's child. At the wheel of the standard test car, with a driver service of its own
// (`DemoRides`), it shoots the band with three offers, the open phone with them, the ride taken
// with its guidance, the guidance alone and the paid receipt as "phone_<tag>_<step>.png" in the
// captures folder, checks at each step what it staged, prints its draw-call measures and
// "SCENARIO phone_demo <tag> : PASS", and quits: 0 once everything held, 1 on the first step that
// did not (its line says which). Headless, the shots are skipped with a warning and the checks
// still run.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_types.h"

namespace engine {
class SceneTree;
}

namespace game {

class RoadGraph;
class VehicleBase;

class PhoneDemo : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PhoneDemo";
    static constexpr std::string_view ARG = "--phone-demo";
    static constexpr double WAIT_S = 150.0;        // for the scene, and for the map's tiles
    static constexpr double GRAPH_WAIT_S = 60.0;   // for the road graph
    static constexpr double WALK_M = 2300.0;       // the road walk of the ride
    static constexpr double PICKUP_M = 450.0;      // along it, the pick-up
    static constexpr int MEASURE_FRAMES = 30;
    static constexpr int64_t TIP_CENTS = 200;
    static constexpr double INSIDE_CHANGED = 0.3;    // of the phone's pixels, opening on the offers
    static constexpr double OUTSIDE_CHANGED = 0.05;  // of the rest, at most
    static constexpr double RECEIPT_CHANGED = 0.05;  // of the phone's pixels, the receipt over the offers
    static constexpr const char* PAID_TOTAL = "+12,72 €";  // offer 1 and the tip, signed

    // The standard test car, made when missing; set by the program's scenario table (the car
    // belongs to the scenarios, above this layer). None: the demo cannot seat the player.
    using TestCar = engine::Task<VehicleBase*> (*)(engine::SceneTree& tree, std::string kind);
    static TestCar test_car;

    PhoneDemo();

    // The rest of the first user argument beginning "--phone-demo", one leading "=" removed; ""
    // when there is none.
    [[nodiscard]] static std::string requested(std::span<const std::string> args) { return value_of(args, ARG); }
    // The rest of the first argument beginning `prefix`, one leading "=" removed; "" for none.
    [[nodiscard]] static std::string value_of(std::span<const std::string> args, std::string_view prefix);
    // "TAG", "TAG@HOUR" or "@HOUR": a non-empty tag replaces "demo"; the hour as the clock reads
    // hours or "h:mm", kept within a day.
    virtual void setup(std::string_view option);
    [[nodiscard]] const std::string& tag() const { return tag_; }
    [[nodiscard]] double hour() const { return hour_; }
    // A tag that would not stay a plain file name ("..", a separator, a control character).
    [[nodiscard]] bool tag_refused() const;
    // The walk of `length` m along the roads from the edge nearest `from`, turning right at every
    // third junction, else going the straightest way; empty on an empty graph.
    [[nodiscard]] static std::vector<glm::vec2> road_walk(const RoadGraph& graph, glm::vec2 from, double length);
    // Shares of the pixels that differ by more than 24 in a channel, inside `rect` and outside it
    // (an empty rect: the whole picture counts as outside); zeros for pictures of unlike sizes.
    struct Changed {
        double inside = 0.0;
        double outside = 0.0;
    };
    [[nodiscard]] static Changed changed(const engine::render::Image& a, const engine::render::Image& b,
                                         const engine::ui::Rect& rect);
    // The polyline cut at its first point where its length reaches `m`.
    [[nodiscard]] static std::vector<glm::vec2> cut_at(std::span<const glm::vec2> points, double m);

protected:
    explicit PhoneDemo(std::string name);
    void _ready() override;

    virtual engine::Task<void> _run();
    // "phone_demo", the name in every printed line.
    [[nodiscard]] virtual std::string_view demo_name() const { return "phone_demo"; }
    void _log(std::string_view text) const;
    // The failed step said, and the process ended with 1.
    void fail(std::string_view step);
    // The main view's picture once `frames` more frames are drawn; empty headless.
    engine::Task<engine::render::Image> grab(int frames = 2);
    // The same, saved as `file` in the captures folder.
    engine::Task<engine::render::Image> shot(std::string file, int frames = 2);
    // The renderer's draw calls per frame over the next 30 drawn frames.
    engine::Task<double> measure();
    // Waits up to WAIT_S for a road graph and a player; false when they did not come.
    engine::Task<bool> wait_scene();
    // Waits up to WAIT_S for the map's tiles; a late map is said on standard error.
    engine::Task<void> wait_tiles();
    void stop_clock_at(double hour);
    // Every wait of the demos counts real time, frame by frame: a loaded machine that slows the
    // game does not stretch a wait past the phone's real-time receipt.
    [[nodiscard]] static double real_ms();
    engine::Task<void> wait_real(double seconds);
    // The player put at the wheel of the test car (walking in with "interact", or seated
    // directly); false when they do not drive 3 s later.
    engine::Task<bool> seat_player(bool walk_in);
    void press_key(int scancode, int keycode);
    void press_action(std::string_view action);

    std::string tag_ = "demo";
    double hour_ = 13.0;
    bool headless_warned_ = false;
};

}  // namespace game
