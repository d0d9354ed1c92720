// The landmark rows' own materials: a material file a row puts over its whole model
// ("material_override"), and copies of named materials with some of their properties set
// ("material_tweaks").

#include <filesystem>
#include <map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/landmark_parts.h"
#include "src/decor/landmarks.h"

namespace game {
namespace {

using engine::io::Json;

constexpr const char* CLASS = "Landmarks";

// An array needs three leading numbers, taken as they are; further elements are ignored. Other
// values go to the registry's colour reader, whose alpha is dropped.
std::optional<glm::vec3> colour_of(const Json& v) {
    if (v.is_array() && v.size() >= 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
        return glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    }
    if (const std::optional<glm::vec4> c = LandmarkRegistry::color_of(v)) return glm::vec3(*c);
    return std::nullopt;
}

}  // namespace

// Returns false for an unknown property or a value of the wrong kind and then leaves the material
// unchanged. Both callers log that and go on with the next property, so one bad entry does not
// cost the whole material.
bool Landmarks::set_material_property(engine::render::StandardMaterial& m, std::string_view property, const Json& value) {
    const auto number = [&](float& out) {
        if (!value.is_number()) return false;
        out = value.get<float>();
        return true;
    };
    const auto colour = [&](glm::vec3& out) {
        const std::optional<glm::vec3> c = colour_of(value);
        if (c) out = *c;
        return c.has_value();
    };
    if (property == "backlight_enabled") {
        if (!value.is_boolean()) return false;
        m.backlight_enabled = value.get<bool>();
        return true;
    }
    if (property == "backlight") return colour(m.backlight);
    if (property == "emission") return colour(m.emission);
    if (property == "emission_energy") return number(m.emission_energy);
    if (property == "roughness") return number(m.roughness);
    if (property == "metallic") return number(m.metallic);
    if (property == "albedo_color") {
        // Only red, green and blue are replaced; the alpha the material had is kept.
        glm::vec3 c(m.albedo_color);
        if (!colour(c)) return false;
        m.albedo_color = glm::vec4(c, m.albedo_color.a);
        return true;
    }
    return false;
}

std::shared_ptr<engine::Material> Landmarks::material_resource(const std::string& path) {
    if (const auto it = resources_.find(path); it != resources_.end()) return it->second;
    // The entry is made before anything is checked, so a path that fails stays cached as null and
    // later calls return that without reading the disk again.
    std::shared_ptr<engine::Material>& made = resources_[path];
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // "stone" and "stone.json" name the same file, but the cache uses the path as given and keeps
    // an entry for each.
    const std::string file = path.ends_with(".json") ? path : path + ".json";
    const std::optional<std::filesystem::path> where = engine::os::Folders::data_path(file);
    std::error_code ec;
    if (!rs || !where || !std::filesystem::is_regular_file(*where, ec)) return nullptr;
    const std::optional<Json> doc = engine::io::read_json(*where, CLASS);
    if (!doc || !doc->is_object()) return nullptr;
    engine::render::StandardMaterial m;
    for (const auto& [property, value] : doc->items()) {
        if (property == "albedo_texture") {
            // Beside the material file; a name, never a path out of its folder.
            const std::string name = value.is_string() ? value.get<std::string>() : std::string();
            // A value that is not a string becomes an empty name, which is refused below and ends
            // in the warning.
            const std::filesystem::path texture = where->parent_path() / name;
            std::optional<engine::io::Image> image;
            if (!name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "..") {
                if (std::filesystem::is_regular_file(texture, ec)) image = engine::io::read_png(texture, CLASS, 4);
            }
            if (!image || !image->is_valid()) {
                engine::log::warning(CLASS, engine::format("texture introuvable %s pour %s", name.c_str(), file.c_str()));
                // A missing texture costs only the texture: the other properties are still read
                // and the material is made.
                continue;
            }
            engine::render::TextureData data;
            data.width = image->width;
            data.height = image->height;
            data.pixels = std::move(image->bytes);
            m.albedo_texture = rs->texture_create(data);
        } else if (!set_material_property(m, property, value)) {
            engine::log::warning(CLASS, engine::format("propriété de matériau ignorée %s.%s", file.c_str(), property.c_str()));
        }
    }
    // Fills the cache entry through the reference taken above, so the next call with this path
    // shares this material.
    made = std::make_shared<engine::Material>(m);
    return made;
}

// Returns the number of surfaces changed, not of materials copied: three surfaces sharing one
// source count as 3 but make one copy.
int Landmarks::tweak_materials(engine::Node& model, const Json& tweaks) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !tweaks.is_object() || tweaks.empty()) return 0;
    // The key is the source material alone, so surfaces with the same source share one copy, made
    // with the entry of the first such surface met.
    std::map<std::uint64_t, std::shared_ptr<engine::Material>> copies;  // source material -> its copy
    int tweaked = 0;
    LandmarkParts::each_mesh(model, [&](engine::MeshInstance3D& mi) {
        const std::shared_ptr<engine::Mesh>& mesh = mi.mesh();
        if (!mesh) return;
        for (int s = 0; s < mesh->surface_count(); ++s) {
            const auto entry = tweaks.find(mesh->surface_name(s));
            if (entry == tweaks.end() || !entry->is_object()) continue;
            // The material the surface draws with: the whole-instance one, else its own.
            engine::render::MaterialId source = mesh->surface_material(s);
            // The mesh's material, the surface's override and the whole-instance material are
            // tried in that order, each replacing the one before, so that the copy starts from
            // what is drawn.
            if (const std::shared_ptr<engine::Material> own = mi.surface_override_material(s)) source = own->id();
            const bool whole = mi.material_override() != nullptr;
            if (whole) source = mi.material_override()->id();
            const engine::render::StandardMaterial* standard = rs->material_get_standard(source);
            if (!standard) continue;  // a shader material has none of these properties
            const std::uint64_t key = (static_cast<std::uint64_t>(source.index) << 32U) | source.generation;
            auto it = copies.find(key);
            if (it == copies.end()) {
                // Copied by value, so the source stays unchanged for whatever else draws with it.
                engine::render::StandardMaterial copy = *standard;
                for (const auto& [property, value] : entry->items()) {
                    if (!set_material_property(copy, property, value)) {
                        engine::log::warning(CLASS, engine::format("propriété de matériau ignorée %s.%s",
                                                                   mesh->surface_name(s).c_str(), property.c_str()));
                    }
                }
                it = copies.emplace(key, std::make_shared<engine::Material>(copy)).first;
            }
            // A whole-instance material would hide the copy set on one surface, so it is handed
            // down to the surfaces first. With three surfaces under material M and a tweak on the
            // second, the first and third get M as their own override and the second gets the
            // copy. Later tweaked surfaces of this instance then find M as their surface override,
            // hence the same key and the same copy.
            if (whole) {
                // The surfaces keep the instance's material, each its own copy for the tweaked ones.
                const std::shared_ptr<engine::Material> instance = mi.material_override();
                for (int k = 0; k < mesh->surface_count(); ++k) {
                    if (!mi.surface_override_material(k)) mi.set_surface_override_material(k, instance);
                }
                // The local pointer above holds the material while the surfaces take it over.
                mi.set_material_override(nullptr);
            }
            // Must follow the loop above, which may just have given this surface the untweaked
            // material.
            mi.set_surface_override_material(s, it->second);
            ++tweaked;
        }
    });
    return tweaked;
}

}  // namespace game
