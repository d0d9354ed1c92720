// The map index: every feature of the city painted, in a fixed order, onto a fine grid of
// samples tile by tile (later paint covers earlier), then each texel's 16 samples counted.

#include "tools/citygen/minimap_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/io/json_file.h"
#include "engine/map/map_index.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/parallel.h"

namespace citygen {
namespace {

using engine::map::MapClass;

constexpr int SUB = 4;  // samples a texel along each axis

// One painted feature: rings filled even-odd (outlines and their holes), or a band of
// `half` metres on each side of a polyline.
struct Shape {
    Rect box;
    MapClass cls = MapClass::ground;
    const std::vector<Ring>* rings = nullptr;
    Polyline line;
    double half = 0.0;
};

Rect box_of_rings(const std::vector<Ring>& rings) {
    return rings.empty() || rings.front().empty() ? Rect{0.0, 0.0, -1.0, -1.0} : bounds_of(rings.front());
}

MapClass area_class(AreaKind kind) {
    switch (kind) {
        case AreaKind::park:
        case AreaKind::grass:
        case AreaKind::garden:
        case AreaKind::cemetery:
        case AreaKind::forest: return MapClass::park;
        case AreaKind::pedestrian: return MapClass::pavement;
        case AreaKind::parking: return MapClass::parking;
        case AreaKind::railway: return MapClass::railway;
        case AreaKind::construction: break;
    }
    return MapClass::ground;
}

bool is_walkway(RoadKind kind) {
    return kind == RoadKind::pedestrian || kind == RoadKind::footway || kind == RoadKind::cycleway ||
           kind == RoadKind::path || kind == RoadKind::steps;
}

// Paint order: ground covers, water, sidewalks, walkways, carriageways, buildings.
std::vector<Shape> shapes_of(const CityModel& city, std::vector<std::vector<Ring>>& owned) {
    // Rings made here (single pieces of water, pitches) live in `owned`, sized up front so
    // that the shapes may point into it.
    owned.clear();
    owned.reserve(city.water.size() + city.pitches.size());
    std::vector<Shape> out;
    const auto add_rings = [&](const std::vector<Ring>& rings, MapClass cls) {
        const Rect box = box_of_rings(rings);
        if (box.max_x >= box.min_x) out.push_back({box, cls, &rings, {}, 0.0});
    };
    const auto add_band = [&](Polyline line, double half, MapClass cls) {
        if (line.size() < 2 || half <= 0.0) return;
        const Rect box = bounds_of(line).grown(half);
        out.push_back({box, cls, nullptr, std::move(line), half});
    };
    for (const MapClass cls : {MapClass::park, MapClass::railway, MapClass::parking, MapClass::pavement}) {
        for (const Area& a : city.areas) {
            if (area_class(a.info.kind) == cls) add_rings(a.rings, cls);
        }
    }
    for (const Pitch& p : city.pitches) {
        owned.push_back({p.ring});
        add_rings(owned.back(), MapClass::park);
    }
    for (const WaterPiece& w : city.water) {
        // The water mirror is a film on a paved esplanade, dry most of the time.
        const bool mirror = w.body < city.bodies.size() && city.bodies[w.body].kind == "basin";
        owned.push_back({w.ring});
        add_rings(owned.back(), mirror ? MapClass::pavement : MapClass::water);
    }
    const auto shown = [](const Road& r) { return (r.info.flags & ROAD_TUNNEL) == 0U; };
    for (const Road& r : city.roads) {
        if (!shown(r) || is_walkway(r.info.kind)) continue;
        const double half = 0.5 * r.info.width;
        const bool left = (r.info.flags & ROAD_SIDEWALK_LEFT) != 0U;
        const bool right = (r.info.flags & ROAD_SIDEWALK_RIGHT) != 0U;
        constexpr double SW = MINIMAP_SIDEWALK_M;
        if (left && right) {
            add_band(r.line, half + SW, MapClass::pavement);
        } else if (left || right) {
            add_band(offset_polyline(r.line, (left ? 1.0 : -1.0) * (half + 0.5 * SW)), 0.5 * SW, MapClass::pavement);
        }
    }
    for (const Road& r : city.roads) {
        if (shown(r) && is_walkway(r.info.kind)) add_band(r.line, 0.5 * r.info.width, MapClass::pavement);
    }
    for (const Road& r : city.roads) {
        if (shown(r) && !is_walkway(r.info.kind)) add_band(r.line, 0.5 * r.info.width, MapClass::road);
    }
    for (const Building& b : city.buildings) {
        // Shelter roofs and raised parts leave the ground under them to the street.
        if (b.info.kind == BuildingKind::roof || b.info.min_height > 0.0F) continue;
        add_rings(b.rings, MapClass::building);
    }
    return out;
}

// A square of n × n samples of `step` metres, its first sample centred half a step from `origin`.
class SampleGrid {
public:
    SampleGrid(Vec2 origin, double step, int n)
        : origin_(origin), step_(step), n_(n), cells_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n),
                                                      static_cast<std::uint8_t>(MapClass::ground)) {}

