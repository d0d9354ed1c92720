#pragma once
// MissionEngine: the node that plays missions, one at a time. It steps the running step's
// objective, tests the failure causes every frame, ends the run with a result, pays it and
// keeps the player's progress. It reaches the game only through its world port; without one
// it makes a stand-alone world. It joins the group "missions", where the save finds its
// section (the player's progress and the mission in progress).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "src/missions/moteur/mission_objective.h"
#include "src/missions/moteur/mission_progress.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/mission_world.h"
#include "src/profiles/contracts/save_section.h"

namespace game::missions {

class MissionCatalogue;
class MissionRegistry;

class MissionEngine : public engine::Node, public WorldJumpListener, public SaveSection {
public:
    static constexpr int FEATURED = 3;                // missions
    static constexpr double FEATURED_HOURS = 2.0;     // game hours
    static constexpr int64_t SELECTION_SEED = 0;
    static constexpr double GUIDE_PERIOD = 0.25;      // s
    static constexpr double WORLD_PERIOD = 1.0;       // s
    static constexpr double LINE_S = 3.5;             // s
    static constexpr double LINE_PER_CHAR_S = 0.05;   // s per character
    static constexpr double MEET_RADIUS = 40.0;       // m
    static constexpr double ACTOR_SPAWN_M = 150.0;    // m
    static constexpr double SPAWN_RETRY_S = 0.5;      // s

    // The catalogue and registry outlive the engine; `world` may be null (a stand-alone world
    // is made on entering the scene, or at the first start outside one).
    MissionEngine(const MissionRegistry& registry, MissionCatalogue& catalogue, MissionWorld* world = nullptr);
    ~MissionEngine() override;

    // --- the port
    void set_world(MissionWorld* world);
    [[nodiscard]] MissionWorld* world() const { return world_; }

    // --- runs
    [[nodiscard]] std::string availability(std::string_view id, const Json& options = Json::object());
    // `giver`: the street giver already standing there; it plays the option "role" (default the
    // definition's giver role).
    bool start(std::string_view id, const Json& options = Json::object(), NodeRef giver = {});
    using engine::Node::start;  // the node's tasks
    void step(double dt);
    void abandon(std::string_view reason = "abandon");
    void fail(std::string_view reason);
    bool retry();
    void on_world_jump() override;
    void wake() { woken_ = true; }
    [[nodiscard]] MissionRun* current() const { return current_ && current_->is_active() ? current_.get() : nullptr; }
    [[nodiscard]] MissionRun* last() const { return last_.get(); }
    [[nodiscard]] bool running() const { return current() != nullptr; }
    [[nodiscard]] MissionProgress& progress() { return progress_; }
    [[nodiscard]] const MissionProgress& progress() const { return progress_; }
    [[nodiscard]] bool has_unlock(std::string_view id) const { return progress_.has_unlock(id); }

    // --- the save section and the progress
    // The progress's section, with the mission in progress at its checkpoint under "en_cours".
    [[nodiscard]] Json to_save() const override;
    // Abandons a run, loads the progress and keeps the saved mission to resume at the end of
    // the frame.
    void from_save(const Json& section) override;
    // Starts the mission kept by the last load; false when none is pending or it is refused.
    bool resume();
    [[nodiscard]] bool resume_pending() const { return pending_resume_.has_value(); }
    // Forgets everything (a new game).
    void reset();
    // Records a place discovery once, paying `cents` when above 0.
    bool discover(std::string_view id, int64_t cents = 0);
    // The featured offers in draw order, drawn again when those in force no longer hold.
    [[nodiscard]] std::vector<Json> featured();
    // The missions won, newest win first, with their return delay.
    [[nodiscard]] std::vector<Json> done_list() const;
    int64_t selection_seed = SELECTION_SEED;

    // --- facts and conditions
    [[nodiscard]] Json facts(const MissionRun* run) const;
    [[nodiscard]] bool conditions_met(const Json& conditions, const Json& facts) const;
    // The missions the player may start now, sorted by id, without the running one.
    [[nodiscard]] std::vector<Json> proposals();
    [[nodiscard]] Json eligibility_context();
    [[nodiscard]] std::string text_in(const Json& value, std::string_view tone) const;

    // --- actors
    void move_actor(std::string_view role, const Json& where);
    bool walk_actor(std::string_view role, const std::vector<glm::dvec3>& points, double speed = 1.4);
    void hold_actor(std::string_view role);
    bool fight(std::string_view role);
    [[nodiscard]] bool fight_won(std::string_view role) const;
    bool make_hostile(std::string_view role, const Json& opts = Json::object());
    [[nodiscard]] std::string hostile_state(std::string_view role) const;
    [[nodiscard]] int actor_hits(std::string_view role) const;
    void calm_actor(std::string_view role);
    void on_boarded(std::string_view role, NodeRef handler, NodeRef car);
    void on_alighted(std::string_view role);

    // --- lines, choices, interaction
    void say(std::string_view who, std::string_view text);
    void say_for(std::string_view who, std::string_view text, double seconds = 0.0);
    void ask(std::string_view who, std::string_view question, const std::vector<std::string>& options);
    void choose(int index);
    bool try_talk(glm::dvec2 at);
    bool interact(glm::dvec2 at) { return try_talk(at); }
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const;
    [[nodiscard]] std::string talk_hint(glm::dvec2 at) const;

    // --- guidance and markers
    [[nodiscard]] double remaining_m() const;
    int show_marker(std::string_view kind, const Json& at);
    void mark_done(int id);
    void remove_marker(int id);
    [[nodiscard]] static std::string distance_text(double metres);
    [[nodiscard]] static std::string clock_text(double seconds);
    [[nodiscard]] const Json& shown_guide() const { return target_; }

