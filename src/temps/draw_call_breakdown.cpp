/*
 * Copies the renderer's counters for the last frame into an ordered list of keys and counts, then
 * writes that list as one line. The two steps meet only through the keys: `text` finds the total
 * and the main view's interface pass by comparing strings, so a key changed in one must change in
 * the other.
 */
#include "src/temps/draw_call_breakdown.h"

#include "engine/core/format.h"
#include "engine/render/render_server.h"

namespace game {

namespace {

void add_view(const engine::render::RenderServer& server, engine::render::ViewportId viewport, std::string_view key,
              DrawCallBreakdown::Parts& parts) {
    const engine::render::RenderStats stats = server.viewport_get_stats(viewport);
    const std::pair<std::string_view, uint32_t> passes[] = {
        {"vue", stats.visible.draw_calls}, {"ombres", stats.shadow.draw_calls}, {"2D", stats.canvas.draw_calls}};
    // Passes without draw calls are dropped, so a missing key means zero.
    for (const auto& [pass, calls] : passes) {
        if (calls > 0) parts.emplace_back(std::string(key) + "/" + std::string(pass), calls);
    }
}

}  // namespace

DrawCallBreakdown::Parts DrawCallBreakdown::of_frame(const engine::render::RenderServer& server, std::span<const View> offscreen) {
    Parts parts;
    add_view(server, server.main_viewport(), MAIN_KEY, parts);
    for (const View& view : offscreen) {
        if (server.viewport_is_active(view.viewport)) add_view(server, view.viewport, view.key, parts);
    }
    // The total comes from the server's own frame counter, not from adding up the parts.
    parts.emplace_back(std::string(TOTAL_KEY), static_cast<int64_t>(server.frame_draw_calls()));
    return parts;
}

std::string DrawCallBreakdown::text(const Parts& parts) {
    const std::string canvas_key = std::string(MAIN_KEY) + "/2D";
    std::string items;
    int64_t total = 0;
    for (const auto& [key, calls] : parts) {
        if (key == TOTAL_KEY) {
            total = calls;
            continue;
        }
        if (!items.empty()) items += ", ";
        if (key == canvas_key) {
            // The ceiling itself is allowed: 40 calls print "ok", 41 print "DÉPASSÉ".
            items += engine::format("%s %lld/%d %s", key.c_str(), static_cast<long long>(calls), CANVAS_CEILING,
                                    calls <= CANVAS_CEILING ? "ok" : "DÉPASSÉ");
        } else {
            items += engine::format("%s %lld", key.c_str(), static_cast<long long>(calls));
        }
    }
    return engine::format("%s (total moteur %lld)", items.c_str(), static_cast<long long>(total));
}

}  // namespace game
