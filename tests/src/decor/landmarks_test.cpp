/*
 * Places small landmarks on a flat 10 m terrain and checks the bodies, meshes, collisions,
 * materials, shadows, lights and signs that come of them. A test writes box models as glTF text
 * through row_with, hands the rows to a Landmarks node, places them and then looks up nodes by
 * name under the landmark's body. Most tests place everything at once with place_all_landmarks;
 * the placement tests step a scene tree instead, because there the rows are handled frame by
 * frame. Quality override, startup marks, street-light level, shelters and sign sources are shared
 * by the whole process, so the tests that change them put them back.
 */
#include "src/decor/landmarks.h"

#include <algorithm>
#include <map>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_streamer.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/illuminated_sign.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/shelters.h"
#include "engine/io/image.h"
#include "src/systems/furniture_quality.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// A box mesh node of a test model: its name and its corners in the model frame.
struct BoxNode {
    // Becomes the name of both the glTF node and its mesh. The suffix matters to Landmarks:
    // "_lod0" and "_lod1" make levels of detail, "_collision" makes a collision mesh.
    std::string name;
    // Written as they are into the accessor's min and max, so lo must not exceed hi on any axis.
    glm::vec3 lo, hi;
    std::string material = "";  // a material of that name, when given
    std::string second = "";    // a second surface of the same box in that material, when given
};

// Encodes binary bytes with the standard base64 alphabet, so that a model's vertices fit inside
// its JSON as a data URI. The casts to uint8_t matter: the float -5.0 holds a 0xC0 byte, which as
// a signed char would turn negative and fill the upper bits of n.
std::string base64(const std::string& bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, because the size is unsigned and would
    // wrap round on an empty string.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out.push_back(A[(n >> (6 * k)) & 63]);
    }
    // One or two bytes remain. They are padded with zero bits to whole 6-bit groups, and '=' fills
    // the output up to four characters: the single byte 0x4D becomes "TQ==".
    if (i < bytes.size()) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
        out.push_back(A[(n >> 18) & 63]);
        out.push_back(A[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? A[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// A glTF text file of one box mesh per node, each of 12 triangles.
std::string gltf_of(const std::vector<BoxNode>& boxes) {
    // Box b owns buffer view b, accessor b, mesh b and node b, so one loop index serves as the
    // reference in all four arrays. Adding an entry to just one of them would shift the references
    // of the boxes that follow.
    std::string bytes;
    Json nodes = Json::array(), meshes = Json::array(), accessors = Json::array(), views = Json::array(), materials = Json::array();
    // A material name is written once and shared by the boxes that use it. The material tests
    // count on this: two boxes naming "roof" must refer to one source material for one changed
    // copy to serve both.
    std::map<std::string, size_t> material_index;
    for (size_t b = 0; b < boxes.size(); ++b) {
        const glm::vec3 lo = boxes[b].lo, hi = boxes[b].hi;
        // Corners 0 to 3 go round the lo.z side and 4 to 7 round the hi.z side in the same order,
        // so corner k + 4 lies straight across from corner k.
        const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // Each triangle runs counter-clockwise seen from outside, the front side in glTF. For
        // example {0, 2, 1} on the lo.z side has its normal towards -z. Swapping two indices would
        // turn that triangle inwards.
        const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                  {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
        // Read before this box's vertices are appended, so it is the start of its slice. A box
        // adds 36 × 12 = 432 bytes: the first starts at 0, the second at 432.
        const size_t offset = bytes.size();
        for (const auto& f : faces) {
            // Corners are repeated for each triangle rather than indexed, which is why the
            // accessor counts 36 vertices and no index accessor is written.
            for (const int k : f) bytes.append(reinterpret_cast<const char*>(&c[k]), sizeof(glm::vec3));
        }
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", 36 * sizeof(glm::vec3)}});
        // The count must match the 36 vertices appended above. The bounds come straight from the
        // box, which works because its corners are the extreme vertices.
        accessors.push_back({{"bufferView", b}, {"componentType", 5126}, {"count", 36}, {"type", "VEC3"},
                             {"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}});
        Json primitives = Json::array();
        for (const std::string& m : {boxes[b].material, boxes[b].second}) {
            // An empty first name still makes a primitive, one without a material, so a box has at
            // least one surface. An empty second name is dropped. With both names given, the two
            // surfaces draw the same triangles in different materials.
            if (m.empty() && !primitives.empty()) continue;
            Json primitive{{"attributes", {{"POSITION", b}}}};
            if (!m.empty()) {
                if (!material_index.count(m)) {
                    // The size before the push is the index the new material is about to take;
                    // swapping these two statements would point one past it.
                    material_index[m] = materials.size();
                    materials.push_back({{"name", m}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.8, 0.7, 0.6, 1.0}}}}});
                }
                primitive["material"] = material_index[m];
            }
            primitives.push_back(primitive);
        }
        meshes.push_back({{"name", boxes[b].name}, {"primitives", primitives}});
        nodes.push_back({{"name", boxes[b].name}, {"mesh", b}});
    }
    // Nodes are listed side by side under the scene: no box is the parent of another, so box
    // coordinates are model coordinates.
    Json scene_nodes = Json::array();
    for (size_t b = 0; b < boxes.size(); ++b) scene_nodes.push_back(b);
    Json doc = {{"asset", {{"version", "2.0"}}},
                      {"scene", 0},
                      {"scenes", Json::array({Json{{"nodes", scene_nodes}}})},
                      {"nodes", nodes},
                      {"meshes", meshes},
                      {"accessors", accessors},
                      {"bufferViews", views},
                      {"buffers", Json::array({Json{{"byteLength", bytes.size()}, {"uri", "data:application/octet-stream;base64," + base64(bytes)}}})}};
    // glTF does not allow an empty array here, so a model whose boxes name no material leaves the
    // key out.
    if (!materials.empty()) doc["materials"] = materials;
    return doc.dump();
}

// Gives the landmarks a world without a display: World3D points at this fixture's own renderer and
// physics world, where the tests read back what was made. Landmarks nodes are locals of the tests,
// so they are destroyed before TearDown takes those two away.
class LandmarksTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        engine::World3D::install(&render_, &physics_);
        FurnitureQuality::clear();
        StartupProfile::reset();
        // The 10 m ground enters many expected heights below: a model top at 6 m above its origin
        // is looked for at 16 m in the world.
        load_flat_terrain(10.0);
    }
    void TearDown() override {
        // World3D holds plain pointers to render_ and physics_, which die with the fixture object.
        // Withdrawing them here keeps a later test from reaching them.
        engine::World3D::install(nullptr, nullptr);
        StartupProfile::reset();
        FurnitureQuality::clear();
        GroundFixture::TearDown();
    }

    // A row at a map point 100 m east of the reference, with its model written.
    Json row_with(const std::string& id, const std::vector<BoxNode>& boxes, Json extra = Json::object()) {
        // The file must be on disk before the row is placed, since the row carries just its path.
        // Calling this twice with one id overwrites the first model.
        write("m/" + id + ".gltf", gltf_of(boxes));
        const glm::dvec2 g = TerrainManager::world_to_gps({100.0, 0.0});
        Json row{{"id", id}, {"name", "Essai " + id}, {"model", "m/" + id + ".gltf"}, {"lon", g.x}, {"lat", g.y}};
        // Copied last, so a key in extra replaces the default of the same name as well as adding
        // new ones.
        for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
        return row;
    }

    // Gives null both when no node has the name and when the node found is not a mesh instance, so
    // callers that expect a mesh check the pointer or rely on it being there.
    static engine::MeshInstance3D* mesh_named(engine::Node& body, std::string_view name) {
        return dynamic_cast<engine::MeshInstance3D*>(body.find_child(name, true));
    }
    // Looks at the body's direct children only, the level where landmark shapes are attached. The
    // pointers belong to the body and end with it.
    static std::vector<engine::CollisionShape3D*> shapes_of(engine::Node& body) {
        std::vector<engine::CollisionShape3D*> out;
        for (const auto& c : body.get_children()) {
            if (auto* s = dynamic_cast<engine::CollisionShape3D*>(c.get())) out.push_back(s);
        }
        return out;
    }

    // The null backend draws nothing but still keeps materials and their parameters, which the
    // tests read by id.
    engine::render::RenderServer render_{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics_;
};

TEST_F(LandmarksTest, ScaleReachAndLevelsOfDetailFollowTheRow) {
    // A 10 m tall model asked to stand 30 m tall: scale 3, whatever "scale" says. Its longest
    // side is then 30 m: reach 750 m.
    Landmarks node({}, {row_with("haute", {{"tour_lod0", {-2, 0, -2}, {2, 10, 2}}, {"tour_lod1", {-2, 0, -2}, {2, 10, 2}}},
                                  {{"height_m", 30.0}, {"scale", 7.0}, {"lod_distance", 260.0}, {"collision", false}})});
    // Both lod boxes have the same size, so the levels differ by name alone. "lod_distance" sets
    // the switch and "height_m" wins over "scale": 30 / 10 = 3, not 7.
    node.place_all_landmarks();
    engine::StaticBody3D* body = node.get_landmark("haute");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->is_in_group("building_colliders"));
    EXPECT_NEAR(glm::length(body->transform().basis[1]), 3.0, 1e-5);
    EXPECT_NEAR(body->position().x, 100.0, 0.01);
    EXPECT_NEAR(body->position().y, 10.0, 0.01);  // the terrain
    const auto* near = mesh_named(*body, "tour_lod0");
    const auto* far = mesh_named(*body, "tour_lod1");
    ASSERT_TRUE(near && far);
    // The near level ends where the far one begins, 260 m, with the same 10 m margin on both
    // sides. Different values would leave a gap or show both levels at once.
    EXPECT_FLOAT_EQ(near->visibility_range().end, 260.0F);
    EXPECT_FLOAT_EQ(near->visibility_range().end_margin, 10.0F);
    EXPECT_FLOAT_EQ(far->visibility_range().begin, 260.0F);
    EXPECT_FLOAT_EQ(far->visibility_range().begin_margin, 10.0F);
    // The last level runs to the landmark's reach, 25 times its longest scaled side: 25 × 30 =
    // 750.
    EXPECT_FLOAT_EQ(far->visibility_range().end, 750.0F);
    // With "collision" false the body still exists and stays in its group, but gets no shape.
    EXPECT_TRUE(shapes_of(*body).empty());
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) { return l.rfind("Landmark placé: Essai haute à (100.0, 10.0,", 0) == 0; }));
}

