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
    // Whether the camera draws render layer `layer` (1 to 20); the other layers stay as they are.
    void set_cull_mask_value(int layer, bool on);
    [[nodiscard]] bool cull_mask_value(int layer) const;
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
