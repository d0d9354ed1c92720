// The old town around the Bouffay as its survey gives it: the real building footprints in place
// of generated plots, the paved squares, and the pedestrian streets, footways, steps and paths
// as walkable streets of the tiles, joined to the car roads where they meet them.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "engine/core/rng.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"

namespace citygen {

namespace {

// A walk's class: the road kind it is laid as and the width of its surface.
struct WalkClass {
    std::string_view highway;
    RoadKind kind;
    double width;  // m
};
constexpr WalkClass WALKS[] = {
    {"pedestrian", RoadKind::pedestrian, 5.0},
    {"footway", RoadKind::footway, 2.5},
    {"steps", RoadKind::steps, 2.0},
    {"path", RoadKind::path, 2.0},
};

constexpr double NARROWEST = 1.2;          // m, the least width a walk keeps between façades
constexpr double FACADE_GAP = 0.1;         // m left between a walk's edge and a façade
constexpr double MOST_SHIFT = 1.0;         // m, the farthest a walk steps off its mapped line
constexpr double JOIN_REACH = 3.0;         // m beyond a car road's edge within which a walk's end meets it
constexpr double CANOPY_UNDERSIDE = 2.6;   // m, a shelter's roof above the ground
constexpr double CANOPY_TOP = 3.0;         // m

const WalkClass* walk_class(std::string_view highway) {
    for (const WalkClass& w : WALKS) {
        if (w.highway == highway) return &w;
    }
    return nullptr;
}

BuildingKind kind_of_building(std::string_view tag) {
    tag = tag.substr(0, tag.find(';'));  // "apartments;retail": its first use
    using K = BuildingKind;
    if (tag == "apartments" || tag == "residential") return K::apartments;
    if (tag == "house" || tag == "detached" || tag == "terrace") return K::house;
    if (tag == "church" || tag == "chapel" || tag == "cathedral") return K::church;
    if (tag == "civic" || tag == "public" || tag == "townhall" || tag == "school") return K::civic;
    if (tag == "retail" || tag == "supermarket") return K::retail;
    if (tag == "commercial" || tag == "office" || tag == "hotel") return K::commercial;
    if (tag == "industrial" || tag == "warehouse") return K::industrial;
    if (tag == "roof") return K::roof;
    if (tag == "train_station") return K::station;
    return K::generic;
}

// The tiles' roof of a "roof:shape" value, with a rise; nullopt when untagged or unknown.
std::optional<RoofShape> roof_of(std::string_view tag) {
    if (tag == "flat") return RoofShape::flat;
    if (tag == "gabled" || tag == "skillion" || tag == "gambrel") return RoofShape::gabled;
    if (tag == "hipped" || tag == "pyramidal" || tag == "half-hipped") return RoofShape::hipped;
    if (tag == "mansard") return RoofShape::mansard;
    if (tag == "dome" || tag == "onion") return RoofShape::dome;
    return std::nullopt;
}

double roof_rise(RoofShape shape, engine::Rng& rng) {
    switch (shape) {
        case RoofShape::gabled: return rng.range(2.5, 4.0);
        case RoofShape::hipped: return rng.range(2.0, 3.5);
        case RoofShape::mansard: return 3.0;
        case RoofShape::dome: return 4.0;
        default: return 0.0;
    }
}

std::vector<Ring> rings_of(const OldTownArea& a) {
    std::vector<Ring> rings{oriented(to_map(a.outer), true)};
    for (const std::vector<LonLat>& hole : a.holes) rings.push_back(oriented(to_map(hole), false));
    return rings;
}

// Heights and roof of a real footprint: a landmark of the same name keeps its own, a shelter is a
// raised roof, and the others take their storeys where tagged and the district's rule otherwise.
void dress(TileBuilding& b, const OldTownArea& a, const std::vector<LandmarkDef>& hand, const DistrictDef& d,
           engine::Rng& rng) {
    const auto same = std::find_if(hand.begin(), hand.end(), [&](const LandmarkDef& l) { return !a.name.empty() && l.name == a.name; });
    if (same != hand.end()) {
        b.kind = same->kind;
        b.levels = static_cast<std::uint8_t>(same->levels);
        b.height = static_cast<float>(same->height);
        b.roof_shape = same->roof;
        b.roof_height = static_cast<float>(same->roof_height);
        return;
    }
    b.kind = kind_of_building(a.building);
    if (b.kind == BuildingKind::roof) {
        b.levels = 1;
        b.height = static_cast<float>(CANOPY_TOP);
        b.min_height = static_cast<float>(CANOPY_UNDERSIDE);
        b.roof_shape = RoofShape::flat;
        return;
    }
    set_storeys(b, a.levels > 0 ? a.levels : draw_levels(b.kind, d, rng));
    if (const std::optional<RoofShape> roof = roof_of(a.roof_shape)) {
        b.roof_shape = *roof;
        b.roof_height = static_cast<float>(roof_rise(*roof, rng));
    } else {
        draw_roof(b, d, rng);
    }
}

void lay_buildings(CityModel& city, LayoutContext& ctx, const OldTown& town) {
    const std::vector<DistrictDef> defs = districts();
    const auto bouffay = std::find_if(defs.begin(), defs.end(), [](const DistrictDef& d) { return d.name == "Bouffay"; });
    std::vector<LandmarkDef> hand = landmarks();
    std::erase_if(hand, [](const LandmarkDef& d) { return !left_to_old_town(d.ring); });
    for (const OldTownArea& a : town.areas) {
        if (a.kind != "building") continue;
        Building b;
        b.info.id = element_id(a);
        b.info.name = a.name;
        b.rings = rings_of(a);
        const DistrictDef* d = district_at(defs, centroid(b.rings.front()));
        engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::stable_hash("vieille ville"), city.seed), b.info.id));
        dress(b.info, a, hand, d != nullptr ? *d : *bouffay, rng);
        // A footprint reaching into a carriageway of the car network is left out, or cars would
        // drive through it (two kiosks of the Commerce stop).
        if (b.info.min_height == 0.0F && ctx.roads.clearance(b.rings.front(), 30.0) < 0.0) continue;
        ctx.built.add(b.rings.front());
        city.buildings.push_back(std::move(b));
    }
}