TEST_F(LandmarksTest, ReachIsClampedAndScaledByTheContentRange) {
    // The reach is 25 times the longest side, held between 600 and 3000, then multiplied by the
    // preset's range scale. A 10 m side gives 250, raised to 600; 200 m gives 5000, cut to 3000;
    // 40 m gives 1000 and is left as it is. Scaling comes after the clamp, so 600 × 1.15 = 690 is
    // a valid result.
    const struct {
        const char* preset;
        glm::vec3 size;
        double want;
    } cases[] = {{"eleve", {10, 4, 2}, 600.0 * 1.15}, {"eleve", {200, 10, 10}, 3000.0 * 1.15}, {"bas", {40, 1, 1}, 1000.0 * 0.7}};
    for (const auto& c : cases) {
        FurnitureQuality::set_override(c.preset);
        EXPECT_NEAR(Landmarks::visibility_range(c.size), c.want, 1e-6) << c.preset << " " << c.size.x;
    }
    FurnitureQuality::set_override("mobile");  // range scale 0.5
    // By its size, 2 m, this model would reach 600 × 0.5 = 300 m. The row's own "visible_m" takes
    // over and is scaled the same way: 3000 × 0.5 = 1500.
    Landmarks node({}, {row_with("petite", {{"socle", {-1, 0, -1}, {1, 2, 1}}}, {{"visible_m", 3000.0}, {"collision", false}})});
    node.place_all_landmarks();
    EXPECT_GE(mesh_named(*node.get_landmark("petite"), "socle")->visibility_range().end, 1500.0F);
    // A model with almost no height keeps scale 1. Dividing would give 30 / 0.0005 = 60000.
    EXPECT_DOUBLE_EQ(Landmarks::scale_for_height(0.0005, 30.0), 1.0);
}

TEST_F(LandmarksTest, CollisionKindsGiveTheirShapes) {
    // "base" on a 20 × 30 × 12 m box: 12 × 10 × 12 m, on the box's bottom.
    const LandmarkBox base = Landmarks::base_collision([] {
        engine::render::Aabb b;
        b.expand({-10, 2, -6});
        b.expand({10, 32, 6});
        return b;
    }());
    // The smaller side, 12, is used both ways and the height is a third of 30. The bottom stays at
    // 2, so the centre lies at 2 + 10 / 2 = 7.
    EXPECT_EQ(base.size, glm::vec3(12, 10, 12));
    EXPECT_EQ(base.center, glm::vec3(0, 7, 0));

    // "mesh" with a "_collision" mesh: one shape of it, at the landmark's size, and the mesh goes.
    Landmarks node({}, {row_with("maillage", {{"corps", {-5, 0, -5}, {5, 10, 5}}, {"corps_collision", {-4, 0, -4}, {4, 8, 4}}},
                                 {{"collision", "mesh"}, {"scale", 2.0}}),
                        row_with("boite", {{"corps", {-5, 0, -5}, {5, 10, 5}}}, {{"collision", true}}),
                        row_with("socle", {{"corps", {-10, 2, -6}, {10, 32, 6}}}, {{"collision", "base"}})});
    node.place_all_landmarks();
    engine::StaticBody3D* mesh_body = node.get_landmark("maillage");
    // One shape, though the model has two meshes: where a "_collision" mesh exists, the visible
    // one adds nothing to the collision.
    ASSERT_EQ(shapes_of(*mesh_body).size(), 1U);
    const engine::physics::Shape& tri = shapes_of(*mesh_body)[0]->shape();
    ASSERT_EQ(tri.kind, engine::physics::ShapeKind::triangle_mesh);
    float top = 0.0F;
    for (const glm::vec3& v : tri.mesh->vertices) top = std::max(top, v.y);
    EXPECT_FLOAT_EQ(top, 16.0F);  // 8 m × 2
    const auto* gone = mesh_named(*mesh_body, "corps_collision");
    // Removal may be put off to the end of a frame, and no frame runs here, so a mesh still
    // present but queued for deletion counts as gone.
    EXPECT_TRUE(!gone || gone->is_queued_for_deletion());
    // The collision mesh must not get a shadow copy either, or an invisible volume would cast a
    // shadow.
    EXPECT_EQ(mesh_named(*mesh_body, "corps_collision_ombre"), nullptr);

    const auto box_shapes = shapes_of(*node.get_landmark("boite"));
    ASSERT_EQ(box_shapes.size(), 1U);
    // Shapes are given by half extents around their centre: a box from 0 to 10 in height is 5 up
    // and 5 down from y = 5.
    EXPECT_EQ(box_shapes[0]->shape().half_extents, glm::vec3(5, 5, 5));
    EXPECT_EQ(box_shapes[0]->position(), glm::vec3(0, 5, 0));

    const auto base_shapes = shapes_of(*node.get_landmark("socle"));
    ASSERT_EQ(base_shapes.size(), 1U);
    EXPECT_EQ(base_shapes[0]->shape().half_extents, glm::vec3(6, 5, 6));
    EXPECT_EQ(base_shapes[0]->position(), glm::vec3(0, 7, 0));
}

