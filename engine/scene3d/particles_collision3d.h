#pragma once
// What colliding particles end on. ParticlesCollisionBox3D: a box of half extents `extents`
// around the node, moving and turning with it. ParticlesCollisionHeightField3D: a level box of
// `size` centred on the node, whose grid of `resolution` × `resolution` cells records the height
// of the highest surface seen from above; the node re-renders its grid only when it moves (the
// first time when it enters the tree), reading heights through its probe, a few rows a frame,
// the grid it had staying in use until the new one is whole. Without a renderer they do nothing.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class ParticlesCollisionBox3D : public Node3D {
public:
    explicit ParticlesCollisionBox3D(std::string name = "ParticlesCollisionBox3D", glm::vec3 extents = glm::vec3(0.5f));
    ~ParticlesCollisionBox3D() override;
    void set_extents(glm::vec3 half_size);
    [[nodiscard]] glm::vec3 extents() const { return extents_; }
    [[nodiscard]] render::ParticleColliderId collider_id() const { return collider_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;

private:
    void release();
    glm::vec3 extents_;
    render::ParticleColliderId collider_;
};

class ParticlesCollisionHeightField3D : public Node3D {
public:
    // The height of the highest surface over world (x, z) between `top` and `bottom`, or a
    // value below `bottom` when nothing is there.
    using HeightProbe = std::function<float(float x, float z, float top, float bottom)>;

    ParticlesCollisionHeightField3D(std::string name, glm::vec3 size, int resolution);
    ~ParticlesCollisionHeightField3D() override;
    void set_probe(HeightProbe probe) { probe_ = std::move(probe); }
    // Rows of the grid read in one frame while a render is under way.
    void set_rows_per_frame(int rows) { rows_per_frame_ = rows > 0 ? rows : 1; }
    [[nodiscard]] glm::vec3 size() const { return size_; }
    [[nodiscard]] int resolution() const { return resolution_; }
    [[nodiscard]] render::ParticleColliderId collider_id() const { return collider_; }
    // Renders completed since creation, and whether one is under way.
    [[nodiscard]] int renders() const { return renders_; }
    [[nodiscard]] bool rendering() const { return row_ >= 0; }
    // Renders the grid where the node stands now, whole, and hands it to the renderer.
    void render_now();
    // Reads the next rows of a render under way (the node's process does it every frame).
    void step();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _process(double) override { step(); }

private:
    void start_render();
    void read_row(int row);
    void finish();
    void release();

    glm::vec3 size_;
    int resolution_;
    int rows_per_frame_ = 16;
    HeightProbe probe_;
    std::vector<float> grid_;
    glm::vec3 center_{0.0f};  // where the render under way reads
    int row_ = -1;            // next row to read; -1: none under way
    bool moved_ = false;      // moved while a render was under way
    int renders_ = 0;
    render::ParticleColliderId collider_;
};

}  // namespace engine
