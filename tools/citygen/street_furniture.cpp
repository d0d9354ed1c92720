#include "tools/citygen/street_furniture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/rng.h"
#include "tools/citygen/furniture_export.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/railway_alignment.h"
#include "tools/citygen/street_clearance.h"
#include "tools/citygen/train_network.h"
#include "tools/citygen/tram_lines.h"

namespace citygen {

namespace {

constexpr double ROAD_GAP = 0.15;       // m from an item's footprint to a road's edge
constexpr double TRACK_GAP = 0.15;      // m kept beyond a track's clearance
constexpr double ITEM_GAP = 0.4;        // m between the footprints of two items
constexpr double TREE_FOOT = 0.6;       // m around a trunk
constexpr double LAMP_FOOT = 0.3;       // m around a lamp's pole
constexpr double STREET_STEP = 7.0;     // m between the places weighed along a pavement
constexpr double STREET_END = 8.0;      // m left free at each end of a street: the crossings
constexpr double BOLLARD_STEP = 1.6;    // m between the bollards of a row
constexpr double SQUARE_INSET = 3.0;    // m from a square's edge to its benches
constexpr double SQUARE_STEP = 13.0;    // m between the places weighed around a square
constexpr double WATER_GAP = 2.0;       // m from an item to the water
constexpr double POLE_REACH = 8.0;      // m a stop's pole may move to find its place
constexpr double STAND_REACH = 1.5;     // m a bike stand may move out of its row
// m along the pavement an item moves, nearest first, when a trunk, a lamp or a parked car
// stands in its place: on a street lined with trees the place weighed falls on a trunk's
// room more often than not.
constexpr std::array<double, 7> ALONG_SHIFTS = {0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0};

double bearing(Vec2 v) {
    const double b = std::atan2(v.x, -v.z) * 180.0 / std::numbers::pi;
    return round_to(b < 0.0 ? b + 360.0 : b, 0.1);
}

Rect zone_rect(const Zone& z) {
    return {z.min_x * TILE_SIZE_M, z.min_y * TILE_SIZE_M, (z.max_x + 1) * TILE_SIZE_M, (z.max_y + 1) * TILE_SIZE_M};
}

std::uint64_t draw(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return engine::mix_seed(engine::mix_seed(a, b), c); }

// Where an item may stand, and the items laid so far.
class Ground {
public:
    Ground(const CityModel& city, const WaterRaster& water, const std::vector<TramTrack>& trams)
        : city_(city), water_(water), clear_(city), zone_(zone_rect(city.zone).grown(-0.01)) {
        for (const TramTrack& t : trams) add_track(t.points, TRAM_TRACK_CLEAR);
        // One band round each line's axis covers both of its tracks; the tunnel's stretch of
        // the main line runs under the streets.
        const Polyline main = main_line_axis();
        const double tunnel_from = distance_along(main, to_map(rail::TUNNEL_WEST));
        const double tunnel_to = distance_along(main, to_map(rail::TUNNEL_EAST));
        const double rail_half = TRACK_HALF_SPACING + RAIL_TRACK_CLEAR;
        add_track(line_piece(main, 0.0, tunnel_from), rail_half);
        add_track(line_piece(main, tunnel_to, polyline_length(main)), rail_half);
        add_track(south_line_axis(), rail_half);
        for (const Road& r : city.roads) {
            if ((r.info.flags & ROAD_BRIDGE) != 0) continue;
            for (std::size_t i = 1; i < r.line.size(); ++i) roads_.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, 0);
        }
        // Every outline counts, raised ones too: the game keeps furniture out of all of them.
        for (std::size_t k = 0; k < city.buildings.size(); ++k) {
            if (!city.buildings[k].rings.empty()) walls_.add(bounds_of(city.buildings[k].rings.front()), static_cast<int>(k));
        }
        for (const Pitch& p : city.pitches) pitches_.add(p.ring);
        for (const Tree& t : city.trees) add_point(t.pos, TREE_FOOT);
        for (const StreetLamp& l : lay_street_lamps(city)) add_point(l.pos, LAMP_FOOT);
    }

    [[nodiscard]] const StreetClearance& clearance() const { return clear_; }
    [[nodiscard]] double to_road(Vec2 p) const { return roads_.clearance(p, 20.0); }

