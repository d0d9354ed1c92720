/*
 * Computes the ground height at a point from the water raster, placed hills and seeded noise. The
 * height of a point in a non-landmark water body is that of its bed. Elsewhere it starts at quay
 * level, lets relief and noise in with distance from tidal water, pulls the ground down near other
 * water and adds the road mounds last. No method changes any state, so the order in which points
 * are asked for does not matter.
 */
#include "tools/citygen/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.h"

namespace citygen {

namespace {

constexpr double M_PER_DEG_LAT = 111320.0;
constexpr double M_PER_DEG_LON = 75640.0;  // at 47.2 degrees

// A bell of height 1 at c that falls to about 0.37 at one radius and 0.02 at two, so a hill
// reaches well past its radius.
double gauss(LonLat p, LonLat c, double radius) {
    const double dx = (p.lon - c.lon) * M_PER_DEG_LON;
    const double dy = (p.lat - c.lat) * M_PER_DEG_LAT;
    return std::exp(-(dx * dx + dy * dy) / (radius * radius));
}

// Height of a lattice node of the value noise, in [-1, 1].
double lattice(std::uint64_t seed, std::int64_t i, std::int64_t j) {
    engine::Rng rng(engine::mix_seed(engine::mix_seed(seed, static_cast<std::uint64_t>(i)), static_cast<std::uint64_t>(j)));
    return rng.range(-1.0, 1.0);
}

}  // namespace

// The raster is held by reference and must outlive the terrain; the bodies and mounds are owned.
Terrain::Terrain(const WaterRaster& water_raster, std::vector<WaterBodyDef> water_bodies,
                 std::vector<Mound> ground_mounds, std::uint64_t terrain_seed)
    : water_(water_raster), bodies_(std::move(water_bodies)), mounds_(std::move(ground_mounds)),
      seed_(engine::mix_seed(engine::stable_hash("terrain"), terrain_seed)) {}

double Terrain::relief(LonLat p) const {
    switch (region_of(p)) {
        case Region::island:
            return 0.4;
        case Region::south:
            return 12.0 * smoothstep(47.1965, 47.1760, p.lat) + 5.0 * gauss(p, {-1.5930, 47.1780}, 600.0);
        case Region::north:
            break;
    }
    const double north = 16.0 * smoothstep(47.2110, 47.2330, p.lat);
    const double west = 13.0 * smoothstep(-1.5590, -1.5680, p.lon) * smoothstep(47.2065, 47.2130, p.lat);
    const double sainte_anne = 15.0 * gauss(p, {-1.5790, 47.2040}, 380.0);
    const double cathedral = 7.0 * gauss(p, {-1.5508, 47.2182}, 260.0);
    const double donatien = 6.0 * gauss(p, {-1.5420, 47.2290}, 420.0);
    const double chateau = 1.5 * gauss(p, {-1.54985, 47.2161}, 160.0);
    return north + west + sainte_anne + cathedral + donatien + chateau;
}

double Terrain::noise(LonLat p) const {
    constexpr double CELL = 140.0;
    const double x = p.lon * M_PER_DEG_LON / CELL;
    const double y = p.lat * M_PER_DEG_LAT / CELL;
    // Floor rather than a cast, because longitudes here are negative: -1.55 degrees gives x of
    // about -837.44, so i = -838 and the fraction is 0.56. Truncation would make the fraction
    // negative.
    const auto i = static_cast<std::int64_t>(std::floor(x));
    const auto j = static_cast<std::int64_t>(std::floor(y));
    const double tx = smoothstep(0.0, 1.0, x - i);
    const double ty = smoothstep(0.0, 1.0, y - j);
    const double a = lattice(seed_, i, j) * (1 - tx) + lattice(seed_, i + 1, j) * tx;
    const double b = lattice(seed_, i, j + 1) * (1 - tx) + lattice(seed_, i + 1, j + 1) * tx;
    return a * (1 - ty) + b * ty;
}

double Terrain::mound_rise(LonLat p) const {
    const Vec2 q = to_map(p);
    double rise = 0.0;
    for (const Mound& m : mounds_) {
        // Closest point of the line: its distance along and across.
        double best = 1e30;
        double along = 0.0;
        double run = 0.0;
        for (std::size_t i = 1; i < m.line.size(); ++i) {
            const Vec2 a = m.line[i - 1];
            const Vec2 ab = m.line[i] - a;
            const double len = ab.length();
            const double t = std::clamp((q - a).dot(ab) / std::max(len * len, 1e-9), 0.0, 1.0);
            const double d = (q - (a + ab * t)).length();
            if (d < best) {
                best = d;
                along = run + t * len;
            }
            run += len;
        }
        // A line shorter than two ramps never reaches full height: halfway along 40 m with 25 m
        // ramps, each factor is 0.896 and a is about 0.80.
        const double a = smoothstep(0.0, m.ramp, along) * smoothstep(run, run - m.ramp, along);
        const double c = 1.0 - smoothstep(m.half, m.half + 4.0 * m.height, best);
        // Overlapping mounds take the higher one instead of adding up.
        rise = std::max(rise, m.height * a * c);
    }
    return rise;
}

double Terrain::height(LonLat p) const {
    const int b = water_.body_at(p);
    // Body ids from the raster start at 1, and 0 means no water. Landmark bodies get the ground
    // height around them, not a bed.
    if (b != 0 && !bodies_[static_cast<std::size_t>(b - 1)].landmark) {
        const WaterBodyDef& body = bodies_[static_cast<std::size_t>(b - 1)];
        // The bed starts 1.2 m down and deepens by 0.35 m per metre from land, up to the body's
        // depth: a 5 m body is at full depth about 11 m out.
        return body.level - std::min(body.depth, 1.2 + water_.land_distance(p) * 0.35);
    }
    const double dt = water_.tidal_distance(p);
    const double other = water_.other_distance(p);
    const double inland = smoothstep(0.0, 140.0, dt);
    double h = QUAY + (relief(p) + 0.7 * noise(p)) * inland;
    // Banks of the Erdre, the canal and the moat lie two metres above their water.
    const double low_bank = 6.8 + other * 0.06;
    const double k = smoothstep(60.0, 0.0, other);
    // The min lets the bank lower the ground but never raise it. With h = 12 and other = 30, k is
    // 0.5 and low_bank 8.6, which gives 10.3.
    h = h * (1.0 - k) + std::min(h, low_bank) * k;
    return h + mound_rise(p);
}

}  // namespace citygen
