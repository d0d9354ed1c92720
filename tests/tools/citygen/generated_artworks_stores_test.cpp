// The street artworks and the convenience-store fronts, read back against the tiles' roads and
// buildings: artworks stand clear of walls and carriageways, stores on a wall facing a named
// street.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/artworks_stores.h"

namespace citygen {
namespace {

using engine::map::RoadKind;

// Kinds that carry no cars. Leaving one out of this list turns it into a carriageway below, and
// artworks standing beside such a path would then be reported.
bool walkway(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::path || k == RoadKind::cycleway || k == RoadKind::steps;
}

// The tiles' carriageways on the ground, every one or only the named streets.
SegmentIndex tile_carriageways(const City& city, bool named) {
    SegmentIndex index(16.0);
    city.for_each_road([&](const TileRoad& r, const Polyline& line) {
        // Decks, tunnels and other layers cross above or below the ground, so a road passing over
        // a point in plan does not count against what stands there.
        if (r.layer != 0 || (r.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0 || walkway(r.kind)) return;
        // With named set, unnamed roads and service roads drop out too, so a store facing only a
        // back lane finds no street.
        if (named && (r.name.empty() || r.kind == RoadKind::service)) return;
        // Counting from 1 pairs each point with the one before it, and a line of no points or a
        // single one adds nothing. Half the width goes in because the line is the middle of the
        // road.
        for (std::size_t i = 1; i < line.size(); ++i) index.add(line[i - 1], line[i], 0.5 * r.width, 0);
    });
    return index;
}

TEST_F(GeneratedCity, ArtworksStandOnSquaresClearOfWallsAndCarriageways) {
    const Json doc = read(city->root / ARTWORKS_FILE);
    ASSERT_TRUE(doc.contains("artworks"));
    const SegmentIndex roads = tile_carriageways(*city, false);
    std::set<int> ids;
    std::vector<std::string> faults;
    for (const Json& r : doc["artworks"]) {
        // A row is longitude, latitude, form, height, colour and id. The size is asserted before
        // the reads by position, which go up to r[5].
        ASSERT_EQ(r.size(), 6U) << r;
        const LonLat p{r[0].get<double>(), r[1].get<double>()};
        const int form = r[2].get<int>();
        const double h = r[3].get<double>();
        const std::string colour = r[4].get<std::string>();
        const std::string where = engine::format("%d (%.7f, %.7f)", r[5].get<int>(), p.lon, p.lat);
        if (form < 0 || form > 2 || h < 1.0 || h > 8.0) faults.push_back(where + ": forme ou hauteur");
        if (colour.size() != 7 || colour[0] != '#') faults.push_back(where + ": couleur " + colour);
        // insert reports false for an id already held, so the set keeps distinct ids and its size
        // can serve as the count at the end.
        if (!ids.insert(r[5].get<int>()).second) faults.push_back(where + ": id en double");
        if (!city->in_zone(p)) faults.push_back(where + ": hors de la zone");
        if (city->in_building(p)) faults.push_back(where + ": dans un bâtiment");
        if (roads.clearance(to_map(p)) < ARTWORK_CLEARANCE - 0.1) faults.push_back(where + ": sur la chaussée");
    }
    // An empty list would yield no faults, so the minimum count keeps the test from passing on
    // nothing.
    EXPECT_GE(ids.size(), 10U);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faute(s), la première : " << (faults.empty() ? "" : faults.front());

    const auto model = engine::assets::ModelReader::read_in(city->root, ARTWORKS_MODEL).model;
    ASSERT_TRUE(model);
    for (const char* form : {"sculpture", "statue", "bust"}) {
        const int node = model->find_node(form);
        ASSERT_GE(node, 0) << form;
        const Bounds b = section_parts(*model, node)["*"];
        EXPECT_NEAR(b.lo.y, 0.0f, 0.01f) << form;  // modelled 1 m tall, standing on its origin
        EXPECT_NEAR(b.hi.y, 1.0f, 0.1f) << form;
    }
}

TEST_F(GeneratedCity, StoreFrontsStandOnAWallFacingANamedStreet) {
    const Json doc = read(city->root / SUPERETTES_FILE);
    ASSERT_TRUE(doc.contains("shops"));
    const SegmentIndex streets = tile_carriageways(*city, true);
    std::set<std::string> ids;
    std::vector<std::string> faults;
    for (const Json& s : doc["shops"]) {
        // These are fatal checks because the lookups below read a const object, where a missing
        // key has no defined result.
        for (const char* key : {"id", "lon", "lat", "nx", "ny", "w", "sign", "colour", "k"}) ASSERT_TRUE(s.contains(key)) << key << " " << s;
        const std::string id = s["id"].get<std::string>();
        if (!ids.insert(id).second) faults.push_back(id + ": id en double");
        const LonLat p{s["lon"].get<double>(), s["lat"].get<double>()};
        const Vec2 out{s["nx"].get<double>(), -s["ny"].get<double>()};  // map z is south
        const Vec2 m = to_map(p);
        if (!city->in_zone(p)) faults.push_back(id + ": hors de la zone");
        // The probes below step along this normal in metres, so a length other than 1 would shift
        // them: at length 2, the half-metre step would go a full metre.
        if (std::abs(std::hypot(out.x, out.z) - 1.0) > 1e-3) faults.push_back(id + ": normale");
        if (s["sign"].get<int>() < 0 || s["sign"].get<int>() > 7 || s["colour"].get<int>() < 0 || s["colour"].get<int>() > 5) faults.push_back(id + ": enseigne ou couleur");
        if (s["w"].get<double>() < 3.0) faults.push_back(id + ": façade étroite");
        // The wall behind, the pavement in front, then the street.
        if (!city->in_building(to_lonlat(m - out * 0.5))) faults.push_back(id + ": pas de mur derrière");
        if (city->in_building(to_lonlat(m + out * 0.5))) faults.push_back(id + ": un mur devant");
        const double gap = streets.clearance(m + out * 0.05, 12.0);
        if (gap < STORE_STREET_MIN - 0.1 || gap > STORE_STREET_MAX + 0.1) faults.push_back(engine::format("%s: rue à %.1f m", id.c_str(), gap));
        // Two metres out from the wall the street must be at least 1 m nearer. With a gap of 6 m,
        // a front square to a straight street reads about 4.05 m and passes, while one side-on to
        // it still reads 6 m and fails.
        if (streets.clearance(m + out * 2.0, 12.0) > gap - 1.0) faults.push_back(id + ": tourne le dos à la rue");
    }
    EXPECT_GE(ids.size(), 20U);
    std::string list;
    // Only the first eight faults are spelled out; the message still gives the full count.
    for (std::size_t i = 0; i < faults.size() && i < 8; ++i) list += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faute(s) :" << list;
}

}  // namespace
}  // namespace citygen