    // Whether an item of `kind` may stand at p with its length along `along` (a unit vector).
    [[nodiscard]] bool fits(FurnitureKind kind, Vec2 p, Vec2 along) const {
        const ItemExtent e = item_extent(kind);
        const Vec2 across = along.left();
        if (!zone_.contains(p) || near_water(p)) return false;
        for (const Disc& d : discs(kind, p, along)) {
            if (busy(d.centre, d.radius)) return false;
        }
        for (const double u : {-1.0, 0.0, 1.0}) {
            for (const double v : {-1.0, 0.0, 1.0}) {
                const Vec2 q = p + along * (u * e.half_length) + across * (v * e.half_depth);
                if (to_road(q) < ROAD_GAP || tracks_.clearance(q, 20.0) < TRACK_GAP || in_building(q) || pitches_.contains(q) ||
                    clear_.in_parking(q, 0.2, StreetClearance::PULL_OUT)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The nearest place to p, up to `radius` metres away, where the item fits; nullopt when none.
    [[nodiscard]] std::optional<Vec2> spot_near(FurnitureKind kind, Vec2 p, Vec2 along, double radius) const {
        if (fits(kind, p, along)) return p;
        for (double r = 0.5; r <= radius + 1e-9; r += 0.5) {
            const int turns = std::max(8, static_cast<int>(std::ceil(2.0 * std::numbers::pi * r / 0.5)));
            for (int k = 0; k < turns; ++k) {
                const double a = 2.0 * std::numbers::pi * k / turns;
                const Vec2 q = p + Vec2{std::cos(a), std::sin(a)} * r;
                if (fits(kind, q, along)) return q;
            }
        }
        return std::nullopt;
    }

    // Lays the item when it fits; returns whether it did.
    bool lay(std::vector<StreetItem>& out, FurnitureKind kind, Vec2 p, Vec2 along, double heading) {
        if (!fits(kind, p, along)) return false;
        for (const Disc& d : discs(kind, p, along)) add_point(d.centre, d.radius);
        out.push_back({STREET_ITEM_ID_BASE + out.size(), kind, p, heading});
        return true;
    }

private:
    struct Disc {
        Vec2 centre;
        double radius = 0.0;
    };
    // The room an item keeps: a disc, or three along a long footprint; the stands of a row
    // stand closer than their footprints' corners would allow.
    [[nodiscard]] static std::vector<Disc> discs(FurnitureKind kind, Vec2 p, Vec2 along) {
        if (kind == FurnitureKind::bicycle_parking) return {{p, 0.2}};
        const ItemExtent e = item_extent(kind);
        if (e.half_length <= 2.0 * e.half_depth) return {{p, std::hypot(e.half_length, e.half_depth)}};
        const double reach = e.half_length - e.half_depth;
        const double r = e.half_depth * std::numbers::sqrt2;
        return {{p - along * reach, r}, {p, r}, {p + along * reach, r}};
    }
    void add_track(const Polyline& line, double half) {
        for (std::size_t i = 1; i < line.size(); ++i) tracks_.add(line[i - 1], line[i], half, 0);
    }
    void add_point(Vec2 p, double radius) {
        const auto id = static_cast<int>(points_.size());
        points_.push_back({p, radius});
        point_grid_.add(Rect{p.x, p.z, p.x, p.z}.grown(radius), id);
    }
    [[nodiscard]] bool busy(Vec2 p, double radius) const {
        return point_grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(radius + ITEM_GAP), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const auto& [q, r] = points_[static_cast<std::size_t>(id)];
                if ((q - p).length() < r + radius + ITEM_GAP) return true;
            }
            return false;
        });
    }
    // Water within a couple of metres: the quays' edges are not drawn to the centimetre.
    [[nodiscard]] bool near_water(Vec2 p) const {
        if (water_.is_water(to_lonlat(p))) return true;
        for (int k = 0; k < 8; ++k) {
            const double a = std::numbers::pi * k / 4.0;
            if (water_.is_water(to_lonlat(p + Vec2{std::cos(a), std::sin(a)} * WATER_GAP))) return true;
        }
        return false;
    }
    [[nodiscard]] bool in_building(Vec2 p) const {
        return walls_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const Ring& ring = city_.buildings[static_cast<std::size_t>(id)].rings.front();
                if (point_in_ring(ring, p)) return true;
                for (std::size_t i = 0; i < ring.size(); ++i) {
                    if (distance_to_segment(p, ring[i], ring[(i + 1) % ring.size()]) < WALL_CLEAR) return true;
                }
            }
            return false;
        });
    }

    const CityModel& city_;
    const WaterRaster& water_;
    StreetClearance clear_;
    Rect zone_;
    SegmentIndex roads_{32.0};
    SegmentIndex tracks_{32.0};
    CellGrid walls_{32.0};
    RingIndex pitches_{32.0};
    std::vector<std::pair<Vec2, double>> points_;
    CellGrid point_grid_{8.0};
};

