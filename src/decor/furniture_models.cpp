#include "src/decor/furniture_models.h"

namespace game {

double FurnitureModels::distance(std::span<const FurnitureDistance> table, std::string_view id) {
    for (const FurnitureDistance& row : table) {
        if (row.id == id) return row.metres;
    }
    return 0.0;
}

std::shared_ptr<engine::Mesh> FurnitureModels::mesh(std::string_view /*id*/, int /*lod*/) {
    // The catalogue has no model built yet: every id reads as one without a mesh.
    return nullptr;
}

}  // namespace game
