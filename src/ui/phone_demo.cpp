/*
 * Plays a scripted driver's ride on the phone inside the running game and ends the program with
 * exit code 0 or 1. Once the node is ready, one coroutine waits for the world, fixes the hour,
 * seats the player in a car and walks the phone from offers to receipt, checking its state on the
 * way. Key presses go through the input queue, so the script has to let real time pass before it
 * looks at their effect. Captures and draw call averages are taken between the steps, then
 * compared or reported near the end. The option text has to be set before the run starts, because
 * the tag is tested one frame later.
 */
#include "src/ui/phone_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/input/keys.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/rides/ride_router.h"
#include "src/socle/captures_folder.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/traffic/road_graph.h"
#include "src/ui/demo_rides.h"
#include "src/ui/minimap.h"
#include "src/ui/minimap_layers.h"
#include "src/ui/phone_app.h"
#include "src/vehicles/vehicle_base.h"

namespace game {
namespace {

using State = Ride::State;

// A quarter turn in radians, the angle road_walk aims for when it wants a right turn.
constexpr double QUARTER = 1.57079632679489661923;

// Radians from `a` to `b`, positive turning right seen from above (x east, z south).
double turn(glm::vec2 a, glm::vec2 b) {
    // The cross product over the dot product gives a signed angle from -π to π whatever the
    // lengths. From east (1, 0) to south (0, 1) the cross is 1 and the dot 0, so the result is
    // +π/2, a right turn.
    return std::atan2(static_cast<double>(a.x * b.y - a.y * b.x), static_cast<double>(glm::dot(a, b)));
}

// Null stands both for no traffic node in the group and for traffic without a graph yet, so
// callers test the pointer before use.
std::shared_ptr<const RoadGraph> graph_of(const engine::SceneTree& t) {
    const RoadTraffic* traffic = t.first_in_group<RoadTraffic>(RoadTraffic::GROUP);
    return traffic ? traffic->road_graph() : nullptr;
}

// Two coincident points give a zero vector here instead of a division by zero; turn then returns
// 0, which road_walk reads as straight on.
glm::vec2 unit(glm::vec2 v) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : glm::vec2(0.0f);
}

// The whole text must match; a longer text that merely contains the wanted one does not count.
bool has(std::span<const PhonePicture::Text> texts, std::string_view wanted) {
    return std::any_of(texts.begin(), texts.end(), [wanted](const PhonePicture::Text& t) { return t.text == wanted; });
}

}  // namespace

// Must be set from outside before the run: while it is null, seat_player has no car to use and
// fails.
PhoneDemo::TestCar PhoneDemo::test_car = nullptr;

PhoneDemo::PhoneDemo() : engine::Node(NODE_NAME) {}

PhoneDemo::PhoneDemo(std::string name) : engine::Node(std::move(name)) {}

// The first argument with the prefix wins, and both "prefix=5" and "prefix5" give "5". An absent
// argument and one without a value both come back empty, so the caller cannot tell them apart.
std::string PhoneDemo::value_of(std::span<const std::string> args, std::string_view prefix) {
    for (const std::string& a : args) {
        if (!a.starts_with(prefix)) continue;
        std::string_view rest = std::string_view(a).substr(prefix.size());
        if (rest.starts_with('=')) rest.remove_prefix(1);
        return std::string(rest);
    }
    return {};
}

// Takes "tag@time" with either part optional. Without '@' the whole option is the tag and the hour
// keeps its value; "@time" alone changes the hour and leaves the tag.
void PhoneDemo::setup(std::string_view option) {
    const size_t at = option.find('@');
    const std::string_view tag = option.substr(0, at);
    if (!tag.empty()) tag_ = tag;
    // The clamp keeps the hour within one day: 24 becomes 23.999 and a negative result becomes 0.
    if (at != std::string_view::npos) hour_ = std::clamp(WorldClock::parse_time(option.substr(at + 1)), 0.0, 23.999);
}

// The tag is pasted into the capture file names, so _run gives up on a refused one before anything
// is written.
bool PhoneDemo::tag_refused() const { return !CapturesFolder::is_safe_name(tag_); }

