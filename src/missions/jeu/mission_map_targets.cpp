#include "src/missions/jeu/mission_map_targets.h"

#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_values.h"
#include "src/ui/contracts/minimap_markers.h"

namespace game::missions {

void MissionMapTargets::clear(MinimapMarkers& minimap) {
    // The single target's flag has another kind: dropped by its id.
    minimap.remove_marker(MARKER);
    minimap.clear_markers(KIND);
}

int MissionMapTargets::guided_index(const Json& targets, glm::dvec2 at) {
    if (!targets.is_array()) return -1;
    int best = -1;
    double best_d = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < targets.size(); ++i) {
        const Json& t = targets[i];
        glm::dvec2 xz(0.0);
        if (bool_of(t, "fait") || !xz_of(t, "xz", xz)) continue;
        const double d = glm::length(xz - at);
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void MissionMapTargets::show(MinimapMarkers& minimap, const Json& guide) {
    clear(minimap);
    const Json& targets = list_of(guide, "cibles");
    glm::dvec2 at(0.0);
    const bool has_at = xz_of(guide, "xz", at);
    if (targets.size() < 2) {
        if (has_at) minimap.add_marker(MARKER, at, SINGLE_KIND, Json{{"label", text_of(guide, "label")}});
        return;
    }
    const int guided = guided_index(targets, at);
    int counter = 1;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Json& t = targets[i];
        std::string id = MARKER;
        if (static_cast<int>(i) != guided) id += "_" + std::to_string(++counter);
        glm::dvec2 xz(0.0);
        if (!xz_of(t, "xz", xz)) continue;
        minimap.add_marker(id, xz, KIND, Json{{"label", text_of(t, "label")}, {"fait", bool_of(t, "fait")}});
    }
}

}  // namespace game::missions
