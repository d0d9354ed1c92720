#pragma once
// MissionObjective: the base of the objects that play a mission's steps. The engine starts one
// per step, steps it at its wake period while it is RUNNING, and cleans it up exactly once.

#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

class MissionEngine;
class MissionRun;

class MissionObjective {
public:
    enum class Status { RUNNING, DONE, FAILED };

    static constexpr double STOP_SPEED = 1.5;     // m/s
    static constexpr double STOP_TIME = 1.0;      // s
    static constexpr double GUIDE_MOVE_M = 1.0;   // m
    static constexpr double TARGET_MOVE_M = 10.0; // m

    virtual ~MissionObjective() = default;

    // --- what a step type may change
    [[nodiscard]] virtual double wake_period() const { return 0.25; }  // s
    [[nodiscard]] virtual Json zone() const { return Json::object(); }
    virtual Status step(double dt);
    [[nodiscard]] virtual Json guide() const { return Json::object(); }
    [[nodiscard]] virtual Json targets() const;
    [[nodiscard]] virtual std::string progress() const;
    virtual void cleanup() { free_props(); }
    [[nodiscard]] virtual std::string action_hint(glm::dvec2 /*at*/) const { return ""; }
    [[nodiscard]] virtual std::string talk_target(glm::dvec2 /*at*/) const { return ""; }
    virtual bool on_action(glm::dvec2 /*at*/) { return false; }

    // --- shared helpers
    void start(MissionRun* run, Json params, MissionEngine* service);
    // Cleans up once: later calls do nothing.
    void finish();
    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] Json full_guide() const;
    [[nodiscard]] static bool guide_changed(const Json& old_guide, const Json& new_guide);
    [[nodiscard]] std::string words(std::string_view key, const std::vector<std::string>& args = {}) const;
    int place_prop(std::string_view kind, const Json& at);
    void free_props();
    [[nodiscard]] Json target(std::string_view ref, bool on_road = false) const;
    // The caller keeps `timer` (s) between calls.
    bool stopped_near(NodeRef car, glm::dvec2 at, double radius, double dt, double& timer) const;

    [[nodiscard]] MissionRun* run() const { return run_; }
    [[nodiscard]] const Json& params() const { return params_; }
    [[nodiscard]] MissionEngine* service() const { return service_; }
    [[nodiscard]] const std::string& fail_reason() const { return fail_reason_; }

protected:
    virtual void _begin() {}
    void set_fail_reason(std::string reason) { fail_reason_ = std::move(reason); }

private:
    MissionRun* run_ = nullptr;
    Json params_ = Json::object();
    MissionEngine* service_ = nullptr;
    std::string fail_reason_;
    std::vector<int> props_;
    bool finished_ = false;
};

// An objective that answers a choice on screen (the engine passes the player's pick on).
class ChoiceObjective {
public:
    virtual ~ChoiceObjective() = default;
    virtual void choose(int index) = 0;
};

}  // namespace game::missions
