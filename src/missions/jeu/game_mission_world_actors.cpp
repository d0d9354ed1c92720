// GameMissionWorld: mission actors, mission cars and the passengers' fallbacks.
#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/jeu/game_mission_world.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/content_policy.h"
#include "src/rides/driving_score.h"
#include "src/rides/ride_passenger.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/scripted_car.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game::missions {
namespace {

// The ride's score behind the engine's interface.
class GameDrivingScore final : public DrivingScore {
public:
    void reset() override { score.reset(); }
    [[nodiscard]] int rating() const override { return score.rating(); }
    void on_npc_hit() override { score.on_npc_hit(); }
    // Public so that sample_driving can feed it directly. The game:: prefix is needed: within this
    // namespace a bare DrivingScore names the engine's interface.
    game::DrivingScore score;
};

// Used when the options give no usable "couleur".
constexpr glm::vec3 PARKED_PAINT{0.2F, 0.22F, 0.26F};
constexpr double ACTOR_REACH_UP = 1.0;  // m above the place still counted as its ground
// A scripted car is placed by two points; this is how far ahead the second one lies.
constexpr double DRIVEN_LOOK_AHEAD = 5.0;  // m

bool is_in(std::string_view v, const auto& list) {
    for (std::string_view s : list) {
        if (s == v) return true;
    }
    return false;
}

// A model the factory does not list becomes "berline", so an unknown name still yields a car.
std::string_view factory_kind(std::string_view model) { return is_in(model, VehicleFactory::KINDS) ? model : "berline"; }

// A place snapped to the road carries its kerb's edge: it keeps its own point.
bool is_kerb_spot(const Json& place) { return find_key(place, "edge") != nullptr; }

// Yaw 0 points to +z and a quarter turn to +x: heading (1, 0) gives pi/2, and north (0, -1) gives
// pi.
double yaw_of(glm::dvec2 heading) { return std::atan2(heading.x, heading.y); }

}  // namespace

// Sets a person down at a place: choose the point, find its ground height, then draw a person from
// the seed. The result is empty without a spawner, without a "position", or when no suitable
// person was drawn.
NodeRef GameMissionWorld::spawn_actor(const Json& place, uint64_t seed) {
    engine::SceneTree* t = tree();
    NPCSpawner* spawner = t ? t->first_in_group<NPCSpawner>(NPCSpawner::GROUP) : nullptr;
    glm::dvec3 at(0.0);
    if (!spawner || !point_of(place, "position", at)) return {};
    if (!is_kerb_spot(place)) {
        const SidewalkSpot spot = SidewalkNetwork::nearest(glm::vec3(at), static_cast<float>(ACTOR_SIDEWALK_M));
        // The sidewalk replaces the given point only when one lies within ACTOR_SIDEWALK_M;
        // otherwise the person stands at the place itself.
        if (!spot.empty()) at = glm::dvec3(spot.point);
    }
    // The start point is lowered by REACH_UP less 1 m, so the upward reach of the search ends 1 m
    // above the place. For a place at height 10 that limit is 11, and a roof or bridge higher up
    // is not taken for its ground.
    at.y = NpcGround::height_at(glm::vec3(at + glm::dvec3(0.0, ACTOR_REACH_UP - NpcGround::REACH_UP, 0.0)));
    const double yaw = real_of(place, "yaw", 0.0);
    const bool adults_only = ContentPolicy::adult_cast(list_of(place, "publics"));
    NPCBase* npc = spawner->spawn_client(glm::vec3(at), yaw, seed);
    // Each child drawn is freed and the next seed tried: from seed 100 come 8019, then 15938.
    // After the first draw and ADULT_TRIES more, a child still drawn is freed and the result is
    // empty, so a child never stays in an adult cast.
    for (int attempt = 1; npc && adults_only && npc->is_child(); ++attempt) {
        npc->queue_free();
        npc = attempt <= ADULT_TRIES ? spawner->spawn_client(glm::vec3(at), yaw, seed + ADULT_SEED_STEP * attempt) : nullptr;
    }
    if (!npc) return {};
    npc->set_wait_reason("mission");
    return NodeRef(npc);
}

void GameMissionWorld::release_actor(NodeRef person) {
    engine::Node* n = person.get();
    if (!n) return;
    engine::SceneTree* t = tree();
    NPCSpawner* spawner = t ? t->first_in_group<NPCSpawner>(NPCSpawner::GROUP) : nullptr;
    auto* npc = dynamic_cast<NPCBase*>(n);
    // A person goes back through the spawner when there is one; any other node, or a person
    // without a spawner, is simply freed.
    if (spawner && npc) {
        spawner->release_client(npc);
    } else {
        n->queue_free();
    }
}

