#pragma once
// What colliding particles end on. ParticlesCollisionBox3D: a box of half extents `extents`
// around the node, moving and turning with it. ParticlesCollisionHeightField3D: a level box of
// `size` centred on the node, whose grid of `resolution` × `resolution` cells records the height
// of the highest surface seen from above; the node re-renders its grid only when it moves (the
// first time when it enters the tree), reading heights through its probe a few hundred points a
// frame, the grid it had staying in use until the new one is whole. Without a renderer they do
// nothing.

#include <cstdint>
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
    // Metres between two probed points (each cell takes its nearest probe); by default one
    // probe a cell. A move by whole probe steps at the same height probes only the new rows
    // and columns.
    void set_probe_spacing(float metres);
    // Probes read in one frame while a render is under way.
    void set_probes_per_frame(int probes) { probes_per_frame_ = probes > 0 ? probes : 1; }
    [[nodiscard]] glm::vec3 size() const { return size_; }
    [[nodiscard]] int resolution() const { return resolution_; }
    [[nodiscard]] int probes_across() const { return probes_n_; }
    [[nodiscard]] render::ParticleColliderId collider_id() const { return collider_; }
    // Renders completed since creation, whether one is under way, and the probes the last one read.
    [[nodiscard]] int renders() const { return renders_; }
    [[nodiscard]] bool rendering() const { return rendering_; }
    [[nodiscard]] int last_probes() const { return last_probes_; }
    // The grid handed to the renderer at the last render (row by row along z, then x).
    [[nodiscard]] const std::vector<float>& grid() const { return grid_; }
    // Renders the grid where the node stands now, whole, and hands it to the renderer.
    void render_now();
    // Reads the next probes of a render under way (the node's process does it every frame).
    void step();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _process(double) override { step(); }

private:
    void start_render();
    void finish();
    void release();

    glm::vec3 size_;
    int resolution_;
    int probes_n_;
    float spacing_;
    int probes_per_frame_ = 512;
    HeightProbe probe_;
    std::vector<float> grid_;
    std::vector<float> probes_;         // probes_n_ × probes_n_ heights
    std::vector<float> shifted_;        // scratch of the same size
    std::vector<uint8_t> stale_;        // probes still to read in the render under way
    bool probes_valid_ = false;         // probes_ hold a render's heights about center_
    glm::vec3 center_{0.0f};            // where the render under way (or the last) reads
    bool rendering_ = false;
    size_t next_ = 0;                   // next probe of the render under way
    bool moved_ = false;                // moved while a render was under way
    int renders_ = 0;
    int last_probes_ = 0;
    int probes_read_ = 0;
    render::ParticleColliderId collider_;
};

}  // namespace engine