// How often each kind comes at a place weighed along a street of a class, out of 100.
struct StreetMix {
    int bench = 0, bin = 0, bollards = 0, poster = 0, column = 0, hydrant = 0, cabinet = 0;
};

StreetMix mix_of(RoadKind kind) {
    switch (kind) {
        case RoadKind::trunk:
        case RoadKind::primary:
        case RoadKind::secondary:
        case RoadKind::tertiary: return {.bench = 5, .bin = 9, .bollards = 7, .poster = 4, .column = 1, .hydrant = 4, .cabinet = 4};
        case RoadKind::pedestrian: return {.bench = 14, .bin = 12, .bollards = 6, .poster = 2, .column = 2, .hydrant = 3, .cabinet = 1};
        case RoadKind::footway:
        case RoadKind::path: return {.bench = 9, .bin = 6};
        case RoadKind::residential:
        case RoadKind::living_street:
        case RoadKind::unclassified: return {.bench = 3, .bin = 6, .bollards = 9, .hydrant = 4, .cabinet = 3};
        default: return {};
    }
}

// The kinds a street's pavements take; none for service ways, steps, cycle tracks, decks and
// underpasses.
bool dressed(const Road& r) {
    return (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) == 0 && r.info.layer == 0 && r.line.size() >= 2 &&
           r.info.kind != RoadKind::service && r.info.kind != RoadKind::steps && r.info.kind != RoadKind::cycleway &&
           polyline_length(r.line) >= 2.0 * STREET_END + STREET_STEP;
}

// Sides of a street with a pavement: +1 the left of its points' direction, -1 the right.
std::vector<double> pavement_sides(const Road& r) {
    const std::uint8_t f = r.info.flags;
    const bool left = (f & ROAD_SIDEWALK_LEFT) != 0, right = (f & ROAD_SIDEWALK_RIGHT) != 0;
    if (walkway(r.info.kind) || left == right) return {1.0, -1.0};
    return {left ? 1.0 : -1.0};
}

class Layer {
public:
    Layer(const CityModel& city, Ground& ground, std::vector<StreetItem>& out) : city_(city), ground_(ground), out_(out) {}

    void stops(const std::vector<StopPlace>& places) {
        for (const StopPlace& s : places) {
            if (s.mode == "ferry") continue;  // the pontoons carry their own shelter and pole
            Vec2 dir{1.0, 0.0}, kerb;
            const bool by_road = ground_.clearance().kerb_point(s.pos, 15.0, 0.5, dir, kerb);
            const Vec2 toward = by_road ? towards_road(kerb, dir) : Vec2{0.0, -1.0};
            const Vec2 along = toward.left();
            const std::optional<Vec2> spot = ground_.spot_near(FurnitureKind::bus_stop, s.pos, along, POLE_REACH);
            if (!spot) continue;
            const Vec2 pole = *spot;
            (void)ground_.lay(out_, FurnitureKind::bus_stop, pole, along, bearing(toward));
            // The shelter a few metres along the kerb, open to the road, on whichever side fits.
            if (!by_road) continue;
            const double back = item_extent(FurnitureKind::shelter).half_depth + 0.1;
            const Vec2 bases[] = {kerb - toward * back, pole - toward * back};
            bool laid = false;
            for (const Vec2& base : bases) {
                for (const double shift : {STOP_SHELTER_SHIFT, -STOP_SHELTER_SHIFT, 1.6 * STOP_SHELTER_SHIFT, -1.6 * STOP_SHELTER_SHIFT,
                                           2.3 * STOP_SHELTER_SHIFT, -2.3 * STOP_SHELTER_SHIFT}) {
                    if (laid) break;
                    laid = ground_.lay(out_, FurnitureKind::shelter, base + along * shift, along, bearing(toward * -1.0));
                }
            }
        }
    }

