#include "engine/scene3d/camera3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
// The shown camera. Cameras live on the main thread, and one that dies clears the slot itself,
// so a plain pointer is enough: asked by every map tile every frame, it costs no registry
// look-up and no cast.
Camera3D*& current_slot() {
    static Camera3D* current = nullptr;
    return current;
}
}  // namespace

Camera3D::Camera3D(std::string name, render::CameraSettings settings) : Node3D(std::move(name)), config_(settings) {}

Camera3D::~Camera3D() {
    if (current_slot() == this) current_slot() = nullptr;
    if (camera_.is_valid() && rs()) rs()->free(camera_);
}

void Camera3D::set_settings(const render::CameraSettings& s) {
    config_ = s;
    if (camera_.is_valid() && rs()) rs()->camera_set(camera_, s);
}

void Camera3D::set_cull_mask_value(int layer, bool on) {
    const uint32_t bit = render::render_layer_bit(layer);
    if (bit == 0) return;
    render::CameraSettings s = config_;
    s.cull_mask = on ? (s.cull_mask | bit) : (s.cull_mask & ~bit);
    if (s.cull_mask != config_.cull_mask) set_settings(s);
}

bool Camera3D::cull_mask_value(int layer) const { return (config_.cull_mask & render::render_layer_bit(layer)) != 0; }

void Camera3D::make_current() {
    current_slot() = this;
    if (camera_.is_valid() && rs()) rs()->viewport_set_camera(rs()->main_viewport(), camera_);
}

bool Camera3D::is_current() const { return current_slot() == this; }

Camera3D* Camera3D::current() { return current_slot(); }

void Camera3D::_enter_tree() {
    Node3D::_enter_tree();
    if (rs() && !camera_.is_valid()) camera_ = rs()->camera_create(config_);
    _global_transform_changed();
    // The first camera to arrive shows itself, as players expect from a fresh scene.
    if (!current_slot() || !current_slot()->is_inside_tree()) make_current();
    else if (is_current()) make_current();
}

void Camera3D::_exit_tree() {
    if (camera_.is_valid() && rs()) rs()->free(camera_);
    camera_ = {};
    Node3D::_exit_tree();
}

void Camera3D::_global_transform_changed() {
    if (camera_.is_valid() && rs() && is_inside_tree()) rs()->camera_set_transform(camera_, global_transform().to_mat4());
}

}  // namespace engine
