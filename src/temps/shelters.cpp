/*
 * Keeps a map of roofed areas by id and tests points against it. register_area() copies the
 * outlines and works out their bounds once, so that covers() can reject most of the work by height
 * and rectangle before it tests the outlines.
 */
#include "src/temps/shelters.h"

namespace game {

// The transparent comparator std::less<> lets a string_view be looked up without building a
// std::string.
std::map<std::string, Shelters::Record, std::less<>>& Shelters::records() {
    static std::map<std::string, Record, std::less<>> r;
    return r;
}

void Shelters::register_area(std::string_view id, std::span<const engine::geom::Ring> polygons, double bottom,
                             double top) {
    Record rec;
    rec.polygons.assign(polygons.begin(), polygons.end());
    rec.bottom = bottom;
    rec.top = top;
    bool first = true;
    for (const engine::geom::Ring& ring : rec.polygons) {
        for (const glm::dvec2& p : ring) {
            if (first) {
                // The first point starts the bounds; growing them from a default rectangle could
                // take in ground far from the outlines.
                rec.rect = {p, p};
                first = false;
            } else {
                rec.rect.expand(p);
            }
        }
    }
    if (first) rec.rect = {glm::dvec2(0.0), glm::dvec2(0.0)};
    auto it = records().find(id);
    if (it != records().end()) {
        it->second = std::move(rec);
    } else {
        records().emplace(std::string(id), std::move(rec));
    }
}

void Shelters::unregister(std::string_view id) {
    auto it = records().find(id);
    if (it != records().end()) records().erase(it);
}

void Shelters::clear() { records().clear(); }

// The pointer survives changes to other ids, but not unregister() of this one or clear().
const Shelters::Record* Shelters::find(std::string_view id) {
    auto it = records().find(id);
    return it == records().end() ? nullptr : &it->second;
}

bool Shelters::covers(glm::dvec3 p) {
    const glm::dvec2 q(p.x, p.z);
    for (const auto& [id, rec] : records()) {
        if (p.y < rec.bottom || p.y > rec.top) continue;
        if (q.x < rec.rect.min.x || q.x > rec.rect.max.x || q.y < rec.rect.min.y || q.y > rec.rect.max.y) continue;
        for (const engine::geom::Ring& ring : rec.polygons) {
            // Being inside one ring is enough, so a ring drawn within another does not cut a hole.
            if (ring.size() >= 3 && engine::geom::point_in_polygon(ring, q)) return true;
        }
    }
    return false;
}

}  // namespace game
