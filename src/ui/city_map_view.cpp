/*
 * Paints everything that lies over the map's ground, from the route up to the panels, reading all
 * of it from the map on each draw. World points go through the map's own to_screen, and the list,
 * info box and button use the rectangles that clicks are tested against, so picture and input
 * agree. Sizes are written for the reference screen and multiplied by k. The draw methods are
 * const; points_ and counter_ are scratch storage refilled on use.
 */
#include "src/ui/city_map_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "src/ui/city_map.h"

namespace game {
namespace {

using engine::ui::Color;
using engine::ui::Rect;
using engine::ui::TextAlign;

constexpr Color WHITE{1, 1, 1, 1};
constexpr Color PLAYER_DISC{0.05f, 0.05f, 0.06f, 0.55f};

// Moves each channel a quarter of the way to 1 and keeps alpha: 0.2 becomes 0.4.
Color lightened(Color c) { return {c.r + (1 - c.r) * 0.25f, c.g + (1 - c.g) * 0.25f, c.b + (1 - c.b) * 0.25f, c.a}; }

}  // namespace

// What one draw call shares among its steps. It holds references, so it must not outlive that
// call.
struct CityMapView::Ctx {
    const CityMap& map;
    engine::ui::Canvas& canvas;
    float k = 1;
    glm::vec2 screen{0.0f};
    // Projected in double and narrowed only afterwards, so large world coordinates lose no
    // precision before the centre is subtracted.
    glm::vec2 at(glm::dvec2 world) const { return glm::vec2(map.to_screen(world)); }
};

std::string CityMapView::format_distance(double metres) {
    const double m = std::max(metres, 0.0);
    // Cut off, not rounded: 999.9 reads "999 m", never "1000 m". Negative distances read "0 m".
    if (m < 1000.0) return engine::format("%d m", static_cast<int>(m));
    std::string text = engine::format("%.1f km", m / 1000.0);
    // Decimal comma, as in French: 1460 m reads "1,5 km".
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

Color CityMapView::poi_colour(std::string_view /*type*/) {
    // The colours by public place type are the minimap's place layer's; until it is there, every
    // type shows the colour of a type outside that table.
    return lightened(OTHER_POI);
}

float CityMapView::text_width(std::string_view s, float size) const {
    // The same rounding and 8 px minimum as in text(); if they differed, panels would no longer
    // fit the text they are measured for.
    return theme_.font->measure(s, std::max(std::round(size), 8.0f)).width;
}

// `at` is the top left corner of the text's box, not its baseline. Right and centre alignment
// place the text within `width`; left-aligned text is cut at `width`, or runs free when it is 0.
void CityMapView::text(const Ctx& c, glm::vec2 at, std::string_view s, float size, Color colour, TextAlign align,
                       float width) const {
    const float px = std::max(std::round(size), 8.0f);
    const float x = align == TextAlign::right ? at.x + width : align == TextAlign::centre ? at.x + width * 0.5f : at.x;
    const float baseline = at.y + theme_.font->metrics(px).ascent;
    const bool clip = width > 0 && align == TextAlign::left;
    // Taller than the line on purpose, from one text size above the top to two below, so that only
    // the width cuts and accents or descenders survive.
    if (clip) c.canvas.push_clip({at.x, at.y - px, width, px * 3});
    c.canvas.text(*theme_.font, {x, baseline}, s, {.size = px, .color = colour, .align = align});
    if (clip) c.canvas.pop_clip();
}

void CityMapView::draw(const CityMap& map, engine::ui::Canvas& canvas) const {
    // text() and text_width() use the font without a check, so nothing at all is drawn until there
    // is one.
    if (!theme_.font) return;
    const glm::dvec2 s = map.screen();
    const Ctx c{map, canvas, static_cast<float>(map.ui_scale()), glm::vec2(s)};
    // Call order is paint order: later steps cover earlier ones, so the panels stay readable over
    // route and markers.
    draw_route(c);
    draw_pois(c);
    draw_markers(c);
    draw_player(c);
    draw_cursor(c);
    draw_hover(c);
    draw_title(c);
    draw_list(c);
    draw_info(c);
    draw_hints(c);
}

void CityMapView::draw_route(const Ctx& c) const {
    const std::vector<glm::dvec2>& route = c.map.route();
    if (route.size() < 2) return;
    points_.clear();
    for (const glm::dvec2& p : route) points_.push_back(c.at(p));
    // The wide dark line under the narrower coloured one leaves a rim of 2 px at scale 1 on each
    // side.
    c.canvas.polyline(points_, {.width = 9 * c.k, .color = DARK});
    c.canvas.polyline(points_, {.width = 5 * c.k, .color = ROUTE_COLOR});
}

void CityMapView::draw_pois(const Ctx& c) const {
    // Multiplying by k gives metres per reference pixel, so the points vanish at the same apparent
    // zoom on any screen: 1.3 m/px at k = 2 counts as 2.6.
    if (c.map.m_per_px() * c.k >= POI_MAX_M_PER_REF_PX) return;
    for (const CityMapItem& poi : c.map.pois()) {
        const glm::vec2 p = c.at(poi.xz);
        // The margin exceeds the disc's radius (12 px at k = 2), so a point crossing the screen's
        // edge is still drawn.
        if (p.x < -40 || p.y < -40 || p.x > c.screen.x + 40 || p.y > c.screen.y + 40) continue;
        c.canvas.circle(p, 6 * c.k, DARK);
        c.canvas.circle(p, 4.5f * c.k, poi_colour(poi.kind));
    }
}

// The foot stands on the world point and the pole rises from it, since screen y grows downwards.
// The dark triangle reaches past the pennant to give it an outline.
void CityMapView::draw_flag(const Ctx& c, glm::vec2 foot) const {
    const float k = c.k;
    const glm::vec2 top = foot + glm::vec2(0, -30 * k);
    c.canvas.line(foot, top, {.width = 5 * k, .color = DARK});
    const glm::vec2 shadow[3] = {top + glm::vec2(-2, -2) * k, top + glm::vec2(24, 7) * k, top + glm::vec2(-2, 16) * k};
    c.canvas.polygon(shadow, DARK);
    const glm::vec2 pennant[3] = {top, top + glm::vec2(19, 7) * k, top + glm::vec2(0, 13) * k};
    c.canvas.polygon(pennant, ROUTE_COLOR);
    c.canvas.circle(foot, 4 * k, DARK);
}

void CityMapView::draw_markers(const Ctx& c) const {
    const float k = c.k;
    for (const CityMapItem& marker : c.map.markers()) {
        const glm::vec2 p = c.at(marker.xz);
        if (marker.kind == "car") {
            c.canvas.circle(p, 11 * k, DARK);
            c.canvas.circle(p, 8.5f * k, CAR_COLOR);
            c.canvas.circle(p, 3.5f * k, WHITE);
        } else if (marker.kind == "pickup") {
            c.canvas.circle(p, 9 * k, DARK);
            c.canvas.circle(p, 6.5f * k, WHITE);
        } else {
            // Any other kind, an empty one included, gets the flag.
            draw_flag(c, p);
        }
        if (marker.label.empty()) continue;
        const float w = text_width(marker.label, 18 * k);
        // Centred under the point by half the measured width.
        const glm::vec2 at = p + glm::vec2(-w / 2, 12 * k);
        c.canvas.rect({at.x - 6 * k, at.y - 2 * k, w + 12 * k, 26 * k}, {.fill = PANEL});
        text(c, at, marker.label, 18 * k, theme_.ink);
    }
}

void CityMapView::draw_player(const Ctx& c) const {
    // The player is drawn as the last refresh saw it, not at its live position.
    const Snapshot& s = c.map.snapshot();
    if (!s.has_player) return;
    const float a = 13 * c.k;
    const glm::vec2 p = c.at(s.player_xz);
    // Turns the arrow about its own origin, then moves it to the player; the reverse order would
    // swing it round the screen's corner. Unturned, its tip is at −y, so heading 0 points north.
    const engine::ui::Transform2D t = engine::ui::Transform2D::translation(p) *
                                      engine::ui::Transform2D::rotation(static_cast<float>(s.player_heading));
    const glm::vec2 arrow[4] = {t.apply({0, -1.2f * a}), t.apply({0.8f * a, 0.9f * a}), t.apply({0, 0.45f * a}),
                                t.apply({-0.8f * a, 0.9f * a})};
    // At 1.25 a the disc just encloses the arrow, whose corners reach about 1.2 a.
    c.canvas.circle(p, 1.25f * a, PLAYER_DISC);
    c.canvas.polygon(arrow, WHITE);
}

void CityMapView::draw_cursor(const Ctx& c) const {
    const float k = c.k;
    const float r = 14 * k;
    const glm::vec2 centre(c.map.cursor());
    // The arms run from half the ring's radius to 1.45 times it, 7 to 20 px at scale 1, leaving
    // the aimed point itself uncovered.
    for (const glm::vec2 d : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1), glm::vec2(0, -1)}) {
        c.canvas.line(centre + 0.45f * r * d, centre + 1.5f * r * d, {.width = 5 * k, .color = DARK});
        c.canvas.line(centre + 0.5f * r * d, centre + 1.45f * r * d, {.width = 2.5f * k, .color = ROUTE_COLOR});
    }
    constexpr float TURN = 2.0f * std::numbers::pi_v<float>;
    c.canvas.arc(centre, r, 0, TURN, {.width = 5 * k, .color = DARK});
    c.canvas.arc(centre, r, 0, TURN, {.width = 2.5f * k, .color = ROUTE_COLOR});
}

