// The landmarks of the demo city: every row of the landmark table finds its plan or its point
// and a generated model with the meshes and materials the row reads; the plans' cuts are well
// formed; the mall's plan, interior and model hold the points its scenario drives and walks to;
// the water mirror's outline covers its water body and its model's nozzles stand at its jets.

#include "tests/tools/citygen/generated_city_fixture.h"

#include "src/systems/landmark_exclusions.h"
#include "src/world/viewpoints_data.h"
#include <numbers>
#include <optional>
#include "tests/tools/citygen/model_parts.h"
#include "tools/citygen/landmark_models.h"

namespace citygen {
namespace {

using engine::geom::Ring;

// A longitude other than 0 makes a row a point row, and that choice decides which checks it gets.
// No point in the table lies at longitude 0, so the value is free to mean "has a plan".
struct Row {
    const char* id;
    const char* model;              // under the landmark model folder
    double lon = 0.0, lat = 0.0;    // point rows; 0 for plan rows
    std::vector<const char*> lit;   // materials the row floodlights, lights at night or tweaks
};

// The 24 monuments, then the 5 churches.
const std::vector<Row>& rows() {
    // Static, so the table is built once and the returned reference stays valid for the whole run.
    static const std::vector<Row> table = {
        {"grue_titan_jaune", "grue_titan/grue_titan_jaune.glb", -1.569745, 47.205096, {"grue_peinture_jaune"}},
        {"grue_titan_grise", "grue_titan/grue_titan_grise.glb", -1.573899, 47.199207, {"grue_peinture_grise"}},
        {"chateau_ducs", "chateau_ducs/chateau.glb", 0, 0, {}},
        {"tour_bretagne", "tour_bretagne/tour_bretagne.glb", 0, 0, {}},
        {"lieu_unique", "lieu_unique/lieu_unique.glb", 0, 0, {"stone", "blue", "pink", "cream", "gold", "lucarne"}},
        {"nefs", "nefs/nefs.glb", 0, 0, {"roof"}},
        {"carrousel", "carrousel/carrousel.glb", 0, 0, {}},
        {"grand_elephant", "grand_elephant/grand_elephant.glb", -1.5643603, 47.2061923, {"wood", "wood_dark", "gold", "lantern"}},
        {"gare_nantes", "gare_nantes/gare_nantes.glb", 0, 0, {}},
        {"cathedrale", "cathedrale/cathedrale.glb", 0, 0, {"tuffeau", "tuffeau_old"}},
        {"hangar_bananes", "hangar_bananes/hangar_bananes.glb", 0, 0, {}},
        {"anneaux_pelmor", "anneaux_pelmor/anneaux_pelmor.glb", -1.5721997, 47.2026693, {}},
        {"saint_nicolas", "saint_nicolas/saint_nicolas.glb", 0, 0, {"tuffeau", "granite", "spire_stone"}},
        {"sainte_croix", "sainte_croix/sainte_croix.glb", 0, 0, {"tuffeau", "clock", "angel", "gold"}},
        {"theatre_graslin", "theatre_graslin/theatre_graslin.glb", 0, 0, {"tuffeau", "column", "carved", "statue", "cream", "granite", "gold"}},
        {"place_royale", "place_royale/place_royale.glb", 0, 0, {}},
        {"palais_bourse", "palais_bourse/palais_bourse.glb", 0, 0, {"tuffeau", "tuffeau_clair", "tuffeau_ombre", "statue", "granite"}},
        {"palais_justice", "palais_justice/palais_justice.glb", 0, 0, {}},
        {"memorial_abolition", "memorial_abolition/memorial_abolition.glb", 0, 0, {}},
        {"passage_pommeraye", "passage_pommeraye/passage_pommeraye.glb", 0, 0, {}},
        {"musee_arts", "musee_arts/musee_arts.glb", 0, 0, {}},
        {"halles_alstom", "halles_alstom/halles_alstom.glb", 0, 0, {}},
        {"miroir_eau", "miroir_eau/miroir_eau.glb", 0, 0, {"miroir_dalle", "miroir_buse"}},
        {"centre_beaulieu", "centre_beaulieu/centre_beaulieu.glb", 0, 0, {}},
        {"saint_clement", "eglises/saint_clement.glb", 0, 0, {"pierre"}},
        {"saint_similien", "eglises/saint_similien.glb", 0, 0, {"pierre"}},
        {"saint_donatien", "eglises/saint_donatien.glb", 0, 0, {"pierre"}},
        {"bon_port", "eglises/bon_port.glb", 0, 0, {"pierre"}},
        {"saint_jacques", "eglises/saint_jacques.glb", 0, 0, {"pierre"}},
    };
    return table;
}

// Plans are found by id alone, as <id>.json in the landmarks folder, so a row's id must match its
// file's name.
Json plan_of(std::string_view id) { return read(SOURCE_DATA / "landmarks" / (std::string(id) + ".json")); }

std::shared_ptr<const engine::assets::ModelData> model_of(const City& city, const std::string& relative) {
    // Passes on only the model and drops the reader's error text; the tests take an empty pointer
    // as a model that could not be read.
    return engine::assets::ModelReader::read_in(city.root, relative).model;
}

std::set<std::string> material_names(const engine::assets::ModelData& m) {
    std::set<std::string> out;
    for (const auto& mesh : m.meshes) {
        for (const auto& s : mesh.surfaces) {
            // Collects the materials that surfaces wear, not those the file merely lists, so a
            // material left without a surface counts as absent. A negative index means the surface
            // has none.
            if (s.material >= 0) out.insert(m.materials[static_cast<std::size_t>(s.material)].name);
        }
    }
    return out;
}

bool has_node_ending(const engine::assets::ModelData& m, std::string_view end) {
    return std::any_of(m.nodes.begin(), m.nodes.end(), [&](const engine::assets::ModelNode& n) {
        // The node must carry a mesh. The size check has to come before the subtraction, which
        // would wrap round for a name shorter than the ending and make compare throw.
        return n.mesh >= 0 && n.name.size() >= end.size() && n.name.compare(n.name.size() - end.size(), end.size(), end) == 0;
    });
}

glm::dvec2 world_of(const Json& plan, double x, double y) {
    const glm::dvec2 o = game::TerrainManager::gps_to_world(plan["origin"]["lon"].get<double>(), plan["origin"]["lat"].get<double>());
    // Plan y and the world's second axis run in opposite directions, hence the minus: plan point
    // (10, 5) lies at the origin plus (10, -5).
    return o + glm::dvec2{x, -y};
}

// Whether a plan's cut is well formed: a polygon, and a flat floor or a grid covering it.
std::string cut_fault(const Json& cut) {
    // Returns an empty string for a good cut and a short fault otherwise, which the caller puts
    // after the landmark's id.
    if (!cut.contains("polygon") || cut["polygon"].size() < 3) return "polygone";
    // A flat floor settles the matter: a grid given beside it is not examined.
    if (cut.contains("floor")) return cut["floor"].is_number() ? "" : "floor";
    if (!cut.contains("floor_grid")) return "ni floor ni floor_grid";
    const Json& g = cut["floor_grid"];
    // Missing counts become 0 and are refused just below rather than throwing here.
    const int nx = g.value("nx", 0), ny = g.value("ny", 0);
    // Two nodes each way are the least that enclose a cell, and z must hold one height per node: 5
    // by 4 needs 20.
    if (nx < 2 || ny < 2 || g["z"].size() != static_cast<std::size_t>(nx * ny)) return "grille";
    const double x0 = g["x0"].get<double>(), y0 = g["y0"].get<double>(), step = g["step"].get<double>();
    for (const Json& p : cut["polygon"]) {
        const double x = p[0].get<double>(), y = p[1].get<double>();
        // The grid spans step * (nx - 1), not step * nx: 5 nodes 2 m apart from x0 = 0 reach x =
        // 8. The 1e-6 lets a polygon point lie on the border despite rounding.
        if (x < x0 - 1e-6 || y < y0 - 1e-6 || x > x0 + step * (nx - 1) + 1e-6 || y > y0 + step * (ny - 1) + 1e-6) return "polygone hors grille";
    }
    return "";
}

// Most faults are gathered in a list and printed together, so one run shows every row that is
// wrong instead of the first only.
TEST_F(GeneratedCity, EveryLandmarkRowFindsItsPlanOrPointAndAModelWithTheMaterialsItReads) {
    ASSERT_EQ(rows().size(), 29U);
    std::vector<std::string> faults;
    int flat = 0, graded = 0, annexes = 0;
    for (const Row& row : rows()) {
        const std::string id = row.id;
        if (row.lon != 0.0) {
            EXPECT_FALSE(fs::exists(SOURCE_DATA / "landmarks" / (id + ".json"))) << id << ": a point row with a plan";
            if (!city->in_zone({row.lon, row.lat})) faults.push_back(id + ": point hors de la zone");
            // The rings are the one point row allowed to stand over water.
            if (id != "anneaux_pelmor" && city->wet({row.lon, row.lat})) faults.push_back(id + ": point dans l'eau");
        } else {
            const Json plan = plan_of(id);
            if (!plan.contains("origin") || !plan["origin"].contains("lon") || !plan["origin"].contains("lat")) {
                faults.push_back(id + ": plan sans origin");
                // Without an origin nothing below can be placed, so the row's model is skipped as
                // well and only this fault is listed.
                continue;
            }
            if (plan["outline"].size() < 3) faults.push_back(id + ": outline");
            const LonLat origin{plan["origin"]["lon"].get<double>(), plan["origin"]["lat"].get<double>()};
            if (!city->in_zone(origin)) faults.push_back(id + ": origine hors de la zone");
            // The mirror is itself a water body, so its origin may be wet.
            if (id != "miroir_eau" && city->wet(origin)) faults.push_back(id + ": origine dans l'eau");
            const Ring outline = game::LandmarkExclusions::outline_to_world(plan);
            // The absolute value accepts either winding; what is refused is an outline of under 20
            // square metres, such as one folded onto itself.
            if (outline.size() < 3 || std::abs(engine::geom::signed_area(outline)) < 20.0) faults.push_back(id + ": emprise vide");
            for (const Json& a : plan.value("annexes", Json::array())) {
                ++annexes;
                if (a["footprint"].size() < 3) faults.push_back(id + ": annexe");
            }
            for (const Json& cut : plan.value("ground_cuts", Json::array())) {
                const std::string f = cut_fault(cut);
                // Counted whether or not the cut is well formed, so the minimums at the end
                // measure how many cuts the plans hold, not how many are right.
                if (!f.empty()) faults.push_back(id + ": coupe " + f);
                (cut.contains("floor") ? flat : graded) += 1;
            }
        }
        const auto model = model_of(*city, std::string(LANDMARK_MODEL_DIR) + "/" + row.model);
        if (!model) {
            faults.push_back(id + ": modèle illisible " + row.model);
            continue;
        }
        // Two landmarks are built otherwise: the mirror needs neither level by name, the mall only
        // the second, which the next check still asks of it.
        if (id != "miroir_eau" && (!has_node_ending(*model, "_lod0") && id != "centre_beaulieu")) faults.push_back(id + ": pas de _lod0");
        if (id != "miroir_eau" && !has_node_ending(*model, "_lod1")) faults.push_back(id + ": pas de _lod1");
        const std::set<std::string> materials = material_names(*model);
        // Names are compared exactly with those the model's surfaces wear; a renamed material
        // shows up here instead of as a light that never comes on.
        for (const char* m : row.lit) {
            if (!materials.count(m)) faults.push_back(id + ": matériau " + m + " absent");
        }
    }
    std::string list;
    for (const std::string& f : faults) list += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faute(s) :" << list;
    // With no cuts or annexes the loops above would pass without checking a thing; at least 4 flat
    // cuts, 3 graded ones and 11 annexes must have been read.
    EXPECT_GT(flat, 3);
    EXPECT_GT(graded, 2);
    EXPECT_GT(annexes, 10);
}

TEST_F(GeneratedCity, DataPlacesNameAnIdAndAGeneratedModelAtAPointOfTheZone) {
    int places = 0;
    for (const auto& e : fs::directory_iterator(SOURCE_DATA / "landmarks" / "lieux")) {
        // Other files in the folder are passed over and not counted.
        if (e.path().extension() != ".json") continue;
        ++places;
        const Json row = read(e.path());
        ASSERT_TRUE(row.is_object() && row.contains("id") && row.contains("model")) << e.path();
        // An id here must not also be that of a landmark plan, or two sources would describe one
        // place.
        EXPECT_FALSE(fs::exists(SOURCE_DATA / "landmarks" / (row["id"].get<std::string>() + ".json"))) << row["id"];
        // The row gives the path from the city's root, unlike the table above, whose paths start
        // in the landmark model folder.
        EXPECT_TRUE(model_of(*city, row["model"].get<std::string>())) << row["model"];
        EXPECT_TRUE(city->in_zone({row["lon"].get<double>(), row["lat"].get<double>()})) << row["id"];
    }
    EXPECT_GE(places, 2);
}

TEST_F(GeneratedCity, TheMallsGradedFloorMeetsTheGroundAtItsOpenEdge) {
    // The car park goes on east of the cut: a walker has no step to climb there, whichever way
    // the terrain falls from the mall's origin.
    const Json plan = plan_of("centre_beaulieu");
    const game::GroundCutList cuts = game::LandmarkExclusions::cuts_to_world(plan);
    // Exactly one, because cuts[0] is taken below to be the whole car park's floor.
    ASSERT_EQ(cuts.size(), 1U);
    // Twenty samples along the edge, from -5 to 52 every 3 m, both ends included.
    for (double y = -5.0; y <= 52.0; y += 3.0) {
        // The cut's floor is read at x = -5.2 and the terrain at x = -4.8, a pair 0.4 m apart on
        // either side of the edge. They may differ by 2 cm at most.
        const double floor = game::LandmarkExclusions::cut_floor_at(*cuts[0], world_of(plan, -5.2, y));
        const glm::dvec2 out = world_of(plan, -4.8, y);
        EXPECT_NEAR(floor, game::TerrainManager::get_height_at({out.x, 0.0, out.y}), 0.02) << "plan y " << y;
    }
}

// Rebuilds the route as straight legs and measures two things against it: the centres of the
// occupied stalls and every vertex of the pillars' mesh.
TEST_F(GeneratedCity, TheDriveFromTheNorthDoorToTheFreeStallPassesClearOfPillarsAndParkedCars) {
    // The drive of the "beaulieu" run, in plan metres: 8 m inside the north door, the aisle
    // point, 7.5 m behind and 8 m beside the stall, 2 m behind it, the stall.
    const Json mission = read(SOURCE_DATA / "missions" / "centre_beaulieu.json");
    const Json inside = read(SOURCE_DATA / "interieurs" / "centre_beaulieu.json");
    glm::dvec2 start{0.0}, door{0.0};
    for (const Json& p : mission["points"]) {
        if (p["id"] == "parking_entree_nord") start = {p["x"].get<double>(), p["y"].get<double>()};
    }
    for (const Json& e : inside["entrances"]) {
        if (e["id"] == "nord") door = {e["x"].get<double>(), e["y"].get<double>()};
    }
    const Json* stall = nullptr;
    for (const Json& s : inside["stalls"]) {
        // Stalls carry no name, so the one wanted is found by position, to within 5 cm. A stall is
        // an array: x, y, floor height, heading in degrees, and a last number that is not 0 when a
        // car is parked there.
        if (std::hypot(s[0].get<double>() + 33.1, s[1].get<double>() - 34.4) < 0.05) stall = &s;
    }
    ASSERT_NE(stall, nullptr);
    const glm::dvec2 at{(*stall)[0].get<double>(), (*stall)[1].get<double>()};
    const double c = (*stall)[3].get<double>() * std::numbers::pi / 180.0;
    // In plan metres heading 0 points along +y, so the cosine keeps its sign here, unlike headings
    // in map metres where north is -z.
    const glm::dvec2 nose{std::sin(c), std::cos(c)};
    const glm::dvec2 aisle{-61.0, 25.0};
    glm::dvec2 side{nose.y, -nose.x};
    // Turns `side` to point from the aisle toward the stall, so that subtracting it below lands on
    // the side the car comes from. With the wrong sign the route would pass the stall and double
    // back.
    if (glm::dot(at - aisle, side) < 0.0) side = -side;
    // The first point goes from the door away from the outer start, hence 8 m inside. For a stall
    // of heading 0, nose is (0, 1) and side (1, 0), so the third point is (-33.1 - 8, 34.4 - 7.5)
    // = (-41.1, 26.9).
    const std::vector<glm::dvec2> route{door - glm::normalize(start - door) * 8.0, aisle, at - nose * 7.5 - side * 8.0, at - nose * 2.0, at};
    const auto clearance = [&route](glm::dvec2 p) {
        double best = 1e9;
        for (std::size_t k = 0; k + 1 < route.size(); ++k) {
            const glm::dvec2 a = route[k], ab = route[k + 1] - a;
            // Projects the point on the leg; the clamp keeps the foot between the leg's two ends,
            // so a point beyond a corner is measured to the corner and not to the leg's extension.
            const double t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0, 1.0);
            best = std::min(best, glm::length(p - (a + ab * t)));
        }
        return best;
    };
    for (const Json& s : inside["stalls"]) {
        // Free stalls are no obstacle, and the target itself is one of them: counting it would
        // give a distance of 0.
        if (s[4].get<int>() != 0) {
            EXPECT_GE(clearance({s[0].get<double>(), s[1].get<double>()}), 3.0) << "parked car " << s;
        }
    }
    const auto model = model_of(*city, std::string(LANDMARK_MODEL_DIR) + "/centre_beaulieu/centre_beaulieu.glb");
    ASSERT_TRUE(model);
    const int pillars = model->find_node("CentreBeaulieu_parking_piliers");
    ASSERT_GE(pillars, 0);
    double nearest = 1e9;
    for (const auto& surface : model->meshes[static_cast<std::size_t>(model->nodes[static_cast<std::size_t>(pillars)].mesh)].surfaces) {
        // Model z is the opposite of plan y, so it is negated before measuring. Height is ignored:
        // a vertex counts at any level.
        for (const glm::vec3& v : surface.arrays.positions) nearest = std::min(nearest, clearance({v.x, -v.z}));
    }
    EXPECT_GE(nearest, 1.5);  // a car's half width and a margin
}

// Holds three data files and the model to one another: the plan's outline and cuts, the mission's
// points, the interior's stalls, doors and escalators, and the meshes built from them.
TEST_F(GeneratedCity, TheMallHoldsItsScenarioPointsAndAFreeStallClearOfParkedCars) {
    const Json plan = plan_of("centre_beaulieu");
    const Json mission = read(SOURCE_DATA / "missions" / "centre_beaulieu.json");
    const Json inside = read(SOURCE_DATA / "interieurs" / "centre_beaulieu.json");
    ASSERT_TRUE(plan.contains("outline") && mission.contains("origin") && inside.contains("stalls"));
    // Points of both files are offsets in metres from their origin, so they agree only if the
    // origins do; 1e-7 degree is about a centimetre.
    EXPECT_NEAR(plan["origin"]["lon"].get<double>(), mission["origin"]["lon"].get<double>(), 1e-7);
    EXPECT_NEAR(plan["origin"]["lat"].get<double>(), mission["origin"]["lat"].get<double>(), 1e-7);

    const Ring outline = game::LandmarkExclusions::outline_to_world(plan);
    const struct {
        const char* what;
        double x, y;
    } fixed[] = {{"stall", -33.1, 34.4}, {"aisle", -61.0, 25.0}, {"walk 1", -9.5, 53.8}, {"walk 2", 6.0, 25.8}, {"walk 3", -14.2, 14.6}};
    // These points must fall inside the plan's outline, so moving a wall past one of them fails
    // here by name.
    for (const auto& p : fixed) EXPECT_TRUE(engine::geom::point_in_polygon(outline, world_of(plan, p.x, p.y))) << p.what;
    for (const Json& p : mission["points"]) {
        if (p.value("sol", false)) continue;  // the entrances' outer points stand outside
        EXPECT_TRUE(engine::geom::point_in_polygon(outline, world_of(plan, p["x"].get<double>(), p["y"].get<double>()))) << p["id"];
    }

    // The stall the scenario picks: free, no occupied stall within 3 m, on the floor of the cut.
    const game::GroundCutList cuts = game::LandmarkExclusions::cuts_to_world(plan);
    ASSERT_FALSE(cuts.empty());
    bool found = false;
    for (const Json& s : inside["stalls"]) {
        const glm::dvec2 xz = world_of(plan, s[0].get<double>(), s[1].get<double>());
        for (const auto& cut : cuts) {
            // A stall outside this cut has no floor in it; with several cuts it is compared only
            // with those that hold it.
            if (!engine::geom::point_in_polygon(cut->polygon, xz)) continue;
            // The stored height is relative to the cut's ground level, so that level is subtracted
            // before comparing, to within 5 cm.
            EXPECT_NEAR(game::LandmarkExclusions::cut_floor_at(*cut, xz) - cut->ground, s[2].get<double>(), 0.05) << s;
        }
        // The floor check above covers every stall; from here on only the scenario's stall is
        // examined.
        if (std::hypot(s[0].get<double>() + 33.1, s[1].get<double>() - 34.4) > 0.05) continue;
        found = true;
        EXPECT_EQ(s[4].get<int>(), 0);
        for (const Json& o : inside["stalls"]) {
            // Also skips the stall itself, which is free, so it is not compared with its own
            // position.
            if (o[4].get<int>() == 0) continue;
            EXPECT_GE(std::hypot(o[0].get<double>() - s[0].get<double>(), o[1].get<double>() - s[1].get<double>()), 3.0) << o;
        }
    }
    EXPECT_TRUE(found);
    // With no parked car at all the 3 m check would pass without testing anything.
    EXPECT_TRUE(std::any_of(inside["stalls"].begin(), inside["stalls"].end(), [](const Json& s) { return s[4].get<int>() != 0; }));

    bool north = false;
    for (const Json& e : inside["entrances"]) {
        if (e["id"] != "nord") continue;
        north = true;
        const glm::dvec2 door = world_of(plan, e["x"].get<double>(), e["y"].get<double>());
        // The distance to the outline is the same from inside or outside, so the door may lie a
        // little to either side of the wall.
        EXPECT_LT(engine::geom::ring_distance(outline, door), 1.0);  // on the wall
    }
    EXPECT_TRUE(north);
    const auto esc = std::find_if(inside["escalators"].begin(), inside["escalators"].end(), [](const Json& e) { return e["id"] == "centre_montant"; });
    ASSERT_NE(esc, inside["escalators"].end());
    EXPECT_NEAR((*esc)["z_top"].get<double>(), MALL_SLAB_TOP, 0.01);

    // The model: the car-park meshes under the slab, the slab 4.6 m up, and the sloped cut under it.
    const auto model = model_of(*city, std::string(LANDMARK_MODEL_DIR) + "/centre_beaulieu/centre_beaulieu.glb");
    ASSERT_TRUE(model);
    int parking = 0;
    for (std::size_t n = 0; n < model->nodes.size(); ++n) {
        // rfind with position 0 matches only at the start of the name, so it is a prefix test.
        if (model->nodes[n].name.rfind("CentreBeaulieu_parking_", 0) == 0) {
            ++parking;
            // The highest point of each car-park mesh must stay below the slab, give or take a
            // millimetre, or it would show through the gallery floor.
            EXPECT_LE(section_parts(*model, static_cast<int>(n))["*"].hi.y, MALL_SLAB_BOTTOM + 1e-3f) << model->nodes[n].name;
        }
    }
    EXPECT_GE(parking, 2);
    const int slab = model->find_node("CentreBeaulieu_galerie");
    ASSERT_GE(slab, 0);
    const Bounds b = section_parts(*model, slab)["*"];
    EXPECT_GE(b.lo.y, 4.6f - 1e-3f);
    // The escalator's upper landing rests on the gallery floor, its foot on the car-park floor.
    const auto& slab_surface = model->meshes[static_cast<std::size_t>(model->nodes[static_cast<std::size_t>(slab)].mesh)].surfaces[0].arrays;
    // Tries every triangle of the slab from above. Height comes from a triangle's first corner,
    // which is exact for level faces, and the greatest one wins.
    auto floor_under = [&](double x, double y) {
        // The highest upward face of the slab over the plan point, or NaN.
        double top = std::nan("");
        const auto& pos = slab_surface.positions;
        // A surface without indices lists its corners three by three; one with indices is read
        // through them. `at` below makes the same choice, so the two must change together.
        const std::size_t n = slab_surface.indices.empty() ? pos.size() : slab_surface.indices.size();
        for (std::size_t t = 0; t + 2 < n; t += 3) {
            const auto at = [&](std::size_t k) { return pos[slab_surface.indices.empty() ? k : slab_surface.indices[k]]; };
            const glm::vec3 a = at(t), b2 = at(t + 1), c = at(t + 2);
            const glm::dvec2 p{x, -y};
            // The sign tells on which side of the edge u to v the point lies. The point is in the
            // triangle when all three signs agree, and accepting both signs makes the winding
            // irrelevant.
            const auto side = [&](glm::vec3 u, glm::vec3 v) { return (v.x - u.x) * (p.y - u.z) - (v.z - u.z) * (p.x - u.x); };
            const double s1 = side(a, b2), s2 = side(b2, c), s3 = side(c, a);
            if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) top = std::isnan(top) ? a.y : std::max<double>(top, a.y);
        }
        return top;
    };
    const double tx = (*esc)["top"][0].get<double>(), ty = (*esc)["top"][1].get<double>();
    const double fx = (*esc)["foot"][0].get<double>(), fy = (*esc)["foot"][1].get<double>();
    const double len = std::hypot(tx - fx, ty - fy);
    const double flat = (*esc).value("flat", 1.2);
    // With a flat part of 1.2 m these are 0, 0.6 and 1.1 m back from the top end, so the slab must
    // carry the whole landing.
    for (const double back : {0.0, 0.5 * flat, flat - 0.1}) {
        const double x = tx - (tx - fx) / len * back, y = ty - (ty - fy) / len * back;
        EXPECT_NEAR(floor_under(x, y), MALL_SLAB_TOP, 0.01) << "palier haut à " << back << " m du bout";
    }
    // NaN means no slab overhead: 1 m past the flat part at the foot, 2.2 m for a flat of 1.2, the
    // climb must be in the open.
    EXPECT_TRUE(std::isnan(floor_under(fx + (tx - fx) / len * (flat + 1.0), fy + (ty - fy) / len * (flat + 1.0)))) << "la pente passe sous la dalle";
    // Nor does the slab's edge stand over the incline's last, still rising, treads.
    EXPECT_TRUE(std::isnan(floor_under(tx - (tx - fx) / len * (flat + 0.1), ty - (ty - fy) / len * (flat + 0.1)))) << "bord de dalle sur la pente";
    EXPECT_NEAR((*esc)["z_foot"].get<double>(), 0.0, 0.01);

