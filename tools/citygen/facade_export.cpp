// Façade tags and shop points. The surveyed footprints carry their real roof shapes; a share of
// the others gets one of a few attribute sets of its quarter, as map contributors tag whole
// rows alike. Shops line the pedestrian streets and the real shopping streets.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "engine/core/rng.h"
#include "tools/citygen/building_export.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr double TAGGED = 0.3;        // share of the other buildings that carry façade tags
constexpr double SHOP_STEP = 9.0;     // m between shop points along a street side
constexpr double SHOP_REACH = 5.5;    // m, farthest façade from the street's edge
constexpr double SHOP_INSET = 0.4;    // m, a shop point stands this far inside its building

// The city's shopping streets that the road network and the survey carry, with shops on both
// sides (the pedestrian streets have theirs too).
const char* const SHOPPING_STREETS[] = {
    "Rue de la Marne", "Rue du Calvaire", "Rue d'Orléans", "Rue de la Barillerie", "Rue de la Juiverie",
    "Rue Kervégan", "Rue du Château", "Rue de Verdun", "Rue Boileau", "Rue Franklin",
    "Rue de Strasbourg", "Rue Léon Blum", "Rue de Feltre", "Rue de la Paix", "Rue du Moulin",
    "Rue de la Clavurerie", "Rue Beauregard", "Rue Saint-Pierre", "Rue de Budapest", "Rue Général Leclerc",
    "Rue Paul Bellamy", "Rue Racine", "Rue Jean Jaurès", "Rue Mercœur", "Rue Copernic", "Rue Lafayette",
    "Rue des Hauts Pavés", "Rue Maréchal Joffre", "Rue Saint-Jacques", "Rue Fouré", "Rue de l'Hôtel de Ville",
    "Rue Voltaire", "Rue Gresset",
};

// Attribute sets of each quarter: [material, roof material, year, wall colour], "" or 0 when unset.
struct TagSet {
    const char* m;
    const char* rm;
    int y;
    const char* c;
};
constexpr TagSet OLD_TOWN_SETS[] = {
    {"stone", "slate", 0, ""}, {"stone", "slate", 1850, ""}, {"plaster", "slate", 0, "#e9dfc6"},
    {"plaster", "slate", 1900, "#f1ede4"}, {"stone", "", 1780, "#ddd4be"},
};
constexpr TagSet RECONSTRUCTION_SETS[] = {
    {"concrete", "", 1955, ""}, {"plaster", "", 1958, "#ebe3cf"}, {"stone", "slate", 1952, ""}, {"plaster", "slate", 1950, "#dcc9a0"},
};
constexpr TagSet ISLAND_SETS[] = {
    {"glass", "", 2012, ""}, {"metal", "", 2008, "#98a1ad"}, {"wood", "", 2016, ""}, {"plaster", "", 2005, "#f2f1ec"}, {"brick", "", 2010, ""},
};
constexpr TagSet OUTSKIRTS_SETS[] = {
    {"plaster", "tiles", 1930, "#efe9da"}, {"stone", "slate", 1900, ""}, {"plaster", "", 1975, "#dcc9a0"},
    {"brick", "", 1935, ""}, {"plaster", "slate", 1960, "#f3f0e8"},
};
constexpr TagSet INDUSTRIAL_SETS[] = {
    {"brick", "zinc", 1920, ""}, {"metal", "", 1965, "#6d7378"}, {"brick", "", 1900, "#7a564a"},
};

template <std::size_t N>
const TagSet& pick(const TagSet (&sets)[N], engine::Rng& rng) {
    return sets[static_cast<std::size_t>(rng.range_int(0, static_cast<std::int64_t>(N) - 1))];
}

const char* shape_name(RoofShape r) {
    switch (r) {
        case RoofShape::flat: return "flat";
        case RoofShape::gabled: return "gabled";
        case RoofShape::hipped: return "hipped";
        case RoofShape::mansard: return "mansard";
        default: return "";
    }
}

// The façade tags of a building, an empty object for none.
Json tags_of(const BuildingFacts& f, std::uint64_t seed) {
    Json t = Json::object();
    const TileBuilding& b = f.building->info;
    if (f.surveyed()) {
        // The survey's own tag, as mapped ("skillion", "pyramidal" ... included).
        if (!f.survey->roof_shape.empty()) t["rs"] = f.survey->roof_shape;
        return t;
    }
    engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::stable_hash("facades"), seed), b.id));
    if (!b.name.empty() || b.min_height > 0.0F || !rng.chance(TAGGED)) return t;
    const TagSet* set = nullptr;
    if (b.kind == BuildingKind::industrial) set = &pick(INDUSTRIAL_SETS, rng);
    else if (f.quarter == Quarter::old_town) set = &pick(OLD_TOWN_SETS, rng);
    else if (f.quarter == Quarter::reconstruction) set = &pick(RECONSTRUCTION_SETS, rng);
    else if (f.quarter == Quarter::island) set = &pick(ISLAND_SETS, rng);
    else set = &pick(OUTSKIRTS_SETS, rng);
    t["m"] = set->m;
    if (*set->rm != '\0') t["rm"] = set->rm;
    if (set->y != 0) t["y"] = set->y;
    if (*set->c != '\0') t["c"] = set->c;
    if (*shape_name(b.roof_shape) != '\0') t["rs"] = shape_name(b.roof_shape);
    return t;
}

