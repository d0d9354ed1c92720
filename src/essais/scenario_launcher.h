#pragma once
// ScenarioLauncher: the scenario runner, the global node "ScenarioRunner". Idle unless the
// command line names scenarios with "--scenario="; then it waits until the game is playable
// and the slow builders are ready, runs each scenario through the table with a world check,
// resets the world between two, prints a verdict line per scenario and a summary, and quits
// with 0 when all passed, 1 otherwise. A scenario judges the game only through the checks and
// waits below.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/render/image.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/contracts/scenario_run.h"

namespace engine {
class CollisionShape3D;
class SceneTree;
namespace map {
class MapStreamer;
}
}  // namespace engine

namespace game {

class NPCBase;
class Player;
class TramLine;
struct TramStop;
class VehicleBase;

// A render budget of one graphics quality preset: draw calls and primitives of the visible
// and shadow passes together, memory (static and video) when the preset has one.
struct GeometryBudget {
    std::string_view preset;
    int draw_calls = 0;
    int primitives = 0;
    int memory_mb = 0;  // 0: none
};

class ScenarioLauncher : public engine::Node, public ScenarioRun {
public:
    static constexpr double SETTLE_DELAY = 2.0;    // s
    static constexpr double TIMEOUT = 180.0;       // s, longest _wait_until
    static constexpr double AREA_TIMEOUT = 120.0;  // s, longest wait for an area or the whole map
    static constexpr double PLAYER_AREA = 450.0;   // m, radius of the world check
    static constexpr std::array<std::string_view, 5> FULL_MAP{"perf", "perf_ab", "shadows", "helico_perf", "eau_perf"};

    ScenarioLauncher();

    // --- class level
    [[nodiscard]] static std::vector<std::string> parse_scenarios(const engine::os::UserArgs& args);
    [[nodiscard]] bool plays_scenarios() const override { return !parse_scenarios(engine::os::UserArgs::current()).empty(); }

    // --- the run
    engine::Task<void> _run_all(std::vector<std::string> names);
    engine::Task<bool> _run(std::string name);
    engine::Task<void> _reset_world();
    void _check_world(bool full = false);
    engine::Task<void> _wait_full_map();
    void _save_initial_state();

    // --- checks and waits for scenarios
    bool _check(bool condition, std::string_view label);
    void _fail(std::string_view reason);
    void _progress(std::string_view label);
    void _waiting_for(std::string_view label);
    // g++ 12 destroys a lambda written inside a co_await expression twice: one given here in
    // place captures only pointers, numbers, references or ObjectRefs, or is named first.
    // g++ 12 also never runs a wait written in the condition of an `if` or a `while` of a
    // coroutine that declares no variable of its own: the condition reads memory nothing wrote.
    // Such a coroutine names the result first: `const bool built = co_await r._wait_area(...);`.
    // Waits and measures count game time: the seconds the physics ticks simulated, so a slow
    // frame, a loaded machine or a drawn run gives the same verdict. Only the guards against a
    // stalled build (areas, the whole map) count the wall clock.
    [[nodiscard]] engine::Task<bool> _wait_until(std::function<bool()> predicate, double seconds);
    [[nodiscard]] engine::Task<void> _wait_sim(double seconds);
    // s of game time since the game started; a pause (a capture's frames) adds none.
    [[nodiscard]] double _sim_time() const;
    [[nodiscard]] engine::Task<bool> _wait_area(glm::dvec2 p, double radius, std::string label);
    [[nodiscard]] engine::map::MapStreamer* _map() const;
    [[nodiscard]] bool _map_settled() const;
    [[nodiscard]] engine::Task<void> _capture(std::string step);
    // The same shot with the world running, for what a paused tree hides (the phone, the
    // minimap): the picture two drawn frames from now, kept as "scenario_<step>.png" too and
    // given back for a look at its pixels; empty, and nothing written, headless.
    [[nodiscard]] engine::Task<engine::render::Image> _capture_live(std::string step);
    void _press_interact();
    // Checks that `character` (an AnimatedCharacter) is animated: skeleton and player, the
    // skins under `model_root` bound to it, the limbs found, one of `expected` in play, the arm
    // out of its rest pose and, with a positive `min_motion` (degrees), the limbs moving over
    // 0.25 s. Every label begins with `who`.
    [[nodiscard]] engine::Task<void> _check_animated(engine::Node& character, engine::Node* model_root,
                                                     std::vector<std::string> expected, std::string who = {},
                                                     double min_motion = 1.0);
    // Checks that `character` (an AnimatedCharacter) is drawn posed: its upper arm, as the bone
    // palette the renderer skins with puts it, lies more than 20 degrees off its rest direction
    // (a character left in its rest pose stands arms out).
    bool _check_posed(const engine::Node& character, std::string_view label);
    // m, the walkable height under the point.
    [[nodiscard]] static double _drawn_ground(glm::vec3 p);
    [[nodiscard]] static std::string _user_arg(std::string_view prefix, std::string_view fallback = {});

