#pragma once
// BakedInstances: items of several meshes baked into one mesh, each item's vertices moved by its
// transform, so that a whole set of items draws in one call per surface. Items go into numbered
// surfaces (one per material the caller merges under); each item may carry its own four reals
// (CUSTOM0) and its own UV or UV2 pair for the merged material's shader to read per vertex.
// Every vertex gets every attribute: one an item's source lacks is filled with its default
// (normal up, white, zero).

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"

namespace game {

class BakedInstances {
public:
    // What each vertex of an item carries besides the source's own attributes.
    struct ItemData {
        glm::vec4 custom{0.0F};
        std::optional<glm::vec2> uv;   // none: the source's
        std::optional<glm::vec2> uv2;  // none: the source's
    };

    explicit BakedInstances(size_t surfaces) : surfaces_(surfaces) {}

    // One item: the source surface's triangles moved by `transform` into surface `surface`.
    void add(size_t surface, const engine::render::SurfaceArrays& source, const glm::mat4& transform, const ItemData& data);

    [[nodiscard]] const engine::render::SurfaceArrays& surface(size_t i) const { return surfaces_.at(i); }
    [[nodiscard]] size_t surface_count() const { return surfaces_.size(); }
    [[nodiscard]] bool empty() const;

    // Works out the surfaces' digests ahead (costly on large arrays: a worker's job), so that
    // mesh() only hands the arrays over.
    void seal();
    // The mesh of the non-empty surfaces, surface i drawn with materials[i] (in their order);
    // null when no item was added.
    [[nodiscard]] std::shared_ptr<engine::Mesh> mesh(std::span<const engine::render::MaterialId> materials) const;

private:
    std::vector<engine::render::SurfaceArrays> surfaces_;
    std::vector<engine::SurfaceDigest> digests_;  // by surface once sealed, empty before
};

}  // namespace game
