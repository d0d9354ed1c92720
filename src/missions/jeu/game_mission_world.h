#pragma once
// GameMissionWorld: the mission engine's world port played in the city. Every service is found
// at each call through the scene tree (the player, the wallet, the audience, the clock, the
// minimap, the traffic's road graph) and a missing one gives the neutral answer of its
// operation; only the player node and the road router are kept once found. Made without a host
// (or while the host is outside the scene) it still answers money, places and the audience
// rules, and gives no markers, no vehicles, no clock and no player.
//
// Road routes of the guided target are computed on the router's worker: each request raises a
// token, and an answer whose token is no longer the current one is dropped. A route is asked at
// most every REROUTE_PERIOD_MS of real time (an injectable clock), and only while the player is
// more than REROUTE_M off the drawn one.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "src/missions/moteur/mission_world.h"

namespace engine {
class Node3D;
class SceneTree;
}  // namespace engine

namespace game {
class PlayerCharacter;
class RideBeacon;
class RideRouter;
}  // namespace game

namespace game::missions {

// The unit right-hand side of a ground heading (x, z); east for a null heading.
[[nodiscard]] glm::dvec2 right_of(glm::dvec2 direction);

class GameMissionWorld : public MissionWorld {
public:
    static constexpr const char* WALLET_REASON = "mission";
    static constexpr const char* MARKER = "mission_target";
    static constexpr double REROUTE_M = 30.0;
    static constexpr int64_t REROUTE_PERIOD_MS = 3000;
    static constexpr double ROAD_SNAP_M = 300.0;
    static constexpr double KERB_BEYOND_M = 1.5;     // m beyond the road's half width
    static constexpr double KERB_SIDEWALK_M = 8.0;   // m, reach of the kerb to a sidewalk
    static constexpr double CAR_KERB_INSET_M = 1.2;  // m, a car's axis inside the road's edge
    static constexpr double CAR_KERB_MIN_M = 0.8;    // m, least offset of a car from the axis
    static constexpr double LIMIT_REACH_M = 30.0;
    static constexpr const char* BEACON = "Beacon";
    static constexpr double ACTOR_SIDEWALK_M = 12.0;   // m, an actor's reach to a sidewalk
    static constexpr int ADULT_TRIES = 12;             // draws after the first for an adult-only cast
    static constexpr uint64_t ADULT_SEED_STEP = 7919;  // seed step between two draws
    static constexpr double CAR_UNLOADED_M = 60.0;     // m, no car on unloaded ground farther than this
    static constexpr double CAR_LIFT = 0.6;            // m above the walkable surface
    static constexpr double CAR_KEEP_M = 80.0;         // m, a released car this near the player stays
    static constexpr const char* MISSION_FLAG = "mission";
    static constexpr int64_t LIMIT_PERIOD_MS = 500;
    static constexpr double RUN_ANIMATION_ABOVE = 2.5;  // m/s: a faster walk plays "fleeing"

    using Clock = std::function<int64_t()>;  // ms of real time

    // `host` (may be null) is the node the adapter's own nodes go under; with one, the beacon
    // child "Beacon" is made at once.
    explicit GameMissionWorld(engine::Node* host);
    ~GameMissionWorld() override;

    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // The route polyline drawn for the target (empty when none).
    [[nodiscard]] const std::vector<glm::dvec2>& route() const { return route_; }
    [[nodiscard]] bool route_pending() const { return pending_; }
    [[nodiscard]] uint64_t route_token() const { return token_; }
    // The road router, made on first use once the traffic graph is ready; null before.
    [[nodiscard]] std::shared_ptr<RideRouter> _router() const;
    void set_router(std::shared_ptr<RideRouter> router) { router_ = std::move(router); }
    [[nodiscard]] RideBeacon* beacon() const;

