#pragma once
// MissionRun: the record of one play of one mission. The engine owns it (as its current run,
// then as its last one); objectives read and write it while their step runs. Actors, vehicles
// and client handlers belong to the world and are only referenced.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/driving_score.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

class MissionCatalogue;
class MissionObjective;

class MissionRun {
public:
    enum class State { PROPOSED, RUNNING, SUCCEEDED, FAILED, ABANDONED };

    // `catalogue` gives the texts (nullptr: literals and texts by tone only); `world` resolves
    // places (nullptr: none resolves).
    MissionRun(Json definition, std::string tone = "tout_public", const MissionCatalogue* catalogue = nullptr,
               const MissionWorld* world = nullptr);
    ~MissionRun();
    MissionRun(const MissionRun&) = delete;
    MissionRun& operator=(const MissionRun&) = delete;

    [[nodiscard]] const Json& steps() const;
    [[nodiscard]] const Json& aliases() const;
    [[nodiscard]] Json place(std::string_view ref) const;
    [[nodiscard]] std::string text(const Json& value) const;
    [[nodiscard]] std::string title() const;
    [[nodiscard]] const Json& actor_def(std::string_view role) const;
    [[nodiscard]] std::string actor_name(std::string_view role) const;
    [[nodiscard]] NodeRef actor(std::string_view role) const;
    [[nodiscard]] NodeRef vehicle(std::string_view id) const;
    [[nodiscard]] bool is_active() const { return state == State::RUNNING; }
    [[nodiscard]] int step_index_of(std::string_view step_id) const;
    [[nodiscard]] std::vector<int> checkpoint_indices() const;
    // The id of the current step, "" when none.
    [[nodiscard]] const std::string& step_id() const { return step_id_; }
    // Facts that a retry or a save keeps: texts, whole numbers, reals and booleans, less the
    // run's two clocks.
    [[nodiscard]] Json kept_facts() const;
    // Sets the current step (index and dictionary); the step's id is cached for every frame.
    void set_step(int index, const Json& step_dict);

    Json def;
    std::string id;
    State state = State::PROPOSED;
    int step_index = -1;
    Json step = Json::object();
    std::unique_ptr<MissionObjective> objective;
    double elapsed = 0.0;       // s
    double step_elapsed = 0.0;  // s
    Json facts = Json::object();
    std::string tone = "tout_public";
    std::string via = "telephone";
    std::vector<std::pair<std::string, NodeRef>> actors;        // by role, in arrival order
    std::vector<std::pair<std::string, Json>> actor_places;     // by role, in record order
    Json talked = Json::object();
    NodeRef passenger;
    std::string passenger_role;
    NodeRef passenger_car;
    std::unique_ptr<DrivingScore> score;
    double chrono_start = -1.0;  // s of run time, -1 without chrono
    int checkpoint = 0;
    Json result = Json::object();
    std::string fail_reason;
    std::string variant;
    int64_t variant_n = 0;
    bool replay = false;
    std::vector<int> props;
    bool lively = false;
    Json met = Json::object();
    Json words = Json::object();
    std::vector<std::pair<std::string, NodeRef>> vehicles;
    int arrests0 = 0;
    int crashes0 = 0;
    std::string next_step;

    // Records (or replaces) the place of a role, keeping the order of first record.
    void set_actor_place(std::string_view role, Json where);
    void set_actor(std::string_view role, NodeRef node);
    void set_vehicle(std::string_view vid, NodeRef node);

private:
    const MissionCatalogue* catalogue_ = nullptr;
    const MissionWorld* world_ = nullptr;
    std::string step_id_;
};

}  // namespace game::missions
