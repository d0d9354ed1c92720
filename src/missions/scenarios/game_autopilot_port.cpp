/*
 * Serves the mission autopilot's requests against the live game: checks, waits and captures go to
 * the scenario runner, and the rest goes to nodes looked up in the scene tree. Nodes are found
 * afresh on each call and none is kept in a member, so a request acts on the tree as it stands at
 * that moment. When a player, car or service is not found, the request does nothing or returns an
 * empty value, so a caller that needs the effect has to test for it. Positions given as two
 * numbers are world x and z, with z held in the vector's y.
 */
#include "src/missions/scenarios/game_autopilot_port.h"

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/os/machine.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/missions/jeu/mission_service.h"
#include "src/player/player.h"
#include "src/profiles/wallet.h"
#include "src/rides/contracts/cab_service.h"
#include "src/rides/ride_router.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "src/traffic/road_graph.h"
#include "src/train/scenarios/ter_pont_rousseau_scenario.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"
#include "src/tram/ridable_vehicle.h"
#include "src/vehicles/vehicle_base.h"

namespace game::missions {

namespace {

constexpr const char* VEHICLES_GROUP = "vehicles";
constexpr const char* TEST_CAR_KIND = "citadine";
constexpr double SPARE_TRAIN_HOLD = 6.0;  // s doors open

// An empty reference becomes null here, so callers need one null test for both the reference and
// the node.
engine::Node3D* node3d(const NodeRef& node) { return node ? node.get()->as_node3d() : nullptr; }

}  // namespace

GameAutopilotPort::GameAutopilotPort(ScenarioLauncher& runner) : runner_(runner) {}

// Yaw 0 faces -z and positive yaw turns toward -x. From (0, 0) to (5, 0), d is (5, 0) and the
// result is -pi/2; to (0, -5) it is 0.
double GameAutopilotPort::facing_yaw(glm::dvec2 from, glm::dvec2 to) {
    const glm::dvec2 d = to - from;
    // Two points that coincide give no direction, so the answer is fixed at 0 instead of following
    // rounding noise.
    if (glm::length(d) < 1e-9) return 0.0;
    return std::atan2(-d.x, -d.y);
}

GameAutopilotPort::WitnessView GameAutopilotPort::witness_view(const glm::mat3& car_basis, glm::vec3 car_origin,
                                                               glm::vec3 person) {
    WitnessView view;
    // The offset is turned by the car's basis before the origin is added, so the camera keeps its
    // place relative to the car whichever way it points. An unrotated car at the origin puts the
    // eye at (-7, 2.2, 7).
    view.eye = car_origin + car_basis * WITNESS_EYE;
    // Aiming at the midpoint keeps both subjects near the centre of the picture. A car at the
    // origin and a person at (4, 0, 0) give (2, 0.8, 0).
    view.target = (car_origin + person) * 0.5f + glm::vec3(0.0f, WITNESS_RAISE, 0.0f);
    return view;
}

engine::SceneTree& GameAutopilotPort::tree() const { return *runner_.tree(); }

Player* GameAutopilotPort::player() const { return tree().first_in_group<Player>(Player::GROUP); }

// --- the runner

bool GameAutopilotPort::check(bool condition, std::string_view label) { return runner_._check(condition, label); }

void GameAutopilotPort::print(std::string_view line) { engine::log::report(line); }

void GameAutopilotPort::progress(std::string_view line) { runner_._progress(line); }

bool GameAutopilotPort::headless() const { return engine::os::Machine::is_headless(); }

engine::Task<bool> GameAutopilotPort::wait_area(glm::dvec2 at, double radius, std::string label) {
    const bool built = co_await runner_._wait_area(at, radius, std::move(label));
    co_return built;
}

engine::Task<void> GameAutopilotPort::wait_seconds(double seconds) { co_await runner_._wait_sim(seconds); }

// Suspends once for each physics step, so zero or a negative count returns without waiting at all.
engine::Task<void> GameAutopilotPort::wait_ticks(int ticks) {
    for (int i = 0; i < ticks; ++i) co_await engine::physics_frame();
}

engine::Task<void> GameAutopilotPort::wait_frame() { co_await engine::next_frame(); }

engine::Task<bool> GameAutopilotPort::wait_until(std::function<bool()> predicate, double seconds) {
    const bool met = co_await runner_._wait_until(std::move(predicate), seconds);
    co_return met;
}

engine::Task<void> GameAutopilotPort::witness(NodeRef car, NodeRef person, std::string name) {
    // A headless run leaves before any camera is made, so callers need no test of their own for
    // that.
    if (headless()) co_return;
    engine::Node3D* car3 = node3d(car);
    engine::Node3D* person3 = node3d(person);
    if (!car3 || !person3) co_return;
    const engine::Transform3D frame = car3->global_transform();
    const WitnessView view = witness_view(frame.basis, frame.origin, person3->global_position());
    // Kept as an object reference, not a bare pointer, because the capture below suspends and this
    // camera could be gone by the time it is restored.
    const engine::ObjectRef<engine::Camera3D> previous(engine::Camera3D::current());
    auto made = std::make_unique<engine::Camera3D>("CameraTemoin");
    engine::render::CameraSettings settings = made->settings();
    settings.fov = WITNESS_FOV;
    made->set_settings(settings);
    // Taken before the move below, which hands the camera to the runner and leaves `made` empty.
    const engine::ObjectRef<engine::Camera3D> camera(made.get());
    // The camera joins the tree first; its global transform and its turn as the current camera are
    // set afterwards.
    runner_.add_child(std::move(made));
    camera->set_global_transform(engine::Transform3D::looking_at(view.eye, view.target));
    camera->make_current();
    co_await runner_._capture(std::move(name));
    // The earlier camera takes over again before the temporary one is queued for deletion, so the
    // view does not rest on a camera about to go.
    if (previous) previous->make_current();
    if (camera) camera->queue_free();
}

// --- the player

void GameAutopilotPort::place_player(glm::dvec2 xz) {
    Player* p = player();
    if (!p) return;
    // The height passed in is the player's present one plus 50, not one taken at the destination:
    // a player at y 12 asks with y 62. A move to much higher ground depends on that margin.
    const double ground = ScenarioLauncher::_drawn_ground(glm::vec3(xz.x, p->global_position().y + 50.0, xz.y));
    p->place_at({xz.x, ground + PLAYER_LIFT, xz.y}, p->world_yaw());
    // Speed from before the jump would otherwise carry the player away from the new spot.
    p->set_velocity(glm::vec3(0.0f));
}

void GameAutopilotPort::place_player_at(glm::dvec3 position) {
    Player* p = player();
    if (!p) return;
    p->place_at(position, p->world_yaw());
    p->set_velocity(glm::vec3(0.0f));
}

void GameAutopilotPort::face_player(glm::dvec2 toward) {
    Player* p = player();
    if (!p) return;
    const glm::dvec3 at(p->global_position());
    // Turning is done by placing the player again where it already stands with a new yaw. World z
    // goes into the second component, as facing_yaw expects.
    p->place_at(at, facing_yaw({at.x, at.z}, toward));
    p->set_velocity(glm::vec3(0.0f));
}

bool GameAutopilotPort::is_driving() const {
    const Player* p = player();
    return p && p->is_driving();
}

void GameAutopilotPort::exit_vehicle() {
    if (Player* p = player()) p->exit_vehicle();
}

void GameAutopilotPort::enter_vehicle(NodeRef vehicle) {
    Player* p = player();
    engine::Node3D* v = node3d(vehicle);
    if (p && v) p->enter_vehicle(*v);
}

void GameAutopilotPort::press_interact() {
    // Into the event path the main loop hands its events to; the polled state stays as it is.
    for (const bool down : {true, false}) {
        // The press goes out with strength 1 and the release follows in the same call with
        // strength 0, so no caller has to send the release later.
        engine::input::Input::dispatch(engine::input::InputEvent::action_event("interact", down, down ? 1.0f : 0.0f));
    }
}

// --- cars

void GameAutopilotPort::place_car(NodeRef car, glm::dvec2 xz, glm::dvec2 dir) {
    // A reference that is empty or names something other than a VehicleBase ends the call with
    // nothing moved.
    auto* vehicle = dynamic_cast<VehicleBase*>(car.get());
    if (!vehicle) return;
    VoitureEssai::poser(*vehicle, glm::vec2(xz), glm::vec2(dir));
}

NodeRef GameAutopilotPort::test_car() {
    // Made by the scenario before the mission starts (the factory is a wait); found by name here.
    const std::string name = VoitureEssai::name_for(TEST_CAR_KIND);
    NodeRef found;
    tree().for_each_in_group(VEHICLES_GROUP, [&found, &name](engine::Node& n) {
        // The group walk cannot be cut short from here, so the test on `found` is what keeps the
        // first match when several nodes bear the name.
        if (!found && n.name() == name) found = NodeRef(&n);
    });
    return found;
}

NodeRef GameAutopilotPort::nearest_free_car(glm::dvec2 from, double radius) const {
    NodeRef best;
    // Starting from the radius makes it a strict limit. With radius 30, a car at exactly 30 is
    // refused, and one at 12 lowers the bar to 12 for the rest.
    double best_d = radius;
    tree().for_each_in_group(VEHICLES_GROUP, [&](engine::Node& n) {
        auto* car = dynamic_cast<VehicleBase*>(&n);
        // Group members that are not VehicleBase are passed over along with the occupied cars.
        if (!car || car->is_occupied()) return;
        const glm::vec3 p = car->global_position();
        // Height is left out, so a car on a bridge overhead counts as near as one on the level
        // below.
        const double d = glm::distance(glm::dvec2(p.x, p.z), from);
        if (d < best_d) {
            best_d = d;
            best = NodeRef(&n);
        }
    });
    return best;
}

std::optional<EdgeFrame> GameAutopilotPort::edge_at(int64_t edge, double s) const {
    const auto* service = tree().first_in_group<MissionService>(MissionService::GROUP);
    // Holding the shared pointer keeps the router alive while its graph is read below.
    const std::shared_ptr<RideRouter> router = service ? service->_router() : nullptr;
    // The range test is made on the 64-bit value before it is narrowed to int, so a huge index is
    // refused instead of wrapping onto another edge. The distance `s` is not clamped here.
    if (!router || !router->graph() || edge < 0 || edge >= router->graph()->edge_count()) return std::nullopt;
    const RoadGraph& g = *router->graph();
    const int e = static_cast<int>(edge);
    const float at = static_cast<float>(s);
    return EdgeFrame{glm::dvec2(g.e_point(e, at)), glm::dvec2(g.e_direction(e, at)),
                     static_cast<double>(g.e_half_width(e))};
}

bool GameAutopilotPort::over_water(glm::dvec2 xz) const {
    const WaterZones* water = WaterZones::find(tree());
    // Without water zones in the tree, every point counts as dry.
    return water && water->map().is_position_over_water(xz.x, xz.y);
}

// --- the wallet

void GameAutopilotPort::top_up(int64_t cents) {
    if (Wallet* wallet = Wallet::find(tree())) wallet->add(cents, "scenario");
}

std::string GameAutopilotPort::money_text(int64_t cents) const { return Wallet::format(cents); }

// --- the cab and the player

CabService* GameAutopilotPort::cab_service() const {
    CabService* found = nullptr;
    tree().for_each_in_group(CabService::GROUP, [&found](engine::Node& n) {
        // The cast is tried on each member until one succeeds, so a node of another type in the
        // group does not hide the service.
        if (!found) found = dynamic_cast<CabService*>(&n);
    });
    return found;
}

PlayerCharacter* GameAutopilotPort::player_character() const { return player(); }

std::optional<glm::dvec3> GameAutopilotPort::exit_point(engine::Node3D* car) const {
    const Player* p = player();
    if (!p || !car) return std::nullopt;
    return glm::dvec3(p->vehicle_exit_point(*car));
}

// --- transit

std::vector<NodeRef> GameAutopilotPort::running_vehicles() const {
    std::vector<NodeRef> out;
    tree().for_each_in_group(RidableVehicle::GROUP, [&out](engine::Node& n) {
        const auto* ride = dynamic_cast<const RidableVehicle*>(&n);
        // Parked vehicles are left out, so an empty list means that nothing is running, not that
        // no vehicle exists.
        if (ride && !ride->parked()) out.emplace_back(&n);
    });
    return out;
}

// Returns an empty reference when the network is absent or not ready, when no route is found or
// when no train is made.
NodeRef GameAutopilotPort::spawn_train() {
    TrainNetwork* net = tree().service<TrainNetwork>(TrainNetwork::NODE_NAME).get();
    if (!net || !net->ready_all()) return {};
    const std::optional<TerRouteChoice> choice = TerPontRousseauScenario::find_route(*net);
    if (!choice) return {};
    // The chosen service is an index into the network's list, and the same index is handed on when
    // the train is made.
    const TrainService& service = net->services[static_cast<size_t>(choice->service)];
    const std::string kind = service.train.empty() ? std::string("agc") : service.train;
    TrainVehicle* train = net->_new_train(kind, choice->service);
    if (!train) return {};
    // The last argument grows with the train: a body length of 50 gives 51.
    net->_start(*train, choice->route, train->body_length() + 1.0);
    train->hold(SPARE_TRAIN_HOLD);
    return NodeRef(train);
}

void GameAutopilotPort::board_tram(NodeRef vehicle) {
    Player* p = player();
    auto* ride = dynamic_cast<RidableVehicle*>(vehicle.get());
    if (p && ride) p->board_tram(*ride);
}

void GameAutopilotPort::leave_tram() {
    if (Player* p = player()) p->leave_tram();
}

// --- scripted cars: the city's mission cars drive no path of their own yet

std::optional<AutopilotPort::ScriptedDrive> GameAutopilotPort::scripted_drive(NodeRef /*car*/) const { return std::nullopt; }

glm::dvec2 GameAutopilotPort::heading(NodeRef node) const {
    const engine::Node3D* n = node3d(node);
    if (!n) return {0.0, -1.0};
    // This reads the +z column of the basis, flattened to the ground. An unrotated node gives (0,
    // 1), while a missing node, or one whose z axis points straight up or down, gives (0, -1).
    const glm::vec3 z = n->global_transform().basis[2];
    const glm::dvec2 flat(z.x, z.z);
    return glm::length(flat) > 1e-9 ? glm::normalize(flat) : glm::dvec2(0.0, -1.0);
}

// --- fights: the player's melee offers no punch to call, so it never attacks

bool GameAutopilotPort::set_assume_captured(bool on) {
    const bool before = assume_captured_;
    assume_captured_ = on;
    return before;
}

bool GameAutopilotPort::melee_ready() const { return false; }

void GameAutopilotPort::punch() {}

// A negative number cannot be mistaken for a tally of zero hits.
int GameAutopilotPort::hits_landed() const { return -1; }

void GameAutopilotPort::heal_and_rest() {}

bool GameAutopilotPort::can_be_hit(NodeRef /*person*/) const { return false; }

// --- no medical helicopter nor bike share in the city

NodeRef GameAutopilotPort::helicopter() const { return {}; }

void GameAutopilotPort::reset_helicopter() {}

void GameAutopilotPort::drop_helicopter(glm::dvec2 /*xz*/, double /*height*/) {}

void GameAutopilotPort::hold_heli_down(bool held) {
    // A request to hold is ignored, but a release still reaches the input, so the action is not
    // left pressed by this port.
    if (!held) engine::input::Input::action_release("heli_down");
}

bool GameAutopilotPort::has_bike_share() const { return false; }

NodeRef GameAutopilotPort::take_nearest_bike(double /*radius*/) { return {}; }

}  // namespace game::missions