    bool sloped = false;
    for (const auto& cut : cuts) {
        // A flat cut has no grid and cannot show a slope.
        if (!cut->grid) continue;
        const auto [lo, hi] = std::minmax_element(cut->grid->z.begin(), cut->grid->z.end());
        // One graded cut with more than 20 cm between its lowest and highest node is enough.
        sloped = sloped || *hi - *lo > 0.2f;
    }
    EXPECT_TRUE(sloped);
}

TEST_F(GeneratedCity, TheMirrorsOutlineCoversItsWaterBodyAndItsNozzlesStandAtItsJets) {
    const Json plan = plan_of("miroir_eau");
    const Ring outline = game::LandmarkExclusions::outline_to_world(plan);
    ASSERT_GE(outline.size(), 3U);
    int points = 0;
    for (const Json& body : city->water["bodies"]) {
        // Only this water body is the mirror; the count of points below fails if the id is no
        // longer in the water file.
        if (body["id"] != "way/383110658") continue;
        for (const Json& poly : body["polygons"]) {
            for (const Json& p : poly["outer"]) {
                const glm::dvec2 xz = game::TerrainManager::gps_to_world(p[0].get<double>(), p[1].get<double>());
                EXPECT_TRUE(engine::geom::point_in_polygon(outline, xz)) << p;
                ++points;
            }
        }
    }
    EXPECT_GE(points, 3);

    const Json marks = read(SOURCE_DATA / "landmarks" / "miroir_eau_sol.json");
    // The marks on the ground and the model's table must hold the same number of jets; their
    // positions are compared in the loop below.
    ASSERT_EQ(marks["jets"].size(), MIRROR_JETS.size());
    const auto model = model_of(*city, std::string(LANDMARK_MODEL_DIR) + "/miroir_eau/miroir_eau.glb");
    ASSERT_TRUE(model);
    const std::map<std::string, Bounds> all = section_parts(*model, -1);
    ASSERT_TRUE(all.count("miroir_dalle") && all.count("miroir_buse"));
    const int nozzles = model->find_node("miroir_buse");
    ASSERT_GE(nozzles, 0);
    const auto& positions = model->meshes[static_cast<std::size_t>(model->nodes[static_cast<std::size_t>(nozzles)].mesh)].surfaces[0].arrays.positions;
    for (const Json& j : marks["jets"]) {
        const double x = j[0].get<double>(), y = j[1].get<double>();
        EXPECT_TRUE(engine::geom::point_in_polygon(outline, world_of(plan, x, y))) << j;
        // A jet has its nozzle when some vertex of the nozzle mesh lies within 20 cm of it in
        // plan; -p.z turns the model's z back into plan y.
        const bool nozzle = std::any_of(positions.begin(), positions.end(), [&](const glm::vec3& p) { return std::hypot(p.x - x, -p.z - y) < 0.2; });
        EXPECT_TRUE(nozzle) << "pas de buse au jet " << j;
    }
    EXPECT_LE(all.at("miroir_buse").hi.y, 0.05f);  // flush with the slab
}