TEST_F(LandmarksTest, PlacedCollisionStopsRaysInThePhysicsWorld) {
    // Placed in a running scene, the bodies join the tree before their shapes are made: what
    // counts is what a ray cast down in the world meets, turned and scaled as the landmark.
    engine::SceneTree tree;
    // The three landmarks stand at x = 0, -100 and, by row_with's default, 100. That is far enough
    // apart for a vertical ray to meet one landmark at most.
    const glm::dvec2 west = TerrainManager::world_to_gps({0.0, 0.0});
    const glm::dvec2 south = TerrainManager::world_to_gps({-100.0, 0.0});
    Json turned = row_with("aile", {{"aile", {2, 0, -1}, {6, 3, 1}}}, {{"collision", "mesh"}, {"scale", 2.0}, {"rotation_y", 90.0}});
    Json box = row_with("boite", {{"corps", {-5, 0, -5}, {5, 10, 5}}}, {{"collision", true}});
    box["lon"] = west.x;
    box["lat"] = west.y;
    Json base = row_with("socle", {{"corps", {-10, 2, -6}, {10, 32, 6}}}, {{"collision", "base"}});
    base["lon"] = south.x;
    base["lat"] = south.y;
    // Added to the tree before it places anything, unlike in the test above, because the order of
    // joining and shape making is what this test covers.
    auto* node = tree.root()->add(std::make_unique<Landmarks>(LandmarksSettings{}, std::vector<LandmarkRow>{turned, box, base}));
    node->place_all_landmarks();
    tree.iteration(1.0 / 60.0);  // the "_collision" meshes' end of frame

    // Casts a ray straight down from 80 m to -20 m and gives the height of the first hit. The
    // terrain has no body in this physics world, so beside a landmark the result is empty rather
    // than 10.
    const auto top_at = [this](float x, float z) -> std::optional<float> {
        const std::optional<engine::physics::RayHit> hit = physics_.cast_ray({{x, 80.0F, z}, {x, -20.0F, z}, {}});
        if (!hit) return std::nullopt;
        return hit->point.y;
    };
    // Tops are ground plus model. Wing: 10 + 3 × 2 = 16. Box: 10 + 10 = 20. Base: 10 + 2 for the
    // model's bottom + 30 / 3 = 22. The last point is 7 m from the base's centre, inside the
    // model's 10 m half side but outside the shape's 6 m.
    const struct {
        const char* what;
        float x, z;
        std::optional<float> top;
    } cases[] = {
        // The wing's model x 2..6 at scale 2, turned a quarter to the left: world z -12..-4 from the origin, 6 m tall.
        {"turned wing", 100.0F, -8.0F, 16.0F},
        {"where the wing would stand unturned", 108.0F, 0.0F, std::nullopt},
        {"beyond the wing's scaled end", 100.0F, -13.0F, std::nullopt},
        {"box around the model", 3.0F, 4.0F, 20.0F},
        {"base: a third of the height on the bottom", -100.0F, 0.0F, 22.0F},
        {"base: only the smaller side across", -93.0F, 0.0F, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<float> got = top_at(c.x, c.z);
        // Presence is compared first and stops the test on a mismatch, because the line below
        // reads through got.
        ASSERT_EQ(got.has_value(), c.top.has_value()) << c.what;
        if (c.top) {
            EXPECT_NEAR(*got, *c.top, 0.01F) << c.what;
        }
    }
    // A landmark whose body leaves the scene takes its shapes with it.
    node->get_landmark("boite")->queue_free();
    // queue_free only marks the body; it is this frame that removes it and its shapes from the
    // physics world.
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(top_at(3.0F, 4.0F).has_value());
}

TEST_F(LandmarksTest, ShadowsComeFromCopiesThatEndWithinTheShadowRange) {
    FurnitureQuality::set_override("mobile");  // range scale 0.5: shadows end at 110 m
    Landmarks node({}, {row_with("ombre", {{"nef_lod0", {-5, 0, -5}, {5, 10, 5}}, {"nef_lod1", {-5, 0, -5}, {5, 10, 5}}},
                                 {{"lod_distance", 80.0}, {"collision", false}})});
    node.place_all_landmarks();
    engine::StaticBody3D* body = node.get_landmark("ombre");
    // The visible mesh casts nothing and a copy named with "_ombre" casts without being seen, so
    // the shadow can end nearer than the mesh. The copy shares the mesh resource and starts at the
    // same distance, which keeps the shadow in step with the level drawn.
    for (const char* name : {"nef_lod0", "nef_lod1"}) {
        const auto* mesh = mesh_named(*body, name);
        const auto* shadow = mesh_named(*body, std::string(name) + "_ombre");
        ASSERT_TRUE(mesh && shadow) << name;
        EXPECT_EQ(mesh->cast_shadows(), engine::render::ShadowCasting::off);
        EXPECT_EQ(shadow->cast_shadows(), engine::render::ShadowCasting::shadows_only);
        EXPECT_EQ(shadow->mesh(), mesh->mesh());
        EXPECT_FLOAT_EQ(shadow->visibility_range().begin, mesh->visibility_range().begin);
    }
    // The shadow's end is the smaller of the level's own end and the shadow range: min(80, 110) =
    // 80 for the near level, while the far level, seen much further, is cut to 110.
    EXPECT_FLOAT_EQ(mesh_named(*body, "nef_lod0_ombre")->visibility_range().end, 80.0F);
    EXPECT_FLOAT_EQ(mesh_named(*body, "nef_lod1_ombre")->visibility_range().end, 110.0F);
}

TEST_F(LandmarksTest, ColourAndStoneMaterialsCoverEveryMesh) {
    // Three cases: a plain colour, the known material "stone", and a name that stands for nothing.
    // The last must leave the model's own materials in place rather than give it some default.
    Landmarks node({}, {row_with("teinte", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"color", Json::array({0.2, 0.4, 0.6, 1.0})}, {"collision", false}}),
                        row_with("pierre", {{"a", {0, 0, 0}, {1, 1, 1}}, {"b", {0, 1, 0}, {1, 2, 1}}}, {{"material", "stone"}, {"collision", false}}),
                        row_with("brut", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"material", "marbre"}, {"collision", false}})});
    node.place_all_landmarks();
    EXPECT_NE(mesh_named(*node.get_landmark("teinte"), "a")->material_override(), nullptr);
    const auto& stone_a = mesh_named(*node.get_landmark("pierre"), "a")->material_override();
    ASSERT_NE(stone_a, nullptr);
    // Compared as pointers: a landmark's meshes and their shadow copies hold the same material
    // object, not equal ones.
    EXPECT_EQ(mesh_named(*node.get_landmark("pierre"), "b")->material_override(), stone_a);
    EXPECT_EQ(mesh_named(*node.get_landmark("pierre"), "a_ombre")->material_override(), stone_a);
    EXPECT_EQ(mesh_named(*node.get_landmark("brut"), "a")->material_override(), nullptr);
}

