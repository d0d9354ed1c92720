#include "src/decor/furniture_models.h"

#include <map>
#include <string>

#include "engine/render/material_settings.h"

namespace game {

double FurnitureModels::distance(std::span<const FurnitureDistance> table, std::string_view id) {
    for (const FurnitureDistance& row : table) {
        if (row.id == id) return row.metres;
    }
    return 0.0;
}

namespace {

std::map<std::string, std::shared_ptr<engine::Material>, std::less<>>& shared_materials() {
    static std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> m;
    return m;
}

engine::render::StandardMaterial settings_of(std::string_view name) {
    engine::render::StandardMaterial s;
    s.use_vertex_color = true;
    s.roughness = 0.8f;
    if (name == "fm_metal") {
        s.metallic = 0.4f;
        s.roughness = 0.45f;
    } else if (name == "fm_bag") {
        s.use_vertex_color = false;
        s.albedo_color = {1.0f, 1.0f, 1.0f, 0.55f};
        s.transparency = engine::render::Transparency::alpha_blend;
        s.cull = engine::render::CullMode::disabled;
        s.roughness = 0.3f;
    } else if (name == "fm_glow") {
        s.emission = {1.0f, 130.0f / 255.0f, 30.0f / 255.0f};
        s.emission_energy = 1.5f;
    }
    return s;
}

}  // namespace

std::shared_ptr<engine::Material> FurnitureModels::_material(std::string_view name) {
    auto& table = shared_materials();
    if (const auto it = table.find(name); it != table.end()) return it->second;
    auto made = std::make_shared<engine::Material>(settings_of(name));
    table.emplace(std::string(name), made);
    return made;
}

void FurnitureModels::clear_materials() { shared_materials().clear(); }

std::shared_ptr<engine::Mesh> FurnitureModels::mesh(std::string_view /*id*/, int /*lod*/) {
    // The catalogue has no model built yet: every id reads as one without a mesh.
    return nullptr;
}

}  // namespace game
