/*
 * Builds the bench's ground and obstacles as static bodies, each with one collision shape and
 * added as a child of the track. The ground exists from construction on, while walls and kerbs go
 * through one shared box builder.
 */
#include "src/vehicles/scenarios/drive_track.h"

#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"

namespace game {

namespace {

// The ground's top face as a grid of 100 m cells: rays and wheels meet a triangle exactly
// anywhere on it, where a single huge box loses precision far from its centre.
std::shared_ptr<const engine::physics::TriangleMesh> ground_mesh() {
    // Built at the first call and shared by later tracks, which is why it is const. It has 61 × 61
    // vertices and 7200 triangles.
    static const std::shared_ptr<const engine::physics::TriangleMesh> mesh = [] {
        auto m = std::make_shared<engine::physics::TriangleMesh>();
        constexpr int CELLS = 60;
        const float step = DriveTrack::SIZE / CELLS;
        const float h = DriveTrack::SIZE * 0.5f;
        for (int j = 0; j <= CELLS; ++j) {
            for (int i = 0; i <= CELLS; ++i) m->vertices.push_back({-h + step * i, 0.0f, -h + step * j});
        }
        for (int j = 0; j < CELLS; ++j) {
            for (int i = 0; i < CELLS; ++i) {
                // Vertices are stored row by row, 61 to a row, so the first cell has a = 0, b = 1,
                // c = 61 and d = 62.
                const auto a = static_cast<std::uint32_t>(j * (CELLS + 1) + i);
                const std::uint32_t b = a + 1, c = a + CELLS + 1, d = c + 1;
                // Both triangles wind so that their normal, by the right-hand rule, points up
                // (+y). Swapping two indices would turn the face downward.
                for (const std::uint32_t k : {a, c, b, b, c, d}) m->indices.push_back(k);
            }
        }
        return m;
    }();
    return mesh;
}

}  // namespace

DriveTrack::DriveTrack() : Node3D("DriveTrack") {
    auto ground = std::make_unique<engine::StaticBody3D>(GROUND);
    ground->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::triangle_mesh(ground_mesh()));
    add(std::move(ground));
}

void DriveTrack::add_box(const char* name, glm::vec3 size, glm::vec3 at, float yaw) {
    auto body = std::make_unique<engine::StaticBody3D>(name);
    // `at` is the foot of the box while the body's origin is its centre, hence the half height: a
    // 3 m wall at height 0 is centred at 1.5 m. The shape takes half extents.
    body->set_transform({engine::Transform3D::yaw_basis(yaw), at + glm::vec3(0.0f, size.y * 0.5f, 0.0f)});
    body->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box(size * 0.5f));
    add(std::move(body));
}

void DriveTrack::add_wall(glm::vec3 at, float yaw) { add_box("Mur", {30.0f, 3.0f, 1.0f}, at, yaw); }

void DriveTrack::add_kerb(glm::vec3 at, float yaw) { add_box("Trottoir", {60.0f, KERB_HEIGHT, KERB_WIDTH}, at, yaw); }

}  // namespace game