// The kind of ground a surveyed area lays: the paved squares, and the parks, lawns and car
// parks of the places; nothing for the others.
std::optional<AreaKind> ground_of(const OldTownArea& a) {
    if (a.kind == "highway_area" && (a.highway == "pedestrian" || a.highway == "footway")) return AreaKind::pedestrian;
    if (a.kind != "place") return std::nullopt;
    if (a.use == "park") return AreaKind::park;
    if (a.use == "grass") return AreaKind::grass;
    if (a.use == "parking") return AreaKind::parking;
    return std::nullopt;
}

void lay_squares(CityModel& city, LayoutContext& ctx, const OldTown& town) {
    for (const OldTownArea& a : town.areas) {
        const std::optional<AreaKind> kind = ground_of(a);
        if (!kind) continue;
        Area area;
        area.info.id = element_id(a);
        area.info.kind = *kind;
        area.info.name = a.name;
        area.rings = rings_of(a);
        // The squares are walked; the parks, lawns and car park lie among the real buildings
        // and walks, which the survey already places.
        if (*kind == AreaKind::pedestrian) ctx.plazas.add(area.rings.front());
        city.areas.push_back(std::move(area));
    }
}

// The ground floors a walk cannot pass: the real footprints but the raised shelters, and the
// landmarks placed by hand around the quarter.
class Facades {
public:
    explicit Facades(const CityModel& city) {
        for (const Building& b : city.buildings) {
            if (b.info.min_height > 0.0F) continue;
            outlines_.add(b.rings.front());
            for (std::size_t r = 1; r < b.rings.size(); ++r) courtyards_.add(b.rings[r]);
            for (const Ring& r : b.rings) {
                for (std::size_t k = 0; k < r.size(); ++k) {
                    const Vec2 a = r[k], c = r[(k + 1) % r.size()];
                    grid_.add(bounds_of({a, c}), static_cast<int>(edges_.size()));
                    edges_.emplace_back(a, c);
                }
            }
        }
    }

    [[nodiscard]] bool solid(Vec2 p) const { return outlines_.contains(p) && !courtyards_.contains(p); }

