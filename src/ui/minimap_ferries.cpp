/*
 * Draws the ferry lines and stops on the minimap disk from a cache shared by the whole program.
 * The first draw that finds a ready network samples its routes into flat points with bounds; later
 * draws reuse them while that network lives. Lines are cut to the disk and drawn first, the stops'
 * discs lie over them, and the name of one nearby stop comes last.
 */
#include "src/ui/minimap_ferries.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/navibus/ferry_network.h"
#include "src/ui/minimap_places.h"

namespace game {
namespace {

struct FerryCache {
    engine::ObjectRef<FerryNetwork> network;
    std::vector<MinimapFerryLine> lines;
    std::vector<MinimapFerryStop> stops;
};

FerryCache& cache() {
    static FerryCache c;
    return c;
}

engine::ui::Color colour_of(const TramLine& line) {
    return {line.colour.r, line.colour.g, line.colour.b, line.colour.a};
}

glm::dvec2 flat(glm::dvec3 p) { return {p.x, p.z}; }

bool crosses_view(const MinimapFerryLine& line, const MinimapView& view) {
    // The test uses the square around the round view, so it holds for every heading; a line that
    // only touches a corner passes and is left to route_pieces.
    const glm::dvec2 lo = view.center_world - view.radius_m;
    const glm::dvec2 hi = view.center_world + view.radius_m;
    return line.max.x >= lo.x && line.min.x <= hi.x && line.max.y >= lo.y && line.min.y <= hi.y;
}

void draw_lines(const MinimapView& view, engine::ui::Canvas& canvas, glm::vec2 c, float r,
                MinimapLayerScratch& scratch) {
    const double ppm = r / std::max(view.radius_m, 1.0);
    const engine::ui::LineStyle style{.width = MinimapFerries::LINE_WIDTH,
                                      .outline_width = (MinimapFerries::OUTLINE_WIDTH - MinimapFerries::LINE_WIDTH) / 2,
                                      .outline_color = MinimapFerries::OUTLINE};
    for (const MinimapFerryLine& line : cache().lines) {
        if (!crosses_view(line, view)) continue;
        MinimapGps::to_screen(line.points, view, ppm, scratch.screen);
        MinimapGps::route_pieces(scratch.screen, MinimapGps::inner_radius(r), scratch.pieces);
        engine::ui::LineStyle coloured = style;
        coloured.color = line.colour;
        for (size_t i = 0; i < scratch.pieces.count(); ++i) {
            scratch.line.clear();
            for (const glm::dvec2& p : scratch.pieces.piece(i)) scratch.line.push_back(c + glm::vec2(p));
            canvas.polyline(scratch.line, coloured);
        }
    }
}

}  // namespace

std::span<const MinimapFerryLine> MinimapFerries::lines() { return cache().lines; }
std::span<const MinimapFerryStop> MinimapFerries::stops() { return cache().stops; }
void MinimapFerries::clear() { cache() = FerryCache{}; }

void MinimapFerries::collect(const FerryNetwork& network) {
    FerryCache& c = cache();
    c = FerryCache{};
    c.network = engine::ObjectRef<FerryNetwork>(&network);
    for (const FerryNetwork::RoutePtr& route : network.routes) {
        if (!route || !route->line) continue;
        // Routes that share a ref are drawn once: the first one with a line supplies both path and
        // stops, and later ones are skipped whole.
        const bool seen = std::any_of(c.lines.begin(), c.lines.end(),
                                      [&route](const MinimapFerryLine& l) { return l.ref == route->ref; });
        if (seen) continue;
        const TramLine& path = *route->line;
        MinimapFerryLine line{route->ref, colour_of(path), {}, glm::dvec2(0.0), glm::dvec2(0.0)};
        const double length = route->length();
        // The loop stops short of the end, which is then added exactly: with a step of 10 and a
        // length of 25 the samples are 0, 10, 20 and 25. A route of length 0 still gets one point,
        // so front() below is valid.
        for (double d = 0.0; d < length; d += STEP) line.points.push_back(flat(path.position_at(d)));
        line.points.push_back(flat(path.position_at(length)));
        line.min = line.max = line.points.front();
        for (const glm::dvec2& p : line.points) {
            line.min = glm::min(line.min, p);
            line.max = glm::max(line.max, p);
        }
        for (const FerryStop& stop : route->stops) {
            c.stops.push_back({stop.name, flat(path.position_at(stop.distance)), line.colour, route->ref});
        }
        c.lines.push_back(std::move(line));
    }
}

void MinimapFerries::draw(const engine::SceneTree* tree, const MinimapView& view, engine::ui::Canvas& canvas,
                          glm::vec2 c, float r, const engine::ui::Font& font, MinimapLayerScratch& scratch) {
    // As long as no network is ready nothing is drawn, and the search repeats at each draw. Once
    // collected, later changes to the routes do not show until clear() is called or the network
    // goes away.
    if (!cache().network.alive()) {
        const FerryNetwork* network = tree ? tree->first_in_group<FerryNetwork>(NETWORK_GROUP) : nullptr;
        if (!network || !network->ready_all) return;
        collect(*network);
    }
    draw_lines(view, canvas, c, r, scratch);

    const float rad = std::max(0.05f * r, 5.0f);
    const float ring = std::max(0.22f * rad, 1.0f);
    const MinimapFerryStop* named = nullptr;
    // Starting at NAME_RADIUS makes it the limit: a stop must be nearer than that to the view
    // centre, and the nearest one wins.
    double best = NAME_RADIUS;
    for (const MinimapFerryStop& stop : cache().stops) {
        if (!MinimapPlaces::in_view(stop.xz, view)) continue;
        MinimapPlaces::draw_disc(canvas, MinimapPlaces::screen_point(view, stop.xz, c, r), rad, stop.colour, ring);
        const double d = glm::length(stop.xz - view.center_world);
        if (d < best) {
            best = d;
            named = &stop;
        }
    }
    if (named) {
        MinimapPlaces::draw_name(canvas, font, named->name, MinimapPlaces::screen_point(view, named->xz, c, r), rad, c, r);
    }
}

}  // namespace game