// Starts at the point of the road network nearest to `from` and follows edges in their direction,
// straight on except at every third junction, where it prefers a right turn. The result is empty
// when no edge has two points, and shorter than `length` when the walk reaches a dead end.
std::vector<glm::vec2> PhoneDemo::road_walk(const RoadGraph& g, glm::vec2 from, double length) {
    std::vector<glm::vec2> walk;
    int edge = -1;
    size_t segment = 0;
    float best = std::numeric_limits<float>::infinity();
    glm::vec2 start(0.0f);
    for (int e = 0; e < g.edge_count(); ++e) {
        const std::span<const glm::vec2> pts = g.e_polyline(e);
        if (pts.size() < 2) continue;
        const RideRouter::PolylineHit hit = RideRouter::nearest_on_polyline(pts, from);
        if (hit.distance < best) {
            best = hit.distance;
            edge = e;
            segment = hit.segment;
            start = hit.point;
        }
    }
    if (edge < 0) return walk;
    walk.push_back(start);
    double walked = 0.0;
    int junctions = 0;
    std::vector<bool> used(static_cast<size_t>(g.edge_count()), false);
    glm::vec2 dir(0.0f);
    // The start lies inside the segment that was hit, so the next vertex is the segment's end: a
    // hit on segment 2 goes on with point 3.
    size_t first_point = segment + 1;
    // Length is tested only between edges, so the last edge is walked to its end: at 900 of 1000
    // m, a 400 m edge brings the walk to 1300 m. The `used` flags keep it from circling forever.
    while (edge >= 0 && walked < length && !used[static_cast<size_t>(edge)]) {
        used[static_cast<size_t>(edge)] = true;
        const std::span<const glm::vec2> pts = g.e_polyline(edge);
        for (size_t i = first_point; i < pts.size(); ++i) {
            walked += glm::length(pts[i] - walk.back());
            walk.push_back(pts[i]);
        }
        // The heading comes from the edge's last segment, because on a curved road the direction
        // between its two ends would mislead the choice at the junction.
        dir = unit(pts[pts.size() - 1] - pts[pts.size() - 2]);
        ++junctions;
        const bool right = junctions % 3 == 0;
        int next = -1;
        double next_score = std::numeric_limits<double>::infinity();
        for (const int candidate : g.node_out(g.e_to(edge))) {
            const std::span<const glm::vec2> c = g.e_polyline(candidate);
            // Leaves out edges already walked, those leading straight back to where this edge
            // began, and polylines too short to have a direction.
            if (used[static_cast<size_t>(candidate)] || g.e_to(candidate) == g.e_from(edge) || c.size() < 2) continue;
            const double a = turn(dir, unit(c[1] - c[0]));
            // The score is the distance from the wanted angle, lowest wins. For a right turn, a
            // road at 1.40 rad scores 0.17 and beats one straight ahead at 1.57; otherwise the
            // straight one scores 0 and wins. On a tie the first candidate stays.
            const double score = right ? std::abs(a - QUARTER) : std::abs(a);
            if (score < next_score) {
                next_score = score;
                next = candidate;
            }
        }
        // With no candidate left this is -1, which ends the loop.
        edge = next;
        // A following edge begins at the junction that already closes the walk, so its point 0 is
        // skipped.
        first_point = 1;
    }
    return walk;
}

// Cuts at an existing point without interpolating: with points at 0, 200, 400 and 600 m and a cut
// at 450, the path ends at 600. A path shorter than `m` is returned whole.
std::vector<glm::vec2> PhoneDemo::cut_at(std::span<const glm::vec2> points, double m) {
    std::vector<glm::vec2> out;
    double walked = 0.0;
    for (const glm::vec2& p : points) {
        if (!out.empty()) walked += glm::length(p - out.back());
        out.push_back(p);
        if (walked >= m) break;
    }
    return out;
}

engine::Task<bool> PhoneDemo::wait_scene() {
    const auto ready = [this] {
        const std::shared_ptr<const RoadGraph> g = tree() ? graph_of(*tree()) : nullptr;
        return g && g->edge_count() > 0 && tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    };
    // `waited` adds up the requested pauses, so WAIT_S is an approximate limit. The condition is
    // tested once more after the loop, and a scene that is ready at the last moment still counts.
    for (double waited = 0.0; !ready() && waited < WAIT_S; waited += 0.25) co_await wait_real(0.25);
    co_return ready();
}

