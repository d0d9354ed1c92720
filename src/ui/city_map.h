#pragma once
// CityMap: the full-screen, north-up map of the city (node "CityMap" of the HUD, group
// "city_map"): the map index texture over the whole screen, a crosshair cursor, free panning and
// stepped zoom, a list of places on the left, points of interest, markers and a route over the
// map, a title, hints and an info box with an optional confirm button. It decides nothing: its
// caller fills it and listens to its signals. Hidden and deaf while the game is paused.

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/geom/polygon2d.h"
#include "engine/input/input_backend.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/scene2d/canvas_item.h"
#include "src/ui/city_map_view.h"
#include "src/ui/minimap_index.h"

namespace game {

// A record a caller passes in, its "xz" and the texts the map shows taken out once; the record
// itself is kept whole (extra keys too) and handed back when it is chosen.
struct CityMapItem {
    glm::dvec2 xz{0.0};      // world point (m)
    std::string label;       // "label"
    std::string kind;        // a place's or marker's "kind", a point of interest's "type"
    std::string row_text;    // places: the label as the list shows it ("↺ " before a recent one)
    std::string distance;    // places: "m" as the list shows it
    engine::io::Json record;
};

struct CityMapOptions {
    std::string title;
    std::vector<std::string> hints;
};

class CityMap : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "CityMap";
    static constexpr const char* GROUP = "city_map";
    static constexpr int LAYER = 20;  // over the rest of the HUD
    static constexpr const char* SHADER = "assets/shaders/city_map";

    static constexpr double M_PER_PX_CLOSEST = 0.5;  // m per reference pixel
    static constexpr double M_PER_PX_OPENING = 2.6;
    static constexpr double M_PER_PX_FARTHEST = 9.0;
    static constexpr double ZOOM_STEP = 1.25;      // factor of one zoom step
    static constexpr double CURSOR_STEP = 16.0;    // px, one arrow-key press
    static constexpr double CURSOR_REPEAT = 2.2;   // multiplier of a repeated key's move
    static constexpr double EDGE_SHARE = 0.12;     // of the screen at each edge, pushed to pan
    static constexpr double POI_REACH = 16.0;      // px, hover reach of a point of interest
    static constexpr double LIST_W = 380.0;        // px
    static constexpr double ROW_H = 44.0;          // px
    static constexpr int ROWS = 12;                // visible list rows
    static constexpr double REDRAW_MS = 200.0;     // longest time between two refreshes while open
    static constexpr double CONFIRM_REACH = 3.0;   // px from the chosen point that confirms it

    CityMap();
    ~CityMap() override;

    // --- signals
    engine::Signal<> opened;
    engine::Signal<> closed;
    engine::Signal<glm::dvec2, const engine::io::Json&> point_chosen;  // world point, place ({} for none)
    engine::Signal<> confirmed;
    engine::Signal<> back_pressed;

    // --- lifecycle
    // Opens (or resets the open map) about a world point, with a title and hints.
    void open(glm::dvec2 around, const CityMapOptions& options = {});
    void close();
    // Empties info, places, route and markers, hides the confirm button, drops the selection.
    void clear();

    // --- filling; each refreshes. Records without a readable "xz" are left out with a warning.
    void set_places(std::span<const engine::io::Json> items);
    void set_pois(std::span<const engine::io::Json> items);
    void set_route(std::span<const glm::dvec2> points);
    void set_markers(std::span<const engine::io::Json> items);
    // Lines of the info box (the first is its heading); a non-empty confirm text shows the button.
    void set_info(std::span<const std::string> lines, std::string_view confirm = {});
    // Fits a world rectangle right of the list with 15 % to spare.
    void frame(const engine::geom::Rect2& rect);

    // --- operations of the input
    void move_cursor(glm::dvec2 delta);                 // px
    void zoom(double factor, glm::dvec2 anchor);        // anchor: screen px
    void select_place(int index);
    void activate();
    void choose();
    // The step of a zoom in (1 / ZOOM_STEP) and out.
    static constexpr double ZOOM_IN = 1.0 / ZOOM_STEP;
    static constexpr double ZOOM_OUT = ZOOM_STEP;
    // Moves the cursor to a screen point and recomputes the hover; a motion of more than 2 px
    // drops the selection.
    void point_at(glm::dvec2 px, bool drop_selection);
    // Pans by a screen motion (a drag: the map follows the pointer).
    void drag_by(glm::dvec2 motion);
    void set_dragging(bool on) { dragging_ = on; }
    [[nodiscard]] bool dragging() const { return dragging_; }
    // Drops the selection and recomputes the hover.
    void drop_selection();
    // Sends the view to the shader and redraws.
    void refresh();

