#pragma once
// TrainVehicle: one train made of rigid sections on a route of the train network: a high-speed
// set ("tgv"), a regional unit ("regiolis", "agc") or a freight train ("fret"). Built on the
// tram set (sections as kinematic bodies, motion along the line, doors, stops, seat and exit,
// the ridable contract), it adds its kind's model, layout, floor and seat section, the trains'
// motion values, levels of detail with shadow proxies, sections hidden in tunnels, the tunnel
// glass the rider sees through while underground, and a hold at a platform. Main thread.

#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/train/train_tracks.h"
#include "src/tram/tram_vehicle.h"

namespace engine {
class Material;
class MeshInstance3D;
class SceneTree;
}  // namespace engine

namespace game {

class TrainVehicle : public TramVehicle {
public:
    static constexpr std::string_view DEFAULT_KIND = "regiolis";
    static constexpr std::array<std::string_view, 4> KINDS = {"tgv", "regiolis", "agc", "fret"};
    static constexpr std::array<std::string_view, 2> INTERIOR_KINDS = {"regiolis", "agc"};
    static constexpr std::string_view MODELS = "assets/models/train";
    static constexpr const char* GROUP = "trains";
    static constexpr float WIDTH_TRAIN = 2.95f;         // m
    static constexpr float HEIGHT_TRAIN = 4.3f;         // m
    static constexpr double MAX_LENGTH = 200.0;         // m, the longest train junctions allow for
    static constexpr float SEATED_EYE = 1.2f;           // m, a seated rider's eye in the interior kinds
    static constexpr float LOD0_RANGE = 50.0f;          // m, the detailed near model (windows, interior)
    static constexpr float LOD1_RANGE = 320.0f;         // m, the middle model
    static constexpr float TRAIN_VISIBLE_RANGE = 1600.0f;  // m, the far model

    // The kind a text names: one of KINDS, else "regiolis".
    [[nodiscard]] static std::string_view kind_of(std::string_view text);
    [[nodiscard]] static std::span<const TramSection> layout_of(std::string_view kind);
    [[nodiscard]] static float floor_of(std::string_view kind);
    [[nodiscard]] static int seat_of(std::string_view kind);
    [[nodiscard]] static bool has_interior(std::string_view kind);
    // m, the total section length of a kind ("regiolis" for any other text).
    [[nodiscard]] static double length_of_kind(std::string_view kind);
    [[nodiscard]] static TramBody body_of(std::string_view kind);
    [[nodiscard]] static TramMotionSettings motion_of(std::string_view kind);

    explicit TrainVehicle(std::string_view kind = DEFAULT_KIND, std::string name = "Train");

    [[nodiscard]] std::string_view kind() const { return kind_; }
    // Tunnel spans of its route, where sections are hidden (set by the network before each start).
    std::vector<DistanceSpan> tunnels;
    // Whether it stops at the route's stops (a service's "stops"; freight never does).
    bool stops = true;

    // The base start; a freight train or a service that does not stop runs to the line's end.
    void start_on(std::shared_ptr<TramLine> line, double head_distance) override;
    // Runs again from where it stands toward `stops` (kept by the caller) and an end short of the
    // line's; fires no arrival for the change.
    void run_to(std::span<const TramStop> stops, double end);
    // One step of `delta` s, for a caller that drives the trains by itself.
    void simulate(double delta) { advance(delta); }
    // Stops at once where it is and stands with its doors open for `seconds`; fires no arrival.
    void hold(double seconds);
    // The base placement, then the tunnel hiding and the rider's tunnel view.
    void place() override;
    void park() override;
    // A seated rider looks from the kind's eye height, with no camera arm.
    [[nodiscard]] bool is_train() const override { return true; }
    // The rider's section: `rider_part` when it is a section, else the seat section.
    [[nodiscard]] int rider_car() const;
    // Seats or removes the passengers of the sections' rooms.
    void set_passengers(bool on);
    [[nodiscard]] const std::vector<engine::ObjectRef<engine::Node3D>>& passengers() const { return passengers_; }
    static constexpr double PASSENGER_CHECK = 0.5;  // s of wall-clock time between two passenger checks
    // Whether section i is hidden in a tunnel now.
    [[nodiscard]] bool part_hidden(int i) const;
    // The section whose windows show the tunnel glass, or -1.
    [[nodiscard]] int tunnel_view_part() const { return tunnel_view_on_ ? tunnel_view_part_ : -1; }

    // Class-wide: detailed near models of every train; re-applies the levels of detail of every
    // node of the group "trains" in `tree`.
    static void set_windows(engine::SceneTree* tree, bool on);
    static inline bool windows_on = true;

    // The shared materials, made once.
    [[nodiscard]] static std::shared_ptr<engine::Material> body_material();
    [[nodiscard]] static std::shared_ptr<engine::Material> glass_material();
    [[nodiscard]] static std::shared_ptr<engine::Material> tunnel_glass_material();
    // Forgets the shared materials (tests).
    static void clear_materials();

    // What casts the train's shadows now: the casters and the shadow-only proxies.
    [[nodiscard]] const std::vector<engine::MeshInstance3D*>& shadow_casters() const { return casters_; }
    [[nodiscard]] const std::vector<engine::MeshInstance3D*>& shadow_proxies() const { return proxies_; }

protected:
    void _exit_tree() override;
    // The base step; a train standing still is not laid again, so its passengers are checked here too.
    void _physics_process(double delta) override;
    void _build_parts() override;
    void _update_shadows() override;
    // The levels of detail of every section's geometry, its proxies and its shadow casters.
    void _apply_ranges();
    void _set_tunnel_view(int part, bool on);

private:
    void apply_shadow_state(bool on);
    [[nodiscard]] bool ridden() const;
    // Whether PASSENGER_CHECK has passed since the last check.
    [[nodiscard]] bool passengers_due() const;
    void update_passengers(bool riding);
    // Whether the train wants seated passengers now: ridden, or near the camera and in view.
    [[nodiscard]] bool passengers_wanted(bool riding);

    std::string_view kind_;
    std::vector<TramStop> no_stops_;
    std::vector<bool> hidden_;
    std::vector<engine::MeshInstance3D*> casters_;
    std::vector<engine::MeshInstance3D*> proxies_;
    std::vector<engine::MeshInstance3D*> tunnel_meshes_;
    int tunnel_view_part_ = -1;
    bool tunnel_view_on_ = false;
    bool train_shadows_on_ = true;
    std::vector<engine::ObjectRef<engine::Node3D>> passengers_;
    std::chrono::steady_clock::time_point passengers_checked_{};
};

}  // namespace game
