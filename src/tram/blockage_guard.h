#pragma once
// BlockageGuard: the jam watchdog of one guided network. Every half second it looks at the
// vehicles standing still away from a stop, follows each one's chain of causes (the vehicle
// ahead, the holder of the junction ahead) to the vehicle at its head, and has that head act: it
// honks, flags a road-traffic car standing in the way, tows an abandoned car beside the track
// once nobody sees it, and once it has stood at the head of its own chain for two minutes out of
// sight, has the network park it (the network starts it again later). A vehicle held by the
// player, or by a car someone sits in, only honks.
//
// The network owns its guard and steps it every physics tick, after its junction traffic.
// Main thread only.

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Camera3D;
namespace audio {
class AudioClip;
class AudioPlayer3D;
}  // namespace audio
}  // namespace engine

namespace game {

class GuidedVehicle;
class TramLine;
class TramTraffic;

// What the guard needs of the network it watches (trams, buses, trains).
class GuardedNetwork {
public:
    virtual ~GuardedNetwork() = default;

    // The vehicles to watch, parked ones included.
    [[nodiscard]] virtual std::span<const GuidedVehicle* const> guard_vehicles() const = 0;
    [[nodiscard]] virtual std::span<const std::shared_ptr<TramLine>> guard_lines() const = 0;
    // Parks the vehicle, forgets it in the traffic and queues it to start again on its line.
    virtual void guard_park(const GuidedVehicle& vehicle) = 0;
    [[nodiscard]] virtual TramTraffic& guard_traffic() = 0;
    // The network's node: its scene, its camera, the parent of the horn.
    [[nodiscard]] virtual engine::Node3D& guard_node() = 0;
};

// Why a vehicle stands: "player", "car", "loose", "other" (the blocker's kind), "wait" (the
// vehicle at the head waits for something that moves) or "cycle" (vehicles waiting on each
// other); the node in the way (none for "wait" and "cycle"), and the vehicle at the head.
struct BlockageCause {
    std::string_view kind;
    engine::ObjectRef<engine::Node> node;
    const GuidedVehicle* root = nullptr;
};

// The horn of a guard, "KlaxonBlocage" under its network: one positional player moved to the
// vehicle that honks.
class BlockageHorn : public engine::Node3D {
public:
    BlockageHorn();
    ~BlockageHorn() override;
    // Plays the clip from `at` at `pitch`.
    void sound(glm::vec3 at, float pitch, std::shared_ptr<const engine::audio::AudioClip> clip);
    [[nodiscard]] const engine::audio::AudioPlayer3D& player() const { return *player_; }
    [[nodiscard]] int plays() const { return plays_; }

private:
    std::unique_ptr<engine::audio::AudioPlayer3D> player_;
    int plays_ = 0;
};

class BlockageGuard {
public:
    static constexpr double PERIOD = 0.5;             // s between two inspections
    static constexpr double HONK_AFTER = 3.0;         // s held before the first honk
    static constexpr double HONK_EVERY = 10.0;        // s of held time between honks
    static constexpr double TOW_AFTER = 30.0;         // s held before an abandoned car may be towed
    static constexpr double DEADLOCK_AFTER = 120.0;   // s at the head of its own chain before parking
    static constexpr std::array<double, 4> SIDE_OFFSETS = {4.5, 6.0, 8.0, 10.0};  // m, tried in order
    static constexpr double SIDE_CLEAR = 3.2;         // m from every line for a towing spot
    static constexpr double HIDDEN_DISTANCE = 320.0;  // m from the camera beyond which a point is hidden
    static constexpr double HIDDEN_MARGIN = 4.0;      // m outside the view volume beyond which it is hidden
    static constexpr double HELD_SPEED = 0.05;        // m/s below which a vehicle may be held
    static constexpr double HIDDEN_LIFT = 1.5;        // m above a section of the point tested for sight
    static constexpr double SPOT_LIFT = 0.3;          // m above the ground of a towed car
    static constexpr float HORN_RANGE = 150.0f;       // m
    static constexpr float HORN_UNIT = 8.0f;          // m, attenuation unit size
    static constexpr float HORN_LIFT = 2.0f;          // m above the first section
    static constexpr const char* HORN_NAME = "KlaxonBlocage";
    static constexpr const char* CLASS = "BlockageGuard";

