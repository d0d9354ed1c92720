#pragma once
// What the train ride scenarios share: the railway cleared for the ridden train and given back
// afterwards (dispatch, other vehicles, road traffic, on every way out), the arrival
// announcement read for its tram lines, the window views of a ride, and where a seated
// passenger's camera stands in the car.

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class SceneTree;
}

namespace game {

class ScenarioLauncher;
class TramLine;
class TrainNetwork;
class TrainVehicle;

// The tram lines an announcement "<station> — correspondance tram ligne(s) a, b" names, in its
// order; none when it names no connection.
[[nodiscard]] std::vector<std::string> announced_tram_lines(std::string_view announcement);
// It begins with the station and names `line` among its tram lines (a whole ref: "20" is not "2").
[[nodiscard]] bool announces_connection(std::string_view announcement, std::string_view station, std::string_view line);

// A window view of a ride: the capture's name and the point of the line it looks at.
struct WindowView {
    std::string name;
    double lon = 0.0;
    double lat = 0.0;
};

// The views of a ride not taken yet. `passed` takes off and answers those whose point (world
// x/z) lies within `reach` of the car's centre; `missed` lists those left.
class WindowViews {
public:
    explicit WindowViews(std::vector<WindowView> views);
    // The views passed at `car` (world x/z).
    [[nodiscard]] std::vector<WindowView> passed(glm::dvec2 car, double reach);
    [[nodiscard]] bool empty() const { return left_.empty(); }
    // "[]" or "[["name", lon, lat], …]".
    [[nodiscard]] std::string missed() const;

private:
    struct Left {
        WindowView view;
        glm::dvec2 point;
    };
    std::vector<Left> left_;
};

// How far a camera at `local` (in the seat car's frame: x across, y up from the car's origin,
// z along) lies outside the box a seated passenger's eye may take; negative inside.
struct SeatBox {
    float width = 0.0f;
    float floor_height = 0.0f;
    float eye_height = 0.0f;
    float car_length = 0.0f;
};
[[nodiscard]] double wall_gap(glm::vec3 local, const SeatBox& box, bool along = true);
[[nodiscard]] SeatBox seat_box(const TrainVehicle& train);
// The camera in the seat car's frame.
[[nodiscard]] glm::vec3 camera_in_seat_car(const TrainVehicle& train, glm::vec3 camera);

// m along the route of the seat car's centre.
[[nodiscard]] double seat_distance(const TrainVehicle& train);
// World x/z of the seat car's centre.
[[nodiscard]] glm::dvec2 seat_car_centre(const TrainVehicle& train);

// The railway given to one ridden train while a scenario runs, and given back when it returns,
// whichever way it returns: every running train parked and forgotten by the junctions, the
// queue emptied, every departure put off by `hold` s; optionally the road traffic stopped and
// the other vehicles hidden. Back: the departures count down again from where they stood, the
// vehicles hidden are shown again, the road traffic runs again.
class RailwayHold {
public:
    RailwayHold(engine::SceneTree& tree, TrainNetwork& network, double hold, bool quiet_roads);
    ~RailwayHold();
    RailwayHold(const RailwayHold&) = delete;
    RailwayHold& operator=(const RailwayHold&) = delete;

    // Every departure put off by `hold` s from now (the countdowns given back stay as saved).
    void put_off(double hold);
    // The road traffic back on now (it stays on at the end).
    void roads_back();
    [[nodiscard]] int hidden_count() const { return static_cast<int>(hidden_.size()); }

private:
    engine::ObjectRef<TrainNetwork> network_;
    engine::SceneTree* tree_ = nullptr;
    std::vector<std::pair<std::string, double>> departures_;  // key, countdown when taken
    std::vector<engine::ObjectRef<engine::Node3D>> hidden_;
    bool roads_off_ = false;
};

// Whether the city runs around a scenario as it starts, before it holds anything: road cars
// moving (moved or come since the wait began) and every train departure counting down within
// its service's timetable. Waits up to `seconds` of game time for both; checks both, each named
// after `scenario`.
inline constexpr double CITY_RUNNING_WAIT = 30.0;  // s of game time
[[nodiscard]] engine::Task<void> expect_city_running(ScenarioLauncher& r, std::string scenario, double seconds);
// The departures whose countdown lies within the longest interval of their service (or the
// retry of a service off at this hour), of all `departures`.
[[nodiscard]] int departures_on_timetable(const TrainNetwork& network);

class Player;
// Turns the player's view toward `target`, then `extra` rad further to the left.
void face(Player& player, glm::vec3 target, float extra = 0.0f);

// The clock of the first node of group "day_night" at `hour`, stopped when `freeze`.
void set_clock(engine::SceneTree& tree, double hour, bool freeze);
// Real seconds, also while paused (pictures settle).
[[nodiscard]] engine::Task<void> settle(double seconds);
// Whether the route has a stop (intermediate or terminal) of that name.
[[nodiscard]] bool has_stop(const TramLine& route, std::string_view name);

}  // namespace game
