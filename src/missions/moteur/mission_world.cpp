/*
 * Runs the mission contract on plain fields: a caller sets the state, queries read it back, and
 * commands change it or record what was asked. Facts about a single node are looked up by object
 * id through value_or, which supplies a default for nodes without an entry. Operations that need a
 * real city, such as spawning, routing or passenger handling, do nothing or give an empty or fixed
 * answer.
 */
#include "src/missions/moteur/mission_world.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/node3d.h"

namespace game::missions {

namespace {

// The position is the rank that profile_rank returns, 0 to 2, so reordering changes which missions
// a profile may play. The loop there is fixed to three entries and must follow any change of
// length.
constexpr std::string_view TONES[] = {"enfant", "tout_public", "adulte"};

// Returns a copy, so the result outlives later changes to the map. The fallback's type comes from
// the map, and a caller's argument is converted to it.
template <class M>
auto value_or(const M& map, NodeRef node, typename M::mapped_type fallback) {
    if (!node) return fallback;
    const auto it = map.find(node.object_id());
    return it == map.end() ? fallback : it->second;
}

}  // namespace

// On failure out is left untouched, so callers must test the result before reading it.
bool node_xz(NodeRef node, glm::dvec2& out) {
    engine::Node* n = node.get();
    engine::Node3D* n3 = n ? n->as_node3d() : nullptr;
    if (!n3) return false;
    const glm::vec3 p = n3->global_position();
    out = {p.x, p.z};
    return true;
}

glm::dvec2 MissionWorld::player_xz() const {
    // A car without a usable 3D position falls back to pos; pos itself is not updated from the
    // car.
    glm::dvec2 xz;
    return car && node_xz(car, xz) ? xz : pos;
}

NodeRef MissionWorld::driven_car() const { return car.alive() ? car : NodeRef{}; }
NodeRef MissionWorld::current_vehicle() const { return vehicle.alive() ? vehicle : driven_car(); }
std::string MissionWorld::vehicle_kind(NodeRef v) const { return value_or(vehicle_kinds, v, std::string("voiture")); }
glm::dvec3 MissionWorld::vehicle_velocity(NodeRef v) const { return value_or(velocities, v, glm::dvec3(0.0)); }
bool MissionWorld::vehicle_landed(NodeRef v) const { return value_or(landed_vehicles, v, false); }
NodeRef MissionWorld::transport() const { return ride.alive() ? ride : NodeRef{}; }
bool MissionWorld::in_water() const { return wet; }
double MissionWorld::water_level(glm::dvec2 /*xz*/) const { return 0.0; }
bool MissionWorld::is_dead() const { return dead; }
Json MissionWorld::view() const { return Json::object(); }

Json MissionWorld::transport_line(NodeRef v) const {
    // No vehicle gives an empty object, whereas a vehicle without an entry gives a tram with an
    // empty line name, so the two cases can be told apart.
    if (!v) return Json::object();
    return value_or(transport_lines, v, Json{{"reseau", "tram"}, {"ligne", ""}});
}

double MissionWorld::hour() const { return clock_hour; }
double MissionWorld::game_hours() const { return clock_hours; }
std::string MissionWorld::weather() const { return sky; }
int64_t MissionWorld::money() const { return cents; }

void MissionWorld::pay(int64_t amount) {
    // paid is a running total that spend does not lower: paying 500 and then spending 200 leaves
    // cents 300 higher and paid 500 higher.
    cents += amount;
    paid += amount;
}

bool MissionWorld::spend(int64_t amount, std::string_view /*reason*/) {
    // All or nothing: with 300 cents, a request for 301 is refused and the balance stays, while
    // 300 succeeds and leaves 0. Refusing negative amounts keeps spend from adding money.
    if (amount < 0 || cents < amount) return false;
    cents -= amount;
    return true;
}

std::string MissionWorld::profile_kind() const { return kind; }

int MissionWorld::profile_rank(std::string_view tone) const {
    for (int i = 0; i < 3; ++i) {
        if (TONES[i] == tone) return i;
    }
    return 0;
}

// One listed audience at or below the profile's rank is enough: "tout_public" (rank 1) passes
// ["adulte", "enfant"] but not ["adulte"]. A missing or empty list allows nobody.
bool MissionWorld::mission_allowed(const Json& definition) const {
    const int mine = profile_rank(kind);
    for (const Json& p : list_of(definition, "publics")) {
        if (p.is_string() && profile_rank(p.get_ref<const std::string&>()) <= mine) return true;
    }
    return false;
}

bool MissionWorld::content_allowed_for(std::string_view /*tone*/, const Json& /*tags*/) const { return true; }

Json MissionWorld::place(std::string_view ref, const Json& aliases) const {
    if (!ref.empty() && ref.front() == '@') {
        const Json* alias = find_key(aliases, ref.substr(1));
        if (!alias || !alias->is_string()) return Json::object();
        // The alias is followed once: the empty alias table makes a second "@" resolve to nothing,
        // so aliases that point at each other cannot loop.
        return place(alias->get_ref<const std::string&>(), Json::object());
    }
    const auto it = places.find(ref);
    return it == places.end() || !it->second.is_object() ? Json::object() : it->second;
}

// A place stored as an empty dictionary counts as unknown, the same as a missing one.
bool MissionWorld::place_known(std::string_view ref, const Json& aliases) const { return !place(ref, aliases).empty(); }
Json MissionWorld::snap_to_road(glm::dvec2 /*xz*/) const { return Json::object(); }
double MissionWorld::speed_limit_at(glm::dvec2 /*xz*/) const { return 0.0; }
NodeRef MissionWorld::find_vehicle(std::string_view /*name*/) const { return {}; }
void MissionWorld::show_target(const Json& guide) { target = guide.is_object() ? guide : Json::object(); }

void MissionWorld::watch_zone(const Json& z, Callback entered) {
    zone = z.is_object() ? z : Json::object();
    zone_entered = std::move(entered);
}

void MissionWorld::update_route(glm::dvec2 /*at*/) {}

double MissionWorld::remaining_m(glm::dvec2 at) const {
    glm::dvec2 xz;
    // -1 says that no target position is set, as distinct from 0, which means standing on it.
    if (!xz_of(target, "xz", xz)) return -1.0;
    return glm::distance(at, xz);
}

int MissionWorld::show_marker(std::string_view marker_kind, const Json& at) {
    // Ids start at 1 and the counter is not lowered on removal, so a later marker does not take
    // over the id of a removed one.
    const int id = ++marker_counter;
    markers[id] = Json{{"kind", marker_kind}, {"at", at}, {"fait", false}};
    return id;
}

void MissionWorld::mark_done(int id) {
    const auto it = markers.find(id);
    if (it != markers.end()) it->second["fait"] = true;
}

void MissionWorld::remove_marker(int id) { markers.erase(id); }
NodeRef MissionWorld::spawn_actor(const Json& /*place*/, uint64_t /*seed*/) { return {}; }
void MissionWorld::release_actor(NodeRef /*person*/) {}

void MissionWorld::move_actor(NodeRef person, const Json& where) {
    engine::Node* n = person.get();
    engine::Node3D* n3 = n ? n->as_node3d() : nullptr;
    if (!n3) return;
    glm::dvec3 p;
    glm::dvec2 xz;
    // A full position wins over a ground one; with only [x, z] the height becomes 0.
    if (point_of(where, "position", p)) {
        n3->set_global_position(glm::vec3(p));
    } else if (xz_of(where, "xz", xz)) {
        n3->set_global_position(glm::vec3(static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)));
    }
    if (has_real(where, "yaw")) {
        // The transform is read after the move, so replacing its basis turns the person and keeps
        // the new position. Any earlier tilt or scale goes with the old basis.
        engine::Transform3D t = n3->global_transform();
        t.basis = engine::Transform3D::yaw_basis(static_cast<float>(real_of(where, "yaw")));
        n3->set_global_transform(t);
    }
}