void CityMapView::draw_hover(const Ctx& c) const {
    const int h = c.map.hovered();
    // The index is checked against the present list before it is used.
    if (h < 0 || h >= static_cast<int>(c.map.pois().size())) return;
    const std::string& label = c.map.pois()[static_cast<size_t>(h)].label;
    if (label.empty()) return;
    const float k = c.k;
    const float w = text_width(label, 20 * k);
    const glm::vec2 cursor(c.map.cursor());
    // Keeps the label 8 px off the screen's sides. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp requires; a label wider than the screen then
    // starts at 8.
    const glm::vec2 at(std::clamp(cursor.x - w / 2, 8.0f, std::max(c.screen.x - w - 8, 8.0f)), cursor.y - 58 * k);
    c.canvas.rect({at.x - 8 * k, at.y - 3 * k, w + 16 * k, 30 * k}, {.fill = PANEL});
    text(c, at, label, 20 * k, theme_.ink);
}

void CityMapView::draw_title(const Ctx& c) const {
    const std::string& title = c.map.title();
    if (title.empty()) return;
    const float k = c.k;
    // The 40 is 20 px of padding on either side of the text, which starts at 44.
    c.canvas.rect({24 * k, 24 * k, text_width(title, 30 * k) + 40 * k, 56 * k}, {.fill = PANEL});
    c.canvas.rect({24 * k, 24 * k, 5 * k, 56 * k}, {.fill = ROUTE_COLOR});
    text(c, {44 * k, 34 * k}, title, 30 * k, theme_.ink);
}

