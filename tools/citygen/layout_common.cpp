/*
 * Tests whether a point or plot of ground is free to build on, and cuts and records the street
 * lines that pass. Street layout resamples a line, marks each sample kept or not, and hands both
 * to cut_line, which returns the surviving pieces. Roads then enter the city through
 * register_road, which also feeds the index that plot_free measures clearance against, so plots
 * tested earlier don't see later roads.
 */
#include <cmath>

#include "tools/citygen/city_model.h"

namespace citygen {

bool LayoutContext::dry(Vec2 p, double margin) const {
    const LonLat g = to_lonlat(p);
    if (water.is_water(g)) return false;
    return water.tidal_distance(g) > margin && water.other_distance(g) > margin;
}

bool LayoutContext::near_clear_point(Vec2 p, double margin) const {
    for (const auto& [c, r] : clear) {
        if ((p - c).length() < r + margin) return true;
    }
    return false;
}

bool LayoutContext::band_free(Vec2 p, double half) const {
    const Ring square{p + Vec2{-half, -half}, p + Vec2{half, -half}, p + Vec2{half, half}, p + Vec2{-half, half}};
    return !landmarks.overlaps(square) && !built.overlaps(square);
}

// The centre must be over 4 m from water but the corners only over 3 m. The surveyed area is
// tested against the ring's bounding box, so a slanted plot can be refused without touching it.
bool LayoutContext::plot_free(const Ring& ring) const {
    const Vec2 c = centroid(ring);
    if (!dry(c, 4.0)) return false;
    for (const Vec2& p : ring) {
        if (!dry(p, 3.0) || near_clear_point(p, 0.0)) return false;
    }
    if (near_clear_point(c, 0.0) || bounds_of(ring).overlaps(surveyed)) return false;
    if (landmarks.overlaps(ring) || barriers.overlaps(ring) || plazas.overlaps(ring)) return false;
    return roads.clearance(ring) > 1.5;
}

bool LayoutContext::street_free(Vec2 p) const {
    return dry(p, 3.5) && !landmarks.contains(p) && !barriers.contains(p) && !plazas.contains(p);
}

Polyline resample(const Polyline& line, double step) {
    Polyline out;
    if (line.empty()) return out;
    out.push_back(line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec2 a = line[i - 1];
        const Vec2 d = line[i] - a;
        const double len = d.length();
        // At least one step per segment keeps every original vertex: 10 m at step 4 gives 3 steps
        // of 3.33 m, and a zero-length segment repeats its point.
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int k = 1; k <= n; ++k) out.push_back(a + d * (static_cast<double>(k) / n));
    }
    return out;
}

namespace {

// Drops points that lie within 5 cm of the line through their neighbours.
Polyline simplify(const Polyline& in) {
    if (in.size() < 3) return in;
    Polyline out{in.front()};
    for (std::size_t i = 1; i + 1 < in.size(); ++i) {
        if (distance_to_segment(in[i], out.back(), in[i + 1]) > 0.05) out.push_back(in[i]);
    }
    out.push_back(in.back());
    return out;
}

}  // namespace

// `keep` needs an entry for each sample. A lone kept sample makes no piece.
std::vector<Polyline> cut_line(const Polyline& samples, const std::vector<bool>& keep, double min_piece) {
    std::vector<Polyline> out;
    Polyline cur;
    const auto flush = [&] {
        if (cur.size() >= 2 && polyline_length(cur) >= min_piece) out.push_back(simplify(cur));
        cur.clear();
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (keep[i]) cur.push_back(samples[i]);
        else flush();
    }
    flush();
    return out;
}

void register_road(CityModel& city, LayoutContext& ctx, Road road) {
    const double half = 0.5 * road.info.width;
    for (std::size_t i = 1; i < road.line.size(); ++i) {
        // The index stored is the one the road gets from the push_back below, so the segments must
        // be added first.
        ctx.roads.add(road.line[i - 1], road.line[i], half, static_cast<int>(city.roads.size()));
    }
    city.roads.push_back(std::move(road));
}

}  // namespace citygen
