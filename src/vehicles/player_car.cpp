/*
 * Holds one claimed car and checks on it about once a second. Without a car, a check looks for a
 * parked one near the configured place and adopts it; with one, it refreshes the minimap marker
 * and adds up the time the player spends far away. The car returns to the pose it was adopted in
 * when that time runs out, or some seconds after it drowns. Settings come from the constructor or
 * are read on entering the tree, before the first check.
 */
#include "src/vehicles/player_car.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/contracts/minimap_markers.h"
#include "src/vehicles/parked_car_pool.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using engine::io::Json;

PlayerCar::PoolFinder& pool_finder() {
    static PlayerCar::PoolFinder finder = default_parked_car_pool;
    return finder;
}

double number_or(const Json& d, const char* key, double fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string text_or(const Json& d, const char* key, std::string fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

PlayerCar::PlayerCar(std::optional<PlayerCarSettings> settings)
    : Node(NODE_NAME), home_position_(std::numeric_limits<float>::infinity()) {
    if (settings) {
        config_ = std::move(*settings);
        configured_ = true;
    }
}

PlayerCarSettings PlayerCar::load_config(const std::filesystem::path& path) {
    // Starts from the defaults; a key replaces one when its value is usable. Example: a "rayon_m"
    // of -5 fails the test and leaves 120, and one given as text makes number_or return 120
    // itself.
    PlayerCarSettings s;
    const std::optional<Json> file = engine::io::read_json(path, "PlayerCar", false);
    if (!file || !file->is_object()) return s;
    const Json& d = *file;
    if (const auto near = d.find("pres_de"); near != d.end() && near->is_object()) {
        s.place = text_or(*near, "lieu", "");
        s.point = text_or(*near, "point", "");
        // Both ids are needed: with one missing, near_place gives nothing and claim stops before
        // asking the pool.
        s.has_place = !s.place.empty() && !s.point.empty();
    }
    // A radius or a delay that is not a positive number keeps its default.
    if (const double r = number_or(d, "rayon_m", s.radius); r > 0.0) s.radius = r;
    if (const std::string n = text_or(d, "nom", s.name); !n.empty()) s.name = n;
    if (const auto lost = d.find("perdue"); lost != d.end() && lost->is_object()) {
        if (const double m = number_or(*lost, "distance_m", s.lost_distance); m > 0.0) s.lost_distance = m;
        if (const double t = number_or(*lost, "delai_s", s.lost_delay); t > 0.0) s.lost_delay = t;
    }
    s.label = text_or(d, "repere", "");
    return s;
}

void PlayerCar::set_pool_finder(PoolFinder finder) {
    // An empty finder puts the default back, so claim can call the stored one without a test.
    pool_finder() = finder ? std::move(finder) : PoolFinder(default_parked_car_pool);
}

void PlayerCar::_enter_tree() {
    set_name(NODE_NAME);
    add_to_group(GROUP);
    if (!configured_) {
        config_ = load_config(engine::os::Folders::data_dir() / CONFIG_FILE);
        configured_ = true;
    }
    marker_data_ = Json{{"label", config_.label}};
    set_process(true);
}

void PlayerCar::_process(double delta) {
    check_timer_ -= delta;
    if (check_timer_ > 0.0) return;
    check_timer_ = CHECK_PERIOD;
    tick(CHECK_PERIOD);
}

std::optional<MissionPoint> PlayerCar::near_place() const {
    if (!config_.has_place) return std::nullopt;
    return MissionPlaces::point(config_.place, config_.point);
}

void PlayerCar::tick(double dt) {
    // A reference that is empty or whose car is gone leads back to claiming at this and later
    // checks.
    if (!car_) {
        car_.reset();
        claim();
        return;
    }
    VehicleBase* car = car_.get();
    const bool occupied = car->is_occupied();
    show_marker(!occupied);
    const auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    if (!player || occupied) {
        away_ = 0.0;
        return;
    }
    const glm::dvec3 c(car->global_position());
    const glm::dvec3 p = player->world_origin();
    const bool far = glm::length(c - p) > config_.lost_distance;
    // The seconds must follow one another: a check within lost_distance, a driver at the wheel or
    // a missing player sets them to 0. With the defaults, the car goes home at the 300th check in
    // a row beyond 600 m.
    away_ = far ? away_ + dt : 0.0;
    if (away_ >= config_.lost_delay) bring_home();
}

void PlayerCar::claim() {
    const glm::dvec2 reference = TerrainManager::reference_position();
    // An empty place_reference_ differs from any position, so the first call looks the point up. A
    // lookup that found nothing is kept too, until the reference changes.
    if (place_reference_ != reference) {
        place_point_ = near_place();
        place_reference_ = reference;
    }
    const std::optional<MissionPoint>& point = place_point_;
    if (!point) return;
    ParkedCarPool* pool = pool_finder()(*tree());
    if (!pool) return;
    if (VehicleBase* v = pool->claim_nearest(point->position, config_.radius)) adopt(*v);
}

void PlayerCar::adopt(VehicleBase& vehicle) {
    car_ = engine::ObjectRef<VehicleBase>(&vehicle);
    vehicle.set_name(config_.name);
    engine::Node* spawner = parent();
    if (spawner && vehicle.parent() != spawner) {
        // The world pose is read before the car leaves its parent and set again under the spawner,
        // where the same local transform could mean another place.
        const engine::Transform3D xf = vehicle.global_transform();
        std::unique_ptr<engine::Node> owned =
            vehicle.parent() ? vehicle.parent()->remove_child(&vehicle) : std::unique_ptr<engine::Node>();
        if (owned) {
            spawner->add_child(std::move(owned));
            vehicle.set_global_transform(xf);
        }
    }
    // Read after the move to the spawner, so that home is the pose the car ends up with.
    home_position_ = vehicle.global_position();
    home_yaw_ = vehicle.global_transform().yaw();
    vehicle.set_spawn(home_position_, home_yaw_);
    // Once per car: adopting the same car again replaces the connection.
    vehicle.drowned.disconnect_owner(this);
    vehicle.drowned.connect(this, [this](VehicleBase*, engine::Node3D*) { start(home_after_drowning()); });
    away_ = 0.0;
}

engine::Task<void> PlayerCar::home_after_drowning() {
    // The driver's own drowning respawn runs meanwhile; the car comes home once it is empty.
    co_await engine::seconds(DROWNED_DELAY);
    // bring_home tests again: after the wait the car may be gone or occupied.
    bring_home();
}

void PlayerCar::bring_home() {
    VehicleBase* car = car_.get();
    if (!car || car->is_occupied()) return;
    away_ = 0.0;
    car->reset_to_spawn();
}

void PlayerCar::show_marker(bool on) {
    auto* minimap = tree()->first_in_group<MinimapMarkers>(MinimapMarkers::GROUP);
    if (!minimap) return;
    if (on) {
        const glm::vec3 at = car_->global_position();
        // Sent at each check while the car is empty, with its present position, wherever it was
        // left.
        minimap->add_marker(MARKER, glm::dvec2(at.x, at.z), MARKER_KIND, marker_data_);
        marker_shown_ = true;
    } else if (marker_shown_) {
        minimap->remove_marker(MARKER);
        marker_shown_ = false;
    }
}

}  // namespace game
