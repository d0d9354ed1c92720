#pragma once
// PlayerCar: the player's own car (node "PlayerCar" under the vehicle spawner, group
// "player_car"). It claims the parked car nearest to a place named in
// data/vehicles/voiture_joueur.json, turns it into a drivable car under its own name, keeps it
// for the whole run, marks it on the minimap while nobody drives it, and brings it back to its
// place when it drowns or when the player has left it far away for a long time.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"
#include "src/vehicles/vehicle_base.h"
#include "src/world/mission_places.h"

namespace engine {
class SceneTree;
}

namespace game {


struct PlayerCarSettings {
    bool has_place = false;          // "pres_de" given: without it the car is never claimed
    std::string place;               // "pres_de"."lieu": a mission place id
    std::string point;               // "pres_de"."point": a point of that place
    double radius = 120.0;           // m, "rayon_m": a parked car is claimed within it
    std::string name = "Voiture_Joueur";  // "nom": the car's node name
    double lost_distance = 600.0;    // m, "perdue"."distance_m"
    double lost_delay = 300.0;       // s, "perdue"."delai_s"
    std::string label;               // "repere": the minimap marker's label
};

// What the player's car asks of the parked cars: the one nearest a point turned into a real car
// that is never parked again.
class ParkedCarPool {
public:
    virtual ~ParkedCarPool() = default;
    // The parked car nearest to `point` within `radius` (m, horizontally, at most 2.5 m up or
    // down), promoted and taken out of the pool's care; nullptr when there is none.
    virtual VehicleBase* claim_nearest(glm::dvec3 point, double radius) = 0;
};

class PlayerCar : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PlayerCar";
    static constexpr const char* GROUP = "player_car";
    static constexpr const char* MARKER = "player_car";
    static constexpr const char* MARKER_KIND = "ride_pickup";
    static constexpr const char* CONFIG_FILE = "vehicles/voiture_joueur.json";  // in the data folder
    static constexpr double CHECK_PERIOD = 1.0;   // s
    static constexpr double DROWNED_DELAY = 4.0;  // s

    using PoolFinder = std::function<ParkedCarPool*(engine::SceneTree&)>;

    // Settings read from the data folder when it enters the scene, unless given here.
    explicit PlayerCar(std::optional<PlayerCarSettings> settings = std::nullopt);

    // --- class level
    // The settings of a file; an unreadable file, or one that is not an object, counts as empty.
    [[nodiscard]] static PlayerCarSettings load_config(const std::filesystem::path& path);
    // Where the player's car finds the parked cars (the parked-car layer unless replaced).
    static void set_pool_finder(PoolFinder finder);

    // --- queries
    [[nodiscard]] const PlayerCarSettings& config() const { return config_; }
    [[nodiscard]] VehicleBase* car() const { return car_.get(); }
    // The "pres_de" point of the mission places, or nullopt.
    [[nodiscard]] std::optional<MissionPoint> near_place() const;
    [[nodiscard]] double away() const { return away_; }                // s far from the player
    [[nodiscard]] glm::vec3 home_position() const { return home_position_; }  // m; infinite until adopted
    [[nodiscard]] bool marker_shown() const { return marker_shown_; }

    // --- commands
    // One check: claim a car, mark it, count the time it is far from the player, bring it home.
    void tick(double dt);
    void adopt(VehicleBase& vehicle);
    // Back at its place, empty; nothing without a car or while it is occupied.
    void bring_home();

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void claim();
    void show_marker(bool on);
    engine::Task<void> home_after_drowning();

    PlayerCarSettings config_;
    bool configured_ = false;
    engine::ObjectRef<VehicleBase> car_;
    glm::vec3 home_position_;
    double home_yaw_ = 0.0;
    double away_ = 0.0;
    double check_timer_ = CHECK_PERIOD;
    bool marker_shown_ = false;
    engine::io::Json marker_data_;   // {"label": "repere"}, made once
    // The place point, looked up once per world reference: the checks allocate nothing.
    std::optional<MissionPoint> place_point_;
    std::optional<glm::dvec2> place_reference_;
};

}  // namespace game