struct Blocker {
    double at = 0.0;  // m from the eye
    std::string name;
};

// The first generated building that the game keeps (one whose outline's mean lies outside every
// landmark footprint) and that rises above the line of sight from an eye 1.7 m up at a to the
// height `aim` at b, until the line enters `stop`; nullopt when the line is clear.
std::optional<Blocker> first_blocked(const City& c, const std::map<std::string, Ring>& footprints, Vec2 a, Vec2 b, double aim, const Ring* stop) {
    // Walks the line in steps of 1 m and looks up the buildings of the tile under each step, so a
    // corner clipped for less than a step can go unseen.
    const double length = (b - a).length();
    for (double t = 0.0; t <= length; t += 1.0) {
        const Vec2 p = a + (b - a) * (t / length);
        // Tested before the buildings, so whatever stands on the landmark's own footprint does not
        // block the view of it.
        if (stop && engine::geom::point_in_polygon(*stop, glm::dvec2{p.x, p.z})) return std::nullopt;
        // Floor, so negative coordinates land in the right tile. Without a tile at this step there
        // is nothing to hit and the walk goes on.
        const int tx = static_cast<int>(std::floor(p.x / TILE_SIZE_M)), ty = static_cast<int>(std::floor(p.z / TILE_SIZE_M));
        const auto it = c.tiles.find({tx, ty});
        if (it == c.tiles.end()) continue;
        // Building rings are kept relative to their tile, so the point is brought there rather
        // than moving every ring.
        const glm::dvec2 local{p.x - tx * TILE_SIZE_M, p.z - ty * TILE_SIZE_M};
        for (const TileBuilding& bld : it->second.buildings) {
            // A part that starts above the ground is passed over, as is a building without a
            // usable outline.
            if (bld.min_height > 0.0F || bld.rings.empty() || bld.rings[0].size() < 3) continue;
            // The sight line climbs evenly from 1.7 m to `aim`: for an aim of 9 m at 100 m, it is
            // at 1.7 + 7.3 / 2 = 5.35 m halfway, so a 5 m house there is seen over and a 6 m one
            // is not. Being a cheap test, it comes before the polygon work.
            if (bld.height + bld.roof_height < 1.7 + (aim - 1.7) * t / length) continue;
            Ring outer;
            glm::dvec2 mean{0.0};
            for (const TilePoint& q : bld.rings[0]) {
                outer.push_back({q.x, q.z});
                mean += glm::dvec2{q.x, q.z};
            }
            if (!engine::geom::point_in_polygon(outer, local)) continue;
            bool court = false;
            for (std::size_t r = 1; r < bld.rings.size() && !court; ++r) {
                Ring inner;
                for (const TilePoint& q : bld.rings[r]) inner.push_back({q.x, q.z});
                // The rings after the first are holes: a point in a courtyard is in the open and
                // does not block.
                court = engine::geom::point_in_polygon(inner, local);
            }
            // The mean of the corners decides whether a landmark replaces this building. It is in
            // tile metres, so the tile's origin is added before the footprints, kept in map
            // metres, are asked.
            mean /= static_cast<double>(outer.size());
            if (!court && !under_landmark(footprints, mean + glm::dvec2{tx * TILE_SIZE_M, ty * TILE_SIZE_M})) return Blocker{t, bld.name};
        }
    }
    return std::nullopt;
}

