/*
 * Stores markers in a map by id, beside a list of pointers to the same entries in order of
 * insertion. Both must change together, or the list would point at freed entries.
 */
#include "src/ui/minimap_marker.h"

#include <algorithm>

namespace game {

void MinimapRegistry::set(const std::string& id, glm::dvec2 world_xz, std::string_view kind,
                          const engine::io::Json& data) {
    const auto [it, added] = map_.try_emplace(id);
    MinimapMarker& m = it->second;
    m.world_xz = world_xz;
    if (m.kind != kind) m.kind = kind;
    if (m.data != data) m.data = data;
    if (added) order_.push_back(&*it);
}

bool MinimapRegistry::erase(std::string_view id) {
    const auto it = map_.find(id);
    if (it == map_.end()) return false;
    order_.erase(std::find(order_.begin(), order_.end(), &*it));
    map_.erase(it);
    return true;
}

void MinimapRegistry::clear(std::string_view kind) {
    if (kind.empty()) {
        map_.clear();
        order_.clear();
        return;
    }
    // The pointers go first, because this test reads each kind through the map entry they point
    // to.
    std::erase_if(order_, [&](const Entry* e) { return e->second.kind == kind; });
    std::erase_if(map_, [&](const Entry& e) { return e.second.kind == kind; });
}

}  // namespace game