TEST_F(LandmarksTest, MaterialTweaksDrawTheNamedSurfacesWithOneChangedCopyPerMaterial) {
    // The outer key is the material's name in the model, the inner ones its properties.
    // "brillance" is not a known property: it must be reported without stopping the two valid
    // ones.
    const Json backlit_roof{{"roof",
                             {{"backlight_enabled", true}, {"backlight", Json::array({0.72, 0.75, 0.78, 1.0})}, {"brillance", 3}}}};
    // "poteaux" has steel as surface 0 and roof as surface 1, so a tweak applied to whole meshes,
    // or to first surfaces alone, would fail here.
    const std::vector<BoxNode> hall = {{"toit_nord", {0, 4, 0}, {5, 5, 5}, "roof"},
                                       {"toit_sud", {5, 4, 0}, {10, 5, 5}, "roof"},
                                       {"poteaux", {0, 0, 0}, {10, 4, 1}, "steel", "roof"}};
    Landmarks node({}, {row_with("halle", hall, {{"material_tweaks", backlit_roof}, {"collision", false}}),
                        row_with("teinte", hall, {{"material_tweaks", backlit_roof}, {"color", Json::array({0.2, 0.4, 0.6, 1.0})},
                                                  {"collision", false}})});
    // Forget what was logged while the rows were set up, so the search for the warning below sees
    // messages from the placement alone.
    logged.clear();
    node.place_all_landmarks();
    // Finds the material a surface is really drawn with, in order of strength: an override of the
    // whole mesh, then one of the surface, then the mesh's own. The id comes back too, because two
    // surfaces share a copy only if their ids are equal, whatever their contents.
    const auto drawn_with = [&](engine::Node& body, std::string_view mesh, int surface) {
        const engine::MeshInstance3D* mi = mesh_named(body, mesh);
        const std::shared_ptr<engine::Material> own = mi->surface_override_material(surface);
        const std::shared_ptr<engine::Material>& whole = mi->material_override();
        const engine::render::MaterialId id = whole ? whole->id() : own ? own->id() : mi->mesh()->surface_material(surface);
        return std::make_pair(id, render_.material_get_standard(id));
    };
    engine::Node& halle = *node.get_landmark("halle");
    const auto nord = drawn_with(halle, "toit_nord", 0);
    ASSERT_NE(nord.second, nullptr);
    EXPECT_TRUE(nord.second->backlight_enabled);
    EXPECT_EQ(nord.second->backlight, glm::vec3(0.72F, 0.75F, 0.78F));
    // The rest is kept from the file's material.
    const engine::render::StandardMaterial* file =
        render_.material_get_standard(mesh_named(halle, "toit_nord")->mesh()->surface_material(0));
    // The file's material must remain without backlight: the tweak goes to a copy, so other users
    // of the same mesh are not changed.
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->backlight_enabled);
    EXPECT_EQ(nord.second->albedo_color, file->albedo_color);
    // Every "roof" surface shares the one copy, the second surface of a mesh included.
    EXPECT_EQ(drawn_with(halle, "toit_sud", 0).first, nord.first);
    // Same id as the north roof's, reached through another mesh and another surface index.
    EXPECT_EQ(drawn_with(halle, "poteaux", 1).first, nord.first);
    const auto steel = drawn_with(halle, "poteaux", 0);
    ASSERT_NE(steel.second, nullptr);
    EXPECT_FALSE(steel.second->backlight_enabled);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("Landmarks : propriété de matériau ignorée roof.brillance") != std::string::npos; }));
    // Under a colour that covers the whole landmark, the roof keeps that colour and is backlit.
    engine::Node& teinte = *node.get_landmark("teinte");
    // Colour and tweak combine: the roof has both, the steel has the colour alone. Blue 0.6 is the
    // third component of the row's colour.
    const auto tinted = drawn_with(teinte, "toit_nord", 0);
    ASSERT_NE(tinted.second, nullptr);
    EXPECT_TRUE(tinted.second->backlight_enabled);
    EXPECT_NEAR(tinted.second->albedo_color.b, 0.6F, 1e-3);
    const auto tinted_steel = drawn_with(teinte, "poteaux", 0);
    ASSERT_NE(tinted_steel.second, nullptr);
    EXPECT_FALSE(tinted_steel.second->backlight_enabled);
    EXPECT_NEAR(tinted_steel.second->albedo_color.b, 0.6F, 1e-3);
}

TEST_F(LandmarksTest, AMaterialOverrideFileCoversTheModelAndAMissingOneKeepsItsOwn) {
    engine::io::Image texel;
    // 2 × 2 pixels of 4 channels make the 16 bytes assigned below; the sizes must agree for the
    // PNG to be written.
    texel.width = texel.height = 2;
    texel.channels = 4;
    texel.bytes.assign(16, 200);
    ASSERT_TRUE(engine::io::write_png(data / "m/pierre_atlas.png", texel, "test"));
    // The row names this file without ".json", and the texture inside is named relative to the
    // material's own folder. "eclat" is there to be reported as unknown.
    write("m/pierre_atlas.json", R"({"albedo_texture": "pierre_atlas.png", "roughness": 0.9, "eclat": 1})");
    write("m/evade.json", R"({"albedo_texture": "../pierre_atlas.png"})");
    // Two source materials, so that the override has to replace both of them and not just the
    // first.
    const std::vector<BoxNode> keep = {{"mur", {0, 0, 0}, {4, 8, 4}, "granit"}, {"toit", {0, 8, 0}, {4, 9, 4}, "ardoise"}};
    Landmarks node({}, {row_with("chateau", keep, {{"material_override", "m/pierre_atlas"}, {"collision", false}}),
                        row_with("sans", keep, {{"material_override", "m/absent"}, {"collision", false}}),
                        row_with("evade", keep, {{"material_override", "m/evade"}, {"collision", false}})});
    logged.clear();
    node.place_all_landmarks();
    const auto has = [&](const std::string& text) {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    engine::Node& chateau = *node.get_landmark("chateau");
    const std::shared_ptr<engine::Material>& atlas = mesh_named(chateau, "mur")->material_override();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(mesh_named(chateau, "toit")->material_override(), atlas);
    const engine::render::StandardMaterial* drawn = render_.material_get_standard(atlas->id());
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->albedo_texture.is_valid());
    EXPECT_FLOAT_EQ(drawn->roughness, 0.9F);
    EXPECT_TRUE(has("Landmarks : propriété de matériau ignorée m/pierre_atlas.json.eclat"));
    // A missing file warns and keeps the model's materials.
    EXPECT_TRUE(has("Landmarks : matériau introuvable m/absent"));
    EXPECT_EQ(mesh_named(*node.get_landmark("sans"), "mur")->material_override(), nullptr);
    // A texture named out of the material's folder is not read.
    const std::shared_ptr<engine::Material>& escaped = mesh_named(*node.get_landmark("evade"), "mur")->material_override();
    // The material is still made and applied; what it lacks is the texture.
    ASSERT_NE(escaped, nullptr);
    EXPECT_FALSE(render_.material_get_standard(escaped->id())->albedo_texture.is_valid());
    EXPECT_TRUE(has("texture introuvable ../pierre_atlas.png"));
}