engine::Task<void> PhoneDemo::wait_tiles() {
    const auto built = [this] {
        const engine::ObjectRef<engine::map::MapStreamer> map = MapNode::of(*tree());
        // No map node counts as built, so a scene without one does not use up the wait.
        return !map || map->is_all_loaded();
    };
    for (double waited = 0.0; !built() && waited < WAIT_S; waited += 0.25) co_await wait_real(0.25);
    // Unlike a missing scene, unfinished tiles only cause a warning and the run goes on.
    if (!built()) engine::log::warning("PhoneDemo", "carte pas entièrement construite : la démonstration continue");
}

// With `walk_in` the player is put beside the car and gets in through the "interact" action, as in
// play; otherwise enter_vehicle is called directly. On false the failure is already logged and the
// quit requested, so the caller only has to return.
engine::Task<bool> PhoneDemo::seat_player(bool walk_in) {
    engine::SceneTree& t = *tree();
    // Looked up afresh at each use, since frames pass between the awaits and an earlier pointer
    // could be stale.
    const auto player = [&t]() { return t.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP); };
    VehicleBase* car = test_car ? co_await test_car(t, "citadine") : nullptr;
    if (!car || !player()) {
        fail("citadine ou joueur introuvable");
        co_return false;
    }
    if (walk_in) {
        const engine::Transform3D ct = car->global_transform();
        // 2.5 along the car's own x axis and 1 up: an unrotated car at (10, 0, 5) puts the player
        // at (12.5, 1, 5).
        const glm::dvec3 side = glm::dvec3(ct.basis[0]) * 2.5 + glm::dvec3(0.0, 1.0, 0.0);
        player()->place_at(glm::dvec3(ct.origin) + side, player()->world_yaw());
        co_await wait_real(0.5);
        press_action("interact");
    } else {
        player()->enter_vehicle(*car);
    }
    // Getting in may take several frames, so the driving state is polled for about 3 seconds
    // before the step fails.
    for (double w = 0.0; !(player() && player()->is_driving()) && w < 3.0; w += 0.1) co_await wait_real(0.1);
    if (!player() || !player()->is_driving()) {
        fail("le joueur n'est pas au volant");
        co_return false;
    }
    co_return true;
}

double PhoneDemo::real_ms() { return static_cast<double>(engine::os::Clock::msec_since_launch()); }

engine::Task<void> PhoneDemo::wait_real(double seconds) {
    // Measured on the real clock, so stopping the world's time does not stretch the wait. It ends
    // on the first frame past the deadline; zero seconds returns without giving up a frame.
    const double until = real_ms() + seconds * 1000.0;
    while (real_ms() < until) co_await engine::next_frame();
}

void PhoneDemo::stop_clock_at(double hour) {
    if (WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr) {
        // The speed goes to zero first, so the hour set next stays where it is.
        clock->set_time_speed(0.0);
        clock->set_time(hour);
    }
}

void PhoneDemo::_ready() {
    set_process_mode(engine::ProcessMode::always);
    start(_run());
}

void PhoneDemo::_log(std::string_view text) const {
    // The string copies supply the terminating zero that "%s" needs and a string_view does not
    // promise; they live until the whole call is done.
    engine::log::report(engine::format("SCENARIO %s %s : %s", std::string(demo_name()).c_str(), tag_.c_str(),
                                       std::string(text).c_str()));
}

// Only requests the quit, it does not stop the coroutine: every caller has to return right after
// it.
void PhoneDemo::fail(std::string_view step) {
    _log(step);
    if (tree()) tree()->quit(1);
}

// Gives an empty image when there is no screen or no GL renderer, with a single warning for the
// whole run; callers test is_empty.
engine::Task<engine::render::Image> PhoneDemo::grab(int frames) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl()) {
        if (!headless_warned_) engine::log::warning("PhoneDemo", "pas de rendu à l'écran : captures sautées");
        headless_warned_ = true;
        co_return engine::render::Image{};
    }
    // With 100 frames drawn and `frames` at 2, the picture is read once the count reaches 102,
    // which gives changes made just before the call time to appear. Zero or less counts as 1.
    const uint64_t drawn = rs->frames_drawn();
    const auto wanted = static_cast<uint64_t>(std::max(frames, 1));
    co_await engine::until([rs, drawn, wanted] { return rs->frames_drawn() >= drawn + wanted; });
    co_return rs->viewport_get_image(rs->main_viewport());
}