// Moves the person at once, without walking. A person with no 3D node or a place with no
// "position" is left to the base class.
void GameMissionWorld::move_actor(NodeRef person, const Json& place) {
    auto* n = dynamic_cast<engine::Node3D*>(person.get());
    glm::dvec3 at(0.0);
    if (!n || !point_of(place, "position", at)) {
        MissionWorld::move_actor(person, place);
        return;
    }
    engine::SceneTree* t = tree();
    // The ground is searched only where a spawner exists; elsewhere the place's own height is
    // kept.
    if (t && t->first_in_group<NPCSpawner>(NPCSpawner::GROUP)) {
        at.y = NpcGround::height_at(glm::vec3(at + glm::dvec3(0.0, ACTOR_REACH_UP - NpcGround::REACH_UP, 0.0)));
    }
    engine::Transform3D tr = n->global_transform();
    tr.origin = glm::vec3(at);
    // Without a "yaw" in the place the person keeps the way it was facing.
    if (has_real(place, "yaw")) tr.basis = engine::Transform3D::yaw_basis(static_cast<float>(real_of(place, "yaw")));
    n->set_global_transform(tr);
}

// Returns false when there is no person or no point, and nothing changes then. True means that the
// walk has begun, not that it is over.
bool GameMissionWorld::walk_actor(NodeRef person, const std::vector<glm::dvec3>& points, double speed) {
    auto* npc = dynamic_cast<NPCBase*>(person.get());
    if (!npc || points.empty()) return false;
    NpcEscape walk;
    walk.pts.reserve(points.size());
    for (const glm::dvec3& p : points) {
        glm::vec3 q(p);
        // Each point gets its own ground height, with the same 1 m limit as in spawn_actor, so the
        // path follows slopes and steps.
        q.y = static_cast<float>(NpcGround::height_at(q + glm::vec3(0.0F, static_cast<float>(ACTOR_REACH_UP - NpcGround::REACH_UP), 0.0F)));
        walk.pts.push_back(q);
    }
    walk.speed = speed;
    // The comparison is strict: the default 1.4 m/s walks, 2.5 still walks, 3.0 plays "fleeing".
    walk.anim = speed > RUN_ANIMATION_ABOVE ? "fleeing" : "walking";
    // Off its sidewalk route, through the points; it stands idle where they end.
    npc->route.clear();
    // The path is in place before the change of state, so that "Escape" starts with these points
    // and not with older ones.
    npc->escape = std::move(walk);
    npc->change_state("Escape");
    return true;
}

void GameMissionWorld::hold_actor(NodeRef person) {
    if (auto* npc = dynamic_cast<NPCBase*>(person.get())) npc->hold("mission");
}

// Both out parameters may have been written even when the result is false; use them only on true.
bool GameMissionWorld::car_spot(const Json& place, glm::dvec2& at, glm::dvec2& heading) const {
    if (!xz_of(place, "xz", at)) return false;
    // North, kept when neither a road edge nor a "toward" point gives a direction.
    heading = {0.0, -1.0};
    glm::dvec3 toward(0.0);
    const std::shared_ptr<RideRouter> router = _router();
    const int edge = static_cast<int>(whole_of(place, "edge", -1));
    // The index is checked against the graph at hand, since it comes from the place's data; one
    // out of range falls back to the place's own point.
    if (router && edge >= 0 && edge < router->graph()->edge_count()) {
        // A kerb spot: along its road, on the kerb side, inside the road's edge.
        const RoadGraph& g = *router->graph();
        const float s = static_cast<float>(real_of(place, "s", 0.0));
        heading = glm::normalize(glm::dvec2(g.e_direction(edge, s)));
        // Example: a half width of 4 m puts the car 2.8 m from the axis. On a narrow road of half
        // width 1.5 m the inset would be 0.3 m, so the 0.8 m minimum applies.
        const double inset = std::max(static_cast<double>(g.e_half_width(edge)) - CAR_KERB_INSET_M, CAR_KERB_MIN_M);
        at = glm::dvec2(g.e_point(edge, s)) + right_of(heading) * inset;
    } else if (point_of(place, "toward", toward)) {
        const glm::dvec2 d = glm::dvec2(toward.x, toward.z) - at;
        // A point closer than half a metre gives no dependable direction, and a null vector could
        // not be normalised at all.
        if (glm::length(d) > 0.5) heading = glm::normalize(d);
    }
    // Unloaded ground is accepted only within CAR_UNLOADED_M of a known player position. Testing x
    // alone is enough, because NOWHERE fills both members.
    if (!SurfaceHeight::is_loaded(at)) {
        const glm::dvec2 p = player_xz();
        if (!std::isfinite(p.x) || glm::length(p - at) > CAR_UNLOADED_M) return false;
    }
    return true;
}

