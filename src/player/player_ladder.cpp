#include "src/player/player_ladder.h"

#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "src/player/ladder_effects.h"
#include "src/player/player.h"
#include "src/player/player_state_machine.h"
#include "src/player/swim_records.h"
#include "src/player/water_guide_view.h"
#include "src/profiles/content_policy.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/quay_ladder_view.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

double flat_distance(glm::dvec3 a, glm::dvec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

PlayerLadder::PlayerLadder() : Node3D(std::string(NODE_NAME)) {}

void PlayerLadder::_enter_tree() {
    Node3D::_enter_tree();
    player_ = dynamic_cast<Player*>(parent());
    set_physics_process(true);
    if (prepared_) return;
    tree()->call_deferred(this, [this] { prepare(); });
}

void PlayerLadder::prepare() {
    if (!is_inside_tree() || prepared_) return;
    // The ladders stand on the quays' heights: the terrain and the map's first tiles, with the
    // walkable surfaces they bring, must be there first.
    const engine::ObjectRef<engine::map::MapStreamer> map = MapNode::of(*tree());
    if (!map || !TerrainManager::is_loaded() || !map->is_start_zone_loaded()) return;
    QuayLadderView::ensure(*tree());
    std::vector<QuayAccess> all = QuayLadders::accesses();
    use_accesses(std::move(all));
    WaterGuideView::attach(*this);
    LadderEffects::attach(*this);
}

void PlayerLadder::use_accesses(std::vector<QuayAccess> accesses) {
    prepared_ = true;
    accesses_ = std::move(accesses);
    ladders_.clear();
    for (const QuayAccess& a : accesses_) {
        if (a.kind == QuayAccess::Kind::LADDER) ladders_.push_back(a);
    }
}

void PlayerLadder::_physics_process(double delta) {
    scan_timer_ -= delta;
    if (scan_timer_ > 0.0) return;
    scan_timer_ = SCAN_STEP;
    if (!prepared_) prepare();
    near = find_near();
    update_guide();
}

std::optional<LadderNear> PlayerLadder::find_near() const {
    if (plan || !player_ || !player_->state_machine()) return std::nullopt;
    const std::string& state = player_->get_current_state();
    const bool swimming = state == "Swimming";
    if (!swimming && !((state == "Idle" || state == "Walk" || state == "Run") && player_->is_on_floor())) return std::nullopt;
    if (player_->is_driving() || player_->riding_tram()) return std::nullopt;
    const glm::dvec3 p(player_->global_position());
    double best = swimming ? REACH_WATER : REACH_TOP;
    const QuayAccess* found = nullptr;
    for (const QuayAccess& l : ladders_) {
        const glm::dvec3 foot = swimming ? l.point + l.normal * FOOT_OUT : l.point - l.normal * TOP_IN;
        const double d = flat_distance(p, foot);
        if (!(d < best)) continue;
        if (!swimming && std::abs(p.y - l.top) > TOP_HEIGHT) continue;
        best = d;
        found = &l;
    }
    if (!found) return std::nullopt;
    return LadderNear{*found, swimming ? UP : DOWN};
}

std::string PlayerLadder::hint() const {
    if (near) return std::string(near->action == UP ? HINT_UP : HINT_DOWN);
    if (!guide) return {};
    char text[96];
    const bool ladder = guide->access.kind == QuayAccess::Kind::LADDER;
    std::snprintf(text, sizeof text, ladder ? HINT_GUIDE_LADDER : HINT_GUIDE_BANK,
                  static_cast<int>(std::lround(guide->distance)));
    return text;
}

bool PlayerLadder::try_interact() {
    near = find_near();
    if (!near) return false;
    const LadderNear chosen = *near;
    start(chosen.ladder, chosen.action == UP);
    return true;
}

void PlayerLadder::start(const QuayAccess& ladder, bool up) {
    plan = LadderPlan{ladder, up};
    near.reset();
    guide_left_ = 0.0;
    set_guide(std::nullopt);
    if (player_ && player_->state_machine()) player_->change_state("Ladder");
    climb_started.emit(ladder, up);
}

void PlayerLadder::finished() {
    if (!plan) return;
    const LadderPlan done = *plan;
    plan.reset();
    climb_finished.emit(done.ladder, done.up);
}

bool PlayerLadder::wall_too_high(const QuayEdge& edge) {
    for (const QuayAccess& l : ladders_) {
        if (flat_distance(l.point, edge.point) <= AUTO_REACH) {
            const QuayAccess chosen = l;
            start(chosen, true);
            return true;
        }
    }
    guide_left_ = GUIDE_TIME;
    update_guide();
    return false;
}

void PlayerLadder::update_guide() {
    guide_left_ = std::max(0.0, guide_left_ - SCAN_STEP);
    bool wanted = player_ && player_->get_current_state() == "Swimming";
    if (wanted && guide_left_ <= 0.0) {
        const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
        wanted = policy && policy->kind() == "enfant";
    }
    if (!wanted) {
        set_guide(std::nullopt);
        return;
    }
    set_guide(WaterExitRule::nearest_access(accesses_, glm::dvec3(player_->global_position())));
}

void PlayerLadder::set_guide(std::optional<NearAccess> next) {
    if (!guide && !next) return;
    const bool changed = guide.has_value() != next.has_value() ||
                         (guide && next && guide->access.point != next->access.point);
    guide = std::move(next);
    if (changed) guide_changed.emit(guide);
}

}  // namespace game
