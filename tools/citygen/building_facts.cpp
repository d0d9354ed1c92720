/*
 * Gathers what the attribute writers need to know of each building once, then hands that same list
 * to the four writers in turn. Buildings are matched to surveyed footprints by id, and each is
 * given a quarter from its centre. The facts hold pointers into the city and the old town, so both
 * must outlive the list and keep their buildings and areas in place.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/io/compression.h"
#include "tools/citygen/building_export.h"
#include "tools/citygen/building_style.h"

namespace citygen {

namespace {

// The Cours des 50 Otages, north from the Loire's old arm (as the hand-placed street runs).
const std::vector<LonLat> COURS_DES_50_OTAGES = {{-1.5575, 47.2124}, {-1.5573, 47.2150}, {-1.5570, 47.2175}, {-1.5566, 47.2200}};

double distance_to_cours(LonLat p) {
    const Vec2 m = to_map(p);
    const std::vector<Vec2> line = to_map(COURS_DES_50_OTAGES);
    double best = 1e300;
    for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, distance_to_segment(m, line[i - 1], line[i]));
    return best;
}

}  // namespace

// The order of the tests decides overlaps: a heritage-centre point outside the survey is
// reconstruction at 100 m from the Cours, but old_town at 200 m.
Quarter quarter_at(LonLat p) {
    if (style::on_island(p)) return Quarter::island;
    // The surveyed Bouffay stayed old; around it the bombed blocks along the Cours were rebuilt.
    if (!OldTown::covers(p) && distance_to_cours(p) < RECONSTRUCTION_REACH) return Quarter::reconstruction;
    if (OldTown::covers(p) || style::in_heritage_centre(p)) return Quarter::old_town;
    return Quarter::outskirts;
}

std::vector<BuildingFacts> building_facts(const CityModel& city, const OldTown& town) {
    std::unordered_map<std::uint64_t, const OldTownArea*> survey;
    for (const OldTownArea& a : town.areas) {
        // With emplace, the first area of a repeated id wins.
        if (a.kind == "building") survey.emplace(element_id(a), &a);
    }
    std::vector<BuildingFacts> out;
    out.reserve(city.buildings.size());
    for (const Building& b : city.buildings) {
        // Only the footprints a tile of the zone carries (by their centre, as the tiles take them).
        const Vec2 c = centroid(b.rings.front());
        // Floor, not a plain cast, keeps negative coordinates in their own tile: x just below 0
        // falls in tile -1, not 0.
        const int tx = static_cast<int>(std::floor(c.x / TILE_SIZE_M)), ty = static_cast<int>(std::floor(c.z / TILE_SIZE_M));
        const Rect near = Rect{tx * TILE_SIZE_M, ty * TILE_SIZE_M, (tx + 1) * TILE_SIZE_M, (ty + 1) * TILE_SIZE_M}.grown(200.0);
        // A footprint whose first point lies beyond its centre's tile grown by 200 m is left out
        // too. Every building needs a non-empty outer ring here.
        if (!city.zone.has(tx, ty) || !near.contains(b.rings.front().front())) continue;
        BuildingFacts f;
        f.building = &b;
        f.outline = open_outline(b.rings.front());
        f.centre = to_lonlat(centroid(b.rings.front()));
        const auto it = survey.find(b.info.id);
        if (it != survey.end()) f.survey = it->second;
        // surveyed() reads both survey and centre, so they are set before this.
        f.quarter = f.surveyed() ? Quarter::old_town : quarter_at(f.centre);
        out.push_back(f);
    }
    return out;
}

Ring open_outline(const Ring& ring) {
    // The size test leaves an empty ring empty and keeps one point of a ring whose points all
    // coincide.
    Ring out(ring);
    while (out.size() > 1 && (out.back() - out.front()).length() < 1e-6) out.pop_back();
    return out;
}

engine::io::Json flat_lonlat(const std::vector<Vec2>& pts) {
    engine::io::Json out = engine::io::Json::array();
    for (const Vec2& p : pts) {
        const LonLat g = to_lonlat(p);
        out.push_back(degrees(g.lon));
        out.push_back(degrees(g.lat));
    }
    return out;
}

bool write_json_gz(const std::filesystem::path& path, const engine::io::Json& doc) {
    return engine::io::write_gzip_file(path, engine::io::dump_json(doc, {-1, ' '}), "CityGen", 9);
}

bool write_building_data(const CityModel& city, const OldTown& town, const Terrain& terrain,
                         const std::filesystem::path& dir) {
    const std::vector<BuildingFacts> facts = building_facts(city, town);
    // The first writer to fail stops the ones after it.
    return write_building_index(city, facts, dir) && write_facades(city, facts, dir) &&
           write_lidar_roofs(facts, terrain, dir) && write_passages(facts, town, dir);
}

}  // namespace citygen