NodeRef GameMissionWorld::spawn_vehicle(const Json& place, std::string_view model, const Json& opts) {
    // The car goes beside the host, not under it, so removing the host does not take away a car
    // the player may be using.
    engine::Node* parent = host_ref_ ? host_ref_->parent() : nullptr;
    glm::dvec2 at(0.0), heading(0.0);
    if (!parent || !car_spot(place, at, heading)) return {};
    std::unique_ptr<VehicleBase> car;
    if (is_in(model, VehicleFactory::PARKED_MODELS)) {
        glm::vec3 paint = PARKED_PAINT;
        // A colour counts only if its first three entries are all numbers; otherwise the default
        // paint is used whole, never mixed with it.
        const Json& c = list_of(opts, "couleur");
        if (c.size() >= 3 && c[0].is_number() && c[1].is_number() && c[2].is_number()) {
            paint = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
        }
        car = VehicleFactory::create_parked(model, paint, Glass::CLOSED);
    } else {
        car = VehicleFactory::create(factory_kind(model));
    }
    if (!car) return {};
    car->set_name(text_of(opts, "nom", "Mission_voiture"));
    car->set_meta(MISSION_FLAG, true);
    VehicleBase* added = parent->add(std::move(car));
    // Over ground at 12.0 m the car starts at 12.6 m, clear of the surface. It is placed through
    // added, as car was emptied by the move.
    added->place_at({at.x, SurfaceHeight::at(at) + CAR_LIFT, at.y}, yaw_of(heading));
    return NodeRef(added);
}

NodeRef GameMissionWorld::spawn_driven_car(const Json& place, std::string_view model) {
    engine::Node* parent = host_ref_ ? host_ref_->parent() : nullptr;
    glm::dvec2 at(0.0), heading(0.0);
    if (!parent || !car_spot(place, at, heading)) return {};
    std::unique_ptr<ScriptedCar> car = ScriptedCar::create(factory_kind(model));
    if (!car) return {};
    car->set_meta(MISSION_FLAG, true);
    ScriptedCar* added = parent->add(std::move(car));
    // From (10, 20) heading north, the second point is (10, 15), which gives the car its
    // direction.
    added->place(at, at + heading * DRIVEN_LOOK_AHEAD);
    return NodeRef(added);
}

// True means that the drive was accepted. With a router the path is set only when the last answer
// arrives, and until then the car keeps the path it had.
bool GameMissionWorld::drive_car(NodeRef car, const std::vector<glm::dvec3>& points, double speed) {
    auto* scripted = dynamic_cast<ScriptedCar*>(car.get());
    if (!scripted || points.empty()) return false;
    scripted->cruise = speed;
    // The legs are routed on the router's worker, so that a long drive costs the frame nothing;
    // the path is set once the last leg is back (every leg straight without a router).
    struct Legs {
        glm::dvec2 start{0.0};
        std::vector<glm::dvec2> ends;
        std::vector<std::vector<glm::vec2>> routes;
        size_t left = 0;
    };
    // Shared by all the answers and by finish, so it lives until the last callback is gone, well
    // after this method has returned.
    auto legs = std::make_shared<Legs>();
    legs->start = scripted->xz();
    for (const glm::dvec3& p : points) legs->ends.emplace_back(p.x, p.z);
    legs->routes.resize(legs->ends.size());
    legs->left = legs->ends.size();
    const engine::ObjectRef<engine::Node> car_ref(scripted);
    auto finish = [legs, car_ref] {
        auto* c = dynamic_cast<ScriptedCar*>(car_ref.get());
        // The car may be freed while its legs are computed; the answers then end here without
        // effect.
        if (!c) return;
        std::vector<glm::dvec2> path = {legs->start};
        for (size_t i = 0; i < legs->ends.size(); ++i) {
            // A leg with no usable route becomes a straight line to its end, so one failure does
            // not lose the rest of the drive.
            if (legs->routes[i].size() >= 2) {
                for (const glm::vec2& q : legs->routes[i]) path.emplace_back(q.x, q.y);
            } else {
                path.push_back(legs->ends[i]);
            }
        }
        c->set_path(std::move(path));
    };
    const std::shared_ptr<RideRouter> router = _router();
    if (!router) {
        // With all routes still empty, finish builds the straight path from the start through each
        // point.
        finish();
        return true;
    }
    // Each leg starts at the end of the one before it, not at the car, so all of them can be asked
    // for at once.
    glm::dvec2 from = legs->start;
    for (size_t i = 0; i < legs->ends.size(); ++i) {
        const glm::dvec2 to = legs->ends[i];
        router->find_route_async(glm::vec2(from), glm::vec2(to), scripted,
                                 [legs, i, finish](std::vector<glm::vec2> route) {
                                     // Answers may come in any order: each goes into its own slot,
                                     // and the count decides when to join them. With three points
                                     // it goes 3, 2, 1, 0, and the path is set at 0.
                                     legs->routes[i] = std::move(route);
                                     if (--legs->left == 0) finish();
                                 });
        from = to;
    }
    return true;
}