    // --- forwarding to the port for objectives
    [[nodiscard]] glm::dvec2 player_xz() const { return world_->player_xz(); }
    [[nodiscard]] NodeRef driven_car() const { return world_->driven_car(); }
    [[nodiscard]] NodeRef current_vehicle() const { return world_->current_vehicle(); }
    [[nodiscard]] NodeRef transport() const { return world_->transport(); }
    [[nodiscard]] Json transport_line(NodeRef v) const { return world_->transport_line(v); }
    [[nodiscard]] glm::dvec3 vehicle_velocity(NodeRef v) const { return world_->vehicle_velocity(v); }
    [[nodiscard]] bool vehicle_landed(NodeRef v) const { return world_->vehicle_landed(v); }
    [[nodiscard]] bool in_water() const { return world_->in_water(); }
    [[nodiscard]] double water_level(glm::dvec2 xz) const { return world_->water_level(xz); }
    [[nodiscard]] Json view() const { return world_->view(); }
    [[nodiscard]] NodeRef find_vehicle(std::string_view name) const { return world_->find_vehicle(name); }
    [[nodiscard]] Json snap_to_road(glm::dvec2 xz) const { return world_->snap_to_road(xz); }
    NodeRef make_passenger(Callback on_boarded) { return world_->make_passenger(std::move(on_boarded)); }
    [[nodiscard]] double game_hours() const { return world_->game_hours(); }
    [[nodiscard]] int64_t home_count(std::string_view what, std::string_view id = "") const { return world_->home_count(what, id); }
    [[nodiscard]] Json home_place(std::string_view which) const { return world_->home_place(which); }
    [[nodiscard]] int64_t money() const { return world_->money(); }
    bool spend(int64_t cents, std::string_view reason = "mission") { return world_->spend(cents, reason); }

    // --- what the HUD shows
    [[nodiscard]] const std::string& progress_text() const { return progress_text_; }
    [[nodiscard]] const std::string& line_who() const { return line_who_; }
    [[nodiscard]] const std::string& line_text() const { return line_text_; }
    [[nodiscard]] const std::vector<std::string>& choice_options() const { return choice_options_; }

    engine::Signal<MissionRun&> mission_started;
    engine::Signal<MissionRun&> step_changed;
    engine::Signal<const std::string&, const std::string&, const std::vector<std::string>&> choice_changed;
    engine::Signal<const std::string&> objective_progress;
    engine::Signal<const std::string&, const std::string&> line_changed;
    engine::Signal<const Json&> mission_finished;
    engine::Signal<const std::string&> mission_failed;
    engine::Signal<> library_changed;
    engine::Signal<const std::string&, int64_t> discovery_made;

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    // Consulted only while no run exists: the street givers of the game.
    virtual bool _idle_interact(glm::dvec2 /*at*/) { return false; }
    [[nodiscard]] virtual std::string _idle_hint(glm::dvec2 /*at*/) const { return ""; }

private:
    // A failure rule of the definition, read once at start so that the frame test allocates nothing.
    struct FailRule {
        int kind = -1;  // index in the rule types, -1 for an unknown type (never fails)
        int from_rank = 0;
        std::vector<std::string> steps;
        bool has_seconds = false;
        double seconds = 0.0;
        std::string step;
        int max_stars = 0;
        std::string cible;
    };

    // The mission a load keeps until the end of its frame.
    struct PendingResume {
        std::string id;
        int step = 0;
        int64_t variant_n = 0;
        bool replay = false;
        Json facts = Json::object();
    };

    [[nodiscard]] Json selection_context();
    void ensure_world();
    void read_rules(const MissionRun& run);
    [[nodiscard]] std::string rule_failure(const MissionRun& run) const;
    void start_step(int index);
    void advance();
    void succeed();
    void end_failed(MissionRun::State state, std::string_view reason);
    void build_result(MissionRun& run);
    void cleanup_run(MissionRun& run);
    void drop_objective(MissionRun& run);
    void update_actors(double dt);
    void check_world(MissionRun& run);
    void update_guidance(double dt);
    void show_guide(const Json& guide);
    void refresh_progress();
    void set_progress_text(const std::string& text);
    void place_actors_of_definition(MissionRun& run);

    const MissionRegistry& registry_;
    MissionCatalogue& catalogue_;
    MissionWorld* world_ = nullptr;
    std::unique_ptr<MissionWorld> own_world_;
    std::shared_ptr<MissionRun> current_;
    std::shared_ptr<MissionRun> last_;
    MissionProgress progress_;
    std::optional<PendingResume> pending_resume_;
    std::vector<FailRule> rules_;
    int run_rank_ = 0;  // rank of the run's tone, for the rules' audience filter
    // Objectives dropped while their own step runs: destroyed once that step has returned.
    std::vector<std::unique_ptr<MissionObjective>> dying_;
    int stepping_ = 0;
    Json target_ = Json::object();
    std::string progress_text_;
    std::string line_who_;
    std::string line_text_;
    std::vector<std::string> choice_options_;
    double wake_countdown_ = 0.0;   // s
    bool woken_ = false;
    double pending_ = 0.0;          // s not yet given to the objective
    double guide_countdown_ = 0.0;  // s
    double spawn_countdown_ = 0.0;  // s
    double world_countdown_ = 0.0;  // s
    bool has_deadline_ = false;
    double line_deadline_ = 0.0;    // s of run time
};

}  // namespace game::missions
