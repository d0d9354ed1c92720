#pragma once
// MinimapFerries: the river-ferry lines of the ferry network on the minimap, with their stops,
// under the places, the route and the markers; the stop nearest to the player is named. The
// lines are sampled once per network node, once it reports its routes ready, and each line is
// drawn once, from the first route of its reference.

#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "src/ui/minimap_layers.h"

namespace engine {
class SceneTree;
}

namespace game {

class FerryNetwork;

struct MinimapFerryLine {
    std::string ref;
    engine::ui::Color colour;
    std::vector<glm::dvec2> points;  // m, world x/z
    glm::dvec2 min{0.0}, max{0.0};   // their bounding rectangle
};

struct MinimapFerryStop {
    std::string name;
    glm::dvec2 xz{0.0};  // m
    engine::ui::Color colour;
    std::string ref;
};

class MinimapFerries {
public:
    static constexpr const char* NETWORK_GROUP = "ferry_network";
    static constexpr double NAME_RADIUS = 150.0;  // m
    static constexpr double STEP = 15.0;          // m between samples along a line
    static constexpr float LINE_WIDTH = 3.0f;     // px
    static constexpr float OUTLINE_WIDTH = 5.0f;  // px
    static constexpr engine::ui::Color OUTLINE{1.0f, 1.0f, 1.0f, 0.85f};

    // The lines and stops about the disk's centre c (px) of radius r; `tree` is the minimap's,
    // null while it is out of the scene. Nothing until the network is ready.
    static void draw(const engine::SceneTree* tree, const MinimapView& view, engine::ui::Canvas& canvas, glm::vec2 c,
                     float r, const engine::ui::Font& font, MinimapLayerScratch& scratch);
    // Forgets the former cache and samples the network's lines and stops.
    static void collect(const FerryNetwork& network);

    [[nodiscard]] static std::span<const MinimapFerryLine> lines();
    [[nodiscard]] static std::span<const MinimapFerryStop> stops();
    // Forgets the cache (tests).
    static void clear();
};

}  // namespace game