    void bike_stands(const std::vector<BikeStand>& stands) {
        for (const BikeStand& b : stands) {
            const double a = b.heading * std::numbers::pi / 180.0;
            const Vec2 facing{std::sin(a), -std::cos(a)};
            if (const auto spot = ground_.spot_near(FurnitureKind::bicycle_parking, b.pos, facing.left(), STAND_REACH)) {
                (void)ground_.lay(out_, FurnitureKind::bicycle_parking, *spot, facing.left(), b.heading);
            }
        }
    }

    void streets() {
        for (const Road& r : city_.roads) {
            if (!dressed(r)) continue;
            const StreetMix mix = mix_of(r.info.kind);
            const double len = polyline_length(r.line);
            const double half = 0.5 * r.info.width;
            for (const double side : pavement_sides(r)) {
                const std::uint64_t side_key = side > 0.0 ? 1 : 2;
                int station = 0;
                for (double s = STREET_END; s <= len - STREET_END; s += STREET_STEP, ++station) {
                    const Vec2 centre = point_along(r.line, s);
                    const Vec2 along = (point_along(r.line, std::min(s + 0.5, len)) - point_along(r.line, std::max(s - 0.5, 0.0))).normalized();
                    if (along.length() < 0.5) continue;
                    const Vec2 out = along.left() * side;  // from the road to the pavement
                    const std::uint64_t h = draw(r.info.id, side_key, static_cast<std::uint64_t>(station));
                    // The item may move along, but not into the crossings at the street's ends.
                    const Room room{s - 0.5 * STREET_END, len - 0.5 * STREET_END - s};
                    street_place(mix, static_cast<int>(h % 100U), h >> 8U, {centre, along, out, half, room});
                }
            }
        }
    }

    void squares() {
        for (const Area& a : city_.areas) {
            if (a.info.kind != AreaKind::pedestrian || a.rings.empty() || a.rings.front().size() < 3) continue;
            const Ring& ring = a.rings.front();
            const Vec2 c = centroid(ring);
            Polyline loop(ring.begin(), ring.end());
            loop.push_back(ring.front());
            const double len = polyline_length(loop);
            int station = 0;
            for (double s = 0.5 * SQUARE_STEP; s < len; s += SQUARE_STEP, ++station) {
                const Vec2 edge = point_along(loop, s);
                const Vec2 in = (c - edge).normalized();
                if (in.length() < 0.5 || (c - edge).length() < 2.0 * SQUARE_INSET) continue;
                const Vec2 p = edge + in * SQUARE_INSET;
                if (!point_in_ring(ring, p)) continue;
                const std::uint64_t h = draw(a.info.id, 3, static_cast<std::uint64_t>(station));
                const int roll = static_cast<int>(h % 100U);
                // Benches face into the square; a bin stands beside some of them.
                const double face = bearing(in);
                if (roll < 55 && ground_.lay(out_, FurnitureKind::bench, p, in.left(), face) && roll < 25) {
                    (void)ground_.lay(out_, FurnitureKind::litter_bin, p + in.left() * 2.4, in.left(), face);
                } else if (roll >= 55 && roll < 70) {
                    (void)ground_.lay(out_, FurnitureKind::litter_bin, p, in.left(), face);
                } else if (roll >= 70 && roll < 76) {
                    (void)ground_.lay(out_, FurnitureKind::poster_panel, p, in.left(), face);
                }
            }
        }
    }

private:
    // The unit vector from a point beside a carriageway toward it.
    [[nodiscard]] Vec2 towards_road(Vec2 p, Vec2 dir) const {
        const Vec2 n = dir.left();
        return ground_.clearance().to_carriageway(p + n * 0.5) < ground_.clearance().to_carriageway(p - n * 0.5) ? n : n * -1.0;
    }

    // How far an item may move back and ahead along its street.
    struct Room {
        double back = 0.0;
        double ahead = 0.0;
    };
    // A place weighed along a pavement: the street's centre there, its direction, the way from
    // the road to the pavement, the road's half width and the room along.
    struct Station {
        Vec2 centre;
        Vec2 along;
        Vec2 out;
        double half = 0.0;
        Room room;
    };

