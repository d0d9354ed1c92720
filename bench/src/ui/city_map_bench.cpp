#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/city_map.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

// One redraw of a busy city map at 1080p on the main thread: the refresh, the map and its
// overlay recorded on the canvas (30 places, 60 points of interest, a 300-point route, markers
// with labels, an info box with its button, title and hints) and the canvas's draw list built.
void BM_CityMapRedraw(benchmark::State& state) {
    engine::SceneTree tree;
    auto* map = tree.root()->emplace_child<CityMap>();
    map->open({0, 0},
              {.title = "Taxi", .hints = {"Entrée : choisir", "Pg préc. / Pg suiv. : lieux", "Retour : fermer"}});
    std::vector<engine::io::Json> places, pois;
    for (int i = 0; i < 30; ++i) {
        places.push_back({{"xz", {40.0 * i - 600, 25.0 * i}}, {"label", "Lieu numéro " + std::to_string(i)},
                          {"m", 130.0 * i}, {"kind", i % 5 == 0 ? "recent" : "lieu"}});
    }
    for (int i = 0; i < 60; ++i) {
        pois.push_back({{"xz", {30.0 * i - 900, 200.0 * std::sin(i)}}, {"type", "pharmacie"}, {"label", "Pharmacie"}});
    }
    std::vector<glm::dvec2> route;
    for (int i = 0; i < 300; ++i) route.emplace_back(-800.0 + 5.0 * i, 120.0 * std::sin(i * 0.05));
    map->set_places(places);
    map->set_pois(pois);
    map->set_route(route);
    map->set_markers(std::vector<engine::io::Json>{{{"xz", {-800, 0}}, {"kind", "car"}, {"label", "Taxi"}},
                                                   {{"xz", {-700, 10}}, {"kind", "pickup"}},
                                                   {{"xz", {700, -40}}, {"label", "Gare SNCF"}}});
    const std::vector<std::string> info{"Course vers Gare SNCF", "2,4 km · 7 min", "Prise en charge dans 3 min"};
    map->set_info(info, "Commander · 14 €");
    map->select_place(4);
    map->zoom(1.0 / 1.25, {900, 500});  // close enough for the points of interest
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    const auto redraw = [&] {
        map->refresh();
        canvas.begin_frame();
        map->_draw(canvas, {1920, 1080});
        canvas.build(list);
    };
    for (int i = 0; i < 3; ++i) redraw();
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        redraw();
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["triangles"] = static_cast<double>(list.indices.size() / 3);
}
BENCHMARK(BM_CityMapRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