TEST_F(GeneratedCity, LandmarkViewsSeeTheirLandmarkOverOpenGround) {
    const std::map<std::string, Ring> footprints = footprints_in_map();
    // view, landmark, the point looked at (0: the plan's origin), the height the view must see
    // over the buildings there (half the landmark's)
    const struct {
        const char* view;
        const char* landmark;
        double lon, lat;
        double aim;
    } views[] = {
        {"chateau", "chateau_ducs", 0, 0, 9.0},
        {"chateau_nuit", "chateau_ducs", 0, 0, 9.0},
        {"grue_jaune", "grue_titan_jaune", -1.569745, 47.205096, 24.0},
        {"elephant", "grand_elephant", -1.5643603, 47.2061923, 6.0},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const Json* row = game::ViewpointsData::find(v.view);
        ASSERT_NE(row, nullptr);
        const Vec2 eye = to_map({(*row)["lon"].get<double>(), (*row)["lat"].get<double>()});
        // A landmark without a footprint gives end() here; the view is then traced all the way to
        // the target, with no outline to stop at.
        const auto fp = footprints.find(v.landmark);
        Vec2 target;
        if (v.lon != 0.0) {
            target = to_map({v.lon, v.lat});
        } else {
            ASSERT_NE(fp, footprints.end());
            const Json plan = plan_of(v.landmark);
            target = to_map({plan["origin"]["lon"].get<double>(), plan["origin"]["lat"].get<double>()});
        }
        // An eye inside a building would see nothing, whatever the line beyond it is like.
        EXPECT_FALSE(city->in_building({(*row)["lon"].get<double>(), (*row)["lat"].get<double>()}));
        // The landmark lies inside the view's field, not only somewhere beside it.
        const double bearing = std::atan2(target.x - eye.x, eye.z - target.z) * 180.0 / std::numbers::pi;
        // Brings the difference into -180 to 180: a bearing of -170 with a yaw of 170 gives -340 +
        // 540 = 200, less 180, so 20 degrees and not 340.
        double off = std::fmod(bearing - (*row)["yaw"].get<double>() + 540.0, 360.0) - 180.0;
        // Four tenths of the field instead of half keep the landmark off the picture's very edge:
        // 28 degrees each side for a field of 70.
        EXPECT_LT(std::abs(off), 0.4 * (*row).value("fov", 70.0)) << "cap vers le monument " << bearing;
        const std::optional<Blocker> blocked = first_blocked(*city, footprints, eye, target, v.aim, fp == footprints.end() ? nullptr : &fp->second);
        EXPECT_FALSE(blocked) << "le bâtiment « " << (blocked ? blocked->name : "") << " » à " << (blocked ? blocked->at : 0.0) << " m";
    }
}