TEST_F(LandmarksTest, ABehaviourTheSettingsMakeJoinsItsRowsBody) {
    // Declared before the settings and the node, since the callback writes to it by reference. It
    // records the names in the order of the rows.
    std::vector<std::string> asked;
    LandmarksSettings settings;
    settings.behaviour = [&asked](std::string_view script) -> std::unique_ptr<engine::Node3D> {
        asked.emplace_back(script);
        // A null answer means the name is unknown to the settings; the row is then placed without
        // a behaviour.
        return script == "Interieur" ? std::make_unique<engine::Node3D>("Interieur") : nullptr;
    };
    Landmarks node(settings, {row_with("centre", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"script", "Interieur"}, {"collision", false}}),
                              row_with("inconnu", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"script", "Autre"}, {"collision", false}}),
                              row_with("sans", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"collision", false}})});
    node.place_all_landmarks();
    EXPECT_EQ(asked, (std::vector<std::string>{"Interieur", "Autre"}));  // rows without a script are not asked about
    auto* behaviour = dynamic_cast<engine::Node3D*>(node.get_landmark("centre")->find_child("Interieur"));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->position(), glm::vec3(0.0F));  // at the body's origin: the plan frame
    EXPECT_NE(node.get_landmark("inconnu"), nullptr);   // an unknown script leaves the row placed
}

TEST_F(LandmarksTest, RowsThatCannotStandAreSkippedWithAWarning) {
    // Two plans that fail differently: valid JSON with no origin, and text cut off in the middle.
    // Both end in the same warning, so a broken file is treated like a plan without an origin.
    write("landmarks/sans_origine.json", R"({"outline": [[0, 0], [1, 0], [1, 1]]})");
    write("landmarks/casse.json", R"({"origin": {"lon": )");
    write("m/pas_un_modele.gltf", "ceci n'est pas un modèle");
    Json ok = row_with("bon", {{"a", {0, 0, 0}, {1, 1, 1}}});
    // The failing rows stop at different steps: no file, a file that is no model, and two unusable
    // plans. The good row comes last, which proves that earlier failures do not stop the run.
    Landmarks node({}, {Json{{"id", "absent"}, {"model", "m/absent.glb"}},
                        Json{{"id", "illisible"}, {"model", "m/pas_un_modele.gltf"}},
                        row_with("orphelin", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"plan", "landmarks/sans_origine.json"}}),
                        row_with("brise", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"plan", "landmarks/casse.json"}}), ok});
    logged.clear();
    node.place_all_landmarks();
    const auto has = [&](const std::string& text) {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Landmark model not found: m/absent.glb"));
    EXPECT_TRUE(has("Invalid model format for: illisible"));
    EXPECT_TRUE(has("Landmarks : plan sans origine landmarks/sans_origine.json"));
    EXPECT_TRUE(has("Landmarks : plan sans origine landmarks/casse.json"));
    for (const char* id : {"absent", "illisible", "orphelin", "brise"}) EXPECT_EQ(node.get_landmark(id), nullptr) << id;
    EXPECT_NE(node.get_landmark("bon"), nullptr);
    // Skipped rows count as handled too, 4 + 1 = 5. Otherwise one bad row would keep the landmarks
    // from ever being complete.
    EXPECT_EQ(node.handled(), 5);
}

TEST_F(LandmarksTest, PlacementWaitsForTheWorldThenRecordsItsMilestone) {
    engine::SceneTree tree;
    engine::Node* city = tree.root()->add(std::make_unique<engine::Node3D>("Nantes"));
    // The map streamer beside the landmarks is what makes them wait. The later test that has none
    // finishes without placing anything.
    city->add(std::make_unique<engine::map::MapStreamer>());
    const glm::dvec2 o = TerrainManager::world_to_gps({-40.0, 25.0});
    // Twelve decimals of a degree are far finer than the 1 cm checked at the end, so the text form
    // costs no precision that matters.
    write("landmarks/plan.json", engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f}})", o.x, o.y));
    std::vector<LandmarkRow> rows = {row_with("un", {{"a", {0, 0, 0}, {1, 1, 1}}}), Json{{"id", "absent"}, {"model", "m/absent.glb"}},
                                     row_with("trois", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"plan", "landmarks/plan.json"}})};
    // Without its own point, the third row can get its position from its plan alone.
    rows[2].erase("lat");
    rows[2].erase("lon");
    auto* node = city->add(std::make_unique<Landmarks>(LandmarksSettings{}, rows));
    // The progress service is found as soon as the node has joined the tree, before the first
    // frame.
    EXPECT_EQ(tree.service<LandmarksProgress>(LandmarksProgress::NODE_NAME).get(), node);
    for (int i = 0; i < 6; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->handled(), 0);  // the world does not stand yet
    // With a display the models are read on workers: their answers are in before the world stands.
    engine::jobs::WorkerPool::shared().wait_idle();
    // After wait_idle, not before: the workers' answers reach the main thread through this queue,
    // and running it earlier could miss those not posted yet.
    engine::jobs::run_main_thread_queue();
    // The mark that placement waits for. Up to here frames pass without a row being handled.
    StartupProfile::mark("monde posé");
    // One row a frame once the loading screen is gone.
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->handled(), 1);
    // Two rows remain and four frames run, so the count must also stop at 3. The absent model uses
    // up its turn like the others.
    for (int i = 0; i < 4; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->handled(), 3);
    EXPECT_TRUE(node->all_placed());
    // A mark that was made has a time of 0 or more, so this checks that the milestone was
    // recorded.
    EXPECT_GE(StartupProfile::mark_ms("monuments placés"), 0);
    ASSERT_NE(node->get_landmark("trois"), nullptr);
    EXPECT_NEAR(node->get_landmark("trois")->position().x, -40.0, 0.01);
    EXPECT_NEAR(node->get_landmark("trois")->position().z, 25.0, 0.01);
    EXPECT_NEAR(node->landmarks_data()[2]["lon"].get<double>(), o.x, 1e-9);  // its own copy holds the origin
    // The node filled in the origin in its own rows; the caller's list is left as it was.
    EXPECT_FALSE(rows[2].contains("lon"));
}