    // The nearest point of a façade within `reach` metres of p; nullopt when there is none.
    [[nodiscard]] std::optional<Vec2> nearest(Vec2 p, double reach) const {
        std::optional<Vec2> best;
        double d_best = reach;
        grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(reach), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const auto& [a, b] = edges_[static_cast<std::size_t>(id)];
                const Vec2 d = b - a;
                const Vec2 q = a + d * std::clamp((p - a).dot(d) / std::max(d.dot(d), 1e-12), 0.0, 1.0);
                if ((p - q).length() < d_best) {
                    d_best = (p - q).length();
                    best = q;
                }
            }
            return false;
        });
        return best;
    }

    // The smallest distance from the segment to a façade, `reach` when none is nearer.
    [[nodiscard]] double gap(Vec2 a, Vec2 b, double reach) const {
        double best = reach;
        grid_.any_cell(bounds_of({a, b}).grown(reach), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const auto& [c, d] = edges_[static_cast<std::size_t>(id)];
                best = std::min(best, segment_distance(a, b, c, d));
            }
            return false;
        });
        return best;
    }

    // p moved, by at most `most` metres, until no façade stands within `clear` of it.
    [[nodiscard]] Vec2 cleared(Vec2 p, double clear, double most) const {
        const Vec2 start = p;
        for (int step = 0; step < 4; ++step) {
            const std::optional<Vec2> q = nearest(p, clear);
            if (!q) break;
            const double d = (p - *q).length();
            if (d < 1e-6) break;
            Vec2 next = *q + (p - *q) * (clear / d);
            if ((next - start).length() > most) next = start + (next - start).normalized() * most;
            p = next;
        }
        return p;
    }

private:
    RingIndex outlines_{16.0};
    RingIndex courtyards_{16.0};
    CellGrid grid_{16.0};
    std::vector<std::pair<Vec2, Vec2>> edges_;
};

// The widest the walk may be where it runs: its class's width, or less where façades close in.
double walk_width(const Polyline& line, double width, const Facades& facades) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double room = 2.0 * (facades.gap(line[i - 1], line[i], 0.5 * width + FACADE_GAP) - FACADE_GAP);
        width = std::min(width, std::max(room, NARROWEST));
    }
    return width;
}

// The car roads a walk may end on, with their half widths.
struct CarRoad {
    const Polyline* line;
    double half;
};

// Where a walk's end point meets a car road, the point on that road's centre line.
std::optional<Vec2> meeting(Vec2 end, const std::vector<CarRoad>& cars) {
    double best = 1e30;
    std::optional<Vec2> at;
    for (const CarRoad& c : cars) {
        for (std::size_t i = 1; i < c.line->size(); ++i) {
            const Vec2 a = (*c.line)[i - 1], d = (*c.line)[i] - a;
            const double t = std::clamp((end - a).dot(d) / std::max(d.dot(d), 1e-12), 0.0, 1.0);
            const Vec2 q = a + d * t;
            const double gap = (end - q).length();
            if (gap <= c.half + JOIN_REACH && gap < best) {
                best = gap;
                at = q;
            }
        }
    }
    return at;
}

// The stretch of a polyline from `front` metres after its start to `back` metres before its end;
// empty when nothing is left.
Polyline trimmed(const Polyline& line, double front, double back) {
    const double stop = polyline_length(line) - back;
    if (stop - front < 0.5) return {};
    Polyline out{point_along(line, front)};
    double s = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        s += (line[i] - line[i - 1]).length();
        if (s > front && s < stop) out.push_back(line[i]);
    }
    out.push_back(point_along(line, stop));
    return out;
}

// A piece of a walk as it can be laid, and whether each of its ends is a point it shares with
// another walk.
struct Piece {
    Polyline line;
    bool joined_front = false, joined_back = false;
};

