// A frame of the mission HUD on the main thread (processing, recording on the canvas, the draw
// list built): idle with no run, and with a run showing its objective, a line and the hint.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/ui/mission_hud.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using missions::Json;

// A catalogue of one mission, B01: any other id gives a null definition. The pointer and
// references it returns lead to its own members, so it must outlive whatever keeps them.
class OneMission : public missions::MissionCatalogue {
public:
    [[nodiscard]] const Json* definition(std::string_view id) const override { return id == "B01" ? &def_ : nullptr; }
    [[nodiscard]] const Json& known() const override { return index_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const missions::MissionWorld&, const Json&) const override { return ""; }
    [[nodiscard]] missions::MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const missions::MissionWorld&, const Json&) const override { return {}; }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(missions::MissionWorld*) override {}

private:
    // The step's type, "attendre", must be the name under which HudScene registers its objective,
    // as that is what ties the step to Talk.
    Json def_ = Json{{"id", "B01"},
                     {"titre", "Le quai des brumes"},
                     {"publics", {"tout_public"}},
                     {"etapes", {Json{{"id", "a"}, {"type", "attendre"}, {"objectif", "Parle à Léa près du quai"}}}}};
    Json index_ = Json{{"B01", Json::object()}};
};

// Runs for ever and offers to talk.
class Talk : public missions::MissionObjective {
public:
    // Never finishing keeps the run on its only step, so the objective and the hint stay available
    // however many frames are measured.
    Status step(double) override { return Status::RUNNING; }
    [[nodiscard]] std::string action_hint(glm::dvec2) const override { return "Parler à Léa"; }
};

struct HudScene {
    engine::SceneTree tree;
    missions::MissionWorld world;
    OneMission catalogue;
    missions::MissionRegistry registry;
    missions::MissionEngine* service = nullptr;
    MissionHud* hud = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int64_t now_ms = 0;

    explicit HudScene(bool running) {
        // The objective's maker is registered before start() is called below, since the mission's
        // only step needs it.
        registry.set("attendre", [] { return std::make_unique<Talk>(); });
        tree.root()->emplace_child<PlayerStandIn>();
        service = tree.root()->emplace_child<missions::MissionEngine>(registry, catalogue, &world);
        hud = tree.root()->emplace_child<MissionHud>();
        // The HUD reads the scene's own counter instead of the real time, so a slow machine sees
        // the same sequence of frames. The lambda keeps the scene's address: the scene must not be
        // moved or copied while the HUD lives.
        hud->set_clock([this] { return now_ms; });
        // One tick passes with the service and the HUD in the tree before a run starts, in both
        // the idle and the running case.
        tree.iteration(1.0 / 60.0);
        if (running) {
            service->start("B01");
            service->say("Léa", "Je t'attends au bout du quai, près de la grue jaune.");
        }
    }

    void frame() {
        // The clock advances before the tree, so the HUD processes the frame at its new time. It
        // counts whole milliseconds, 16 against the tree's 16.67: the 200 warm-up frames make 3.2
        // s on the clock and about 3.33 s in the tree.
        now_ms += 16;
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        hud->_draw(canvas, {1920, 1080});
        canvas.build(list);
    }
};

void BM_MissionHudFrame(benchmark::State& state) {
    // Argument 0 measures the idle HUD and 1 the HUD with a run.
    HudScene s(state.range(0) != 0);
    for (int i = 0; i < 200; ++i) s.frame();  // texts written, glyphs rasterised, the hint settled
    // The engine's own frame is measured with the engine: here the HUD's alone (the hint is
    // still asked of the run every 0.2 s).
    s.service->set_process(false);
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        s.frame();
        allocations += test_support::allocation_count() - before;
        ++frames;
        benchmark::DoNotOptimize(s.list.indices.data());
    }
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
    // These two flags are read after the last frame and tell whether the texts were really there,
    // since a HUD with nothing to show would give a misleadingly short time.
    state.counters["hint_shown"] = s.hud->hint_text().empty() ? 0.0 : 1.0;
    state.counters["objective_shown"] = s.hud->objective_text().empty() ? 0.0 : 1.0;
}
BENCHMARK(BM_MissionHudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
