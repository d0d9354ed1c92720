/*
 * Rasterises water polygons into a grid of body numbers and derives three distance fields from it.
 * The constructor does all the work in order: grid size, polygon fill, three masks, then one
 * distance transform per mask. Afterwards the queries only read: body_at() and is_water() look up
 * a single cell, while the distance queries interpolate between cell centres through sample().
 */
#include "tools/citygen/water_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace citygen {

namespace {

// Stands for "no feature here": far above any squared distance in cells, yet finite, so the
// parabola arithmetic stays defined.
constexpr double FAR = 1e20;

// Exact squared distance transform of one line (Felzenszwalb and Huttenlocher).
void edt_line(const double* f, double* d, int n, std::vector<int>& v, std::vector<double>& z) {
    std::size_t k = 0;
    v[0] = 0;
    z[0] = -FAR;
    z[1] = FAR;
    for (int q = 1; q < n; ++q) {
        double s = 0.0;
        while (true) {
            const int p = v[k];
            // Where the parabolas rooted at p and q cross. With both heights 0, p = 2 and q = 6
            // give (36 - 4) / 8 = 4, the midpoint.
            s = ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) / (2.0 * (q - p));
            // The new parabola undercuts the last one before that one's stretch begins, so the
            // last one is dropped and the one before it is tried.
            if (s <= z[k] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        if (s <= z[k]) {  // k == 0: this parabola replaces the first one
            v[0] = q;
            z[1] = FAR;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = FAR;
    }
    // v now holds the roots of the lower envelope and z the borders between them. As q only grows,
    // k never has to step back, which keeps the pass linear.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < static_cast<double>(q)) ++k;
        const int p = v[k];
        d[q] = static_cast<double>(q - p) * (q - p) + f[p];
    }
}

// Distances in metres from every cell to the nearest cell where `feature` holds.
std::vector<float> distance_field(const std::vector<bool>& feature, int w, int h, double step) {
    std::vector<double> g(feature.size());
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = feature[i] ? 0.0 : FAR;
    const int n = std::max(w, h);
    std::vector<double> in(static_cast<std::size_t>(n));
    std::vector<double> out(static_cast<std::size_t>(n));
    std::vector<int> v(static_cast<std::size_t>(n));
    std::vector<double> z(static_cast<std::size_t>(n) + 1);
    // Squared distances separate by axis, so columns go first and rows then work on their result.
    // A feature 4 rows and 3 columns away leaves 16 after the first pass and 9 + 16 = 25 after the
    // second: 5 cells, or 25 m at a 5 m step.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) in[static_cast<std::size_t>(y)] = g[static_cast<std::size_t>(y) * w + x];
        edt_line(in.data(), out.data(), h, v, z);
        for (int y = 0; y < h; ++y) g[static_cast<std::size_t>(y) * w + x] = out[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        double* row = &g[static_cast<std::size_t>(y) * w];
        std::copy(row, row + w, in.begin());
        edt_line(in.data(), row, w, v, z);
    }
    std::vector<float> out_m(g.size());
    for (std::size_t i = 0; i < g.size(); ++i) {
        // A grid without any feature cell yields 1e6 m everywhere.
        out_m[i] = g[i] >= FAR * 0.5 ? 1e6F : static_cast<float>(std::sqrt(g[i]) * step);
    }
    return out_m;
}

}  // namespace

WaterRaster::WaterRaster(const std::vector<WaterBodyDef>& bodies, const RasterBox& box) : area_(box) {
    const double mean_lat = 0.5 * (box.south + box.north) * std::numbers::pi / 180.0;
    dlat_ = box.step_m / 111320.0;
    // A degree of longitude shrinks with the cosine of the latitude, so dividing by it keeps cells
    // about square in metres. One mean latitude serves the whole box.
    dlon_ = box.step_m / (111320.0 * std::cos(mean_lat));
    w_ = static_cast<int>(std::ceil((box.east - box.west) / dlon_));
    h_ = static_cast<int>(std::ceil((box.north - box.south) / dlat_));
    body_.assign(static_cast<std::size_t>(w_) * h_, 0);
    // One entry more than there are bodies, as number 0 means no water.
    landmark_body_.assign(bodies.size() + 1, false);
    tidal_body_.assign(bodies.size() + 1, false);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        landmark_body_[i + 1] = bodies[i].landmark;
        tidal_body_[i + 1] = !bodies[i].landmark && std::abs(bodies[i].level - 3.0) < 0.01;
        // Order decides overlaps: a later body overwrites an earlier one, and a body's holes,
        // filled after its polygons, reset their cells to 0 whichever body held them.
        for (const auto& ring : bodies[i].polygons) fill_polygon(ring, static_cast<std::uint16_t>(i + 1));
        // Islands are dry land inside their water.
        for (const auto& islands : bodies[i].holes) {
            for (const auto& ring : islands) fill_polygon(ring, 0);
        }
    }
    std::vector<bool> tidal(body_.size());
    std::vector<bool> other(body_.size());
    std::vector<bool> land(body_.size());
    for (std::size_t i = 0; i < body_.size(); ++i) {
        const std::uint16_t b = body_[i];
        tidal[i] = b != 0 && tidal_body_[b];
        other[i] = b != 0 && !tidal_body_[b] && !landmark_body_[b];
        // Landmark basins count as land here and belong to neither water mask, though body_at()
        // still reports their number.
        land[i] = b == 0 || landmark_body_[b];
    }
    tidal_dist_ = distance_field(tidal, w_, h_, box.step_m);
    other_dist_ = distance_field(other, w_, h_, box.step_m);
    land_dist_ = distance_field(land, w_, h_, box.step_m);
}

