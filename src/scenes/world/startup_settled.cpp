/*
 * Polls the parts of the start-up in a fixed order and gives the name of the first one still at
 * work. The waiting coroutine repeats that poll until no name comes back, logging each name once.
 * No part is remembered as finished, so one that becomes busy again during the wait holds it up
 * again.
 */
#include "src/scenes/world/startup_settled.h"

#include <algorithm>
#include <array>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/jobs/worker_pool.h"
#include "src/scenes/world/map_config.h"
#include "src/scenes/world/world_extras.h"
#include "src/socle/startup_profile.h"
#include "src/systems/tile_cache_writes.h"
#include "src/systems/world_idle.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/tram/contracts/guided_network.h"

namespace game {

namespace {

double seconds() { return static_cast<double>(engine::os::Clock::msec_since_launch()) / 1000.0; }

}  // namespace

const char* StartupSettled::busy_part(const engine::SceneTree& tree) {
    if (StartupProfile::mark_ms("jouable") < 0) return "jouable";
    if (const char* extra = world_extra_building(tree)) return extra;
    if (tree.registered(MapConfig::NODE_NAME)) {
        // A node that is absent, here or for the traffic below, counts as ready. The checks after
        // this block run with or without the city node.
        if (const auto* n = tree.service<GuidedNetwork>(GuidedNetwork::TRAIN_NODE).get(); n && !n->ready_all()) {
            return GuidedNetwork::TRAIN_NODE;
        }
        if (const auto* traffic = tree.service<RoadTraffic>(RoadTraffic::NODE_NAME).get(); traffic && !traffic->ready_all()) {
            return "circulation";
        }
    }
    if (const char* world = WorldIdle::busy_part(tree)) return world;
    if (TileCacheWrites::pending() > 0) return TileCacheWrites::TASK_NAME;
    if (!engine::jobs::WorkerPool::shared().is_idle()) return "tâches de fond";
    return nullptr;
}

engine::Task<void> StartupSettled::wait(engine::SceneTree& tree) {
    // The lambda keeps this pointer across frames, so the tree must outlive the wait.
    const engine::SceneTree* t = &tree;
    // Each part waited for is said the first time it holds the wait up, with the time, so that a
    // slow start shows where it went (the tiles' parts take turns many times over).
    std::array<const char*, 12> said{};
    size_t count = 0;
    co_await engine::until([t, &said, &count] {
        const char* busy = busy_part(*t);
        // This compares pointers, not text, so a part is recognised only if it returns the same
        // constant each time. Once the array is full, new names are still waited for but no longer
        // logged.
        if (busy && count < said.size() && std::find(said.begin(), said.begin() + count, busy) == said.begin() + count) {
            said[count++] = busy;
            engine::log::info(engine::format("StartupSettled : attente de « %s » (%.1f s après le lancement)", busy, seconds()));
        }
        return busy == nullptr;
    });
    engine::log::info(engine::format("StartupSettled : démarrage fini %.1f s après le lancement", seconds()));
}

}  // namespace game