bool MissionWorld::walk_actor(NodeRef /*person*/, const std::vector<glm::dvec3>& /*points*/, double /*speed*/) { return false; }
void MissionWorld::hold_actor(NodeRef /*person*/) {}
bool MissionWorld::fight(NodeRef /*person*/) { return false; }
bool MissionWorld::fight_won(NodeRef /*person*/) const { return true; }
int MissionWorld::wanted_level() const { return stars; }
void MissionWorld::set_wanted(int level) { stars = level; }
bool MissionWorld::police_sees_player() const { return seen; }
int MissionWorld::arrests() const { return arrest_count; }
void MissionWorld::report_crime(std::string_view crime) { crimes.emplace_back(crime); }
int MissionWorld::witnesses(glm::dvec2 /*xz*/, double /*radius*/) const { return witness_count; }
int MissionWorld::crashes() const { return crash_count; }
double MissionWorld::player_health() const { return health; }

bool MissionWorld::make_hostile(NodeRef person, const Json& /*opts*/) {
    // While hostiles_on is off, requests are refused and no state is stored. A repeated request
    // sets the state back to "calme".
    if (!hostiles_on || !person) return false;
    hostile_states[person.object_id()] = "calme";
    return true;
}

std::string MissionWorld::hostile_state(NodeRef person) const { return value_or(hostile_states, person, std::string()); }
int MissionWorld::actor_hits(NodeRef person) const { return value_or(hit_counts, person, 0); }