// The façades the shops may stand on: the edges of the ground-floor outlines.
class Fronts {
public:
    struct Hit {
        Vec2 at;            // the nearest façade point
        Vec2 along;         // the direction of its edge
        const Ring* ring;   // the outline it belongs to
    };

    explicit Fronts(const std::vector<BuildingFacts>& facts) {
        for (const BuildingFacts& f : facts) {
            const Building& b = *f.building;
            if (b.info.min_height > 0.0F || !b.info.name.empty()) continue;
            const Ring& r = f.outline;
            for (std::size_t k = 0; k < r.size(); ++k) {
                const Vec2 a = r[k], c = r[(k + 1) % r.size()];
                grid_.add(bounds_of({a, c}), static_cast<int>(edges_.size()));
                edges_.push_back({a, c, &r});
            }
        }
    }
    // The nearest façade point within `reach` of p (the first edge filed on equal distances).
    [[nodiscard]] std::optional<Hit> nearest(Vec2 p, double reach) const {
        std::optional<Hit> best;
        int best_id = -1;
        double d_best = reach;
        grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(reach), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const Edge& e = edges_[static_cast<std::size_t>(id)];
                const Vec2 d = e.b - e.a;
                const Vec2 q = e.a + d * std::clamp((p - e.a).dot(d) / std::max(d.dot(d), 1e-12), 0.0, 1.0);
                const double gap = (p - q).length();
                if (gap < d_best || (gap == d_best && best && id < best_id)) {
                    d_best = gap;
                    best_id = id;
                    best = Hit{q, d.normalized(), e.ring};
                }
            }
            return false;
        });
        return best;
    }

private:
    struct Edge {
        Vec2 a, b;
        const Ring* ring;
    };
    CellGrid grid_{16.0};
    std::vector<Edge> edges_;
};

double ring_distance(const Ring& r, Vec2 p) {
    double d = 1e300;
    for (std::size_t k = 0; k < r.size(); ++k) d = std::min(d, distance_to_segment(p, r[k], r[(k + 1) % r.size()]));
    return d;
}

int shop_code(engine::Rng& rng) {
    const double d = rng.next_double();
    if (d < 0.5) return 1;   // retail
    if (d < 0.77) return 2;  // food
    if (d < 0.87) return 3;  // office
    return 4;                // vacant
}

Json shops_of(const CityModel& city, const std::vector<BuildingFacts>& facts) {
    std::set<std::string> streets;
    for (const char* s : SHOPPING_STREETS) streets.insert(street_name_key(s));
    const Fronts fronts(facts);
    std::set<std::pair<long long, long long>> placed;
    Json shops = Json::array();
    for (const Road& r : city.roads) {
        const bool walk = r.info.kind == RoadKind::pedestrian;
        if (r.info.layer != 0 || (!walk && !streets.contains(street_name_key(r.info.name)))) continue;
        const double edge = 0.5 * r.info.width;
        const Polyline samples = resample(r.line, SHOP_STEP);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Vec2 dir = (samples[std::min(i + 1, samples.size() - 1)] - samples[i == 0 ? 0 : i - 1]).normalized();
            for (const double side : {1.0, -1.0}) {
                const Vec2 kerb = samples[i] + dir.left() * (side * edge);
                const std::optional<Fronts::Hit> hit = fronts.nearest(kerb, SHOP_REACH);
                if (!hit) continue;
                // Just inside the wall, so that the shop belongs to that building.
                Vec2 p = hit->at + hit->along.left() * SHOP_INSET;
                if (!point_in_ring(*hit->ring, p)) p = hit->at - hit->along.left() * SHOP_INSET;
                if (!point_in_ring(*hit->ring, p) || ring_distance(*hit->ring, p) < 0.5 * SHOP_INSET) continue;
                // One shop a stretch of façade, even where two pieces of a street meet.
                if (!placed.insert({std::llround(p.x / 4.0), std::llround(p.z / 4.0)}).second) continue;
                engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::stable_hash("commerces"), city.seed),
                                                 static_cast<std::uint64_t>(std::llround(p.x * 10.0)) * 1000003ULL +
                                                     static_cast<std::uint64_t>(std::llround(p.z * 10.0))));
                const LonLat g = to_lonlat(p);
                shops.push_back(Json::array({shop_code(rng), degrees(g.lon), degrees(g.lat)}));
            }
        }
    }
    return shops;
}

}  // namespace

bool write_facades(const CityModel& city, const std::vector<BuildingFacts>& facts, const std::filesystem::path& dir) {
    Json buildings = Json::array();
    for (const BuildingFacts& f : facts) {
        Json tags = tags_of(f, city.seed);
        if (tags.empty()) continue;
        Json b = Json::object();
        b["p"] = flat_lonlat(f.outline);
        for (auto it = tags.begin(); it != tags.end(); ++it) b[it.key()] = it.value();
        buildings.push_back(std::move(b));
    }
    Json doc = Json::object();
    doc["buildings"] = std::move(buildings);
    doc["shops"] = shops_of(city, facts);
    return write_json_gz(dir / FACADES_FILE, doc);
}

}  // namespace citygen
