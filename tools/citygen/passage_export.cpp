// Passages of the buildings: the whole-building ones (the old town's shelters, which are roofs
// on posts, the footbridges between buildings and the other raised blocks), and the surveyed
// walks that run under a building's ground floor, the Passage Sainte-Croix and the Passage
// Bouchaud among them.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tools/citygen/building_export.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr double PASSAGE_CEILING = 3.5;  // m, the underside of the floor above a passage
constexpr double UNDER_BUILDING = 1.0;   // m, the least length of a walk inside a ground floor

// The width of a walk of the survey; 0 for a way that is not a walk.
double walk_width(std::string_view highway) {
    if (highway == "pedestrian") return 5.0;
    if (highway == "footway") return 2.5;
    if (highway == "steps" || highway == "path") return 2.0;
    return 0.0;
}

// How far the line runs inside a ring, in metres (sampled every 10 cm).
double length_inside(const Polyline& line, const Ring& ring) {
    double inside = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec2 a = line[i - 1], d = line[i] - a;
        const int n = std::max(1, static_cast<int>(std::ceil(d.length() / 0.1)));
        for (int k = 0; k < n; ++k) {
            if (point_in_ring(ring, a + d * ((k + 0.5) / n))) inside += d.length() / n;
        }
    }
    return inside;
}

bool under_a_building(const Polyline& line, const std::vector<BuildingFacts>& facts) {
    const Rect box = bounds_of(line);
    for (const BuildingFacts& f : facts) {
        const Building& b = *f.building;
        if (!f.surveyed() || b.info.min_height > 0.0F || !bounds_of(f.outline).overlaps(box)) continue;
        if (length_inside(line, f.outline) >= UNDER_BUILDING) return true;
    }
    return false;
}

}  // namespace

bool write_passages(const std::vector<BuildingFacts>& facts, const OldTown& town, const std::filesystem::path& dir) {
    Json whole = Json::array();
    for (const BuildingFacts& f : facts) {
        const TileBuilding& b = f.building->info;
        if (b.min_height <= 0.0F) continue;
        const char* kind = b.kind == BuildingKind::roof ? "roof" : b.name.rfind("Passerelle", 0) == 0 ? "bridge" : "raised";
        whole.push_back(Json{{"k", kind}, {"p", flat_lonlat(f.outline)},
                             {"mh", rounded(b.min_height, 100.0)}, {"h", rounded(b.height, 100.0)}});
    }
    Json ways = Json::array();
    for (const OldTownWay& w : town.ways) {
        const bool named = w.name.rfind("Passage ", 0) == 0;
        const double width = walk_width(w.highway);
        const Polyline line = to_map(w.points);
        if (width <= 0.0) continue;
        // A tunnel proper runs below the ground, not through a ground floor.
        if (w.tunnel != "building_passage" && (!w.tunnel.empty() || (!named && !under_a_building(line, facts)))) continue;
        ways.push_back(Json{{"l", flat_lonlat(line)}, {"w", width}, {"c", PASSAGE_CEILING}});
    }
    Json doc = Json::object();
    doc["whole"] = std::move(whole);
    doc["parts"] = Json::array();
    doc["ways"] = std::move(ways);
    return write_json_gz(dir / PASSAGES_FILE, doc);
}

}  // namespace citygen