void MissionWorld::calm_actor(NodeRef person) {
    // With the entry erased, hostile_state returns an empty text; hit_counts is left alone.
    if (person) hostile_states.erase(person.object_id());
}

NodeRef MissionWorld::spawn_vehicle(const Json& /*place*/, std::string_view /*model*/, const Json& /*opts*/) { return {}; }
NodeRef MissionWorld::spawn_driven_car(const Json& /*place*/, std::string_view /*model*/) { return {}; }
bool MissionWorld::drive_car(NodeRef /*car*/, const std::vector<glm::dvec3>& /*points*/, double /*speed*/) { return false; }
NodeRef MissionWorld::make_drivable(NodeRef c) { return c; }
void MissionWorld::release_vehicle(NodeRef /*vehicle*/) {}
NodeRef MissionWorld::make_passenger(Callback /*on_boarded*/) { return {}; }
void MissionWorld::passenger_wait(NodeRef /*handler*/, NodeRef /*person*/, const Json& /*place*/) {}
void MissionWorld::passenger_board(NodeRef /*handler*/, NodeRef /*person*/, NodeRef /*car*/) {}
void MissionWorld::passenger_alight(NodeRef /*handler*/, NodeRef /*person*/, NodeRef /*car*/, glm::dvec3 /*to*/, Callback /*done*/) {}
void MissionWorld::passenger_cancel(NodeRef /*handler*/) {}
bool MissionWorld::passenger_seated(NodeRef /*handler*/) const { return false; }
void MissionWorld::passenger_dismiss(NodeRef /*handler*/, NodeRef /*person*/) {}
std::unique_ptr<DrivingScore> MissionWorld::make_score() { return std::make_unique<NullScore>(); }
bool MissionWorld::vehicle_lost(NodeRef v) const { return !v.alive(); }
void MissionWorld::watch_car(NodeRef /*car*/, DrivingScore* /*score*/) {}
void MissionWorld::sample_driving(NodeRef /*car*/, DrivingScore* /*score*/, double /*dt*/) {}

// The key is what alone, or what:id when an id is given: ("pose", "lit") reads "pose:lit" and
// ("pose") reads "pose". These are separate entries; the plain one is not a sum of the others.
int64_t MissionWorld::home_count(std::string_view what, std::string_view id) const {
    std::string key(what);
    if (!id.empty()) {
        key += ':';
        key += id;
    }
    const auto it = home.find(key);
    return it == home.end() ? 0 : it->second;
}

Json MissionWorld::home_place(std::string_view which) const {
    const auto it = home_places.find(which);
    return it == home_places.end() || !it->second.is_object() ? Json::object() : it->second;
}

Json MissionWorld::home_facts() const {
    return Json{{"loyer_du", home_count("loyer_du")}, {"meubles", home_count("chez_moi")}, {"meubles_poses", home_count("pose")}};
}

std::string MissionWorld::busy() const { return busy_reason; }
void MissionWorld::lock_activities(bool on) { locked = on; }
void MissionWorld::request_save(std::string_view reason) { saves.emplace_back(reason); }

void MissionWorld::said(std::string_view /*who*/, std::string_view text) {
    // The speaker is dropped and empty lines are not recorded.
    if (!text.empty()) lines.emplace_back(text);
}

}  // namespace game::missions