TEST_F(LandmarksTest, WithoutAMapNothingIsPlacedAndTheMilestoneIsRecorded) {
    engine::SceneTree tree;
    auto* node = tree.root()->add(std::make_unique<Landmarks>(LandmarksSettings{}, std::vector<LandmarkRow>{row_with("un", {{"a", {0, 0, 0}, {1, 1, 1}}})}));
    // No map streamer is in the tree, so there is no world to wait for. The node finishes with no
    // body made and still records its milestone.
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(node->all_placed());
    EXPECT_EQ(node->get_landmark("un"), nullptr);
    EXPECT_GE(StartupProfile::mark_ms("monuments placés"), 0);
}

TEST_F(LandmarksTest, OsmIdComesFromTheRowOrItsPlan) {
    // "way" goes before "node" when a plan has both. In "ways" the first entry decides, and an
    // entry without an id gives 0. An empty list or a plan that is not an object gives an empty
    // string.
    const struct {
        const char* plan;
        const char* want;
    } cases[] = {
        {R"({"way": 12, "node": 3})", "way/12"},
        {R"({"relation": 7})", "relation/7"},
        {R"({"ways": [{"id": 44}, 5]})", "way/44"},
        {R"({"ways": [{"nom": "x"}]})", "way/0"},
        {R"({"ways": []})", ""},
        {R"([1, 2])", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Landmarks::osm_id_of_plan(Json::parse(c.plan)), c.want) << c.plan;
    write("landmarks/p.json", R"({"node": 99})");
    EXPECT_EQ(Landmarks::osm_id(Json{{"plan", "landmarks/p.json"}}), "node/99");
    // The row's own "osm" wins, even though the plan it names has an id too.
    EXPECT_EQ(Landmarks::osm_id(Json{{"osm", "way/1"}, {"plan", "landmarks/p.json"}}), "way/1");
    EXPECT_EQ(Landmarks::osm_id(Json{{"plan", "landmarks/absent.json"}}), "");
    EXPECT_EQ(Landmarks::osm_id(Json{{"id", "x"}}), "");
}

// Adds readers for the shader parameters of a flood pass. The street-light level is shared by the
// process, so it goes back to 0 after each test.
class LandmarkFloodlightTest : public LandmarksTest {
protected:
    void TearDown() override {
        DayNightCycle::set_street_light_level(0.0);
        LandmarksTest::TearDown();
    }
    // Gives -1 when the parameter is absent or not a float, so that a pass which was never given
    // an energy cannot be taken for one at 0.
    float energy_of(const FloodPair& p) const {
        const engine::render::ShaderValue* v = render_.material_get_param(p.pass->id(), "energy");
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0F;
    }
    glm::vec3 vec3_param(const FloodPair& p, const char* name) const {
        const engine::render::ShaderValue* v = render_.material_get_param(p.pass->id(), name);
        return v && std::holds_alternative<glm::vec3>(*v) ? std::get<glm::vec3>(*v) : glm::vec3(-1.0F);
    }
    float float_param(const FloodPair& p, const char* name) const {
        const engine::render::ShaderValue* v = render_.material_get_param(p.pass->id(), name);
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0F;
    }
};

TEST_F(LandmarkFloodlightTest, PassEnergiesFollowTheStreetLightLevelAndTheRowsFactors) {
    const std::vector<BoxNode> church = {{"nef", {-5, 0, -5}, {5, 20, 5}, "pierre"}, {"tour", {-2, 20, -2}, {2, 40, 2}, "pierre"},
                                         {"toit", {-5, 20, -5}, {5, 22, 5}, "ardoise"}};
    // "plein" also names a material its model lacks: it must add no pass, which is why three pairs
    // are expected and not four. "elephant" lights its lantern through "night_glow" instead of
    // "floodlight".
    Landmarks node({}, {row_with("faible", church, {{"floodlight", Json::array({"pierre"})}, {"flood_energy", 0.22}, {"collision", false}}),
                        row_with("plein", church, {{"floodlight", Json::array({"pierre", "absent"})}, {"flood_top", 0.6}, {"collision", false}}),
                        row_with("elephant", {{"corps", {-4, 0, -10}, {4, 12, 10}, "wood"}, {"lanterne", {-1, 12, -1}, {1, 13, 1}, "lantern"}},
                                 {{"night_glow", Json{{"lantern", 6.0}}}, {"glow_color", Json::array({1.0, 0.78, 0.46, 1.0})}, {"collision", false}})});
    engine::SceneTree tree;
    // A second Landmarks, built from the first one's rows, joins the tree; frames must reach it
    // for the street-light level to be applied to its passes.
    auto* placed = tree.root()->add(std::make_unique<Landmarks>(LandmarksSettings{}, node.landmarks_data()));
    placed->place_all_landmarks();
    const std::vector<FloodPair>& pairs = placed->flood_materials();
    ASSERT_EQ(pairs.size(), 3U);  // one pass per lit source material and landmark
    // Two surfaces of one material share its copy.
    engine::StaticBody3D* faible = placed->get_landmark("faible");
    const auto* nef = mesh_named(*faible, "nef");
    const auto* tour = mesh_named(*faible, "tour");
    EXPECT_EQ(nef->surface_override_material(0), pairs[0].copy);
    EXPECT_EQ(tour->surface_override_material(0), pairs[0].copy);
    EXPECT_EQ(mesh_named(*faible, "toit")->surface_override_material(0), nullptr);
    // The height is the whole landmark's, 0 to 40 m with the tower, not the 20 m of the nave that
    // shares the material. The glow pass below has 1 instead.
    EXPECT_FLOAT_EQ(float_param(pairs[0], "height"), 40.0F);
    EXPECT_FLOAT_EQ(float_param(pairs[1], "top_level"), 0.6F);
    EXPECT_FLOAT_EQ(float_param(pairs[2], "height"), 1.0F);
    EXPECT_EQ(vec3_param(pairs[2], "flood_color"), glm::vec3(1.0F, 0.78F, 0.46F));
    EXPECT_EQ(vec3_param(pairs[0], "flood_color"), LandmarkFloodlight::FLOOD_COLOR);

    // Setting the level changes no material by itself; the next frame passes it on. At 0.5 the
    // "faible" pass has 0.22 of the energy of "plein", 0.055 against 0.25. The glow of 6 gives 1.5
    // here and 3 at full level.
    DayNightCycle::set_street_light_level(0.5);
    tree.iteration(1.0 / 60.0);
    EXPECT_NEAR(energy_of(pairs[0]), 0.055F, 1e-6);
    EXPECT_NEAR(energy_of(pairs[1]), 0.25F, 1e-6);
    EXPECT_NEAR(energy_of(pairs[2]), 1.5F, 1e-6);
    DayNightCycle::set_street_light_level(1.0);
    tree.iteration(1.0 / 60.0);
    EXPECT_NEAR(energy_of(pairs[2]), 3.0F, 1e-6);
    // A level that creeps down under 0.01 a frame still reaches 0.
    DayNightCycle::set_street_light_level(0.006);
    tree.iteration(1.0 / 60.0);
    DayNightCycle::set_street_light_level(0.0);
    tree.iteration(1.0 / 60.0);
    EXPECT_FLOAT_EQ(energy_of(pairs[2]), 0.0F);
}

TEST_F(LandmarkFloodlightTest, ALevelIsAppliedOnAMoveOfMoreThanAHundredthOrOnReachingItsEnds) {
    // From 0.5, a move to 0.505 is too small and one to 0.52 is enough. Reaching 0 or 1 counts
    // however small the step, as from 0.006 to 0, but staying there does not: 1 to 1 changes
    // nothing. An applied value of -1 lets a first level of 0 through.
    const struct {
        double applied, level;
        bool moved;
    } cases[] = {{-1.0, 0.0, true}, {0.0, 0.0, false}, {0.5, 0.505, false}, {0.5, 0.52, true},
                 {0.006, 0.0, true}, {0.995, 1.0, true}, {1.0, 1.0, false}, {0.3, 0.295, false}};
    for (const auto& c : cases) EXPECT_EQ(LandmarkFloodlight::level_moved(c.applied, c.level), c.moved) << c.applied << " → " << c.level;
}

TEST_F(LandmarkFloodlightTest, WithoutFloodlightsNoPassIsMade) {
    use_args({"--sans-projecteurs"});
    load_flat_terrain(10.0);
    // The row asks for a floodlight on a material the model has, so the argument alone explains
    // why no pass and no surface copy are made.
    Landmarks node({}, {row_with("eteinte", {{"nef", {-5, 0, -5}, {5, 20, 5}, "pierre"}}, {{"floodlight", Json::array({"pierre"})}, {"collision", false}})});
    node.place_all_landmarks();
    EXPECT_TRUE(node.flood_materials().empty());
    EXPECT_EQ(mesh_named(*node.get_landmark("eteinte"), "nef")->surface_override_material(0), nullptr);
}

TEST_F(LandmarksTest, AShelterRowRoofsItsOutlineAndAnnexesFromBelowItsGround) {
    const glm::dvec2 o = TerrainManager::world_to_gps({200.0, 0.0});
    write("landmarks/galerie.json", engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
        "outline": [[0, 0], [20, 0], [20, 20], [0, 20]], "annexes": [{"footprint": [[30, 0], [40, 0], [40, 5]]}]})", o.x, o.y));
    // The shelter registry outlives the node, so it is emptied before the test and again after it.
    Shelters::clear();
    Landmarks node({}, {row_with("galerie", {{"a", {0, 0, 0}, {1, 1, 1}}}, {{"plan", "landmarks/galerie.json"}, {"shelter", Json{{"top", 13.5}}}, {"collision", false}})});
    node.place_all_landmarks();
    const Shelters::Record* r = Shelters::find("galerie");
    ASSERT_NE(r, nullptr);
    // One polygon for the outline and one for the annex. Heights are counted from the 10 m ground:
    // the top is 10 + 13.5 = 23.5 and the bottom lies 2 m under it, at 8.
    EXPECT_EQ(r->polygons.size(), 2U);
    EXPECT_NEAR(r->bottom, 8.0, 2e-3);
    EXPECT_NEAR(r->top, 23.5, 2e-3);
    EXPECT_TRUE(Shelters::covers({210.0, 15.0, -10.0}));  // 10 m east, 10 m north of the origin
    Shelters::clear();
}

