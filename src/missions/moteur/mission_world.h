/*
 * Declares what mission code may ask of the game and do to it, with a working default body for
 * each operation. Many operations belong together through shared state: show_target sets what
 * remaining_m measures, show_marker hands out the id that mark_done and remove_marker take, and
 * make_hostile opens the state that hostile_state reads and calm_actor removes. An operation that
 * a derived class leaves alone keeps working on the fields at the end of the class.
 */
#pragma once
// MissionWorld: the one door between the mission engine and the game. Its virtual operations
// are the contract (the game's adapter derives from it); its own bodies form a small in-memory
// world whose public fields a headless caller sets and reads, so that missions run and are
// checked without the city. Places, guides, zones and kerb spots are dictionaries, ground
// positions [x, z] in metres; nodes are weak references (a freed node counts as none).

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "src/missions/moteur/driving_score.h"
#include "src/missions/moteur/mission_values.h"

namespace game::missions {

using NodeRef = engine::ObjectRef<engine::Node>;
using Callback = std::function<void()>;

// No operation is pure virtual, so the class can be created as it is, and a forgotten override
// falls back to the in-memory body without a compile error. Default arguments of a virtual call
// come from the static type, so an override has to repeat the same defaults to behave alike
// through both types.
class MissionWorld {
public:
    virtual ~MissionWorld() = default;

    // --- the player and the vehicles
    [[nodiscard]] virtual glm::dvec2 player_xz() const;                     // 1
    [[nodiscard]] virtual NodeRef driven_car() const;                       // 2
    [[nodiscard]] virtual NodeRef current_vehicle() const;                  // 3
    [[nodiscard]] virtual std::string vehicle_kind(NodeRef vehicle) const;  // 4
    [[nodiscard]] virtual glm::dvec3 vehicle_velocity(NodeRef vehicle) const;  // 5, m/s
    [[nodiscard]] virtual bool vehicle_landed(NodeRef vehicle) const;       // 6
    [[nodiscard]] virtual NodeRef transport() const;                        // 7
    [[nodiscard]] virtual bool in_water() const;                            // 8
    [[nodiscard]] virtual double water_level(glm::dvec2 xz) const;          // 9, m
    [[nodiscard]] virtual bool is_dead() const;                             // 10
    [[nodiscard]] virtual Json view() const;                                // 11
    [[nodiscard]] virtual Json transport_line(NodeRef vehicle) const;       // 12
    // --- time, weather, money, profile
    [[nodiscard]] virtual double hour() const;                              // 13, -1 without clock
    // Held in a separate field from hour: in the stand-alone world, moving one does not move the
    // other.
    [[nodiscard]] virtual double game_hours() const;                        // 14
    [[nodiscard]] virtual std::string weather() const;                      // 15
    [[nodiscard]] virtual int64_t money() const;                            // 16, cents
    virtual void pay(int64_t cents);                                        // 17
    // False means that nothing was taken. The stand-alone body ignores the reason.
    virtual bool spend(int64_t cents, std::string_view reason = "mission"); // 18
    [[nodiscard]] virtual std::string profile_kind() const;                 // 19
    [[nodiscard]] virtual int profile_rank(std::string_view tone) const;    // 20
    [[nodiscard]] virtual bool mission_allowed(const Json& definition) const;  // 21
    [[nodiscard]] virtual bool content_allowed_for(std::string_view tone, const Json& tags) const;  // 22
    // --- places and guidance
    [[nodiscard]] virtual Json place(std::string_view ref, const Json& aliases = Json::object()) const;  // 23
    [[nodiscard]] virtual bool place_known(std::string_view ref, const Json& aliases = Json::object()) const;  // 24
    [[nodiscard]] virtual Json snap_to_road(glm::dvec2 xz) const;           // 25
    [[nodiscard]] virtual double speed_limit_at(glm::dvec2 xz) const;       // 26, km/h
    [[nodiscard]] virtual NodeRef find_vehicle(std::string_view name) const;  // 27
    virtual void show_target(const Json& guide);                            // 28
    virtual void watch_zone(const Json& zone, Callback entered);            // 29
    virtual void update_route(glm::dvec2 at);                               // 30
    [[nodiscard]] virtual double remaining_m(glm::dvec2 at) const;          // 31
    // The returned id is the only handle on the marker; the stand-alone mark_done and
    // remove_marker ignore an id they do not know.
    virtual int show_marker(std::string_view kind, const Json& at);         // 32
    virtual void mark_done(int id);                                         // 33
    virtual void remove_marker(int id);                                     // 34
    // --- people
    virtual NodeRef spawn_actor(const Json& place, uint64_t seed);          // 35
    virtual void release_actor(NodeRef person);                             // 36
    virtual void move_actor(NodeRef person, const Json& place);             // 37
    // False means that the walk order was not taken. The stand-alone body refuses each time, so a
    // headless caller shifts the person with move_actor.
    virtual bool walk_actor(NodeRef person, const std::vector<glm::dvec3>& points, double speed = 1.4);  // 38
    virtual void hold_actor(NodeRef person);                                // 39
    virtual bool fight(NodeRef person);                                     // 40
    // Constantly true in the stand-alone body, although fight there refuses to start.
    [[nodiscard]] virtual bool fight_won(NodeRef person) const;             // 41
    // --- police
    [[nodiscard]] virtual int wanted_level() const;                         // 42
    virtual void set_wanted(int level);                                     // 43
    [[nodiscard]] virtual bool police_sees_player() const;                  // 44
    [[nodiscard]] virtual int arrests() const;                              // 45
    virtual void report_crime(std::string_view kind);                       // 46
    [[nodiscard]] virtual int witnesses(glm::dvec2 xz, double radius) const;  // 47
    [[nodiscard]] virtual int crashes() const;                              // 48
    [[nodiscard]] virtual double player_health() const;                     // 49
    virtual bool make_hostile(NodeRef person, const Json& opts = Json::object());  // 50
    [[nodiscard]] virtual std::string hostile_state(NodeRef person) const;  // 51
    [[nodiscard]] virtual int actor_hits(NodeRef person) const;             // 52
    virtual void calm_actor(NodeRef person);                                // 53
    // --- mission vehicles
    virtual NodeRef spawn_vehicle(const Json& place, std::string_view model, const Json& opts = Json::object());  // 54
    virtual NodeRef spawn_driven_car(const Json& place, std::string_view model);  // 55
    virtual bool drive_car(NodeRef car, const std::vector<glm::dvec3>& points, double speed = 10.0);  // 56
    virtual NodeRef make_drivable(NodeRef car);                             // 57
    virtual void release_vehicle(NodeRef vehicle);                          // 58
    // --- passengers
    virtual NodeRef make_passenger(Callback on_boarded);                    // 59
    virtual void passenger_wait(NodeRef handler, NodeRef person, const Json& place);  // 60
    virtual void passenger_board(NodeRef handler, NodeRef person, NodeRef car);       // 61
    // The stand-alone body does not call done, so a headless run that waits for it needs another
    // way to go on.
    virtual void passenger_alight(NodeRef handler, NodeRef person, NodeRef car, glm::dvec3 to, Callback done);  // 62
    virtual void passenger_cancel(NodeRef handler);                         // 63
    [[nodiscard]] virtual bool passenger_seated(NodeRef handler) const;     // 64
    virtual void passenger_dismiss(NodeRef handler, NodeRef person);        // 65
    // The caller owns the score; watch_car and sample_driving receive it as a raw pointer.
    [[nodiscard]] virtual std::unique_ptr<DrivingScore> make_score();       // 66
    // The stand-alone body goes by the weak reference alone: a vehicle is lost once its node is no
    // longer alive, whatever its state before.
    [[nodiscard]] virtual bool vehicle_lost(NodeRef vehicle) const;         // 67
    virtual void watch_car(NodeRef car, DrivingScore* score);               // 68
    virtual void sample_driving(NodeRef car, DrivingScore* score, double dt);  // 69
    // --- the home
    [[nodiscard]] virtual int64_t home_count(std::string_view what, std::string_view id = "") const;  // 70
    [[nodiscard]] virtual Json home_place(std::string_view which) const;    // 71
    [[nodiscard]] virtual Json home_facts() const;                          // 72
    // --- the game around the run
    [[nodiscard]] virtual std::string busy() const;                         // 73
    virtual void lock_activities(bool on);                                  // 74
    virtual void request_save(std::string_view reason);                     // 75
    virtual void said(std::string_view who, std::string_view text);         // 76

