#pragma once
// Light nodes: a directional sun, omni and spot lights, shining along the node's -Z axis; and
// the world environment (sky, ambient light, fog, tone mapping) of the render server.

#include "engine/render/environment_settings.h"
#include "engine/render/light_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class Light3D : public Node3D {
public:
    Light3D(std::string name, render::LightType type, render::LightSettings settings = {});
    ~Light3D() override;

    void set_settings(const render::LightSettings& settings);
    [[nodiscard]] const render::LightSettings& settings() const { return config_; }
    [[nodiscard]] render::LightType type() const { return type_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _visibility_changed() override;

private:
    void push();

    render::LightType type_;
    render::LightSettings config_;
    render::LightId light_;
};

class WorldEnvironment : public Node {
public:
    explicit WorldEnvironment(render::EnvironmentSettings settings = {}, std::string name = "WorldEnvironment");

    void set_settings(const render::EnvironmentSettings& settings);
    [[nodiscard]] const render::EnvironmentSettings& settings() const { return config_; }

protected:
    void _enter_tree() override;

private:
    render::EnvironmentSettings config_;
};

}  // namespace engine
