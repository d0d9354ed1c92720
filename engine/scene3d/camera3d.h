#pragma once
// Camera3D: a render camera at the node's place; `make_current` shows it in the main view.

#include "engine/render/camera_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class Camera3D : public Node3D {
public:
    explicit Camera3D(std::string name = "Camera3D", render::CameraSettings settings = {});
    ~Camera3D() override;

    void set_settings(const render::CameraSettings& settings);
    [[nodiscard]] const render::CameraSettings& settings() const { return config_; }
    // Shows this camera in the main viewport.
    void make_current();
    [[nodiscard]] bool is_current() const;
    // The camera shown in the main viewport, or nullptr.
    [[nodiscard]] static Camera3D* current();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;

private:
    render::CameraSettings config_;
    render::CameraId camera_;
};

}  // namespace engine