    [[nodiscard]] Rect rect() const { return {origin_.x, origin_.z, origin_.x + n_ * step_, origin_.z + n_ * step_}; }
    [[nodiscard]] std::uint8_t at(int i, int j) const {
        return cells_[static_cast<std::size_t>(j) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i)];
    }

    // Even-odd fill of every ring together.
    void fill(const std::vector<Ring>& rings, MapClass cls) {
        Rect box = bounds_of(rings.front());
        for (std::size_t k = 1; k < rings.size(); ++k) {
            const Rect r = bounds_of(rings[k]);
            box = {std::min(box.min_x, r.min_x), std::min(box.min_z, r.min_z), std::max(box.max_x, r.max_x), std::max(box.max_z, r.max_z)};
        }
        const int j0 = std::max(0, first_sample(box.min_z - origin_.z));
        const int j1 = std::min(n_, first_sample(box.max_z - origin_.z));
        for (int j = j0; j < j1; ++j) {
            const double z = origin_.z + (j + 0.5) * step_;
            crossings_.clear();
            for (const Ring& ring : rings) {
                for (std::size_t k = 0; k < ring.size(); ++k) {
                    const Vec2 a = ring[k];
                    const Vec2 b = ring[(k + 1) % ring.size()];
                    if ((a.z <= z) == (b.z <= z)) continue;
                    crossings_.push_back(a.x + (z - a.z) / (b.z - a.z) * (b.x - a.x));
                }
            }
            std::sort(crossings_.begin(), crossings_.end());
            for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) span(j, crossings_[k], crossings_[k + 1], cls);
        }
    }

    // The band of `half` metres about a polyline: a box along each segment, a disc at each joint
    // and at both ends, which the walkable surface caps with half discs.
    void band(const Polyline& line, double half, MapClass cls) {
        std::vector<Ring> quad(1);
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            if ((line[k + 1] - line[k]).length() < 1e-6) continue;
            quad[0] = segment_box(line[k], line[k + 1], half);
            fill(quad, cls);
        }
        for (const Vec2& p : line) disc(p, half, cls);
    }

private:
    // Index of the first sample whose centre lies at or beyond `offset` metres from the origin.
    [[nodiscard]] int first_sample(double offset) const {
        return static_cast<int>(std::clamp(std::ceil(offset / step_ - 0.5), -1.0, static_cast<double>(n_) + 1.0));
    }

    void span(int j, double x0, double x1, MapClass cls) {
        const int i0 = std::max(0, first_sample(x0 - origin_.x));
        const int i1 = std::min(n_, first_sample(x1 - origin_.x));
        if (i1 <= i0) return;
        std::uint8_t* row = cells_.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n_);
        std::fill(row + i0, row + i1, static_cast<std::uint8_t>(cls));
    }

    void disc(Vec2 c, double r, MapClass cls) {
        const int j0 = std::max(0, first_sample(c.z - r - origin_.z));
        const int j1 = std::min(n_, first_sample(c.z + r - origin_.z));
        for (int j = j0; j < j1; ++j) {
            const double dz = origin_.z + (j + 0.5) * step_ - c.z;
            const double dx = std::sqrt(std::max(0.0, r * r - dz * dz));
            span(j, c.x - dx, c.x + dx, cls);
        }
    }

    Vec2 origin_;
    double step_;
    int n_;
    std::vector<std::uint8_t> cells_;
    std::vector<double> crossings_;
};

