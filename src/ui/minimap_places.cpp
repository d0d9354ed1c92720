/*
 * Gathers lettered place markers into one cached list and paints them on the heading-up minimap.
 * Drawing fetches the list, which is rebuilt first if the terrain reference has moved, then tests
 * each item against the view, projects it to pixels and paints a disc with its letter. One nearby
 * item is then chosen and its name written last, so no disc covers it. The visibility test is
 * shared by the drawing and the naming, so a name cannot appear without its disc.
 */
#include "src/ui/minimap_places.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "src/systems/terrain_manager.h"
#include "src/ui/gps_places.h"
#include "src/ui/minimap_math.h"
#include "src/world/public_places.h"

namespace game {
namespace {

// The items hold world points worked out under `reference`, so they go stale when it moves.
// `built` is separate because the first real reference may equal the default (0, 0).
struct PlaceCache {
    bool built = false;
    glm::dvec2 reference{0.0};
    std::vector<MinimapPlaceItem> items;
};

PlaceCache& cache() {
    static PlaceCache c;
    return c;
}

// Public places go in before the player's own, and this order matters: at equal distance named()
// keeps the earlier item.
void build(std::vector<MinimapPlaceItem>& out) {
    out.clear();
    for (const engine::io::Json& place : PublicPlaces::places()) {
        const MinimapPlaces::Icon* icon = MinimapPlaces::icon_of(place["type"].get_ref<const std::string&>());
        // A type without an entry in ICONS drops the place altogether.
        if (!icon) continue;
        out.push_back({TerrainManager::gps_to_world(place["lon"].get<double>(), place["lat"].get<double>()),
                       std::string(icon->letter), icon->colour, place["nom"].get<std::string>()});
    }
    for (GpsMapIcon& icon : GpsPlaces::map_icons(GpsPlaces::load_table())) {
        out.push_back({icon.xz, std::move(icon.lettre), icon.couleur, std::move(icon.nom)});
    }
}

}  // namespace

// A new type needs the array size raised in the header too. The letter is a string, not a single
// char, because "É" takes two bytes in UTF-8.
const std::array<MinimapPlaces::Icon, 15> MinimapPlaces::ICONS = {{
    {"urgences", "H", {0.85f, 0.1f, 0.1f, 1.0f}},
    {"hopital", "H", {0.1f, 0.32f, 0.72f, 1.0f}},
    {"mairie", "M", {0.2f, 0.24f, 0.4f, 1.0f}},
    {"mairie_annexe", "M", {0.3f, 0.34f, 0.5f, 1.0f}},
    {"gare", "G", {0.15f, 0.17f, 0.22f, 1.0f}},
    {"police", "P", {0.08f, 0.16f, 0.45f, 1.0f}},
    {"gendarmerie", "G", {0.08f, 0.16f, 0.45f, 1.0f}},
    {"pompiers", "S", {0.75f, 0.12f, 0.08f, 1.0f}},
    {"ecole", "É", {0.55f, 0.38f, 0.1f, 1.0f}},
    {"college", "C", {0.55f, 0.38f, 0.1f, 1.0f}},
    {"lycee", "L", {0.55f, 0.38f, 0.1f, 1.0f}},
    {"poste", "@", {0.45f, 0.45f, 0.48f, 1.0f}},
    {"musee", "m", {0.45f, 0.2f, 0.45f, 1.0f}},
    {"bibliotheque", "B", {0.3f, 0.45f, 0.3f, 1.0f}},
    {"piscine", "~", {0.1f, 0.5f, 0.7f, 1.0f}},
}};

// The pointer leads into the static ICONS table, so it stays valid after the call.
const MinimapPlaces::Icon* MinimapPlaces::icon_of(std::string_view type) {
    for (const Icon& icon : ICONS) {
        if (icon.type == type) return &icon;
    }
    return nullptr;
}

// The reference leads into the cache: a later rebuild or clear() replaces what it shows, so fetch
// it again for each use.
const std::vector<MinimapPlaceItem>& MinimapPlaces::items() {
    PlaceCache& c = cache();
    const glm::dvec2 reference = TerrainManager::reference_position();
    if (!c.built || reference != c.reference) {
        build(c.items);
        c.built = true;
        c.reference = reference;
    }
    return c.items;
}

// A fresh cache has `built` false, so the next items() call rebuilds even at an unchanged
// reference.
void MinimapPlaces::clear() { cache() = PlaceCache{}; }

bool MinimapPlaces::in_view(glm::dvec2 xz, const MinimapView& view) {
    return glm::length(xz - view.center_world) <= VIEW_SHARE * view.radius_m;
}

std::optional<size_t> MinimapPlaces::named(const std::vector<MinimapPlaceItem>& list, const MinimapView& view) {
    std::optional<size_t> best;
    // Starting at the limit and comparing with a strict less-than leaves out a place at exactly
    // 120 m. With a view radius of 120 m in_view is the tighter test, ending at 114 m.
    double best_d = NAME_RADIUS;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!in_view(list[i].xz, view)) continue;
        const double d = glm::length(list[i].xz - view.center_world);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

glm::vec2 MinimapPlaces::screen_point(const MinimapView& view, glm::dvec2 xz, glm::vec2 c, float r) {
    // Pixels per metre: a disk of 100 px showing 200 m gives 0.5. The floor of 1 m avoids a
    // division by zero.
    const double ppm = r / std::max(view.radius_m, 1.0);
    return c + glm::vec2(MinimapMath::world_offset_to_screen(xz - view.center_world, view.view_heading, ppm));
}

void MinimapPlaces::draw_disc(engine::ui::Canvas& canvas, glm::vec2 p, float rad, engine::ui::Color colour,
                              float ring_width) {
    canvas.circle(p, rad, colour);
    canvas.arc(p, rad, 0.0f, 2.0f * std::numbers::pi_v<float>, {.width = ring_width, .color = RING});
}

void MinimapPlaces::draw_name(engine::ui::Canvas& canvas, const engine::ui::Font& font, std::string_view name,
                              glm::vec2 p, float rad, glm::vec2 c, float r) {
    if (name.empty()) return;
    // A radius of 150 px gives 11.25, floored to 11; small disks stop at 9.
    const float size = std::floor(std::max(0.075f * r, 9.0f));
    const float w = font.measure(name, size).width;
    // The name is centred on the disc but kept within 0.9 of the radius on both sides. When it is
    // wider than 1.8 radii the right limit would fall below the left one, which std::clamp
    // forbids; the inner max makes them equal, so the name starts at the left limit.
    const float x = std::clamp(p.x - w / 2.0f, c.x - 0.9f * r, std::max(c.x - 0.9f * r, c.x + 0.9f * r - w));
    canvas.text(font, {x, p.y - rad - 4.0f}, name,
                {.size = size, .color = WHITE, .outline_width = 3.0f, .outline_color = NAME_OUTLINE});
}

void MinimapPlaces::draw(const MinimapView& view, engine::ui::Canvas& canvas, glm::vec2 c, float r,
                         const engine::ui::Font& font) {
    const std::vector<MinimapPlaceItem>& list = items();
    if (list.empty()) return;
    const float rad = std::max(0.055f * r, 5.0f);
    const float letter = std::floor(1.5f * rad);
    const float ring = std::max(0.18f * rad, 1.0f);
    for (const MinimapPlaceItem& item : list) {
        if (!in_view(item.xz, view)) continue;
        const glm::vec2 p = screen_point(view, item.xz, c, r);
        draw_disc(canvas, p, rad, item.colour, ring);
        canvas.text(font, {p.x, p.y + 0.36f * letter}, item.letter,
                    {.size = letter, .color = WHITE, .align = engine::ui::TextAlign::centre});
    }
    if (const std::optional<size_t> n = named(list, view)) {
        draw_name(canvas, font, list[*n].nom, screen_point(view, list[*n].xz, c, r), rad, c, r);
    }
}

}  // namespace game