TEST_F(LandmarksTest, LowVerticesFollowTheGroundAndTheRestStaysRigid) {
    // Standing 2 m below the 10 m terrain: the box's foot rises onto the ground, its top stays.
    Landmarks node({}, {row_with("place", {{"dalle", {-5, 0, -5}, {5, 5, 5}}}, {{"ground_m", 8.0}, {"drape_below", 0.2}, {"collision", "mesh"}})});
    node.place_all_landmarks();
    engine::StaticBody3D* body = node.get_landmark("place");
    const auto* slab = mesh_named(*body, "dalle");
    // The vertices can be read back only where the mesh keeps its arrays, so that is checked
    // before they are used.
    ASSERT_TRUE(slab && slab->mesh() && slab->mesh()->kept_arrays(0));
    float low = 1e9F, high = -1e9F;
    for (const glm::vec3& v : slab->mesh()->kept_arrays(0)->positions) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
    EXPECT_NEAR(low, 2.0F, 2e-3);  // the terrain's 16-bit samples
    EXPECT_NEAR(high, 5.0F, 1e-4);
    // The collision is made after the draping, from the same vertices.
    const auto shapes = shapes_of(*body);
    ASSERT_EQ(shapes.size(), 1U);
    float shape_low = 1e9F;
    for (const glm::vec3& v : shapes[0]->shape().mesh->vertices) shape_low = std::min(shape_low, v.y);
    // A shape made from the file's vertices would still start at 0, 2 m below the drawn slab.
    EXPECT_NEAR(shape_low, 2.0F, 2e-3);
}

TEST_F(LandmarksTest, FarVersionsReplaceMeshesOfSeveralSurfacesBeyondTheirBegin) {
    FurnitureQuality::set_override("mobile");  // far versions from 105 m
    Landmarks node({}, {row_with("loin", {{"nef", {-5, 0, -5}, {5, 10, 5}, "pierre", "ardoise"}, {"socle", {-6, -1, -6}, {6, 0, 6}, "pierre"}},
                                 {{"collision", false}}),
                        row_with("niveaux", {{"corps", {-5, 0, -5}, {5, 10, 5}, "pierre", "ardoise"}, {"corps_lod1", {-5, 0, -5}, {5, 10, 5}, "pierre"}},
                                 {{"collision", false}})});
    node.place_all_landmarks();
    engine::StaticBody3D* loin = node.get_landmark("loin");
    // The model is the body's first child; the far-version functions take that node and not the
    // body.
    auto* model = dynamic_cast<engine::Node3D*>(loin->get_children().front().get());
    ASSERT_NE(model, nullptr);
    const std::vector<FarJob> jobs = Landmarks::far_jobs(*model, "m/loin.gltf");
    // A far version is made for a mesh of several surfaces that has no levels of its own. "nef"
    // qualifies with two, and "niveaux" below is left out because it already has a "_lod1".
    ASSERT_EQ(jobs.size(), 1U);  // the one-surface socle keeps only its near version
    EXPECT_EQ(jobs[0].node.get()->name(), "nef");
    engine::Node3D* levels = dynamic_cast<engine::Node3D*>(node.get_landmark("niveaux")->get_children().front().get());
    EXPECT_TRUE(Landmarks::far_jobs(*levels, "m/niveaux.gltf").empty());

    Landmarks::add_far_version(*model, "m/loin.gltf");
    auto* nef = mesh_named(*loin, "nef");
    auto* far = mesh_named(*loin, "nef_lointain");
    ASSERT_TRUE(nef && far);
    EXPECT_EQ(far->parent(), nef->parent());
    // The two are tied together: the detailed mesh names the far one as its visibility parent, and
    // both end at the same distance. They must stay siblings, so that they share one frame.
    EXPECT_EQ(nef->visibility_parent(), far);
    EXPECT_FLOAT_EQ(far->visibility_range().begin, 105.0F);
    EXPECT_FLOAT_EQ(far->visibility_range().end, nef->visibility_range().end);
    EXPECT_EQ(far->cast_shadows(), engine::render::ShadowCasting::off);
    // The two surfaces of "nef" become one in the far version, which lets it be drawn in one go.
    EXPECT_EQ(far->mesh()->surface_count(), 1);
    EXPECT_EQ(mesh_named(*loin, "socle_lointain"), nullptr);

    // The path is the model's without its extension, then the node's name and "_lointain.glb".
    // Dots and slashes in the node's name become underscores, since a slash would otherwise point
    // into another folder.
    EXPECT_EQ(Landmarks::far_mesh_path("assets/models/landmarks/nefs/nefs.glb", "Nef"), "assets/models/landmarks/nefs/nefs_Nef_lointain.glb");
    EXPECT_EQ(Landmarks::far_mesh_path("a/b.glb", "x.y/z"), "a/b_x_y_z_lointain.glb");
}