// The image is returned even when the file cannot be written, so later comparisons do not depend
// on the disk.
engine::Task<engine::render::Image> PhoneDemo::shot(std::string name, int frames) {
    engine::render::Image image = co_await grab(frames);
    if (image.is_empty()) co_return image;
    const std::filesystem::path folder = CapturesFolder::path();
    const engine::io::Image png{image.width, image.height, 4, image.rgba};
    if (image.is_empty() || !engine::io::make_dirs(folder, "PhoneDemo") ||
        !engine::io::write_png(folder / name, png, "PhoneDemo")) {
        engine::log::warning("PhoneDemo", "capture non écrite : " + (folder / name).string());
        co_return image;
    }
    engine::log::report("Capture " + name);
    co_return image;
}

// Gives the share of changed pixels, from 0 to 1, inside and outside `rect`. Images of different
// sizes, or empty ones, yield the default result with nothing counted.
PhoneDemo::Changed PhoneDemo::changed(const engine::render::Image& a, const engine::render::Image& b,
                                      const engine::ui::Rect& rect) {
    Changed out;
    if (a.width != b.width || a.height != b.height || a.is_empty()) return out;
    long inside = 0, outside = 0, inside_changed = 0, outside_changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
            const uint8_t* p = &a.rgba[i];
            const uint8_t* q = &b.rgba[i];
            // A pixel differs when one of red, green or blue moves by more than 24: 100 to 124 is
            // equal, 100 to 125 is not. Alpha is ignored.
            const bool differs = std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
            // The right and bottom edges are excluded: x 10 with width 5 covers columns 10 to 14.
            const bool in = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            (in ? inside : outside) += 1;
            (in ? inside_changed : outside_changed) += differs ? 1 : 0;
        }
    }
    // A rectangle that lies off the image has no pixels inside, and one that covers it has none
    // outside; the share is then 0 rather than a division by zero.
    out.inside = inside > 0 ? static_cast<double>(inside_changed) / static_cast<double>(inside) : 0.0;
    out.outside = outside > 0 ? static_cast<double>(outside_changed) / static_cast<double>(outside) : 0.0;
    return out;
}

engine::Task<double> PhoneDemo::measure() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return 0.0;
    double total = 0.0;
    for (int i = 0; i < MEASURE_FRAMES; ++i) {
        // Read again on each pass, so that every sample belongs to a newer frame than the one
        // before.
        const uint64_t drawn = rs->frames_drawn();
        co_await engine::until([rs, drawn] { return rs->frames_drawn() > drawn; });
        total += static_cast<double>(rs->frame_draw_calls());
    }
    co_return total / MEASURE_FRAMES;
}

// Both go the platform's way, through the input queue: the actions' state and, next frame, the
// interface's handlers (the phone's among them).
void PhoneDemo::press_key(int scancode, int keycode) {
    // Press and release are queued together, a complete tap that leaves nothing held down.
    for (const bool down : {true, false}) {
        const auto e = engine::input::InputEvent::key(static_cast<engine::input::KeyCode>(keycode),
                                                      static_cast<engine::input::Scancode>(scancode), down);
        engine::input::Input::parse_input_event(e);
    }
}

void PhoneDemo::press_action(std::string_view action) {
    for (const bool down : {true, false}) {
        const auto e = engine::input::InputEvent::action_event(std::string(action), down, down ? 1.0f : 0.0f);
        engine::input::Input::parse_input_event(e);
    }
}