// The texel value of a block of samples: its commonest class (the lower number on a tie), the
// next commonest, and the first one's share of the two.
std::uint8_t texel_value(const std::array<int, engine::map::MAP_CLASS_COUNT>& counts) {
    int a = 0;
    for (int c = 1; c < engine::map::MAP_CLASS_COUNT; ++c) {
        if (counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(a)]) a = c;
    }
    int b = -1;
    for (int c = 0; c < engine::map::MAP_CLASS_COUNT; ++c) {
        if (c == a || counts[static_cast<std::size_t>(c)] == 0) continue;
        if (b < 0 || counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(b)]) b = c;
    }
    if (b < 0) return engine::map::encode_map_texel(a, a, 0);
    const double na = counts[static_cast<std::size_t>(a)];
    const double share = na / (na + counts[static_cast<std::size_t>(b)]);
    const int q = static_cast<int>(std::clamp(std::lround((share - 0.5) / 0.125), 0L, 3L));
    return engine::map::encode_map_texel(a, b, q);
}

}  // namespace

engine::io::Image minimap_image(const CityModel& city, int threads, int px_per_tile) {
    engine::io::Image image;
    const int tiles_x = city.zone.max_x - city.zone.min_x + 1;
    const int tiles_y = city.zone.max_y - city.zone.min_y + 1;
    if (tiles_x <= 0 || tiles_y <= 0 || px_per_tile <= 0) return image;
    std::vector<std::vector<Ring>> owned;
    const std::vector<Shape> shapes = shapes_of(city, owned);
    image.width = tiles_x * px_per_tile;
    image.height = tiles_y * px_per_tile;
    image.channels = 1;
    image.bytes.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    const int n = px_per_tile * SUB;
    const double step = TILE_SIZE_M / n;
    parallel_for(static_cast<std::size_t>(tiles_x * tiles_y), threads, [&](std::size_t t) {
        const int tx = static_cast<int>(t) % tiles_x;
        const int ty = static_cast<int>(t) / tiles_x;
        SampleGrid grid({(city.zone.min_x + tx) * TILE_SIZE_M, (city.zone.min_y + ty) * TILE_SIZE_M}, step, n);
        const Rect rect = grid.rect();
        for (const Shape& s : shapes) {
            if (!s.box.overlaps(rect)) continue;
            if (s.rings != nullptr) grid.fill(*s.rings, s.cls);
            else grid.band(s.line, s.half, s.cls);
        }
        for (int v = 0; v < px_per_tile; ++v) {
            const std::size_t row = static_cast<std::size_t>(ty * px_per_tile + v);
            for (int u = 0; u < px_per_tile; ++u) {
                std::array<int, engine::map::MAP_CLASS_COUNT> counts{};
                for (int sj = 0; sj < SUB; ++sj) {
                    for (int si = 0; si < SUB; ++si) ++counts[grid.at(u * SUB + si, v * SUB + sj)];
                }
                image.bytes[row * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(tx * px_per_tile + u)] =
                    texel_value(counts);
            }
        }
    });
    return image;
}

bool write_minimap(const CityModel& city, const std::filesystem::path& dir, int threads) {
    const engine::io::Image image = minimap_image(city, threads);
    if (!image.is_valid()) return true;
    engine::io::Json doc;
    doc["tile_min"] = {city.zone.min_x, city.zone.min_y};
    doc["px_per_tile"] = MINIMAP_PX_PER_TILE;
    doc["encoding"] = engine::map::MAP_INDEX_ENCODING;
    return engine::io::write_png(dir / MINIMAP_IMAGE, image, "CityGen") &&
           engine::io::write_json(dir / MINIMAP_PLACEMENT, doc, "CityGen");
}

}  // namespace citygen