    explicit BlockageGuard(GuardedNetwork& network);
    ~BlockageGuard();
    BlockageGuard(const BlockageGuard&) = delete;
    BlockageGuard& operator=(const BlockageGuard&) = delete;

    // --- hooks, unset by default, each replacing the built-in behaviour
    std::function<bool(glm::dvec3)> hidden;               // true when the point is hidden from the player
    std::function<void(const GuidedVehicle&)> honk;       // the vehicle honks
    std::function<bool(engine::Node&)> mark_car;          // true when the car was flagged
    // The horn played (the train sounds' two-tone horn, given by the scene that assembles the
    // networks); none: honks are counted, not heard.
    static inline std::function<std::shared_ptr<const engine::audio::AudioClip>()> horn_clip;

    // --- stepping
    // Every physics tick; inspects every PERIOD s.
    void update(double delta);

    // --- reading
    // Counters "honks", "towed", "removed", "cars_signalled", "parked", "cycles".
    [[nodiscard]] const std::map<std::string, int, std::less<>>& stats() const { return stats_; }
    [[nodiscard]] int stat(std::string_view name) const;
    // The cause text of each held vehicle handled, "kind (name)".
    [[nodiscard]] std::map<const GuidedVehicle*, std::string> causes() const;
    // The cause text of one vehicle; empty when it is not held.
    [[nodiscard]] std::string_view cause_text(const GuidedVehicle& vehicle) const;
    // s the vehicle has been held as of the last inspection; 0 when it was not held then.
    [[nodiscard]] double held_time(const GuidedVehicle& vehicle) const;
    // The chain of causes from the vehicle to the one at its head.
    [[nodiscard]] BlockageCause cause_of(const GuidedVehicle& vehicle) const;
    // Held: slower than HELD_SPEED and neither dwelling nor finished.
    [[nodiscard]] static bool is_held(const GuidedVehicle& vehicle);
    // The kind of a node in the way: "player", "car", "loose" or "other".
    [[nodiscard]] static std::string_view kind_of(const engine::Node& blocker);

    // --- commands
    // Moves an unoccupied car beside the track, or clears it away.
    void tow(engine::Node& node);
    // A ground point beside the line nearest `position`, clear of every line and of water; none
    // when all eight tries fail.
    [[nodiscard]] std::optional<glm::dvec3> side_spot(glm::dvec3 position) const;
    // True with no camera, beyond HIDDEN_DISTANCE from it or HIDDEN_MARGIN outside its view.
    [[nodiscard]] static bool hidden_from(const engine::Camera3D* camera, glm::dvec3 position);

private:
    struct Record {
        const GuidedVehicle* vehicle = nullptr;
        engine::ObjectRef<engine::Node> node;
        double held = 0.0;                                          // s
        double last_honk = -std::numeric_limits<double>::infinity();  // held time of the last honk
        const GuidedVehicle* root = nullptr;
        double root_time = 0.0;                                     // s with that root
        std::string cause;
        bool seen = false;
    };

    // True when the handling parked the vehicle.
    bool handle(Record& record);
    void sound_horn(const GuidedVehicle& vehicle);
    bool flag_car(engine::Node& car);
    [[nodiscard]] bool is_hidden(glm::dvec3 position) const;
    [[nodiscard]] bool whole_hidden(const GuidedVehicle& vehicle) const;
    // The vehicle of the watched list that `v` is, when it still stands in it.
    [[nodiscard]] bool watched(const GuidedVehicle* v) const;
    [[nodiscard]] std::span<const Record> live() const { return {records_.data(), live_}; }
    // Drops the records not seen held in this inspection, keeping the order of the others.
    void drop_dead();
    [[nodiscard]] Record* record_of(const GuidedVehicle* v);
    [[nodiscard]] const Record* record_of(const GuidedVehicle* v) const;
    void count(std::string_view name);

    GuardedNetwork* network_;
    std::map<std::string, int, std::less<>> stats_;
    std::vector<Record> records_;                       // the live ones first, in the order made
    size_t live_ = 0;                                   // live records
    mutable std::vector<const GuidedVehicle*> visited_;  // scratch of cause_of
    engine::ObjectRef<engine::Node> horn_;
    double gathered_ = 0.0;                             // s since the last inspection
    double step_ = 0.0;                                 // s, this inspection's step
};

}  // namespace game
