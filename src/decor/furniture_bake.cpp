/*
 * Keeps a tile's merged meshes in step with the camera. Each timed check hands the eye to update,
 * which starts bake or release from its distance to the items' box. The bake fills its arrays on a
 * worker from the shared, constant inputs, then posts to the main thread, where the meshes are set
 * only if wanted_ and generation_ still match that request.
 */
#include "src/decor/furniture_bake.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/baked_instances.h"
#include "src/decor/lamp_models.h"

namespace game {
namespace {

engine::render::MaterialId material_id(const std::shared_ptr<engine::Material>& m) {
    return m ? m->id() : engine::render::MaterialId{};
}

using Baked = std::array<BakedInstances, FurnitureBake::KINDS>;

// Frees baked arrays on a worker rather than in the frame.
void free_later(std::shared_ptr<Baked> baked) {
    (void)engine::jobs::WorkerPool::shared().submit("StreetFurnitureBakeFree", [baked = std::move(baked)] {});
}

}  // namespace

// Grows the ground box over the x and z of each transform's translation, and takes as reach the
// farthest end among groups that hold items. With no transforms at all, the box stays at the
// origin and the reach at 0.
FurnitureBake::FurnitureBake(std::vector<Input> inputs, const Nodes& nodes)
    : engine::Node3D(NAME), inputs_(std::make_shared<const std::vector<Input>>(std::move(inputs))) {
    for (size_t i = 0; i < KINDS; ++i) nodes_[i] = engine::ObjectRef<engine::MeshInstance3D>(nodes[i]);
    bool any = false;
    for (const Input& in : *inputs_) {
        for (const glm::mat4& m : in.transforms) {
            const glm::vec2 p(m[3].x, m[3].z);
            // The first item replaces the zero defaults; merging with them would stretch the box
            // to the node's origin.
            lo_ = any ? glm::min(lo_, p) : p;
            hi_ = any ? glm::max(hi_, p) : p;
            any = true;
        }
        if (!in.transforms.empty()) reach_ = std::max(reach_, in.end);
    }
}

engine::MeshInstance3D* FurnitureBake::node(Kind kind) const { return kind < KINDS ? nodes_[kind].get() : nullptr; }

float FurnitureBake::distance_to(glm::vec3 local) const {
    const glm::vec2 p(local.x, local.z);
    // On each axis at most one difference is positive, and both are negative inside the box, hence
    // the clamp to 0. For a box from 0 to 10 in x, a point at x = 13 and within it in z gives
    // max(-13, 3) = 3 m.
    return glm::length(glm::max(glm::max(lo_ - p, p - hi_), glm::vec2(0.0F)));
}

bool FurnitureBake::needed_at(glm::vec3 eye) const {
    return distance_to(global_transform().inverse().xform(eye)) < reach_ + REACH_MARGIN;
}

void FurnitureBake::update(glm::vec3 eye) {
    const float d = distance_to(global_transform().inverse().xform(eye));
    // With a reach of 160 m the bake starts under 200 m and the release comes past 240 m; between
    // the two the present state holds.
    if (!wanted_ && d < reach_ + REACH_MARGIN) bake();
    else if (wanted_ && d > reach_ + 2.0F * REACH_MARGIN) release();
}

void FurnitureBake::_enter_tree() {
    engine::Node3D::_enter_tree();
    set_process_mode(engine::ProcessMode::always);  // a paused world's camera still moves
    set_process(true);
}

void FurnitureBake::_process(double delta) {
    timer_ -= delta;
    if (timer_ > 0.0) return;
    timer_ = CHECK_EVERY;
    if (const engine::Camera3D* camera = engine::Camera3D::current()) update(camera->global_position());
}

void FurnitureBake::bake() {
    wanted_ = true;
    // wanted_ alone can't tell two requests apart: after bake (1), release (2) and bake (3), the
    // first job may land while wanted_ is true, but its 1 no longer matches 3.
    const unsigned generation = ++generation_;
    const engine::ObjectRef<FurnitureBake> self(this);
    (void)engine::jobs::WorkerPool::shared().submit("StreetFurnitureBake", [inputs = inputs_, self, generation] {
        // Listed in the order of Kind, since in.into indexes this array.
        auto baked = std::make_shared<Baked>(Baked{BakedInstances(BakedFurniture::SURFACES), BakedInstances(1),
                                                   BakedInstances(BakedFurniture::SURFACES)});
        for (const Input& in : *inputs) {
            BakedInstances& out = (*baked)[in.into];
            if (in.into == LAMPS) BakedFurniture::add_lamps(out, *in.mesh, in.transforms, in.custom, in.end);
            else BakedFurniture::add_far(out, *in.mesh, in.transforms, in.begin, in.end, in.into == FAR);
        }
        for (BakedInstances& b : *baked) b.seal();
        engine::jobs::post_to_main([baked, self, generation] {
            FurnitureBake* bake = self.get();
            if (bake != nullptr && bake->wanted_ && bake->generation_ == generation) {
                const std::array<engine::render::MaterialId, BakedFurniture::SURFACES> furniture = {
                    material_id(BakedFurniture::far_material(BakedFurniture::OPAQUE)),
                    material_id(BakedFurniture::far_material(BakedFurniture::BAG))};
                const std::array<engine::render::MaterialId, 1> lamp = {material_id(LampModels::material())};
                for (size_t i = 0; i < KINDS; ++i) {
                    if (engine::MeshInstance3D* node = bake->nodes_[i].get()) {
                        node->set_mesh(i == LAMPS ? (*baked)[i].mesh(lamp) : (*baked)[i].mesh(furniture));
                    }
                }
                bake->landed_ = true;
            }
            free_later(baked);
        });
    });
}

void FurnitureBake::release() {
    wanted_ = false;
    landed_ = false;
    ++generation_;
    for (const engine::ObjectRef<engine::MeshInstance3D>& ref : nodes_) {
        if (engine::MeshInstance3D* node = ref.get()) node->set_mesh(nullptr);
    }
}

}  // namespace game
