/*
 * Answers the mission engine's questions about the player, vehicles, time, money and audience, and
 * carries out its guidance on the map and on the ground. Guidance has the longest path:
 * show_target stores the guide in the inherited target, request_route asks the router for a road,
 * receive_route fills route_, and draw_route copies it to route_f_ and the minimap. After that,
 * update_route compares the player's position with the drawn line and may ask again. Callbacks
 * that come back later hold a weak copy of alive_ and lock it before they touch the adapter.
 */
#include "src/missions/jeu/game_mission_world.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/node3d.h"
#include "src/bus/contracts/guided_bus.h"
#include "src/tram/ridable_vehicle.h"
#include "src/helico/contracts/helico_body.h"
#include "src/missions/jeu/mission_map_targets.h"
#include "src/missions/jeu/mission_markers.h"
#include "src/missions/jeu/mission_zone.h"
#include "src/missions/moteur/mission_values.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/player/player.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/wallet.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/rides/ride_beacon.h"
#include "src/rides/ride_router.h"
#include "src/socle/game_clock.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/ui/contracts/minimap_markers.h"
#include "src/vehicles/vehicle_base.h"
#include "src/world/mission_lieux.h"

namespace game::missions {
namespace {

// Stands for no position. It is infinite rather than zero because (0, 0) is a real point of the
// world; users of player_xz test it with std::isfinite.
constexpr double NOWHERE = std::numeric_limits<double>::infinity();
constexpr const char* DEATH_SCREEN_GROUP = "death_screen";

// The steady clock never goes back, so a change of the system's time cannot stretch or cut the
// waiting periods. Its zero is arbitrary: only differences between two readings mean something.
int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

engine::Node3D* as_3d(NodeRef node) { return dynamic_cast<engine::Node3D*>(node.get()); }

// Drops the height: in a ground pair the second member, called y, holds the world's z.
glm::dvec2 ground_of(const engine::Node3D& n) {
    const glm::dvec3 o = n.global_transform().origin;
    return {o.x, o.z};
}


}  // namespace

// Example: heading (0, -1), north, gives (1, 0), east; heading (3, 4) has length 5 and gives
// (-0.8, 0.6).
glm::dvec2 right_of(glm::dvec2 direction) {
    const double len = glm::length(direction);
    // Dividing by a null length would give NaN, which would then spread to each position built
    // from the result.
    if (len < 1e-9) return {1.0, 0.0};
    // Seen from above with x east and z south, the right of a heading (x, z) is (-z, x).
    return glm::dvec2(-direction.y, direction.x) / len;
}

GameMissionWorld::GameMissionWorld(engine::Node* host)
    : host_(host), host_ref_(host), clock_(steady_ms), alive_(std::make_shared<GameMissionWorld*>(this)) {
    if (host_) {
        beacon_ = engine::ObjectRef<engine::Node>(host_->add_child(std::make_unique<RideBeacon>(BEACON)));
    }
}

GameMissionWorld::~GameMissionWorld() = default;

engine::SceneTree* GameMissionWorld::tree() const { return host_ref_ ? host_ref_->tree() : nullptr; }

RideBeacon* GameMissionWorld::beacon() const { return dynamic_cast<RideBeacon*>(beacon_.get()); }

// The kept node is used as long as its reference still yields a player; otherwise the group is
// searched again and the result replaces it. Finding nobody stores an empty reference, so the next
// call searches anew.
PlayerCharacter* GameMissionWorld::player() const {
    if (auto* kept = dynamic_cast<PlayerCharacter*>(player_node_.get())) return kept;
    engine::SceneTree* t = tree();
    if (!t) return nullptr;
    PlayerCharacter* p = t->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    player_node_ = engine::ObjectRef<engine::Node>(dynamic_cast<engine::Node*>(p));
    return p;
}

// Only a router that was made is kept. While the graph is not ready the result is null and the
// next call tries again, so callers must test it each time. A router given through set_router is
// returned without looking for a graph.
std::shared_ptr<RideRouter> GameMissionWorld::_router() const {
    if (router_) return router_;
    engine::SceneTree* t = tree();
    if (!t) return nullptr;
    std::shared_ptr<const RoadGraph> graph = RideRouter::graph_in(*t);
    if (graph) router_ = RideRouter::create(std::move(graph));
    return router_;
}

// --- the player and the vehicles

glm::dvec2 GameMissionWorld::player_xz() const {
    // In a car the car's own origin counts. Vehicles that are not a VehicleBase fall through to
    // the character's origin.
    if (engine::Node3D* car = as_3d(driven_car())) return ground_of(*car);
    if (const PlayerCharacter* p = player()) {
        const glm::dvec3 o = p->world_origin();
        return {o.x, o.z};
    }
    return glm::dvec2(NOWHERE);
}

// Narrows current_vehicle to a VehicleBase; any other vehicle gives an empty reference, though the
// player is driving it.
NodeRef GameMissionWorld::driven_car() const {
    const NodeRef v = current_vehicle();
    return dynamic_cast<VehicleBase*>(v.get()) ? v : NodeRef();
}

NodeRef GameMissionWorld::current_vehicle() const {
    const PlayerCharacter* p = player();
    if (!p || !p->is_driving()) return {};
    return NodeRef(p->current_vehicle());
}

// The last answer is a fallback: whatever passes none of the casts, a null reference included, is
// called "velo".
std::string GameMissionWorld::vehicle_kind(NodeRef vehicle) const {
    engine::Node* v = vehicle.get();
    if (dynamic_cast<VehicleBase*>(v)) return "voiture";
    if (dynamic_cast<HelicoBody*>(v)) return "helico";
    if (dynamic_cast<CabCar*>(v)) return "roulivo";
    return "velo";
}

glm::dvec3 GameMissionWorld::vehicle_velocity(NodeRef vehicle) const {
    if (const auto* car = dynamic_cast<VehicleBase*>(vehicle.get())) return glm::dvec3(car->linear_velocity());
    return glm::dvec3(0.0);
}

bool GameMissionWorld::vehicle_landed(NodeRef vehicle) const {
    const auto* helico = dynamic_cast<const HelicoBody*>(vehicle.get());
    return helico && helico->landed();
}

NodeRef GameMissionWorld::transport() const {
    const PlayerCharacter* p = player();
    return p ? NodeRef(p->riding_tram()) : NodeRef();
}

// The water test belongs to the concrete Player, not to the PlayerCharacter contract, hence the
// cast; another kind of character counts as dry.
bool GameMissionWorld::in_water() const {
    const auto* p = dynamic_cast<const Player*>(player());
    return p && p->is_in_water();
}

// Death is read from the screen that announces it: the player counts as dead just as long as that
// screen is visible.
bool GameMissionWorld::is_dead() const {
    engine::SceneTree* t = tree();
    const auto* screen = t ? t->first_in_group<engine::CanvasItem>(DEATH_SCREEN_GROUP) : nullptr;
    return screen && screen->is_visible();
}

Json GameMissionWorld::transport_line(NodeRef vehicle) const {
    const engine::Node* v = vehicle.get();
    if (!v) return Json::object();
    // The network comes from the node's groups, tested in this order, with "tram" for a vehicle in
    // neither group. The line comes from the node's type instead, and stays "" for a type that has
    // none.
    const char* network = v->is_in_group("bus_vehicles") ? "bus" : v->is_in_group("trains") ? "train" : "tram";
    // Keyed as the transit step reads it; a tram gives its line too, not only a bus.
    std::string line;
    if (const auto* bus = dynamic_cast<const GuidedBus*>(v)) {
        line = bus->line_ref();
    } else if (const auto* ridable = dynamic_cast<const RidableVehicle*>(v)) {
        line = ridable->line_ref();
    }
    return {{"reseau", network}, {"ligne", line}};
}

// --- time, money, audience

double GameMissionWorld::hour() const {
    engine::SceneTree* t = tree();
    const WorldClock* c = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    // Without a clock the answer is -1.0, which cannot be mistaken for midnight, 0.0.
    return c ? c->current_time() : -1.0;
}

double GameMissionWorld::game_hours() const {
    engine::SceneTree* t = tree();
    return GameClock::of(t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr);
}

std::string GameMissionWorld::weather() const {
    engine::SceneTree* t = tree();
    const WorldClock* c = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    return c ? c->weather() : "";
}

int64_t GameMissionWorld::money() const {
    engine::SceneTree* t = tree();
    const Wallet* w = t ? Wallet::find(*t) : nullptr;
    return w ? w->cents() : 0;
}

// Without a wallet the amount is dropped, and the caller gets no sign of it.
void GameMissionWorld::pay(int64_t cents) {
    engine::SceneTree* t = tree();
    if (Wallet* w = t ? Wallet::find(*t) : nullptr) w->add(cents, WALLET_REASON);
}

bool GameMissionWorld::spend(int64_t cents, std::string_view reason) {
    // A negative amount is refused first, so that spending can never turn into a gain. A price of
    // 0 succeeds without reaching the wallet, but still needs one to exist.
    if (cents < 0) return false;
    engine::SceneTree* t = tree();
    Wallet* w = t ? Wallet::find(*t) : nullptr;
    if (!w) return false;
    if (cents == 0) return true;
    return w->spend(cents, reason);
}

// Without a policy node the default kind applies, so mission_allowed still judges by a definite
// audience. content_allowed_for does not pass here: its caller names the tone.
std::string GameMissionWorld::profile_kind() const {
    engine::SceneTree* t = tree();
    const ContentPolicy* p = t ? ContentPolicy::find(*t) : nullptr;
    return p ? p->kind() : std::string(ContentPolicy::DEFAULT_KIND);
}

int GameMissionWorld::profile_rank(std::string_view tone) const { return ContentPolicy::rank(tone); }

bool GameMissionWorld::mission_allowed(const Json& definition) const {
    return ContentPolicy::mission_allowed_for(profile_kind(), definition);
}

bool GameMissionWorld::content_allowed_for(std::string_view tone, const Json& tags) const {
    return ContentPolicy::content_allowed_for(tone, tags);
}

// --- places and guidance

Json GameMissionWorld::place(std::string_view ref, const Json& aliases) const {
    return MissionLieux::resolve(ref, aliases, tree());
}

// An unresolved reference is recognised by coordinates that are not finite; no height or world
// position is worked out for this test.
bool GameMissionWorld::place_known(std::string_view ref, const Json& aliases) const {
    const glm::dvec2 ll = MissionLieux::lonlat(ref, aliases, tree());
    return std::isfinite(ll.x) && std::isfinite(ll.y);
}

// Turns a free point into a standing place at the roadside. An empty object means no router yet,
// or no road within ROAD_SNAP_M.
Json GameMissionWorld::snap_to_road(glm::dvec2 xz) const {
    const std::shared_ptr<RideRouter> router = _router();
    if (!router) return Json::object();
    const std::optional<EdgeHit> hit =
        router->nearest_edge(glm::vec2(static_cast<float>(xz.x), static_cast<float>(xz.y)), static_cast<float>(ROAD_SNAP_M));
    if (!hit) return Json::object();
    // The kerb on the right-hand side, beyond the road's half width, then onto a sidewalk near it.
    const RoadGraph& g = *router->graph();
    // Example: at axis point (100, 50) of a road heading north (0, -1) with a half width of 4 m,
    // right is (1, 0) and the kerb lands at (105.5, 50), which is 4 + 1.5 m from the axis.
    const glm::dvec2 axis(g.e_point(hit->edge, hit->s));
    const glm::dvec2 right = right_of(glm::dvec2(g.e_direction(hit->edge, hit->s)));
    glm::dvec2 kerb = axis + right * (static_cast<double>(g.e_half_width(hit->edge)) + KERB_BEYOND_M);
    const SidewalkSpot walk =
        SidewalkNetwork::nearest(glm::vec3(static_cast<float>(kerb.x), static_cast<float>(SurfaceHeight::at(kerb)),
                                           static_cast<float>(kerb.y)),
                                 static_cast<float>(KERB_SIDEWALK_M));
    // Without a sidewalk within KERB_SIDEWALK_M, the computed kerb point stands.
    if (!walk.empty()) kerb = {walk.point.x, walk.point.z};
    // A person standing there faces the road.
    const double yaw = std::atan2(right.x, right.y);
    // The edge and s travel with the point: car_spot finds the same stretch of road from them, and
    // spawn_actor takes the presence of "edge" as the sign that the point must not be moved again.
    return {{"xz", xz_json(kerb)}, {"position", point_json({kerb.x, SurfaceHeight::at(kerb), kerb.y})}, {"yaw", yaw},
            {"edge", hit->edge}, {"s", hit->s}};
}

double GameMissionWorld::speed_limit_at(glm::dvec2 xz) const {
    const std::shared_ptr<RideRouter> router = _router();
    return router ? router->speed_limit_at(glm::vec2(static_cast<float>(xz.x), static_cast<float>(xz.y))) : 0.0;
}

NodeRef GameMissionWorld::find_vehicle(std::string_view name) const {
    engine::SceneTree* t = tree();
    if (!t) return {};
    for (engine::Node* n : t->nodes_in_group("vehicles")) {
        if (n->name() == name) return NodeRef(n);
    }
    return {};
}

// Replaces the whole guidance: map targets, route and beacon. An empty guide clears all three.
void GameMissionWorld::show_target(const Json& guide) {
    engine::SceneTree* t = tree();
    MinimapMarkers* minimap = t ? t->first_in_group<MinimapMarkers>(MinimapMarkers::GROUP) : nullptr;
    // Both copies of the route go together, since update_route and remaining_m test the size of
    // route_ and then measure on route_f_.
    route_.clear();
    route_f_.clear();
    // Raised here as well as in request_route, because a guide in another mode, or an empty one,
    // asks for no route and must still make an answer under way stale.
    ++token_;
    pending_ = false;
    if (guide.empty()) {
        target = Json::object();
        if (minimap) {
            MissionMapTargets::clear(*minimap);
            minimap->clear_route();
        }
        if (RideBeacon* b = beacon()) b->hide_beacon();
        return;
    }
    target = guide;
    if (minimap) MissionMapTargets::show(*minimap, guide);
    if (RideBeacon* b = beacon()) {
        // Guides that follow a person or an item give only its ground point: the beacon then
        // stands on the walkable surface there, never left at the previous target.
        glm::dvec3 at(0.0);
        glm::dvec2 xz(0.0);
        if (point_of(guide, "position", at)) {
            b->show_at(at);
        } else if (xz_of(guide, "xz", xz)) {
            b->show_at({xz.x, SurfaceHeight::at(xz), xz.y});
        } else {
            b->hide_beacon();
        }
    }
    glm::dvec2 to(0.0);
    // Only mode "route" asks for a road. For the other modes the line appears at the next
    // update_route, which draws it straight.
    if (text_of(guide, "mode") == "route" && xz_of(guide, "xz", to)) request_route(player_xz(), to);
}

void GameMissionWorld::request_route(glm::dvec2 from, glm::dvec2 to) {
    ++token_;
    // Set before the outcome is known, so a failed request waits as long as a good one: asked at
    // 10000 ms, update_route asks again at 13000 ms at the earliest.
    next_request_ms_ = now_ms() + REROUTE_PERIOD_MS;
    const std::shared_ptr<RideRouter> router = _router();
    // An empty answer is delivered at once through receive_route, so this case and a search that
    // finds nothing take the same path.
    if (!router || !std::isfinite(from.x) || !std::isfinite(from.y)) {
        receive_route(token_, from, to, {});
        return;
    }
    pending_ = true;
    // The token is copied into the callback: by the time the answer comes, token_ may already
    // belong to a later request.
    const uint64_t token = token_;
    std::weak_ptr<GameMissionWorld*> alive = alive_;
    router->find_route_async(glm::vec2(static_cast<float>(from.x), static_cast<float>(from.y)),
                             glm::vec2(static_cast<float>(to.x), static_cast<float>(to.y)), host_ref_.get(),
                             [alive, token, from, to](std::vector<glm::vec2> points) {
                                 if (const std::shared_ptr<GameMissionWorld*> self = alive.lock()) {
                                     (*self)->receive_route(token, from, to, points);
                                 }
                             });
}

void GameMissionWorld::receive_route(uint64_t token, glm::dvec2 from, glm::dvec2 to,
                                     const std::vector<glm::vec2>& points) {
    // Example: a request holds token 5, then a new target raises token_ to 6; the answer carrying
    // 5 is dropped here and leaves the new target's pending_ and route_ untouched.
    if (token != token_ || target.empty()) return;
    pending_ = false;
    route_.clear();
    // One point or none makes no line, so the straight segment stands in for the road.
    if (points.size() < 2) {
        route_ = {from, to};
    } else {
        for (const glm::vec2& p : points) route_.emplace_back(p.x, p.y);
    }
    draw_route();
}

// Must follow each new filling of route_. The float copy is refreshed even without a minimap,
// because distances are measured on it.
void GameMissionWorld::draw_route() {
    // The router's polyline helpers read floats: a copy kept beside the route, refilled in place.
    route_f_.clear();
    for (const glm::dvec2& p : route_) route_f_.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    engine::SceneTree* t = tree();
    if (MinimapMarkers* minimap = t ? t->first_in_group<MinimapMarkers>(MinimapMarkers::GROUP) : nullptr) {
        minimap->set_route(route_);
    }
}

void GameMissionWorld::update_route(glm::dvec2 at) {
    if (target.empty()) return;
    glm::dvec2 to(0.0);
    if (!xz_of(target, "xz", to)) return;
    // Outside mode "route" the line is simply remade from the player's position at each call, with
    // no router and no waiting.
    if (text_of(target, "mode") != "route") {
        route_ = {at, to};
        draw_route();
        return;
    }
    // Nothing is asked while an answer is awaited, before the period has passed, or while no line
    // exists to measure from.
    if (pending_ || now_ms() < next_request_ms_ || route_.size() < 2) return;
    const RideRouter::PolylineHit hit =
        RideRouter::nearest_on_polyline(route_f_, glm::vec2(static_cast<float>(at.x), static_cast<float>(at.y)));
    // With REROUTE_M at 30, a player 25 m off the line keeps it and one 31 m off gets a new route
    // from where they stand.
    if (hit.distance > REROUTE_M) request_route(at, to);
}

// -1.0 means there is nothing to measure, as opposed to 0.0 on arrival. In mode "route" the
// distance follows the road line; until that line exists, and in other modes, it is straight: from
// (0, 0) to (30, 40) it is 50 m.
double GameMissionWorld::remaining_m(glm::dvec2 at) const {
    if (target.empty()) return -1.0;
    glm::dvec2 to(0.0);
    if (!xz_of(target, "xz", to)) return -1.0;
    if (text_of(target, "mode") == "route" && route_.size() >= 2) {
        return RideRouter::remaining_m(route_f_, glm::vec2(static_cast<float>(at.x), static_cast<float>(at.y)));
    }
    return glm::length(to - at);
}

// The id links two records: the inherited markers holds the description, marker_nodes_ the node in
// the scene. A result of 0 means that no marker was made.
int GameMissionWorld::show_marker(std::string_view kind, const Json& at) {
    if (!host_ref_ || !tree()) return 0;
    std::unique_ptr<engine::Node3D> node = MissionMarkers::build(kind, at);
    if (!node) return 0;
    const int id = ++marker_counter;
    markers[id] = {{"kind", kind}, {"at", at}};
    marker_nodes_[id] = engine::ObjectRef<engine::Node>(host_ref_->add_child(std::move(node)));
    return id;
}

// The marker stays in both records, so it can still be removed by its id; an unknown id is
// ignored.
void GameMissionWorld::mark_done(int id) {
    const auto it = marker_nodes_.find(id);
    if (it == marker_nodes_.end()) return;
    if (auto* n = dynamic_cast<engine::Node3D*>(it->second.get())) MissionMarkers::set_done(*n);
}

void GameMissionWorld::watch_zone(const Json& z, Callback entered) {
    // Must come first: the code below reads the inherited zone and zone_entered, and entered has
    // been moved from by then.
    MissionWorld::watch_zone(z, std::move(entered));
    if (engine::Node* old = zone_node_.get()) {
        old->set_physics_process(false);  // it goes at the end of the frame, deaf from now on
        old->queue_free();
    }
    // Cleared before the early return, so that zone_node() does not hand out the node about to go
    // when no new zone follows.
    zone_node_ = {};
    glm::dvec2 centre;
    if (zone.empty() || !host_ref_ || !tree() || !xz_of(zone, "xz", centre)) return;
    const double radius = real_of(zone, "rayon", MissionMarkers::DEFAULT_RADIUS);
    std::weak_ptr<GameMissionWorld*> alive = alive_;
    // Fills the positions to test and returns how many are valid: 0 without a player, 1 on foot, 2
    // with a vehicle. Any current vehicle counts, not only a car.
    auto watched = [alive](MissionZone::Bodies& bodies) {
        const std::shared_ptr<GameMissionWorld*> self = alive.lock();
        const PlayerCharacter* p = self ? (*self)->player() : nullptr;
        if (!p) return 0;
        int n = 0;
        bodies[n++] = p->world_origin();
        if (const auto* v = dynamic_cast<const engine::Node3D*>((*self)->current_vehicle().get())) bodies[n++] = glm::dvec3(v->global_position());
        return n;
    };
    // The callback is captured by value, so giving zone_entered a new function for the next zone
    // does not change what this one runs.
    auto on_enter = [alive, callback = zone_entered] {
        if (alive.lock() && callback) callback();
    };
    zone_node_ = engine::ObjectRef<engine::Node>(
        host_ref_->add_child(std::make_unique<MissionZone>(centre, radius, std::move(watched), std::move(on_enter))));
}

void GameMissionWorld::remove_marker(int id) {
    const auto it = marker_nodes_.find(id);
    if (it == marker_nodes_.end()) return;
    // The node may already be gone with its parent; both records are erased all the same, and a
    // second call with this id does nothing.
    if (engine::Node* n = it->second.get()) n->queue_free();
    marker_nodes_.erase(it);
    markers.erase(id);
}

}  // namespace game::missions