// Whether the ray from o along d meets the triangle (a, b, c) within `reach`.
bool ray_meets(glm::vec3 o, glm::vec3 d, float reach, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // The Möller-Trumbore test: u and v are the hit's weights on the two edges from a, and `along`
    // is its distance in lengths of d, so d must be a unit vector for `reach` to be in metres.
    const glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    // A ray parallel to the triangle's plane has a determinant of 0, which would be divided by
    // below. The absolute value keeps faces seen from behind, so a wall counts from either side.
    if (std::abs(det) < 1e-8f) return false;
    const glm::vec3 t = o - a;
    const float u = glm::dot(t, p) / det;
    const glm::vec3 q = glm::cross(t, e1);
    const float v = glm::dot(d, q) / det;
    const float along = glm::dot(e2, q) / det;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f && along > 0.0f && along < reach;
}

// The elephant stands under the Nefs: the hall is a roof on posts, so level lines at the
// elephant's height leave the hall between its posts rather than through a wall.
TEST_F(GeneratedCity, TheNefsHallIsOpenUnderItsRoof) {
    const auto model = model_of(*city, std::string(LANDMARK_MODEL_DIR) + "/nefs/nefs.glb");
    ASSERT_TRUE(model);
    std::vector<glm::vec3> tris;
    for (const engine::assets::ModelNode& n : model->nodes) {
        // Only the finest level is taken; the other levels would add the same walls again in a
        // coarser form.
        if (n.mesh < 0 || n.name.find("_lod0") == std::string::npos) continue;
        for (const engine::assets::ModelSurface& s : model->meshes[static_cast<std::size_t>(n.mesh)].surfaces) {
            const auto& pos = s.arrays.positions;
            // Flattens each surface to three corners per triangle; a surface without indices is
            // copied whole and the loop after it then does nothing.
            if (s.arrays.indices.empty()) tris.insert(tris.end(), pos.begin(), pos.end());
            for (const uint32_t i : s.arrays.indices) tris.push_back(pos[i]);
        }
    }
    // At least 12 triangles, as many as a plain box has: with none, no ray would meet anything and
    // the hall would pass as open.
    ASSERT_GE(tris.size(), 36U);
    // The hall runs 15 degrees north of east; model x east, z south.
    const float a = 15.0f * std::numbers::pi_v<float> / 180.0f;
    // Unit vectors along the hall, about (0.97, 0, -0.26), and at right angles to it on the level;
    // north is -z, hence the minus.
    const glm::vec3 along{std::cos(a), 0.0f, -std::sin(a)}, across{std::sin(a), 0.0f, std::cos(a)};
    int rays = 0, walled = 0;
    // 33 places along the axis, one ray to each side of every place: 66 rays in all.
    for (float x = -60.0f; x <= 60.0f; x += 3.7f) {
        for (const float side : {-1.0f, 1.0f}) {
            ++rays;
            // Rays start on the hall's axis, 6 m above the model's zero, under the roof.
            const glm::vec3 o = along * x + glm::vec3{0.0f, 6.0f, 0.0f};
            for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
                if (ray_meets(o, across * side, 60.0f, tris[t], tris[t + 1], tris[t + 2])) {
                    ++walled;
                    // One hit settles the ray, so a wall made of several triangles is not counted
                    // twice.
                    break;
                }
            }
        }
    }
    // Fewer than one ray in five may be stopped, which leaves room for posts: 13 of the 66 pass,
    // 14 fail.
    EXPECT_LT(walled * 5, rays) << walled << " of " << rays << " level lines meet a wall";
}

}  // namespace
}  // namespace citygen