// Sign sources are held in one registry for the whole process, so it is emptied on both sides of a
// test. The street-light level is put back as well.
class IlluminatedSignTest : public LandmarksTest {
protected:
    void SetUp() override {
        LandmarksTest::SetUp();
        IlluminatedSign::clear();
    }
    void TearDown() override {
        IlluminatedSign::clear();
        DayNightCycle::set_street_light_level(0.0);
        LandmarksTest::TearDown();
    }
};

TEST_F(IlluminatedSignTest, ASignUnderATurnedLandmarkThrowsItsLightAheadOfItsFace) {
    // "pos" is written east, north, up, and "cap_deg" is a compass heading in the landmark's own
    // frame. The landmark's turn of 30° to the left takes the heading from 90° to 60°.
    const Json lit = Json::parse(R"({"text": "ENTREE", "color": "red", "pos": [2, 3, 4], "cap_deg": 90,
                                     "light": {"reach": 12, "intensity": 0.8}})");
    const Json dark = Json::parse(R"({"text": "SORTIE"})");
    engine::SceneTree tree;
    auto* node = tree.root()->add(std::make_unique<Landmarks>(
        LandmarksSettings{}, std::vector<LandmarkRow>{row_with("facade", {{"mur", {-5, 0, -5}, {5, 10, 5}}},
                                                             {{"rotation_y", 30.0}, {"signs", Json::array({lit, dark})}, {"collision", false}})}));
    // Other tests may have moved this counter already, so the check below compares against the
    // value read here.
    const uint64_t before = IlluminatedSign::version();
    node->place_all_landmarks();
    engine::StaticBody3D* body = node->get_landmark("facade");
    std::vector<IlluminatedSign*> signs;
    for (const auto& c : body->get_children()) {
        if (auto* sign = dynamic_cast<IlluminatedSign*>(c.get())) signs.push_back(sign);
    }
    ASSERT_EQ(signs.size(), 2U);
    EXPECT_EQ(signs[0]->name(), "Enseigne");
    EXPECT_EQ(signs[0]->position(), glm::vec3(2, 4, -3));  // east, up, north
    EXPECT_EQ(IlluminatedSign::version(), before + 1);    // the sign without light registers nothing

    std::vector<SignSource> sources;
    IlluminatedSign::sources_in({-1e4F, -1e4F, 1e4F, 1e4F}, sources);
    ASSERT_EQ(sources.size(), 1U);
    const glm::vec3 at = signs[0]->global_position();
    // The pool's centre stands 0.35 × 12 = 4.2 m ahead of the face. At heading 60° that is about
    // 3.64 m east and 2.1 m north, and north is -z.
    const glm::vec2 ahead = IlluminatedSign::facing(60.0) * (0.35F * 12.0F);
    EXPECT_NEAR(sources[0].pos.x, at.x + ahead.x, 1e-3);
    EXPECT_NEAR(sources[0].pos.y, at.z + ahead.y, 1e-3);
    // The light's line runs along the sign's face, square to its heading: 60 + 90 = 150°.
    EXPECT_NEAR(sources[0].yaw, glm::radians(150.0F), 1e-4);
    EXPECT_EQ(sources[0].color, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(sources[0].intensity, 0.8F);
    EXPECT_FLOAT_EQ(sources[0].reach, 12.0F);

    // The letters brighten with the street-light level; the sign leaves with its source.
    tree.iteration(1.0 / 60.0);
    const glm::vec4 day = signs[0]->modulate();
    DayNightCycle::set_street_light_level(1.0);
    tree.iteration(1.0 / 60.0);
    EXPECT_GT(signs[0]->modulate().r, day.r);
    // Brightening scales the sign's colour and does not wash it out: a red sign still has no green
    // at full level.
    EXPECT_FLOAT_EQ(signs[0]->modulate().g, 0.0F);
    // Taking the landmarks out of the tree must withdraw the source by itself. The body and sign
    // pointers are not used after this.
    tree.root()->remove_child(node);
    // The vector still holds the source found earlier, so the empty result also shows that the
    // call replaces its content.
    IlluminatedSign::sources_in({-1e4F, -1e4F, 1e4F, 1e4F}, sources);
    EXPECT_TRUE(sources.empty());
}

TEST_F(IlluminatedSignTest, ColoursAndFacings) {
    // A colour may be three numbers or a hexadecimal text; a text that cannot be read and an
    // absent key both fall back to the default.
    EXPECT_EQ(IlluminatedSign::color_of(Json::parse(R"({"color": [0.1, 0.2, 0.3]})")), glm::vec3(0.1F, 0.2F, 0.3F));
    EXPECT_EQ(IlluminatedSign::color_of(Json::parse(R"({"color": "#00ff00"})")), glm::vec3(0, 1, 0));
    EXPECT_EQ(IlluminatedSign::color_of(Json::parse(R"({"color": "pas une couleur"})")), IlluminatedSign::DEFAULT_COLOR);
    EXPECT_EQ(IlluminatedSign::color_of(Json::object()), IlluminatedSign::DEFAULT_COLOR);
    // The result is a direction on the ground, with x to the east and y along world z, so north is
    // (0, -1). Headings turn clockwise from there: 90° is east.
    for (const auto& [cap, want] : std::vector<std::pair<double, glm::vec2>>{{0.0, {0, -1}}, {90.0, {1, 0}}, {180.0, {0, 1}}}) {
        EXPECT_NEAR(IlluminatedSign::facing(cap).x, want.x, 1e-6) << cap;
        EXPECT_NEAR(IlluminatedSign::facing(cap).y, want.y, 1e-6) << cap;
    }
}

}  // namespace
}  // namespace game
