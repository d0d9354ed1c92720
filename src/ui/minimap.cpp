#include "src/ui/minimap.h"

namespace game {

Minimap::Minimap() : Node(NODE_NAME) {}

void Minimap::add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind, engine::io::Json data) {
    MinimapMarker& m = markers_[id];
    m.world_xz = world_xz;
    m.kind = kind;
    m.data = std::move(data);
    markers_changed.emit();
}

void Minimap::remove_marker(std::string_view id) {
    const auto it = markers_.find(id);
    if (it == markers_.end()) return;
    markers_.erase(it);
    markers_changed.emit();
}

}  // namespace game
