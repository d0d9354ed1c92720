#pragma once
// Minimap: the circular, heading-up map in the bottom-left corner (node "Minimap" of the HUD,
// group "minimap"). It shows the map index texture about the player, zooms out with speed, dims
// at night and carries the ferry lines, the public and player places, the route, the ride and
// mission markers and the GPS destination, then its north badge and the player's arrow. It owns
// the game's one registry of map markers and its one route line; every user finds it as the first
// node of the group and tolerates its absence.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/scene2d/canvas_item.h"
#include "src/ui/contracts/minimap_markers.h"
#include "src/ui/minimap_index.h"
#include "src/ui/minimap_layers.h"
#include "src/ui/minimap_marker.h"

namespace game {

class Minimap : public engine::CanvasItem, public MinimapMarkers {
public:
    static constexpr const char* NODE_NAME = "Minimap";
    static constexpr const char* GROUP = MinimapMarkers::GROUP;
    static constexpr int LAYER = 10;                  // the HUD's, under the death screen
    static constexpr double ZOOM_SMOOTHING = 2.5;     // per second
    static constexpr double BORDER = MINIMAP_BORDER;  // share of the disk radius taken by the rim
    static constexpr double NIGHT_UPDATE_MS = 1000.0;
    // The HUD's face, in the data folder; the default UI font stands in when it is missing.
    static constexpr const char* HUD_FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";

    Minimap();

    // --- markers and route; the layers read them at the next draw
    // Adds the marker, or replaces the one with that id (keeping its place), and signals it.
    void add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind = "landmark",
                    const engine::io::Json& data = engine::io::empty_object()) override;
    // Removes the marker; signals only when it existed.
    void remove_marker(std::string_view id) override;
    // Every marker of `kind`, or every marker when it is empty; always signals.
    void clear_markers(std::string_view kind = {}) override;
    [[nodiscard]] const MinimapRegistry::Map& get_markers() const { return registry_.map(); }
    [[nodiscard]] const MinimapRegistry& registry() const { return registry_; }
    void set_route(std::span<const glm::dvec2> points) override;
    void clear_route() override;
    [[nodiscard]] const std::vector<glm::dvec2>& get_route() const { return route_; }

    engine::Signal<> markers_changed;
    engine::Signal<> route_changed;

    // --- view
    // px from the disk's centre at which a world point (m) appears.
    [[nodiscard]] glm::dvec2 world_to_disk(glm::dvec2 world_xz) const;
    [[nodiscard]] glm::dvec2 center_world() const { return view_.center_world; }
    [[nodiscard]] double view_heading() const { return view_.view_heading; }
    [[nodiscard]] double subject_heading() const { return subject_heading_; }
    [[nodiscard]] double radius_m() const { return view_.radius_m; }
    [[nodiscard]] double night() const { return night_; }  // −1 before the first poll
    // The disk's square on the screen at the last layout (px).
    [[nodiscard]] engine::ui::Rect disk() const { return disk_; }
    // The face of the HUD's text, loaded on first use.
    [[nodiscard]] static const engine::ui::Font& hud_font();
    // Whether the map index texture was read and handed to the map shader.
    [[nodiscard]] bool has_map() const { return map_ready_; }
    // The map index texture on the HUD's canvas, the game's one copy (the city map draws it
    // too): put there by the first caller once the texture is read; 0 until then.
    [[nodiscard]] engine::ui::ImageId map_image(engine::ui::Canvas& canvas);

    // --- visibility
    // −1 hidden ("--no-minimap", or a capture run without "--minimap"), +1 shown ("--minimap"),
    // 0 as the setting says.
    [[nodiscard]] static int forced_state(std::span<const std::string> args);
    void set_forced_visible(bool on) { forced_ = on ? 1 : -1; }
    [[nodiscard]] int forced() const { return forced_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void load_map();
    [[nodiscard]] bool allowed() const;
    void update_view(double delta);
    void poll_night(double delta);
    void layout(glm::vec2 screen, double scale);
    void draw_map(engine::ui::Canvas& canvas);
    void draw_badge_and_arrow(engine::ui::Canvas& canvas, glm::vec2 c, float r);

    MinimapRegistry registry_;
    std::vector<glm::dvec2> route_;
    MinimapView view_;
    double subject_heading_ = 0.0;
    double night_ = -1.0;
    double since_poll_ms_ = 0.0;
    int forced_ = 0;
    MinimapPlacement placement_;
    double texels_per_m_ = 0.0;
    std::optional<engine::io::Image> map_index_;  // read, until the canvas takes it
    engine::ui::ShaderId map_shader_ = 0;
    engine::ui::ImageId map_image_ = 0;
    bool map_ready_ = false;
    double night_sent_ = -1.0;                   // last night factor given to the shader
    bool files_read_ = false;  // once, however often the node enters
    glm::vec3 layout_key_{-1.0f};
    engine::ui::Rect disk_{};
    MinimapLayerScratch scratch_;
};

}  // namespace game
