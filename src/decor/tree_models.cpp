#include "src/decor/tree_models.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include <algorithm>
#include <cmath>

#include "src/systems/contracts/world_clock.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/season.h"
#include "src/temps/tree_kinds.h"

namespace game {
namespace {

constexpr TreeSeason NONE{-1.0, -1.0};

struct State {
    TreeSeason last = NONE;
    bool following = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

TreeSeason TreeModels::season_for_day(double day) {
    return {Season::leaf_turn(day), Season::leaf_bare(tree_species::COMMON, day)};
}

void TreeModels::apply_season(TreeSeason season, double day) {
    State& s = state();
    if (season == s.last) return;
    s.last = season;
    const double d = day >= 0.0 ? day : Season::current_day();
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (server == nullptr || d < 0.0) return;
    server->global_shader_parameter_set("fallen_leaves", static_cast<float>(Season::litter(d)));
}

TreeSeason TreeModels::last_season() { return state().last; }

void TreeModels::follow_season() {
    State& s = state();
    if (s.following) return;
    s.following = true;
    Season::changed().connect(
        [](const SeasonChange& change) { apply_season(TreeSeason{change.turn, change.bare}, change.day); });
}

void TreeModels::clear() { state().last = NONE; }

int TreeModels::game_day_of_year(const WorldClock* cycle) {
    const GameDate date = cycle ? cycle->date() : DayNightCycle::DEFAULT_DATE;
    return std::clamp(static_cast<int>(std::floor(Season::day_of_year(DayNightCycle::clamp_date(date), 0.0))), 1, 366);
}

}  // namespace game
