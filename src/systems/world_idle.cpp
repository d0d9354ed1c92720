/*
 * Checks the streamed world part by part, and lets a coroutine wait on that check up to a
 * deadline.
 */
#include "src/systems/world_idle.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/systems/far_ring.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/tile_chunks.h"

namespace game {

// The first busy part wins, so a later one goes unreported until those before it are done.
const char* WorldIdle::busy_part(const engine::SceneTree& tree) {
    const engine::map::MapStreamer* map = MapNode::of(tree).get();
    if (!map) return nullptr;
    // Tiles on their way out still change the picture, so they count as busy.
    if (!map->is_all_loaded() || map->retiring_count() > 0) return "fenêtre de la carte";
    if (!TileChunks::all_prepared(*map)) return "préparation des tuiles";
    if (!TileChunks::is_idle()) return "finition des tuiles";
    const auto* ring = dynamic_cast<const FarRing*>(map->find_child(FarRing::NAME));
    return ring && !ring->is_idle() ? "anneau lointain" : nullptr;
}

// The tree must outlive the task, which keeps only a reference and a pointer to it across its
// suspensions.
engine::Task<bool> WorldIdle::wait(engine::SceneTree& tree, int64_t deadline_ms) {
    const int64_t end = engine::os::Clock::msec_since_launch() + deadline_ms;
    const engine::SceneTree* t = &tree;
    co_await engine::until([t, end] { return is_idle(*t) || engine::os::Clock::msec_since_launch() >= end; });
    // Asked again because the wait also ends at the deadline; a world idle by then still gives
    // true.
    const char* busy = busy_part(tree);
    if (busy) {
        engine::log::warning("WorldIdle", engine::format("monde toujours en mouvement après %lld ms (%s)",
                                                         static_cast<long long>(deadline_ms), busy));
    }
    co_return busy == nullptr;
}

}  // namespace game
