#pragma once
// The minimap's route and marker layers, drawn each frame the minimap is shown, in this order:
// MinimapGps (the route, the mission givers' dots and the ride pins; it also holds the shape
// helpers and the route splitting the others share), MinimapTargets (a mission step's several
// targets) and MinimapDestination (the GPS destination pin). Each reads the minimap's view, route
// and markers afresh and sends its shapes to the canvas as one triangle list.

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas.h"
#include "src/ui/minimap_marker.h"
#include "src/ui/minimap_shapes.h"

namespace game {

// What a layer needs of the minimap for one draw.
inline constexpr double MINIMAP_BORDER = 0.045;  // share of the disk radius taken by the rim

struct MinimapView {
    glm::dvec2 center_world{0.0};  // m
    double view_heading = 0.0;     // rad
    double radius_m = 120.0;       // m, centre to the disk's edge
};

// Runs of a line that stay inside the disk, in one flat list of points.
struct RoutePieces {
    std::vector<glm::dvec2> points;
    std::vector<size_t> starts;  // first point of each piece

    void clear() {
        points.clear();
        starts.clear();
    }
    [[nodiscard]] size_t count() const { return starts.size(); }
    [[nodiscard]] std::span<const glm::dvec2> piece(size_t i) const;
};

struct RidePin {
    bool pickup = true;
    glm::dvec2 world_xz{0.0};  // m
};

struct MinimapTarget {
    glm::dvec2 xz{0.0};      // m
    std::string_view label;  // into the marker's data
    bool fait = false;
};

struct TargetItem {
    enum class Kind { flag, done, arrow };
    Kind kind = Kind::flag;
    glm::dvec2 at{0.0};   // px from the disk's centre
    glm::dvec2 dir{0.0};  // unit, for arrows
    double distance_px = 0.0;
};

// Buffers kept by the minimap between frames, so that warm draws do not allocate.
struct MinimapLayerScratch {
    std::vector<glm::dvec2> screen;
    RoutePieces pieces;
    std::vector<glm::vec2> line;
    std::vector<engine::ui::Color> line_colors;
    std::vector<RidePin> pins;
    std::vector<glm::dvec2> givers;
    std::vector<MinimapTarget> targets;
    std::vector<TargetItem> items;
    MinimapShapes shapes;
};

class MinimapGps {
public:
    static constexpr const char* KIND_PICKUP = "ride_pickup";
    static constexpr const char* KIND_DROPOFF = "ride_dropoff";
    static constexpr const char* KIND_GIVER = "mission_giver";
    static constexpr double GIVER_SHARE = 0.45;
    static constexpr engine::ui::Color ROUTE_COLOR{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr engine::ui::Color OUTLINE_COLOR{0.05f, 0.05f, 0.06f, 0.9f};
    static constexpr float ROUTE_WIDTH = 4.0f;    // px
    static constexpr float OUTLINE_WIDTH = 7.0f;  // px
    static constexpr engine::ui::Color PICKUP_COLOR{0.2f, 0.56f, 1.0f, 1.0f};
    static constexpr engine::ui::Color DARK{0.05f, 0.05f, 0.06f, 1.0f};
    static constexpr engine::ui::Color LIGHT{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr double MARKER_SHARE = 0.11;
    static constexpr double MIN_MARKER_PX = 9.0;
    static constexpr double JOIN_EPS = 0.01;  // px, length of the invisible joints between pieces

    // The route, the givers' dots and the ride pins, about the disk's centre c (px) of radius r.
    static void draw(const MinimapView& view, const MinimapRegistry& markers, std::span<const glm::dvec2> route,
                     engine::ui::Canvas& canvas, glm::vec2 c, float r, MinimapLayerScratch& scratch);

    // px.
    [[nodiscard]] static double marker_size(double r) { return std::max(MARKER_SHARE * r, MIN_MARKER_PX); }
    [[nodiscard]] static double inner_radius(double r);
    // Pick-ups first, each new one in front of the earlier ones, then drop-offs in registry order.
    static void ride_markers(const MinimapRegistry& markers, std::vector<RidePin>& out);
    static void giver_markers(const MinimapRegistry& markers, std::vector<glm::dvec2>& out);
    static void to_screen(std::span<const glm::dvec2> route, const MinimapView& view, double px_per_m,
                          std::vector<glm::dvec2>& out);
    static void route_pieces(std::span<const glm::dvec2> screen, double radius, RoutePieces& out);
    // The pieces as one line, each point in `color`, with a clear point just past every piece's end
    // and just before the next one's start, so that the joints between pieces do not show.
    static void join_pieces(const RoutePieces& pieces, engine::ui::Color color, std::vector<glm::vec2>& points,
                            std::vector<engine::ui::Color>& colors);
    // An offset longer than max(inner − 1.3 size, 0) is brought back to that length.
    [[nodiscard]] static glm::dvec2 pin_position(glm::dvec2 offset, double inner, double size);

    static void add_pickup(MinimapShapes& shapes, glm::dvec2 at, double s);
    // Upright, pointing right, its foot at `at`.
    static void add_flag(MinimapShapes& shapes, glm::dvec2 at, double s);

private:
    static void draw_route(engine::ui::Canvas& canvas, const RoutePieces& pieces, glm::vec2 c,
                           MinimapLayerScratch& scratch);
};

class MinimapTargets {
public:
    static constexpr const char* KIND = "mission_target";
    static constexpr size_t MAX_ARROWS = 3;
    static constexpr engine::ui::Color DONE_COLOR{0.62f, 0.64f, 0.66f, 0.55f};
    static constexpr engine::ui::Color DONE_OUTLINE{0.05f, 0.05f, 0.06f, 0.4f};
    static constexpr double DONE_SHARE = 0.55;
    static constexpr double ARROW_LENGTH = 1.25;
    static constexpr double ARROW_HALF_WIDTH = 0.8;

    static void draw(const MinimapView& view, const MinimapRegistry& markers, engine::ui::Canvas& canvas,
                     glm::vec2 c, float r, MinimapLayerScratch& scratch);
    // The markers of kind "mission_target", ordered by id as text.
    static void targets_of(const MinimapRegistry& markers, std::vector<MinimapTarget>& out);
    // The items inside (done ones first), then at most `max_arrows` rim arrows, nearest first.
    static void layout(std::span<const MinimapTarget> targets, const MinimapView& view, double px_per_m,
                       double inner, double size, std::vector<TargetItem>& out, size_t max_arrows = MAX_ARROWS);
    static void add_arrow(MinimapShapes& shapes, glm::dvec2 at, glm::dvec2 dir, double s);
};

class MinimapDestination {
public:
    static constexpr const char* KIND = "gps_destination";
    static constexpr engine::ui::Color COLOR{0.12f, 0.72f, 0.74f, 1.0f};

    static void draw(const MinimapView& view, const MinimapRegistry& markers, engine::ui::Canvas& canvas,
                     glm::vec2 c, float r, MinimapShapes& shapes);
    // The first "gps_destination" marker in registry order, or an infinite point.
    [[nodiscard]] static glm::dvec2 position_of(const MinimapRegistry& markers);
    static void add_pin(MinimapShapes& shapes, glm::dvec2 at, double s);
};

}  // namespace game
