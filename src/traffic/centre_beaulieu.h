#pragma once
// CentreBeaulieu: the shopping centre's interior, a child of the "centre_beaulieu" landmark's
// body at its origin, so its frame is the plan frame (plan point [x, y] at height z above the
// base is the local point (x, z, −y)). It renames itself "CentreBeaulieuInterieur", lights the
// gallery, readies the car park under the gallery slab (its meshes end near the building; eight
// lights follow the camera inside it; its parked cars, owner −2 of the parked-car layer, exist
// only while the camera is near) and builds the escalators. The camera is checked twice a second.
// It lives in traffic because its cars are records of the parked-car layer. Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"
#include "src/traffic/parked_cars.h"

namespace engine {
class Light3D;
}

namespace game {

class Escalator;

class CentreBeaulieu : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "CentreBeaulieuInterieur";
    static constexpr const char* DATA_PATH = "interieurs/centre_beaulieu.json";  // in the data folder
    static constexpr const char* PLAN_PATH = "landmarks/centre_beaulieu.json";
    static constexpr const char* PARKING_PREFIX = "CentreBeaulieu_parking_";
    static constexpr glm::vec3 COLOR{1.0F, 0.95F, 0.86F};
    static constexpr double ENERGY = 1.4;
    static constexpr double RANGE = 20.0;         // m
    static constexpr double FADE_BEGIN = 45.0;    // m from the camera where a gallery light starts fading
    static constexpr double FADE_LENGTH = 20.0;   // m over which it fades out
    static constexpr double PARKING_RANGE = 160.0;  // m, the car-park meshes' reach before the content's scale
    static constexpr int PARK_LIGHTS = 8;
    static constexpr glm::vec3 PARK_LIGHT_COLOR{0.92F, 0.96F, 1.0F};
    static constexpr double PARK_LIGHT_ENERGY = 1.2;
    static constexpr double PARK_LIGHT_RANGE = 14.0;  // m
    static constexpr double PARK_LIGHT_DROP = 0.2;    // m, a car-park light hangs this far below its point
    static constexpr double PARK_CHECK = 0.5;         // s between two camera checks
    static constexpr int CARS_OWNER = ParkedCars::MALL_OWNER;
    static constexpr double CARS_NEAR = 50.0;    // m from the footprint: the cars come below it
    static constexpr double CARS_FAR = 80.0;     // m: they go beyond it
    static constexpr double SLAB_BOTTOM = 4.6;   // m above the base: the car park is below it

    // `data_path` and `plan_path` are in the data folder.
    explicit CentreBeaulieu(std::string data_path = DATA_PATH, std::string plan_path = PLAN_PATH);
    ~CentreBeaulieu() override;

    // --- class level
    // The interior for the landmark row's "script" "CentreBeaulieuInterieur", else null.
    [[nodiscard]] static std::unique_ptr<engine::Node3D> behaviour_for(std::string_view script);
    // The interior file as an object; an empty one, with "CentreBeaulieu: <path> introuvable",
    // when it is missing or holds no object.
    [[nodiscard]] static engine::io::Json load_data(std::string_view path = DATA_PATH);
    // The gallery light points of the file, in the node frame.
    [[nodiscard]] static std::vector<glm::vec3> light_positions(std::string_view path = DATA_PATH);
    // m, where the car-park meshes end for a content range scale (clamped to 0.7 .. 1.0).
    [[nodiscard]] static double parking_range(double range_scale);
    // The energy of a gallery light `distance` m from the camera.
    [[nodiscard]] static double gallery_energy(double distance);

    // --- the rules, in the node frame
    // Under the slab and inside a footprint of three points or more.
    [[nodiscard]] bool in_parking(glm::vec3 local) const;
    // m from the point's (x, z) to the footprint; 0 inside it or without a footprint.
    [[nodiscard]] double footprint_distance(glm::vec3 local) const;
    // One car record per occupied stall of `data` (flag not 0), in file order; none out of a scene.
    [[nodiscard]] std::vector<ParkedCar> parked_cars(const engine::io::Json& data) const;

    // --- switches
    // On: the layer gets fresh copies of the car records under CARS_OWNER; off: they are removed.
    void set_cars(bool on);
    // Shows or hides the car-park meshes and the escalators' looks, starts or stops the camera
    // check, and switches the cars.
    void set_parking_enabled(bool on);
    // The camera check at a world point: cars by the distance, car-park lights at the nearest
    // points under the slab, gallery lights faded by the distance.
    void check_camera(glm::vec3 camera_world);

    // The escalators built, in file order.
    std::vector<Escalator*> escalators;

    [[nodiscard]] bool cars_on() const { return cars_on_; }
    [[nodiscard]] const std::vector<ParkedCar>& car_records() const { return cars_; }
    [[nodiscard]] const std::vector<engine::Light3D*>& park_lights() const { return park_lights_; }
    [[nodiscard]] const std::vector<engine::Light3D*>& gallery_lights() const { return gallery_; }
    [[nodiscard]] const std::vector<glm::vec3>& candidate_points() const { return candidates_; }
    [[nodiscard]] const std::vector<glm::dvec2>& footprint() const { return footprint_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void set_up();
    void prepare_parking_meshes();
    void build_escalators(const engine::io::Json& data);
    void prepare_park_lights(const engine::io::Json& data);

    std::string data_path_;
    std::string plan_path_;
    bool set_up_ = false;
    bool cars_on_ = false;
    bool parking_enabled_ = true;
    double countdown_ = 0.0;
    std::vector<engine::Light3D*> gallery_;
    std::vector<engine::Light3D*> park_lights_;
    std::vector<engine::Node3D*> parking_meshes_;
    engine::Node3D* visual_ = nullptr;
    std::vector<glm::vec3> candidates_;
    std::vector<std::pair<float, int>> order_;  // the check's sort, kept to allocate nothing
    std::vector<glm::dvec2> footprint_;
    std::vector<ParkedCar> cars_;
};

}  // namespace game
