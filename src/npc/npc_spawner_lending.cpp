// The spawner's services to the buses: a pedestrian made at a door, and owned pedestrians lent
// out while they walk to a bus, then given back to the crowd or removed by the spawner itself.

#include <algorithm>

#include "src/npc/npc_base.h"
#include "src/npc/npc_spawner.h"

namespace game {

namespace {

// The entry of `npc` in a list of handles; end() when absent.
auto find_in(std::vector<engine::ObjectRef<NPCBase>>& list, const engine::Node3D& npc) {
    return std::find_if(list.begin(), list.end(), [&](const engine::ObjectRef<NPCBase>& r) { return r.get() == &npc; });
}

}  // namespace

engine::Node3D* NPCSpawner::spawn_npc_at(glm::vec3 pos) {
    const size_t before = spawned.size();
    _spawn_npc_at(pos);
    return spawned.size() > before ? spawned.back().get() : nullptr;
}

bool NPCSpawner::lend(engine::Node3D& npc) {
    const auto it = find_in(spawned, npc);
    if (it == spawned.end() || npc.is_queued_for_deletion()) return false;
    lent.push_back(*it);
    spawned.erase(it);
    return true;
}

void NPCSpawner::give_back(engine::Node3D& npc) {
    const auto it = find_in(lent, npc);
    if (it == lent.end()) return;
    if (!npc.is_queued_for_deletion()) spawned.push_back(*it);
    lent.erase(it);
}

void NPCSpawner::remove(engine::Node3D& npc) {
    bool known = false;
    for (auto* list : {&spawned, &lent}) {
        const auto it = find_in(*list, npc);
        if (it == list->end()) continue;
        list->erase(it);
        known = true;
    }
    if (known && !npc.is_queued_for_deletion()) free_npc(static_cast<NPCBase&>(npc));
}

int NPCSpawner::lent_count() const {
    return static_cast<int>(std::count_if(lent.begin(), lent.end(), [](const engine::ObjectRef<NPCBase>& r) { return r.get() != nullptr; }));
}

}  // namespace game
