#pragma once
// DrawCallBreakdown: the draw calls of the last drawn frame per view and per pass ("vue" for the
// 3D scene, "ombres" for the shadow maps, "2D" for the interface), as one text that checks the
// main view's interface pass against CANVAS_CEILING. Meant for measurement runs. No state.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/render_handles.h"

namespace engine::render {
class RenderServer;
}

namespace game {

class DrawCallBreakdown {
public:
    static constexpr int CANVAS_CEILING = 40;
    static constexpr std::string_view MAIN_KEY = "principale";
    static constexpr std::string_view TOTAL_KEY = "total moteur";

    // Ordered key -> draw calls: "principale/vue", "principale/ombres", "principale/2D", the
    // off-screen views' passes, then "total moteur".
    using Parts = std::vector<std::pair<std::string, int64_t>>;

    // An off-screen view and its key (the name of its node's parent, a slash, its node's name).
    struct View {
        std::string key;
        engine::render::ViewportId viewport;
    };

    // The breakdown of the last drawn frame: the main view, then each off-screen view in the
    // order given, except those set never to update (inactive). Only passes with a draw call
    // appear.
    [[nodiscard]] static Parts of_frame(const engine::render::RenderServer& server, std::span<const View> offscreen = {});
    // "principale/vue 120, principale/2D 41/40 DÉPASSÉ (total moteur 300)".
    [[nodiscard]] static std::string text(const Parts& parts);
};

}  // namespace game
