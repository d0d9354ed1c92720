// The building index: one record per footprint, with its outline, so that the game finds it by
// overlap. As in a real survey, not every footprint is in it (about one in ten has no record)
// and a few records are off: moved a few metres, or one outline for two neighbours.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/rng.h"
#include "tools/citygen/building_export.h"
#include "tools/citygen/building_style.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr double NO_RECORD = 0.10;  // share of footprints left out
constexpr double SHIFTED = 0.02;    // share moved a few metres
constexpr double MERGED = 0.02;     // share recorded together with the next footprint
constexpr double MERGE_GAP = 0.5;   // m, the farthest two footprints may stand apart to be merged

bool pitched(RoofShape r) { return r == RoofShape::gabled || r == RoofShape::hipped || r == RoofShape::mansard || r == RoofShape::dome; }

const char* usage_of(BuildingKind k) {
    switch (k) {
        case BuildingKind::industrial: return "Industriel";
        case BuildingKind::church: return "Religieux";
        case BuildingKind::commercial:
        case BuildingKind::retail:
        case BuildingKind::station: return "Commercial et services";
        case BuildingKind::roof: return "Annexe";
        case BuildingKind::civic:
        case BuildingKind::monument: return "Indifférencié";
        default: return "Résidentiel";
    }
}

// Years drawn to the decade: real surveys date most old buildings that roughly.
int year_between(engine::Rng& rng, int from, int to) { return static_cast<int>(rng.range_int((from + 9) / 10, to / 10)) * 10; }

// The record's attributes; "p" is added by the caller. Wall codes: "1" stone, "3" concrete,
// "4" brick; roof codes: "1" tiles, "2" slate, "3" zinc, "4" concrete (flat).
Json attributes(const BuildingFacts& f, std::uint64_t seed) {
    const TileBuilding& b = f.building->info;
    engine::Rng rng(engine::mix_seed(engine::mix_seed(engine::stable_hash("batiments"), seed), b.id));
    Json r = Json::object();
    if (f.surveyed() && f.survey->levels > 0) {
        // The survey's storeys stand, within a storey as a measured height would.
        r["h"] = rounded(style::wall_height(style::Typology::ANCIEN, f.survey->levels) + rng.range(-1.0, 1.0), 10.0);
    } else {
        r["h"] = rounded(std::max(2.5, static_cast<double>(b.height) + rng.range(-0.8, 0.8)), 10.0);
    }
    const bool sloped = pitched(b.roof_shape);
    r["r"] = rounded(sloped ? rng.range(1.3, 2.0) : rng.range(0.8, 1.1), 100.0);
    const bool house = b.kind == BuildingKind::house;
    int year = 0;
    std::string wall, roof;
    if (b.kind == BuildingKind::industrial) {
        year = year_between(rng, 1880, 1970);
        wall = "4";
        roof = sloped ? "3" : "4";
    } else if (b.kind == BuildingKind::church) {
        // The churches are of stone wherever they stand.
        year = year_between(rng, 1450, 1890);
        wall = "1";
        roof = "2";
    } else {
        switch (f.quarter) {
            case Quarter::old_town:
                year = year_between(rng, 1650, 1930);
                wall = "1";
                roof = sloped ? "2" : "4";
                break;
            case Quarter::reconstruction:
                year = year_between(rng, 1946, 1968);
                wall = "3";
                roof = sloped ? "2" : "4";
                break;
            case Quarter::island:
                year = year_between(rng, 1995, 2022);
                wall = "3";
                roof = sloped ? "3" : "4";
                break;
            case Quarter::outskirts:
                year = house ? year_between(rng, 1880, 1965) : year_between(rng, 1890, 1990);
                wall = year < 1945 ? "1" : "3";
                roof = !sloped ? "4" : (house && rng.chance(0.6) ? "1" : "2");
                break;
        }
    }
    r["a"] = year;
    r["m"] = wall;
    r["t"] = roof;
    r["u"] = usage_of(b.kind);
    return r;
}

// The convex hull of two footprints, for a record that covers both.
std::vector<Vec2> hull_of(const Ring& a, const Ring& b) {
    std::vector<Vec2> pts(a);
    pts.insert(pts.end(), b.begin(), b.end());
    std::sort(pts.begin(), pts.end(), [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.z < q.z); });
    std::vector<Vec2> h(2 * pts.size());
    std::size_t k = 0;
    const auto turn = [](Vec2 o, Vec2 p, Vec2 q) { return (p - o).cross(q - o); };
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], pts[i]) <= 0.0) --k;
        h[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(h[k - 2], h[k - 1], pts[i - 1]) <= 0.0) --k;
        h[k++] = pts[i - 1];
    }
    h.resize(k - 1);
    return h;
}

Json outline_json(const std::vector<Vec2>& pts) {
    Json out = Json::array();
    for (const Vec2& p : pts) {
        const LonLat g = to_lonlat(p);
        out.push_back(Json::array({degrees(g.lon), degrees(g.lat)}));
    }
    return out;
}

}  // namespace

bool write_building_index(const CityModel& city, const std::vector<BuildingFacts>& facts, const std::filesystem::path& dir) {
    Json records = Json::array();
    std::vector<bool> taken(facts.size(), false);
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (taken[i]) continue;
        const BuildingFacts& f = facts[i];
        const Ring& outline = f.outline;
        // The surveyed storeys are real facts and always kept as they are.
        const double draw = f.surveyed() ? 1.0 : engine::Rng(engine::mix_seed(engine::stable_hash("batiments ecarts") + city.seed, f.building->info.id)).next_double();
        if (draw < NO_RECORD) continue;
        Json r = attributes(f, city.seed);
        if (draw < NO_RECORD + SHIFTED) {
            engine::Rng rng(engine::mix_seed(city.seed, f.building->info.id));
            const double angle = rng.range(0.0, 6.283185307179586);
            const Vec2 by = Vec2{std::cos(angle), std::sin(angle)} * rng.range(2.0, 5.0);
            std::vector<Vec2> moved(outline);
            for (Vec2& p : moved) p = p + by;
            r["p"] = outline_json(moved);
        } else if (draw < NO_RECORD + SHIFTED + MERGED && i + 1 < facts.size() && !facts[i + 1].surveyed() &&
                   bounds_of(outline).grown(MERGE_GAP).overlaps(bounds_of(facts[i + 1].outline))) {
            r["p"] = outline_json(hull_of(outline, facts[i + 1].outline));
            taken[i + 1] = true;
        } else {
            r["p"] = outline_json(outline);
        }
        // "p" first, as the survey's export writes it.
        Json ordered = Json::object();
        ordered["p"] = std::move(r["p"]);
        for (auto it = r.begin(); it != r.end(); ++it) {
            if (it.key() != "p") ordered[it.key()] = it.value();
        }
        records.push_back(std::move(ordered));
    }
    Json doc = Json::object();
    doc["batiments"] = std::move(records);
    return write_json_gz(dir / BUILDING_INDEX_FILE, doc);
}

}  // namespace citygen