// Swaps a scripted car for one the player can drive, at the same spot and yaw. The caller must go
// on with the returned reference, as the old car is freed; when no swap is possible the same car
// comes back.
NodeRef GameMissionWorld::make_drivable(NodeRef car) {
    auto* scripted = dynamic_cast<ScriptedCar*>(car.get());
    engine::Node* parent = scripted ? scripted->parent() : nullptr;
    if (!parent) return car;
    const std::string_view kind = factory_kind(scripted->kind());
    std::unique_ptr<VehicleBase> drivable = VehicleFactory::create(kind);
    if (!drivable) return car;
    drivable->set_name("Mission_" + std::string(kind));
    drivable->set_meta(MISSION_FLAG, true);
    const glm::dvec2 at = scripted->xz();
    const double yaw = scripted->yaw();
    VehicleBase* added = parent->add(std::move(drivable));
    added->place_at({at.x, SurfaceHeight::at(at) + CAR_LIFT, at.y}, yaw);
    scripted->queue_free();
    return NodeRef(added);
}

// A scripted car always goes. Any other vehicle stays if the player is using it or is within
// CAR_KEEP_M, so that it does not vanish before their eyes.
void GameMissionWorld::release_vehicle(NodeRef vehicle) {
    engine::Node* v = vehicle.get();
    if (!v) return;
    if (dynamic_cast<ScriptedCar*>(v)) {
        v->queue_free();
        return;
    }
    if (current_vehicle().get() == v) return;
    if (auto* n3 = v->as_node3d()) {
        const glm::dvec2 p = player_xz();
        const glm::dvec3 o = n3->global_transform().origin;
        if (std::isfinite(p.x) && glm::length(glm::dvec2(o.x, o.z) - p) <= CAR_KEEP_M) return;
    }
    v->queue_free();
}

// Lost means gone from the scene or, for a VehicleBase, drowning; other vehicles are lost only by
// being gone.
bool GameMissionWorld::vehicle_lost(NodeRef vehicle) const {
    const engine::Node* v = vehicle.get();
    if (!v) return true;
    const auto* car = dynamic_cast<const VehicleBase*>(v);
    return car && car->is_drowning();
}

std::unique_ptr<DrivingScore> GameMissionWorld::make_score() { return std::make_unique<GameDrivingScore>(); }

void GameMissionWorld::watch_car(NodeRef car, DrivingScore* score) {
    watched_car_ = car;
    // A plain pointer: whoever holds the result of make_score still owns the score.
    watched_score_ = score;
    next_limit_ms_ = 0;  // the next sample looks the limit up at once
}

// Counts only while the player drives this very car, so time on foot or in another car leaves the
// score alone. The score must be one from make_score.
void GameMissionWorld::sample_driving(NodeRef car, DrivingScore* score, double dt) {
    auto* own = dynamic_cast<GameDrivingScore*>(score);
    auto* driven = dynamic_cast<VehicleBase*>(car.get());
    if (!own || !driven || driven_car().get() != driven) return;
    const engine::Transform3D& t = driven->global_transform();
    // The search for the road's limit runs at most every LIMIT_PERIOD_MS; the samples in between
    // use the last value. Looked up at 1000 ms, it holds until 1500 ms.
    if (now_ms() >= next_limit_ms_) {
        last_limit_kmh_ = speed_limit_at({t.origin.x, t.origin.z});
        next_limit_ms_ = now_ms() + LIMIT_PERIOD_MS;
    }
    own->score.sample(dt, glm::dvec3(driven->linear_velocity()), t.basis, last_limit_kmh_, driven->braking());
}