void CityMapView::draw_list(const Ctx& c) const {
    const std::optional<Rect> panel = c.map.list_rect();
    if (!panel) return;
    const float k = c.k;
    const glm::vec2 corner(panel->x, panel->y);
    c.canvas.rect(*panel, {.fill = PANEL});
    text(c, corner + glm::vec2(16, 12) * k, "Lieux", 22 * k, ROUTE_COLOR);
    const std::vector<CityMapItem>& places = c.map.places();
    // With nothing selected (−1) the counter reads "0 / n".
    counter_ = engine::format("%d / %d", c.map.selected_place() + 1, static_cast<int>(places.size()));
    text(c, corner + glm::vec2(16, 16) * k, counter_, 16 * k, theme_.muted, TextAlign::right, panel->width - 32 * k);
    for (int i = 0; i < c.map.visible_rows(); ++i) {
        const int index = c.map.first_row() + i;
        // Unchecked: first_row() + visible_rows() must not exceed the number of places.
        const CityMapItem& place = places[static_cast<size_t>(index)];
        const Rect row = c.map.row_rect(i);
        const glm::vec2 at(row.x, row.y);
        if (index == c.map.selected_place()) {
            c.canvas.rect(row, {.fill = ROUTE_COLOR.with_alpha(0.22f)});
            c.canvas.rect({row.x, row.y, 4 * k, row.height}, {.fill = ROUTE_COLOR});
        }
        // The name is cut 84 px before the row's right edge and the distance ends 12 px before it,
        // which leaves the distance 72 px of its own.
        text(c, at + glm::vec2(12, 8) * k, place.row_text, 19 * k, theme_.ink, TextAlign::left, row.width - 96 * k);
        text(c, at + glm::vec2(12, 10) * k, place.distance, 16 * k, theme_.muted, TextAlign::right, row.width - 24 * k);
    }
}

void CityMapView::draw_info(const Ctx& c) const {
    const std::optional<Rect> box = c.map.info_rect();
    if (!box) return;
    const float k = c.k;
    c.canvas.rect(*box, {.fill = PANEL});
    c.canvas.rect({box->x, box->y, box->width, 4 * k}, {.fill = ROUTE_COLOR});
    const std::vector<std::string>& lines = c.map.info();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are 30 px apart: the heading at 16, the next at 46.
        const glm::vec2 at(box->x + 20 * k, box->y + (16 + 30 * static_cast<float>(i)) * k);
        text(c, at, lines[i], i == 0 ? 24 * k : 20 * k, i == 0 ? theme_.ink : theme_.muted, TextAlign::left,
             box->width - 40 * k);
    }
    if (const std::optional<Rect> button = c.map.confirm_rect()) {
        c.canvas.rect(*button, {.fill = ROUTE_COLOR});
        text(c, {button->x, button->y + 10 * k}, c.map.confirm_label(), 22 * k, BUTTON_TEXT, TextAlign::centre,
             button->width);
    }
}

void CityMapView::draw_hints(const Ctx& c) const {
    const std::string& line = c.map.hint_line();
    if (line.empty()) return;
    const float k = c.k;
    const float hw = text_width(line, 18 * k);
    // The text's top sits 44 px above the screen's bottom, so its panel spans from 50 to 16 px
    // above it.
    const glm::vec2 at((c.screen.x - hw) / 2, c.screen.y - 44 * k);
    c.canvas.rect({at.x - 14 * k, at.y - 6 * k, hw + 28 * k, 34 * k}, {.fill = PANEL});
    text(c, at, line, 18 * k, theme_.muted);
}

}  // namespace game
