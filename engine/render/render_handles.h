#pragma once
// Opaque ids of the objects the RenderServer owns. An id names a slot and the generation of
// that slot: once the object is freed, its old ids no longer resolve, so a stale id is harmless.

#include <cstdint>

namespace engine::render {

template <typename Tag>
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object

    [[nodiscard]] bool is_valid() const { return generation != 0; }
    friend bool operator==(Handle a, Handle b) = default;
};

using MeshId = Handle<struct MeshTag>;
using MultimeshId = Handle<struct MultimeshTag>;
using InstanceId = Handle<struct InstanceTag>;
using MaterialId = Handle<struct MaterialTag>;
using ShaderId = Handle<struct ShaderTag>;
using TextureId = Handle<struct TextureTag>;
using LightId = Handle<struct LightTag>;
using CameraId = Handle<struct CameraTag>;
using ViewportId = Handle<struct ViewportTag>;
using ParticlesId = Handle<struct ParticlesTag>;
using ParticleColliderId = Handle<struct ParticleColliderTag>;

}  // namespace engine::render