    // --- the port, the operations the city answers
    [[nodiscard]] glm::dvec2 player_xz() const override;
    [[nodiscard]] NodeRef driven_car() const override;
    [[nodiscard]] NodeRef current_vehicle() const override;
    [[nodiscard]] std::string vehicle_kind(NodeRef vehicle) const override;
    [[nodiscard]] glm::dvec3 vehicle_velocity(NodeRef vehicle) const override;
    [[nodiscard]] bool vehicle_landed(NodeRef vehicle) const override;
    [[nodiscard]] NodeRef transport() const override;
    [[nodiscard]] bool in_water() const override;
    [[nodiscard]] bool is_dead() const override;
    [[nodiscard]] Json transport_line(NodeRef vehicle) const override;
    [[nodiscard]] double hour() const override;
    [[nodiscard]] double game_hours() const override;
    [[nodiscard]] std::string weather() const override;
    [[nodiscard]] int64_t money() const override;
    void pay(int64_t cents) override;
    bool spend(int64_t cents, std::string_view reason = "mission") override;
    [[nodiscard]] std::string profile_kind() const override;
    [[nodiscard]] int profile_rank(std::string_view tone) const override;
    [[nodiscard]] bool mission_allowed(const Json& definition) const override;
    [[nodiscard]] bool content_allowed_for(std::string_view tone, const Json& tags) const override;
    [[nodiscard]] Json place(std::string_view ref, const Json& aliases = Json::object()) const override;
    [[nodiscard]] bool place_known(std::string_view ref, const Json& aliases = Json::object()) const override;
    [[nodiscard]] Json snap_to_road(glm::dvec2 xz) const override;
    [[nodiscard]] double speed_limit_at(glm::dvec2 xz) const override;
    [[nodiscard]] NodeRef find_vehicle(std::string_view name) const override;
    void show_target(const Json& guide) override;
    // The trigger "Zone" under the host; the callback runs when the player or the vehicle it
    // drives enters it.
    void watch_zone(const Json& zone, Callback entered) override;
    [[nodiscard]] engine::Node* zone_node() const { return zone_node_.get(); }
    void update_route(glm::dvec2 at) override;
    [[nodiscard]] double remaining_m(glm::dvec2 at) const override;
    int show_marker(std::string_view kind, const Json& at) override;
    void mark_done(int id) override;
    void remove_marker(int id) override;
    // --- people and mission cars (game_mission_world_actors.cpp)
    NodeRef spawn_actor(const Json& place, uint64_t seed) override;
    void release_actor(NodeRef person) override;
    void move_actor(NodeRef person, const Json& place) override;
    bool walk_actor(NodeRef person, const std::vector<glm::dvec3>& points, double speed = 1.4) override;
    void hold_actor(NodeRef person) override;
    NodeRef spawn_vehicle(const Json& place, std::string_view model, const Json& opts = Json::object()) override;
    NodeRef spawn_driven_car(const Json& place, std::string_view model) override;
    bool drive_car(NodeRef car, const std::vector<glm::dvec3>& points, double speed = 10.0) override;
    NodeRef make_drivable(NodeRef car) override;
    void release_vehicle(NodeRef vehicle) override;
    [[nodiscard]] bool vehicle_lost(NodeRef vehicle) const override;
    // Passengers: each led by a `RidePassenger` handler under the host.
    NodeRef make_passenger(Callback on_boarded) override;
    void passenger_wait(NodeRef handler, NodeRef person, const Json& place) override;
    void passenger_board(NodeRef handler, NodeRef person, NodeRef car) override;
    void passenger_alight(NodeRef handler, NodeRef person, NodeRef car, glm::dvec3 to, Callback done) override;
    void passenger_cancel(NodeRef handler) override;
    [[nodiscard]] bool passenger_seated(NodeRef handler) const override;
    void passenger_dismiss(NodeRef handler, NodeRef person) override;
    // The ride's driving score, fed by the driven car (its pedestrian hits do not reach it: no
    // car reports them yet).
    [[nodiscard]] std::unique_ptr<DrivingScore> make_score() override;
    void watch_car(NodeRef car, DrivingScore* score) override;
    void sample_driving(NodeRef car, DrivingScore* score, double dt) override;

    // --- police, fights, the home and the game around the run
    // (game_mission_world_services.cpp); each service looked up at the call, neutral without it
    [[nodiscard]] int wanted_level() const override;
    void set_wanted(int level) override;
    [[nodiscard]] bool police_sees_player() const override;
    [[nodiscard]] int arrests() const override;
    void report_crime(std::string_view kind) override;
    [[nodiscard]] int witnesses(glm::dvec2 xz, double radius) const override;
    [[nodiscard]] int crashes() const override;
    [[nodiscard]] double player_health() const override;
    bool make_hostile(NodeRef person, const Json& opts = Json::object()) override;
    bool fight(NodeRef person) override;
    [[nodiscard]] bool fight_won(NodeRef person) const override;
    [[nodiscard]] std::string hostile_state(NodeRef person) const override;
    [[nodiscard]] int actor_hits(NodeRef person) const override;
    void calm_actor(NodeRef person) override;
    [[nodiscard]] int64_t home_count(std::string_view what, std::string_view id = "") const override;
    [[nodiscard]] Json home_place(std::string_view which) const override;
    [[nodiscard]] std::string busy() const override;
    void lock_activities(bool on) override;
    void request_save(std::string_view reason) override;
    void said(std::string_view /*who*/, std::string_view /*text*/) override {}

private:
    [[nodiscard]] engine::SceneTree* tree() const;
    [[nodiscard]] PlayerCharacter* player() const;
    // The first member of "adult_systems" offering T, or null.
    template <class T>
    [[nodiscard]] T* adult_system() const;
    [[nodiscard]] int64_t now_ms() const { return clock_(); }
    void request_route(glm::dvec2 from, glm::dvec2 to);
    void receive_route(uint64_t token, glm::dvec2 from, glm::dvec2 to, const std::vector<glm::vec2>& points);
    void draw_route();
    // Where a mission car stands: a ground point and a unit heading; false for no spot.
    [[nodiscard]] bool car_spot(const Json& place, glm::dvec2& at, glm::dvec2& heading) const;

    engine::Node* host_ = nullptr;
    engine::ObjectRef<engine::Node> host_ref_;
    engine::ObjectRef<engine::Node> beacon_;
    mutable engine::ObjectRef<engine::Node> player_node_;
    mutable std::shared_ptr<RideRouter> router_;
    Clock clock_;
    std::vector<glm::dvec2> route_;
    std::vector<glm::vec2> route_f_;  // route_ in floats, for the polyline helpers
    uint64_t token_ = 0;
    bool pending_ = false;
    int64_t next_request_ms_ = 0;
    std::map<int, engine::ObjectRef<engine::Node>> marker_nodes_;
    engine::ObjectRef<engine::Node> zone_node_;
    NodeRef watched_car_;
    DrivingScore* watched_score_ = nullptr;
    int64_t next_limit_ms_ = 0;
    double last_limit_kmh_ = 0.0;
    int shown_targets_ = 0;  // map targets last drawn, for clearing them
    // Lives as long as the adapter: a route answer arriving after it is gone finds it expired.
    std::shared_ptr<GameMissionWorld*> alive_;
};

}  // namespace game::missions
