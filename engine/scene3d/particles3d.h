#pragma once
// Particles3D: one particle emitter of the renderer at the node's place, drawing copies of a
// mesh. The particles live in world space, so a moving node leaves them behind. A one-shot
// burst starts when the node enters the tree; a steady emitter emits while `set_emitting(true)`
// and, turned off, lets the particles already out live their lives. Without a renderer it
// does nothing.

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/render/instance_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/particles_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class Mesh;

class Particles3D : public Node3D {
public:
    Particles3D(std::string name, render::ParticlesSettings settings, std::shared_ptr<Mesh> mesh = nullptr);
    ~Particles3D() override;

    void set_mesh(std::shared_ptr<Mesh> mesh);
    [[nodiscard]] const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void set_cast_shadows(render::ShadowCasting mode);

    void set_emitting(bool on);
    [[nodiscard]] bool emitting() const { return emitting_; }
    // A new shot from now, from where the node stands.
    void restart();
    // New settings, the count included: a new shot from now.
    void set_settings(const render::ParticlesSettings& settings);
    // Bounds of the drawn particles relative to the node (moved with it, never turned), for a
    // steady emitter whose reach is known; empty: the particles' own bounds.
    void set_visibility_box(const render::Aabb& box);
    // New settings for the particles thrown from now on (all but the count, which stays, as do
    // the particles already out).
    void retune(const render::ParticlesSettings& settings);
    // The share of the particles emitted (0..1), kept over re-entries; the living ones go on.
    void set_amount_ratio(float ratio);
    [[nodiscard]] float amount_ratio() const { return settings_.amount_ratio; }
    // The emitter whose particles start where these hit a collider (none: nullptr).
    void set_sub_emitter(Particles3D* sub);
    [[nodiscard]] Particles3D* sub_emitter() const { return sub_.get(); }
    [[nodiscard]] const render::ParticlesSettings& settings() const { return settings_; }
    // The renderer's emitter while the node is in the tree (an invalid id otherwise).
    [[nodiscard]] render::ParticlesId particles_id() const { return particles_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _visibility_changed() override;

private:
    void create();
    void release();
    void place_visibility_box();

    render::ParticlesSettings settings_;
    std::shared_ptr<Mesh> mesh_;
    render::ShadowCasting shadows_ = render::ShadowCasting::on;
    render::ParticlesId particles_;
    ObjectRef<Particles3D> sub_;
    render::Aabb visibility_;
    bool emitting_ = false;
};

}  // namespace engine
