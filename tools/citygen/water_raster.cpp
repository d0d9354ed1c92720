#include "tools/citygen/water_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace citygen {

namespace {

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
            s = ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) / (2.0 * (q - p));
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
        out_m[i] = g[i] >= FAR * 0.5 ? 1e6F : static_cast<float>(std::sqrt(g[i]) * step);
    }
    return out_m;
}

}  // namespace

WaterRaster::WaterRaster(const std::vector<WaterBodyDef>& bodies, const RasterBox& box) : area(box) {
    const double mean_lat = 0.5 * (box.south + box.north) * std::numbers::pi / 180.0;
    dlat = box.step_m / 111320.0;
    dlon = box.step_m / (111320.0 * std::cos(mean_lat));
    w = static_cast<int>(std::ceil((box.east - box.west) / dlon));
    h = static_cast<int>(std::ceil((box.north - box.south) / dlat));
    body.assign(static_cast<std::size_t>(w) * h, 0);
    landmark_body.assign(bodies.size() + 1, false);
    tidal_body.assign(bodies.size() + 1, false);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        landmark_body[i + 1] = bodies[i].landmark;
        tidal_body[i + 1] = !bodies[i].landmark && std::abs(bodies[i].level - 3.0) < 0.01;
        for (const auto& ring : bodies[i].polygons) fill_polygon(ring, static_cast<std::uint16_t>(i + 1));
    }
    std::vector<bool> tidal(body.size());
    std::vector<bool> other(body.size());
    std::vector<bool> land(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::uint16_t b = body[i];
        tidal[i] = b != 0 && tidal_body[b];
        other[i] = b != 0 && !tidal_body[b] && !landmark_body[b];
        land[i] = b == 0 || landmark_body[b];
    }
    tidal_dist = distance_field(tidal, w, h, box.step_m);
    other_dist = distance_field(other, w, h, box.step_m);
    land_dist = distance_field(land, w, h, box.step_m);
}

void WaterRaster::fill_polygon(const std::vector<LonLat>& ring, std::uint16_t number) {
    std::vector<double> xs;
    for (int y = 0; y < h; ++y) {
        const double lat = area.north - (y + 0.5) * dlat;
        xs.clear();
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const LonLat a = ring[i];
            const LonLat b = ring[j];
            if ((a.lat > lat) != (b.lat > lat)) xs.push_back(a.lon + (lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int x0 = std::max(0, static_cast<int>(std::ceil((xs[k] - area.west) / dlon - 0.5)));
            const int x1 = std::min(w - 1, static_cast<int>(std::floor((xs[k + 1] - area.west) / dlon - 0.5)));
            for (int x = x0; x <= x1; ++x) body[static_cast<std::size_t>(y) * w + x] = number;
        }
    }
}

int WaterRaster::body_at(LonLat p) const {
    const double fx = (p.lon - area.west) / dlon;
    const double fy = (area.north - p.lat) / dlat;
    if (fx < 0.0 || fy < 0.0) return 0;
    const auto x = static_cast<int>(fx);
    const auto y = static_cast<int>(fy);
    if (x >= w || y >= h) return 0;
    return body[static_cast<std::size_t>(y) * w + x];
}

bool WaterRaster::is_water(LonLat p) const {
    const int b = body_at(p);
    return b != 0 && !landmark_body[static_cast<std::size_t>(b)];
}

double WaterRaster::sample(const std::vector<float>& field, LonLat p) const {
    const double fx = std::clamp((p.lon - area.west) / dlon - 0.5, 0.0, w - 1.001);
    const double fy = std::clamp((area.north - p.lat) / dlat - 0.5, 0.0, h - 1.001);
    const auto x = static_cast<int>(fx);
    const auto y = static_cast<int>(fy);
    const double tx = fx - x;
    const double ty = fy - y;
    const auto at = [&](int cx, int cy) { return static_cast<double>(field[static_cast<std::size_t>(cy) * w + cx]); };
    const double top = at(x, y) * (1 - tx) + at(x + 1, y) * tx;
    const double bottom = at(x, y + 1) * (1 - tx) + at(x + 1, y + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

double WaterRaster::tidal_distance(LonLat p) const { return sample(tidal_dist, p); }
double WaterRaster::other_distance(LonLat p) const { return sample(other_dist, p); }
double WaterRaster::land_distance(LonLat p) const { return sample(land_dist, p); }

}  // namespace citygen
