/*
 * Prepares one shared material when the node enters the tree, then waits frame by frame until the
 * world can be placed and builds the sign meshes. The build sorts the planned signs into map
 * squares and hangs one mesh node per square under this node. A change of quality moves two
 * distances together: the fade in the shared material and the visibility range of each square.
 * fade_end_ holds the current distance, so a change made before the build is picked up by it.
 */
#include "src/decor/public_signs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/public_sign_label_grid.h"
#include "src/decor/public_sign_layout.h"
#include "src/decor/public_sign_shader.h"
#include "src/services/settings_manager.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"
#include "src/world/public_places.h"

namespace game {

using engine::io::Json;

namespace {

engine::render::RenderServer* server() { return engine::World3D::current().render; }

}  // namespace

PublicSigns::PublicSigns() : Node3D(NAME) {}

PublicSigns::~PublicSigns() {
    // The material refers to the shader and the atlas, so it is freed before both. Without a
    // renderer there is nothing left to give the handles back to.
    engine::render::RenderServer* rs = server();
    if (!rs) return;
    if (material_.is_valid()) rs->free(material_);
    if (shader_.is_valid()) rs->free(shader_);
    if (atlas_.is_valid()) rs->free(atlas_);
}

double PublicSigns::range_of(std::string_view preset) {
    static const std::pair<std::string_view, double> RANGE[] = {{"tres_bas", 45.0}, {"mobile", 55.0}, {"bas", 80.0},
                                                                 {"moyen", 120.0},   {"eleve", 150.0},  {"ultra", 180.0}};
    for (const auto& [name, metres] : RANGE) {
        if (name == preset) return metres;
    }
    // An unknown preset gets the same distance as "moyen".
    return 120.0;
}

void PublicSigns::_enter_tree() {
    Node3D::_enter_tree();
    set_name(NAME);
    add_to_group(QUALITY_GROUP);
    add_to_group(GROUP);
    const SettingsManager* settings = SettingsManager::instance();
    // This must come before make_material, which copies fade_end_ into the material.
    fade_end_ = range_of(settings ? settings->graphics_quality : std::string("moyen"));
    make_material();
    off_ = engine::os::UserArgs::current().has_flag(OFF_FLAG);
    set_process(!off_);
}

void PublicSigns::make_material() {
    engine::render::RenderServer* rs = server();
    // A node that enters the tree again keeps its shader, material and atlas instead of creating
    // second ones.
    if (!rs || shader_.is_valid()) return;
    shader_ = rs->shader_create(PublicSignShader::code());
    material_ = rs->material_create_custom(shader_);
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(ATLAS);
    std::error_code ec;
    if (path && std::filesystem::exists(*path, ec)) {
        std::optional<engine::io::Image> image = engine::io::read_png(*path, "PublicSigns", 4);
        if (image && image->is_valid()) {
            engine::render::TextureData data;
            data.width = image->width;
            data.height = image->height;
            data.format = engine::render::TextureFormat::rgba8;
            data.pixels = std::move(image->bytes);
            // The shader reads the atlas's alpha channel alone, so the colours need no sRGB
            // conversion.
            data.srgb = false;
            atlas_ = rs->texture_create(data);
        }
    } else {
        engine::log::warning("PublicSigns", engine::format("atlas introuvable (%s)", ATLAS));
    }
    rs->material_set_param(material_, "glyphs", atlas_);
    rs->material_set_param(material_, "fade_end", static_cast<float>(fade_end_));
}

void PublicSigns::apply_quality(const std::string& preset) {
    fade_end_ = range_of(preset);
    if (engine::render::RenderServer* rs = server(); rs && material_.is_valid()) {
        rs->material_set_param(material_, "fade_end", static_cast<float>(fade_end_));
    }
    for (engine::Node3D* c : chunks_) {
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c)) {
            mi->set_visibility_range({0.0F, static_cast<float>(fade_end_ + VISIBLE_BEYOND), 0.0F, 0.0F});
        }
    }
}

void PublicSigns::_process(double /*delta*/) {
    if (off_ || built_) return;
    const glm::dvec2 ref = TerrainManager::reference_position();
    // A reference of exactly (0, 0) counts as not set yet, and the node asks again on the next
    // frame.
    if ((ref.x == 0.0 && ref.y == 0.0) || !TerrainManager::is_loaded()) return;
    build();
    set_process(false);
}

void PublicSigns::build() {
    built_ = true;
    for (engine::Node3D* c : chunks_) c->queue_free();
    chunks_.clear();
    meshes_.clear();
    const std::vector<SignPlan> plans = PublicSignLayout::sign_plans(PublicPlaces::places(), PublicPlaces::letterings());
    sign_count_ = static_cast<int>(plans.size());
    std::map<std::pair<int, int>, std::vector<SignPlan>> squares;
    for (const SignPlan& s : plans) {
        // floor keeps the squares on either side of zero apart: with 400 m squares, x = -10 gives
        // -1, where a plain cast would give 0 and merge it with the square of x = 10.
        const int kx = static_cast<int>(std::floor(static_cast<double>(s.anchor.x) / PublicSignLayout::CHUNK));
        const int kz = static_cast<int>(std::floor(static_cast<double>(s.anchor.z) / PublicSignLayout::CHUNK));
        squares[{kx, kz}].push_back(s);
    }
    for (const auto& [key, members] : squares) {
        // Square -1 is centred at (-1 + 0.5) * 400 = -200 m. The same origin goes to build_mesh
        // and to the node's position; change both together or the signs shift.
        const glm::vec3 origin(static_cast<float>((key.first + 0.5) * PublicSignLayout::CHUNK), 0.0F,
                               static_cast<float>((key.second + 0.5) * PublicSignLayout::CHUNK));
        std::optional<engine::render::SurfaceArrays> arrays = PublicSignLayout::build_mesh(members, origin);
        if (!arrays) continue;
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(*arrays, material_);
        meshes_.push_back(mesh);
        auto* node = emplace_child<engine::MeshInstance3D>(engine::format("Signs_%d_%d", key.first, key.second), mesh);
        node->set_position(origin);
        node->set_cast_shadows(engine::render::ShadowCasting::off);
        // The centre of a 400 m square lies up to 283 m from its corners, so the 300 m margin
        // keeps the node from being hidden while a sign at its edge is still within the fade
        // distance.
        node->set_visibility_range({0.0F, static_cast<float>(fade_end_ + VISIBLE_BEYOND), 0.0F, 0.0F});
        Json ids = Json::array();
        for (const SignPlan& s : members) ids.push_back(s.id);
        node->set_meta("signs", std::move(ids));
        chunks_.push_back(node);
    }
}

Json PublicSigns::place_near(const Json& places, glm::vec3 position) {
    // The grid is built afresh for each call, and the entry found in it is read before the grid
    // goes out of scope.
    PlaceLabelGrid grid;
    grid.build(places);
    const PlaceLabelEntry* e = grid.nearest(position);
    if (!e) return Json::object();
    return Json{{"xz", Json::array({e->xz.x, e->xz.y})}, {"nom", e->name}, {"id", e->id}};
}

}  // namespace game