namespace {

// A handler already queued for deletion counts as absent, so a call made later in the same frame
// does not revive it.
RidePassenger* live_handler(const NodeRef& handler) {
    auto* h = dynamic_cast<RidePassenger*>(handler.get());
    return h && !h->is_queued_for_deletion() ? h : nullptr;
}

}  // namespace

NodeRef GameMissionWorld::make_passenger(Callback on_boarded) {
    if (!host_ref_ || !tree()) return {};
    auto* handler = host_ref_->add(std::make_unique<RidePassenger>());
    if (on_boarded) handler->boarded.connect(handler, std::move(on_boarded));
    return NodeRef(handler);
}

// A place with a "position" is used as it is; one with only "xz" takes the person's present
// height. With neither, the person is not told to wait.
void GameMissionWorld::passenger_wait(NodeRef handler, NodeRef person, const Json& place) {
    RidePassenger* h = live_handler(handler);
    auto* npc = dynamic_cast<NPCBase*>(person.get());
    if (!h || !npc) return;
    RidePoint point;
    glm::dvec3 at(0.0);
    glm::dvec2 xz(0.0);
    if (point_of(place, "position", at)) {
        xz = {at.x, at.z};
    } else if (xz_of(place, "xz", xz)) {
        at = {xz.x, npc->global_position().y, xz.y};
    } else {
        return;
    }
    point.position = at;
    point.xz = xz;
    point.face_yaw = real_of(place, "yaw", 0.0);
    point.label = text_of(place, "nom");
    h->wait_at(npc, point);
}

void GameMissionWorld::passenger_board(NodeRef handler, NodeRef person, NodeRef car) {
    RidePassenger* h = live_handler(handler);
    if (!h) return;
    h->board(dynamic_cast<NPCBase*>(person.get()), dynamic_cast<engine::Node3D*>(car.get()));
}

void GameMissionWorld::passenger_alight(NodeRef handler, NodeRef person, NodeRef car, glm::dvec3 to, Callback done) {
    RidePassenger* h = live_handler(handler);
    auto* npc = dynamic_cast<NPCBase*>(person.get());
    if (!h || !npc) {
        // With nobody to let out, done runs at once, so a mission step waiting for it does not
        // hang.
        if (done) done();
        return;
    }
    // Connected before alight is called, so the signal is caught even if it is sent during that
    // call.
    if (done) h->alighted.connect_one_shot(h, std::move(done));
    h->alight(npc, dynamic_cast<engine::Node3D*>(car.get()), to);
}

void GameMissionWorld::passenger_cancel(NodeRef handler) {
    // Only the handler goes; the person and the car are not touched here.
    if (RidePassenger* h = live_handler(handler)) h->queue_free();
}

bool GameMissionWorld::passenger_seated(NodeRef handler) const {
    const RidePassenger* h = live_handler(handler);
    return h && h->seated();
}

// Ends the handler and releases the person. Someone still aboard gets out first, and both steps
// then wait for the signal.
void GameMissionWorld::passenger_dismiss(NodeRef handler, NodeRef person) {
    RidePassenger* h = live_handler(handler);
    if (!h) {
        release_actor(person);
        return;
    }
    auto* npc = dynamic_cast<NPCBase*>(person.get());
    engine::Node3D* car = h->car();
    if (npc && !npc->is_queued_for_deletion() && h->aboard() && car && !car->is_queued_for_deletion()) {
        // Out at the car's exit first; the handler goes once the client stands outside, and the
        // client walks off with the crowd.
        const auto* drivable = dynamic_cast<const DrivableCar*>(car);
        // A car that offers no exit position lets the person out at its own origin.
        const glm::vec3 exit = drivable ? drivable->get_exit_position() : car->global_position();
        std::weak_ptr<GameMissionWorld*> alive = alive_;
        const engine::ObjectRef<engine::Node> handler_ref(h);
        // The handler is freed even if the adapter is gone by then; releasing the person needs the
        // adapter and is skipped without it.
        h->alighted.connect_one_shot(h, [alive, handler_ref, person] {
            if (engine::Node* n = handler_ref.get()) n->queue_free();
            if (const std::shared_ptr<GameMissionWorld*> self = alive.lock()) (*self)->release_actor(person);
        });
        h->alight(npc, car, glm::dvec3(exit));
        return;
    }
    // Not aboard, or the car is gone or going: there is no exit to wait for, so both go now.
    h->queue_free();
    release_actor(person);
}

}  // namespace game::missions
