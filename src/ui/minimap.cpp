#include "src/ui/minimap.h"

namespace game {

Minimap::Minimap() : Node(NODE_NAME) {}

void Minimap::add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind, const engine::io::Json& data) {
    MinimapMarker& m = markers_[id];
    m.world_xz = world_xz;
    if (m.kind != kind) m.kind = kind;
    if (m.data != data) m.data = data;
    markers_changed.emit();
}

void Minimap::remove_marker(std::string_view id) {
    const auto it = markers_.find(id);
    if (it == markers_.end()) return;
    markers_.erase(it);
    markers_changed.emit();
}

}  // namespace game