    // --- the stand-alone world's fields (defaults as a fresh headless world)
    glm::dvec2 pos{0.0};
    // player_xz follows this node before it looks at pos, so moving pos has no effect while a car
    // with a 3D position is set.
    NodeRef car;
    NodeRef vehicle;
    // Read by transport alone; it changes neither current_vehicle nor player_xz.
    NodeRef ride;
    std::map<engine::ObjectId, std::string> vehicle_kinds;
    bool wet = false;
    bool dead = false;
    double clock_hour = 12.0;
    double clock_hours = 0.0;
    std::string sky = "clear";
    int64_t cents = 0;
    // Sum of the amounts given to pay, in cents; spending leaves it as it is.
    int64_t paid = 0;
    // Expected to be "enfant", "tout_public" or "adulte"; any other text ranks like "enfant".
    std::string kind = "tout_public";
    std::string busy_reason;
    bool locked = false;
    // One reason per request_save, in call order; the stand-alone world writes nothing to disk.
    std::vector<std::string> saves;
    std::vector<std::string> lines;
    // Keys are written without "@", since place takes that first character as the mark of an
    // alias. The transparent std::less<> lets a string_view search without building a string.
    std::map<std::string, Json, std::less<>> places;
    // show_target turns anything but a dictionary into an empty one, which clears the target.
    Json target = Json::object();
    Json zone = Json::object();
    // watch_zone only stores this. The class does not test whether the player is inside the zone,
    // so a headless caller runs the callback itself to play an entry. Check it first: calling an
    // empty std::function throws.
    Callback zone_entered;
    int stars = 0;
    bool seen = false;
    int arrest_count = 0;
    int crash_count = 0;
    int witness_count = 0;
    double health = 1.0;
    // Off by default, so make_hostile fails until the caller turns this on.
    bool hostiles_on = false;
    // make_hostile writes "calme"; further states come from the caller.
    std::map<engine::ObjectId, std::string> hostile_states;
    std::map<engine::ObjectId, int> hit_counts;
    std::vector<std::string> crimes;
    std::map<engine::ObjectId, glm::dvec3> velocities;
    std::map<engine::ObjectId, bool> landed_vehicles;
    std::map<engine::ObjectId, Json> transport_lines;
    // Each value holds kind, at and fait. mark_done turns fait true and keeps the entry; only
    // remove_marker erases it.
    std::map<int, Json> markers;
    // The last id handed out, not the number of markers.
    int marker_counter = 0;
    // Keys take the form "what" or "what:id", as home_count builds them; a missing key reads as 0.
    std::map<std::string, int64_t, std::less<>> home;
    std::map<std::string, Json, std::less<>> home_places;
};

// The ground position of a node of the stand-alone world: its global x and z when it is a 3D
// node, else nullopt-like false.
[[nodiscard]] bool node_xz(NodeRef node, glm::dvec2& out);

}  // namespace game::missions
