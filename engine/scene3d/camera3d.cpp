#include "engine/scene3d/camera3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
ObjectRef<Camera3D>& current_ref() {
    static ObjectRef<Camera3D> ref;
    return ref;
}
}  // namespace

Camera3D::Camera3D(std::string name, render::CameraSettings settings) : Node3D(std::move(name)), config(settings) {}

Camera3D::~Camera3D() {
    if (camera.is_valid() && rs()) rs()->free(camera);
}

void Camera3D::set_settings(const render::CameraSettings& s) {
    config = s;
    if (camera.is_valid() && rs()) rs()->camera_set(camera, s);
}

void Camera3D::make_current() {
    current_ref() = ObjectRef<Camera3D>(this);
    if (camera.is_valid() && rs()) rs()->viewport_set_camera(rs()->main_viewport(), camera);
}

bool Camera3D::is_current() const { return current_ref().get() == this; }

Camera3D* Camera3D::current() { return current_ref().get(); }

void Camera3D::_enter_tree() {
    Node3D::_enter_tree();
    if (rs() && !camera.is_valid()) camera = rs()->camera_create(config);
    _global_transform_changed();
    // The first camera to arrive shows itself, as players expect from a fresh scene.
    if (!current_ref().alive() || !current_ref()->is_inside_tree()) make_current();
    else if (is_current()) make_current();
}

void Camera3D::_exit_tree() {
    if (camera.is_valid() && rs()) rs()->free(camera);
    camera = {};
    Node3D::_exit_tree();
}

void Camera3D::_global_transform_changed() {
    if (camera.is_valid() && rs() && is_inside_tree()) rs()->camera_set_transform(camera, global_transform().to_mat4());
}

}  // namespace engine
