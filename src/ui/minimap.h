#pragma once
// Minimap: the HUD's small map (group "minimap"). What other areas ask of it is its markers:
// points of the world with a kind that picks the drawing style and free data ({"label"}).
// The map's drawing comes with the HUD's own area; the markers are kept here already.

#include <map>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "src/ui/contracts/minimap_markers.h"

namespace game {

struct MinimapMarker {
    glm::dvec2 world_xz{0.0};  // m
    std::string kind;          // "landmark", "ride_pickup", ...
    engine::io::Json data;     // {"label": text} for the labelled kinds
};

class Minimap : public engine::Node, public MinimapMarkers {
public:
    static constexpr const char* NODE_NAME = "Minimap";

    Minimap();

    // Adds the marker, or replaces the one with that id, and signals the change. Moving a marker
    // that keeps its kind and data allocates nothing.
    void add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind = "landmark",
                    const engine::io::Json& data = engine::io::empty_object()) override;
    // Removes the marker; signals only when it existed.
    void remove_marker(std::string_view id) override;
    [[nodiscard]] const std::map<std::string, MinimapMarker, std::less<>>& get_markers() const { return markers_; }

    engine::Signal<> markers_changed;

protected:
    void _enter_tree() override { add_to_group(GROUP); }

private:
    std::map<std::string, MinimapMarker, std::less<>> markers_;
};

}  // namespace game