// A walk's mapped line as it can be laid: in pieces between the ground floors it passes
// through, each stopping short of the façades, and stepped off the walls it grazes. A point is
// stepped off by where it stands alone, so that walks sharing it still meet.
std::vector<Piece> open_pieces(const Polyline& mapped, double half, const Facades& facades,
                               const std::function<bool(Vec2)>& junction) {
    const Polyline samples = resample(mapped, 1.0);
    Polyline cleared = samples;
    std::vector<bool> open(samples.size());
    // Where the walls stand closer than the narrowest walk, the mapped line is taken as passing
    // through a ground floor too.
    const double clear = 0.5 * NARROWEST + FACADE_GAP;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (facades.solid(samples[i])) continue;
        cleared[i] = facades.cleared(samples[i], clear, MOST_SHIFT);
        open[i] = !facades.nearest(cleared[i], clear - 0.02).has_value();
    }
    std::vector<Piece> out;
    for (std::size_t i = 0; i < samples.size();) {
        if (!open[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < samples.size() && open[j + 1]) ++j;
        const bool cut_front = i > 0, cut_back = j + 1 < samples.size();
        const Polyline run(cleared.begin() + static_cast<std::ptrdiff_t>(i), cleared.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        const Polyline kept = trimmed(run, cut_front ? half + FACADE_GAP : 0.0, cut_back ? half + FACADE_GAP : 0.0);
        for (Polyline& line : cut_line(kept, std::vector<bool>(kept.size(), true), 2.0)) {
            out.push_back({std::move(line), !cut_front && junction(samples[i]), !cut_back && junction(samples[j])});
        }
        i = j + 1;
    }
    return out;
}

void lay_walks(CityModel& city, LayoutContext& ctx, const OldTown& town, const RoadNetwork& net, const Facades& facades) {
    std::set<std::uint64_t> car_ways;
    for (const NetworkStreet& s : net.streets) car_ways.insert(s.way);
    const auto laid = [&](const OldTownWay& w) { return walk_class(w.highway) != nullptr && !car_ways.contains(w.id); };
    const Rect quarter = bounds_of(to_map(std::vector<LonLat>{{OldTown::WEST, OldTown::SOUTH}, {OldTown::EAST, OldTown::NORTH}})).grown(150.0);
    std::vector<CarRoad> cars;
    for (const Road& r : city.roads) {
        const RoadKind k = r.info.kind;
        const bool walk = k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::steps ||
                          k == RoadKind::path || k == RoadKind::cycleway;
        if (walk || r.info.layer != 0 || !bounds_of(r.line).overlaps(quarter)) continue;
        cars.push_back({&r.line, 0.5 * r.info.width});
    }
    // Points the walks share: an end there joins another walk, not a car road.
    std::map<std::pair<long long, long long>, int> uses;
    const auto key = [](Vec2 p) { return std::pair{std::llround(p.x * 10.0), std::llround(p.z * 10.0)}; };
    for (const OldTownWay& w : town.ways) {
        if (!laid(w)) continue;
        for (const LonLat& p : w.points) ++uses[key(to_map(p))];
    }
    const auto junction = [&](Vec2 p) {
        const auto it = uses.find(key(p));
        return it != uses.end() && it->second > 1;
    };
    std::vector<Road> walks;
    for (const OldTownWay& w : town.ways) {
        if (!laid(w)) continue;
        const WalkClass& c = *walk_class(w.highway);
        for (Piece& p : open_pieces(to_map(w.points), 0.5 * c.width, facades, junction)) {
            Polyline& piece = p.line;
            // An end at a door steps back from the wall.
            const double clear = 0.5 * NARROWEST + FACADE_GAP;
            while (!p.joined_front && piece.size() >= 2 && polyline_length(piece) > 1.5 &&
                   facades.gap(piece[0], piece[1], clear) < clear) {
                piece = trimmed(piece, 0.25, 0.0);
            }
            while (!p.joined_back && piece.size() >= 2 && polyline_length(piece) > 1.5 &&
                   facades.gap(piece[piece.size() - 2], piece.back(), clear) < clear) {
                piece = trimmed(piece, 0.0, 0.25);
            }
            if (piece.size() < 2 || (!p.joined_front && facades.gap(piece[0], piece[1], clear) < clear) ||
                (!p.joined_back && facades.gap(piece[piece.size() - 2], piece.back(), clear) < clear)) {
                continue;  // a doorstep, no more
            }
            for (const bool front : {true, false}) {
                if (front ? p.joined_front : p.joined_back) continue;
                const Vec2 end = front ? piece.front() : piece.back();
                const std::optional<Vec2> at = meeting(end, cars);
                if (!at || (*at - end).length() < 0.05) continue;
                if (front) piece.insert(piece.begin(), *at);
                else piece.push_back(*at);
            }
            Road r;
            r.info.id = w.id;
            r.info.kind = c.kind;
            r.info.width = static_cast<float>(walk_width(piece, c.width, facades));
            r.info.name = w.name;
            r.info.surface = w.surface.empty() ? "paving_stones" : w.surface;
            r.info.flags = ROAD_LIT;
            r.line = std::move(piece);
            walks.push_back(std::move(r));
        }
    }
    // Registered once all are measured, so that no walk narrows another.
    for (Road& r : walks) register_road(city, ctx, std::move(r));
}

}  // namespace

void lay_old_town(CityModel& city, LayoutContext& ctx, const OldTown& town, const RoadNetwork& net) {
    lay_buildings(city, ctx, town);
    lay_squares(city, ctx, town);
    lay_walks(city, ctx, town, net, Facades(city));
    ctx.surveyed = bounds_of(to_map(std::vector<LonLat>{{OldTown::WEST, OldTown::SOUTH}, {OldTown::EAST, OldTown::NORTH}}));
    for (const OldTownWay& w : town.ways) {
        if (!w.name.empty()) ctx.surveyed_streets.insert(w.name);
    }
}

}  // namespace citygen
