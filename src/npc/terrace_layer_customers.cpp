// The terrace customers: which chairs the hour and the weather fill, who leaves a chair no longer
// wanted, and who sits down, a few at a time, the nearest chairs in view first.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/terrace_layer.h"

namespace game {

namespace {

glm::vec3 lifted(glm::vec3 p) { return p + glm::vec3(0.0f, static_cast<float>(TerraceLayer::SEEN_LIFT), 0.0f); }

bool in_view(const engine::Camera3D* camera, glm::vec3 p) { return camera && npc_in_view(*camera, lifted(p)); }

}  // namespace

void TerraceLayer::release(NPCBase& npc) const {
    if (NPCSpawner* host = spawner.get()) host->remove(npc);
    if (!npc.is_queued_for_deletion()) npc.queue_free();
}

void TerraceLayer::update_customers(glm::vec3 c, const engine::Camera3D* camera) {
    NPCSpawner* host = spawner.get();
    if (!host || !host->customers_allowed()) {
        free_customers();
        return;
    }
    const double occ = occupancy(host->_hour(), host->_raining());
    const int cap = static_cast<int>(SEATED_SHARE * host->cap());
    choose_wanted(occ, cap, camera);
    drop_unwanted(occ, c, camera);
    seat_wanted(cap, camera);
}

// Every chair whose fixed draw the share covers, nearest first, those in view before the others;
// the first `cap` of them are wanted.
void TerraceLayer::choose_wanted(double occ, int cap, const engine::Camera3D* camera) {
    candidates_.clear();
    for (size_t i = 0; i < placed_.size(); ++i) {
        const Placed& p = placed_[i];
        if (p.d > SEAT_RADIUS) continue;
        const bool seen = !camera || in_view(camera, p.origin);
        const double priority = seen ? p.d : p.d + UNSEEN_PRIORITY;
        for (int side = 0; side < 2; ++side) {
            if (p.table.draw[static_cast<size_t>(side)] < occ) candidates_.push_back({priority, static_cast<int>(i), side});
        }
    }
    // Ties in file order, so that the same chairs win every time.
    std::sort(candidates_.begin(), candidates_.end(), [this](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        const int ia = placed_[static_cast<size_t>(a.placed)].table.id, ib = placed_[static_cast<size_t>(b.placed)].table.id;
        return ia != ib ? ia < ib : a.side < b.side;
    });
    wanted_ = std::clamp(cap, 0, static_cast<int>(candidates_.size()));
}

bool TerraceLayer::is_wanted(int table_id, int side) const {
    for (int i = 0; i < wanted_; ++i) {
        const Candidate& w = candidates_[static_cast<size_t>(i)];
        if (placed_[static_cast<size_t>(w.placed)].table.id == table_id && w.side == side) return true;
    }
    return false;
}

// A customer whose chair is no longer wanted leaves at the end of the frame, unless the camera
// would see it vanish (while the terraces are open at all).
void TerraceLayer::drop_unwanted(double occ, glm::vec3 c, const engine::Camera3D* camera) {
    std::erase_if(seats_, [&](const Seat& s) {
        NPCBase* npc = s.npc.get();
        if (!npc || npc->is_queued_for_deletion()) return true;
        if (is_wanted(s.table_id, s.side)) return false;
        const glm::vec3 at = npc->global_position();
        const bool kept = camera && in_view(camera, at) && glm::length(at - c) < static_cast<float>(SEAT_RADIUS) && occ > 0.0;
        if (kept) return false;
        release(*npc);
        return true;
    });
}

void TerraceLayer::seat_wanted(int cap, const engine::Camera3D* camera) {
    NPCSpawner* host = spawner.get();
    int seated_now = 0;
    for (int i = 0; i < wanted_; ++i) {
        if (seated_now >= SPAWN_PER_STEP || static_cast<int>(seats_.size()) >= cap + EXTRA_SEATED) return;
        const Candidate& w = candidates_[static_cast<size_t>(i)];
        const Placed& p = placed_[static_cast<size_t>(w.placed)];
        if (customer_at(p.table.id, w.side)) continue;
        NPCBase* npc = host->spawn_seated(chair_transform(p.table.basis, p.origin, w.side));
        // No pedestrian for the drawn profile: the chair is tried again at the next update.
        if (!npc) continue;
        seats_.push_back({p.table.id, w.side, npc});
        ++seated_now;
        if (w.priority > FADE_BEYOND && in_view(camera, npc->global_position())) npc->fade_in(FADE);
    }
}

}  // namespace game