    // --- queries
    [[nodiscard]] bool is_open() const { return open_; }
    [[nodiscard]] glm::dvec2 center_world() const { return center_world_; }
    void set_center_world(glm::dvec2 c) { center_world_ = c; }
    [[nodiscard]] double m_per_px() const { return m_per_px_; }
    [[nodiscard]] glm::dvec2 cursor() const { return cursor_; }
    [[nodiscard]] const std::string& title() const { return title_; }
    [[nodiscard]] const std::vector<std::string>& hints() const { return hints_; }
    [[nodiscard]] const std::string& hint_line() const { return hint_line_; }
    [[nodiscard]] const std::vector<std::string>& info() const { return info_; }
    [[nodiscard]] const std::vector<CityMapItem>& places() const { return places_; }
    [[nodiscard]] const std::vector<CityMapItem>& pois() const { return pois_; }
    [[nodiscard]] const std::vector<glm::dvec2>& route() const { return route_; }
    [[nodiscard]] const std::vector<CityMapItem>& markers() const { return markers_; }
    [[nodiscard]] int selected_place() const { return selected_; }
    [[nodiscard]] int first_row() const { return first_row_; }
    [[nodiscard]] bool can_confirm() const { return can_confirm_; }
    [[nodiscard]] const std::string& confirm_label() const { return confirm_label_; }
    [[nodiscard]] int hovered() const { return hovered_; }  // index in pois, −1 for none
    [[nodiscard]] glm::dvec2 chosen_point() const { return chosen_; }
    // The world rectangle the texture covers; empty before the first opening.
    [[nodiscard]] engine::geom::Rect2 bounds() const;
    [[nodiscard]] glm::dvec2 cursor_world() const;
    [[nodiscard]] glm::dvec2 to_screen(glm::dvec2 world) const;
    // The viewport's size, or 1920 × 1080 out of the scene.
    [[nodiscard]] glm::dvec2 screen() const;
    [[nodiscard]] double ui_scale() const;
    // The list panel (empty rect without places), the visible rows, the info box, the button.
    [[nodiscard]] std::optional<engine::ui::Rect> list_rect() const;
    [[nodiscard]] int visible_rows() const;
    [[nodiscard]] engine::ui::Rect row_rect(int i) const;  // i from 0, among the visible rows
    [[nodiscard]] std::optional<engine::ui::Rect> info_rect() const;
    [[nodiscard]] std::optional<engine::ui::Rect> confirm_rect() const;
    // Refreshes so far (each one redraws the map).
    [[nodiscard]] long refreshes() const { return refreshes_; }
    // What the last refresh sent to the shader, and the player as it stood then.
    [[nodiscard]] const CityMapView::Snapshot& snapshot() const { return snapshot_; }
    // The map index was read and given to the shader.
    [[nodiscard]] bool has_map() const { return map_ready_; }
    [[nodiscard]] glm::ivec2 texture_size() const { return texture_size_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void build();
    void load_texture();
    [[nodiscard]] bool paused() const;
    void update_hover();
    void take_snapshot();
    [[nodiscard]] std::vector<CityMapItem> items_of(std::span<const engine::io::Json> items, bool place) const;
    void draw_map(engine::ui::Canvas& canvas);

    bool built_ = false;
    bool open_ = false;
    glm::dvec2 center_world_{0.0};
    double m_per_px_ = M_PER_PX_OPENING;
    glm::dvec2 cursor_{960.0, 540.0};
    std::string title_;
    std::vector<std::string> hints_;
    std::string hint_line_;  // the hints joined by "   ·   "
    std::vector<std::string> info_;
    std::vector<CityMapItem> places_;
    std::vector<CityMapItem> pois_;
    std::vector<glm::dvec2> route_;
    std::vector<CityMapItem> markers_;
    int selected_ = -1;
    bool can_confirm_ = false;
    std::string confirm_label_;
    int first_row_ = 0;
    glm::dvec2 chosen_{std::numeric_limits<double>::infinity()};
    int hovered_ = -1;
    engine::input::MouseMode mouse_mode_before_ = engine::input::MouseMode::visible;
    bool dragging_ = false;
    double since_refresh_ms_ = 0.0;
    long refreshes_ = 0;
    int input_handler_ = 0;

    MinimapPlacement placement_;
    double texels_per_m_ = 256.0 / 415.37398215778546;
    glm::ivec2 texture_size_{0, 0};
    std::optional<engine::io::Image> map_index_;  // read, until the canvas takes it
    engine::ui::ShaderId map_shader_ = 0;
    bool map_ready_ = false;

    CityMapView::Snapshot snapshot_;
    CityMapView view_;
};

}  // namespace game