engine::Task<void> PhoneDemo::_run() {
    // The node may have left the tree during this frame, hence the test that follows.
    co_await engine::next_frame();
    if (!tree()) co_return;
    engine::SceneTree& t = *tree();
    if (tag_refused()) co_return fail("étiquette refusée");
    // The demo works only as a direct child of the phone whose state it checks.
    auto* app = dynamic_cast<PhoneApp*>(parent());
    if (!app) co_return fail("pas de téléphone");
    const auto graph = [&t]() { return graph_of(t); };
    const auto player = [&t]() { return t.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP); };

    // 1–2. The scene, the map's tiles and the road graph.
    const bool ready = co_await wait_scene();
    if (!ready) co_return fail("citadine ou joueur introuvable");
    co_await wait_tiles();
    co_await wait_real(3.0);

    // 3. The clock stands at the demo's hour.
    stop_clock_at(hour_);

    // 4. At the wheel of the test car.
    const bool seated = co_await seat_player(true);
    if (!seated) co_return;
    const engine::ObjectRef<VehicleBase> car_ref(dynamic_cast<VehicleBase*>(player()->current_vehicle()));
    if (!car_ref) co_return fail("le joueur n'est pas au volant");
    co_await wait_real(2.5);
    // The baseline for the plus figures in the final report. It is taken before the minimap is
    // forced visible and the driver service bound, so whatever those add is part of the
    // differences.
    const double closed = co_await measure();

    // 6. The demo's driver service, bound to the phone.
    Minimap* minimap = t.first_in_group<Minimap>(Minimap::GROUP);
    if (minimap) minimap->set_forced_visible(true);
    auto* rides = emplace_child<DemoRides>();
    app->driver_ui.bind_service(rides);

    // 7. The ride: a road walk from the car, its first 450 m to the pick-up.
    const glm::vec3 at = car_ref->global_position();
    std::vector<glm::vec2> walk;
    if (const std::shared_ptr<const RoadGraph> g = graph()) walk = road_walk(*g, {at.x, at.z}, WALK_M);
    // Fallback when no road walk is found: pick-up 300 m east of the car, drop-off 1500 m south of
    // that, joined to the car by a straight line.
    glm::dvec2 pickup(at.x + 300.0, at.z), dropoff(at.x + 300.0, at.z + 1500.0);
    std::vector<glm::vec2> to_pickup = {glm::vec2(at.x, at.z), glm::vec2(pickup)};
    if (walk.size() >= 2) {
        // The pick-up is the last point of the cut path, so marker, route and ride agree on the
        // same place.
        to_pickup = cut_at(walk, PICKUP_M);
        pickup = glm::dvec2(to_pickup.back());
        dropoff = glm::dvec2(walk.back());
    }

    // 8. Online, three offers on the band.
    rides->set_online(true);
    for (int i = 1; i <= 3; ++i) {
        rides->push_offer(rides->demo_offer(i, pickup, dropoff));
        co_await wait_real(0.4);
    }
    co_await wait_real(0.2);
    if (!(rides->online && app->driver_ui.shown_count() == 3 && app->screen() == PhoneApp::Screen::ONLINE)) {
        co_return fail("offres : trois offres en ligne attendues");
    }
    const double band = co_await measure();
    const engine::render::Image band_shot = co_await shot("phone_" + tag_ + "_bandeau.png");

    // 9. The open phone on its offers.
    press_action(PhoneApp::PHONE_ACTION);
    // The press is only queued, so the phone needs frames to handle it before is_open is tested.
    co_await wait_real(1.0);
    if (!app->is_open) co_return fail("offres : le téléphone ne s'ouvre pas");
    const double open = co_await measure();
    const engine::render::Image offers_shot = co_await shot("phone_" + tag_ + "_offres.png");

    // 10. Enter takes the first; the minimap guides to the pick-up.
    press_key(engine::input::SCANCODE_ENTER, engine::input::KEY_ENTER);
    if (minimap) {
        minimap->add_marker(MinimapGps::KIND_PICKUP, pickup, MinimapGps::KIND_PICKUP);
        minimap->add_marker(MinimapGps::KIND_DROPOFF, dropoff, MinimapGps::KIND_DROPOFF);
        const std::vector<glm::dvec2> route(to_pickup.begin(), to_pickup.end());
        minimap->set_route(route);
    }
    // The service gets the same points that route_m is computed from; the check below accepts less
    // than 1 m between that length and the phone's remaining distance.
    rides->route = to_pickup;
    co_await wait_real(1.0);
    const double route_m = RideRouter::polyline_length(to_pickup);
    if (!(app->screen() == PhoneApp::Screen::RIDE &&
          std::abs(app->driver_ui.remaining_m() - route_m) < 1.0)) {
        co_return fail(engine::format("course : écran de course avec %.0f m restants attendu", route_m));
    }
    const double ride = co_await measure();
    (void)co_await shot("phone_" + tag_ + "_course.png");

    // 11. Closed: the band with the guidance.
    press_action(PhoneApp::PHONE_ACTION);
    co_await wait_real(1.0);
    // rfind from position 0 compared with 0 is a "starts with" test: the first band line must
    // begin with "Rejoins ".
    if (app->is_open || !app->band_wanted() || app->band_lines()[0].rfind("Rejoins ", 0) != 0) {
        co_return fail("gps : le bandeau de la course attendu");
    }
    const double gps = co_await measure();
    (void)co_await shot("phone_" + tag_ + "_gps.png");

    // 12. The ride ends paid, by hand.
    if (!rides->current) co_return fail("recu : plus de course en cours");
    // A copy, because the reset below destroys the ride. The signal is sent after the reset, so
    // listeners find no current ride when they receive the paid one.
    Ride paid = *rides->current;
    paid.state = State::PAID;
    paid.rating = 5;
    paid.tip_cents = TIP_CENTS;
    paid.notes = {"Conduite souple", "Arrivée à l'heure"};
    rides->current.reset();
    rides->ride_finished.emit(paid);
    if (minimap) {
        minimap->clear_markers(MinimapGps::KIND_PICKUP);
        minimap->clear_markers(MinimapGps::KIND_DROPOFF);
        minimap->clear_route();
    }

    // 13. The receipt on the open phone.
    press_action(PhoneApp::PHONE_ACTION);
    co_await wait_real(1.0);
    const PhonePicture& pic = app->phone_picture();
    int stars = 0;
    // Takes the triangle colours in groups of 11, one group per star, and counts a star as lit
    // when its first colour is the accent. Fifty-five accent entries give 5; an incomplete last
    // group is ignored.
    for (size_t s = 0; s + 11 <= pic.tri_colors.size(); s += 11) stars += pic.tri_colors[s] == app->_look.accent.rgba();
    // The receipt must show payout and tip as one sum, formatted by the same function, since the
    // text is compared exactly.
    const std::string total = Wallet::format(paid.payout_cents + paid.tip_cents, true);
    if (!(app->screen() == PhoneApp::Screen::RECEIPT && has(pic.texts, total) && stars == 5)) {
        co_return fail(engine::format("recu : reçu payé « %s » à cinq étoiles attendu (%d étoiles)", total.c_str(), stars));
    }
    const engine::render::Image receipt_shot = co_await shot("phone_" + tag_ + "_recu.png");
    // Without on-screen rendering the captures are empty, and only the state checks decide the
    // result.
    if (!offers_shot.is_empty()) {
        const engine::ui::Rect phone = app->layout_rects().phone;
        const Changed opened = changed(band_shot, offers_shot, phone);
        const Changed paid_shown = changed(offers_shot, receipt_shot, phone);
        // Opening the phone must change enough inside its rectangle and little outside it. For the
        // receipt only the inside counts; the markers and the route have left the minimap in
        // between.
        if (opened.inside < INSIDE_CHANGED || opened.outside > OUTSIDE_CHANGED || paid_shown.inside < RECEIPT_CHANGED) {
            co_return fail(engine::format("images : offres %.0f %% dans le téléphone, %.1f %% dehors ; reçu %.0f %%",
                                          opened.inside * 100.0, opened.outside * 100.0, paid_shown.inside * 100.0));
        }
    }

    // 14. The measures, then PASS.
    _log(engine::format("appels de dessin (moyenne de 30 images) : fermé %.1f, bandeau %.1f (+%.1f), ouvert 3 offres %.1f "
                        "(+%.1f), course + GPS %.1f (+%.1f), GPS seul + bandeau %.1f (+%.1f) ; estimation de l'appli : "
                        "téléphone %d, bandeau %d",
                        closed, band, band - closed, open, open - closed, ride, ride - closed, gps, gps - closed,
                        app->draw_calls[0], app->draw_calls[1]));
    // Reached only when no step has returned early, so this line in the log means that the checks
    // above held.
    _log("PASS");
    t.quit(0);
}

}  // namespace game
