/*
 * Stateless geometry for working out what a camera or a light covers. A view-projection matrix
 * yields six inward planes, against which boxes and spheres are tested. For shadows, a slice of
 * the camera's view becomes eight world corners, which are enclosed in a sphere whose centre is
 * moved into the light's view and snapped to shadow texels.
 */
#include "engine/render/view_math.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {

Aabb transform_aabb(const glm::mat4& transform, const Aabb& box) {
    if (box.is_empty()) return box;
    const glm::vec3 center = glm::vec3(transform * glm::vec4(box.center(), 1.0f));
    const glm::vec3 extent = box.extent();
    glm::vec3 reach{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        // Absolute matrix columns weighted by the half sizes give the new half sizes without
        // moving eight corners. A box of half size 1 turned 45 degrees about z reaches 0.707 +
        // 0.707 = 1.414 along x.
        reach += glm::abs(glm::vec3(transform[axis])) * extent[axis];
    }
    return Aabb{center - reach, center + reach};
}

glm::mat4 camera_projection(const CameraSettings& camera, float aspect) {
    const float near = std::max(camera.near, 0.001f);
    // Keeps the depth range from being empty, which would divide by zero in either projection.
    const float far = std::max(camera.far, near + 0.01f);
    if (camera.projection == Projection::orthographic) {
        const float half_h = camera.size * 0.5f;
        const float half_w = half_h * aspect;
        return glm::ortho(-half_w, half_w, -half_h, half_h, near, far);
    }
    return glm::perspective(glm::radians(glm::clamp(camera.fov, 1.0f, 179.0f)), aspect, near, far);
}

Frustum::Frustum(const glm::mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i of the matrix. The clip test -w <=
    // x then reads as row 3 + row 0 >= 0, and likewise for the other sides.
    const glm::mat4 t = glm::transpose(m);
    planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& p : planes_) {
        // With unit normals, a plane's dot product is a true distance, which the sphere test
        // compares with a radius.
        p /= glm::length(glm::vec3(p));
    }
}

bool Frustum::intersects(const Aabb& box) const {
    if (box.is_empty()) return false;
    const glm::vec3 c = box.center();
    const glm::vec3 e = box.extent();
    for (const glm::vec4& p : planes_) {
        const glm::vec3 n{p};
        const float reach = glm::dot(glm::abs(n), e);
        // Rejects a box only when it lies wholly behind one plane. A box outside near a corner of
        // the frustum may still pass, so the answer errs towards drawing.
        if (glm::dot(n, c) + p.w + reach < 0.0f) return false;
    }
    return true;
}

bool Frustum::intersects_sphere(glm::vec3 center, float radius) const {
    for (const glm::vec4& p : planes_) {
        if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
    }
    return true;
}

std::array<glm::vec3, 8> slice_corners(const CameraSettings& camera, const glm::mat4& camera_transform,
                                       float aspect, float near_distance, float far_distance) {
    std::array<glm::vec3, 8> out{};
    const float distances[2] = {near_distance, far_distance};
    const float tan_half = std::tan(glm::radians(glm::clamp(camera.fov, 1.0f, 179.0f)) * 0.5f);
    for (int k = 0; k < 2; ++k) {
        const float d = distances[k];
        // An orthographic slice keeps its height at both distances; a perspective one grows with
        // d.
        const float half_h = camera.projection == Projection::orthographic ? camera.size * 0.5f : d * tan_half;
        const float half_w = half_h * aspect;
        for (int i = 0; i < 4; ++i) {
            const float x = (i & 1) ? half_w : -half_w;
            const float y = (i & 2) ? half_h : -half_h;
            // Near corners come first, then far ones; bit 0 of i picks right, bit 1 top. The
            // camera looks down its -z.
            out[k * 4 + i] = glm::vec3(camera_transform * glm::vec4(x, y, -d, 1.0f));
        }
    }
    return out;
}

glm::mat4 light_view(glm::vec3 direction) {
    const glm::vec3 dir = glm::normalize(direction);
    // lookAt needs an up vector that is not parallel to the direction, so a nearly vertical light
    // takes -z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::lookAt(glm::vec3(0.0f), dir, up);
}

CascadeFit fit_cascade(const std::array<glm::vec3, 8>& corners, const glm::mat4& view, int tile_pixels) {
    glm::vec3 center{0.0f};
    for (const glm::vec3& c : corners) center += c;
    center /= 8.0f;
    float radius = 0.0f;
    for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
    // A radius that only moves in steps and a centre on the texel grid keep shadow edges
    // from crawling while the camera turns and moves.
    radius = std::ceil(radius * 4.0f) / 4.0f;
    CascadeFit fit;
    fit.radius = radius;
    fit.center = glm::vec3(view * glm::vec4(center, 1.0f));
    const float texel = 2.0f * radius / static_cast<float>(std::max(tile_pixels, 1));
    // With radius 16 and 1024 pixels a texel is 0.03125, so x = 5.05 snaps to 161 texels, 5.03125.
    // Depth is left unsnapped, as it does not shift the grid.
    fit.center.x = std::floor(fit.center.x / texel) * texel;
    fit.center.y = std::floor(fit.center.y / texel) * texel;
    return fit;
}

}  // namespace engine::render