    // Lays the item at p or, when that place is taken, at the nearest shift along the pavement
    // that fits within the room.
    bool lay_along(FurnitureKind kind, Vec2 p, const Station& st, double face) {
        for (const double shift : ALONG_SHIFTS) {
            if (shift < -st.room.back || shift > st.room.ahead) continue;
            if (ground_.lay(out_, kind, p + st.along * shift, st.along, face)) return true;
        }
        return false;
    }

    void street_place(const StreetMix& m, int roll, std::uint64_t more, const Station& st) {
        const Vec2 kerb = st.centre + st.out * st.half;  // the road's edge on this side
        const Vec2 along = st.along;
        const double face = bearing(st.out * -1.0);
        const auto at = [&](FurnitureKind kind, double depth_gap) {
            return kerb + st.out * (item_extent(kind).half_depth + ROAD_GAP + depth_gap);
        };
        int limit = m.bench;
        if (roll < limit) {
            (void)lay_along(FurnitureKind::bench, at(FurnitureKind::bench, 0.6), st, face);
            return;
        }
        if (roll < (limit += m.bin)) {
            (void)lay_along(FurnitureKind::litter_bin, at(FurnitureKind::litter_bin, 0.3), st, face);
            return;
        }
        if (roll < (limit += m.bollards)) {
            // A row of bollards along the kerb, where the pavement is kept from the cars.
            const int count = 3 + static_cast<int>(more % 4U);
            const Vec2 first = at(FurnitureKind::bollard, 0.2) - along * (0.5 * (count - 1) * BOLLARD_STEP);
            for (int i = 0; i < count; ++i) (void)ground_.lay(out_, FurnitureKind::bollard, first + along * (i * BOLLARD_STEP), along, face);
            return;
        }
        if (roll < (limit += m.poster)) {
            (void)lay_along(FurnitureKind::poster_panel, at(FurnitureKind::poster_panel, 0.8), st, face);
            return;
        }
        if (roll < (limit += m.column)) {
            (void)lay_along(FurnitureKind::advertising_column, at(FurnitureKind::advertising_column, 0.8), st, face);
            return;
        }
        if (roll < (limit += m.hydrant)) {
            (void)lay_along(FurnitureKind::fire_hydrant, at(FurnitureKind::fire_hydrant, 0.3), st, face);
            return;
        }
        if (roll < (limit += m.cabinet)) {
            // Against the back of the pavement where it is wide enough, else beside the kerb.
            for (const double gap : {2.0, 1.2, 0.5}) {
                if (lay_along(FurnitureKind::street_cabinet, at(FurnitureKind::street_cabinet, gap), st, face)) return;
            }
        }
    }

    const CityModel& city_;
    Ground& ground_;
    std::vector<StreetItem>& out_;
};

}  // namespace

ItemExtent item_extent(FurnitureKind kind) {
    // The largest model the kind may take, so that an item fits whichever one the game gives it.
    switch (kind) {
        case FurnitureKind::bench: return {1.5, 0.3};
        case FurnitureKind::litter_bin: return {0.25, 0.25};
        case FurnitureKind::bicycle_parking: return {0.04, 0.35};
        case FurnitureKind::bollard: return {0.17, 0.17};
        case FurnitureKind::fire_hydrant: return {0.2, 0.15};
        case FurnitureKind::street_cabinet: return {0.45, 0.18};
        case FurnitureKind::advertising_column: return {0.66, 0.66};
        case FurnitureKind::poster_panel: return {0.68, 0.11};
        case FurnitureKind::clock: return {0.12, 0.12};
        case FurnitureKind::shelter: return {1.95, 0.75};
        case FurnitureKind::bus_stop: return {0.05, 0.05};
    }
    return {0.1, 0.1};
}

std::optional<std::vector<StreetItem>> lay_street_furniture(const CityModel& city, const WaterRaster& water) {
    const auto stops = lay_stop_places(city);
    const auto stations = read_bike_stations();
    const auto routes = read_tram_routes();
    if (!stops || !stations || !routes) return std::nullopt;
    Ground ground(city, water, tram_tracks(*routes, city, water));
    std::vector<StreetItem> items;
    Layer layer(city, ground, items);
    layer.stops(*stops);
    layer.bike_stands(lay_bike_stands(city, *stations));
    layer.streets();
    layer.squares();
    return items;
}

}  // namespace citygen