    // --- pedestrians (scenario_pedestrians.cpp)
    static constexpr float OFF_WALK_REACH = 1.5f;   // m from the walk or the crossing
    static constexpr float OFF_WALK_RISE = 0.15f;   // m above or below it
    // A pedestrian of `scene` standing on the drawn ground under `p` (5 cm up), facing `look_at`;
    // nullptr for an unknown scene.
    NPCBase* _spawn_npc_facing(std::string_view scene, glm::vec3 p, glm::vec3 look_at);
    // True when a routed pedestrian has left its walk: off its crossing, or (at its group's
    // centre while it waits in a group) with no sidewalk within OFF_WALK_REACH at its height.
    [[nodiscard]] static bool npc_off_walk(const NPCBase& npc);
    // Stops the street population and removes its pedestrians, for a scenario whose way must be
    // clear: the population is drawn anew at each launch, so a pedestrian in the way would make
    // the verdict chance. The world reset between scenarios starts it again.
    void _clear_pedestrians();

    // --- world operations (scenario_world.cpp)
    // Parks every bus and tram and stops their networks, or lets them run again.
    void _hold_traffic(bool hold);
    // Switches the kerb shapes ("Surfaces") of the landmark bodies; answers those it changed.
    std::vector<engine::ObjectRef<engine::CollisionShape3D>> _set_kerb_collision(bool on);
    // Draw calls, objects, primitives of the visible pass, then of the shadow pass, four frames on.
    [[nodiscard]] engine::Task<std::array<int, 6>> _frame_counts();
    // The sun settings of "--sun-set=", each printed as "REGLAGE key = value" once applied.
    void _apply_sun_overrides();
    // The first line where a stop named `first` is directly followed by one named `second`.
    [[nodiscard]] static const TramLine* _line_with_stops(std::span<const std::shared_ptr<const TramLine>> lines, std::string_view first,
                                                          std::string_view second);
    [[nodiscard]] static const TramStop* _stop(const TramLine& line, std::string_view stop_name);
    // Signed km/h of the car once a tick for `seconds` of game time; the trailing 500 ms, at least 10.
    [[nodiscard]] engine::Task<std::vector<double>> _drive_sampling(engine::ObjectRef<VehicleBase> car, double seconds);
    void _check_speedometer(const VehicleBase& car, const std::vector<double>& recent);
    // The teleport destinations as records, in table order, then every "entree" point of the
    // mission places (id "<place>/<point>", its "nom" as the name, height 2 m).
    [[nodiscard]] static std::vector<nlohmann::ordered_json> teleport_places();
    // Walks the player toward `target` (within 0.8 m) for at most `seconds` of game time.
    [[nodiscard]] engine::Task<bool> _walk_to(engine::ObjectRef<Player> player, glm::vec3 target, double seconds);
    // The trailing samples of a sampling: within `window` s of the last, never fewer than `least`.
    [[nodiscard]] static std::vector<double> trailing_samples(const std::vector<std::pair<double, double>>& samples,
                                                              double window = 0.5, size_t least = 10);

    static constexpr std::array<GeometryBudget, 2> GEOMETRY_BUDGETS{{{"mobile", 300, 300000, 1536}, {"moyen", 1100, 1300000, 0}}};
    // The kerb shapes a scenario switched off, to give back afterwards.
    std::vector<engine::ObjectRef<engine::CollisionShape3D>> _kerbs_off;

    // The failures of the scenario now running, in the order recorded.
    std::vector<std::string> _failures;

protected:
    void _enter_tree() override;

private:
    struct InitialState {
        std::optional<engine::Transform3D> player;
        std::optional<double> time;
        std::optional<double> time_speed;
    };

    engine::Task<void> wait_ready();
    engine::Task<void> settle();
    void reset_player();

    InitialState initial_;
    std::vector<std::string> names_to_run_;
};

}  // namespace game