// Even-odd scanline fill: each row's centre latitude is cut with the ring's edges, and cells
// between paired crossings take the number.
void WaterRaster::fill_polygon(const std::vector<LonLat>& ring, std::uint16_t number) {
    std::vector<double> xs;
    for (int y = 0; y < h_; ++y) {
        const double lat = area_.north - (y + 0.5) * dlat_;
        xs.clear();
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const LonLat a = ring[i];
            const LonLat b = ring[j];
            // The one-sided test counts a vertex lying exactly on the row consistently, so
            // crossings come in pairs, and it skips horizontal edges, which would divide by zero.
            if ((a.lat > lat) != (b.lat > lat)) xs.push_back(a.lon + (lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A cell is filled when its centre lies between the crossings: crossings at 2.3 and
            // 5.6 cells fill cells 2 to 5.
            const int x0 = std::max(0, static_cast<int>(std::ceil((xs[k] - area_.west) / dlon_ - 0.5)));
            const int x1 = std::min(w_ - 1, static_cast<int>(std::floor((xs[k + 1] - area_.west) / dlon_ - 0.5)));
            for (int x = x0; x <= x1; ++x) body_[static_cast<std::size_t>(y) * w_ + x] = number;
        }
    }
}

int WaterRaster::body_at(LonLat p) const {
    const double fx = (p.lon - area_.west) / dlon_;
    const double fy = (area_.north - p.lat) / dlat_;
    // Tested before the cast, which truncates towards zero and would put -0.4 into cell 0.
    if (fx < 0.0 || fy < 0.0) return 0;
    const auto x = static_cast<int>(fx);
    const auto y = static_cast<int>(fy);
    if (x >= w_ || y >= h_) return 0;
    return body_[static_cast<std::size_t>(y) * w_ + x];
}

bool WaterRaster::is_water(LonLat p) const {
    const int b = body_at(p);
    return b != 0 && !landmark_body_[static_cast<std::size_t>(b)];
}

double WaterRaster::sample(const std::vector<float>& field, LonLat p) const {
    // Values sit at cell centres, hence the half-cell shift. The upper limit keeps x + 1 inside
    // the grid: a width of 100 allows 98.999, so columns 98 and 99. Points outside the box take
    // the value at its edge.
    const double fx = std::clamp((p.lon - area_.west) / dlon_ - 0.5, 0.0, w_ - 1.001);
    const double fy = std::clamp((area_.north - p.lat) / dlat_ - 0.5, 0.0, h_ - 1.001);
    const auto x = static_cast<int>(fx);
    const auto y = static_cast<int>(fy);
    const double tx = fx - x;
    const double ty = fy - y;
    const auto at = [&](int cx, int cy) { return static_cast<double>(field[static_cast<std::size_t>(cy) * w_ + cx]); };
    const double top = at(x, y) * (1 - tx) + at(x + 1, y) * tx;
    const double bottom = at(x, y + 1) * (1 - tx) + at(x + 1, y + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Interpolation softens the shoreline: halfway between the centres of a tidal cell and a dry
// neighbour in the same row, with like rows around and a 5 m step, this gives 2.5 m.
double WaterRaster::tidal_distance(LonLat p) const { return sample(tidal_dist_, p); }
double WaterRaster::other_distance(LonLat p) const { return sample(other_dist_, p); }
double WaterRaster::land_distance(LonLat p) const { return sample(land_dist_, p); }

}  // namespace citygen
