/*
 * Shows one raster map tile as an unshaded textured square, and looks for its image only when the
 * node is visible in the tree. Showing the node or changing its tile leads to load(), which picks
 * a file on disk or starts a worker download. The worker uses captured copies and posts its result
 * to the main thread, where apply_file() decodes the image and swaps the texture. Two flags steer
 * this: one avoids loading the same image again, the other allows a single download at a time.
 */
#include "src/systems/ground_tile.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {

namespace {

// Centred on the node's origin: the default side of about 415.4 m reaches 207.7 m each way.
std::shared_ptr<engine::Mesh> square(float side) {
    engine::render::SurfaceArrays a;
    const float h = side * 0.5f;
    // Facing up, clockwise seen from above; uvs put the image's top row to the north (−z).
    a.positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    a.normals.assign(4, {0, 1, 0});
    a.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    a.indices = {0, 1, 2, 0, 2, 3};
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a);
    return mesh;
}

bool file_there(const std::filesystem::path& p) {
    // The error_code form does not throw: a missing folder or a refused access simply counts as no
    // file.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

GroundTile::GroundTile(const GroundTileSettings& settings) : MeshInstance3D("GroundTile"), settings_(settings) {}

GroundTile::~GroundTile() { free_texture(); }

void GroundTile::_enter_tree() {
    MeshInstance3D::_enter_tree();
    (void)engine::io::make_dirs(engine::os::Folders::user_dir() / RasterTiles::FOLDER, "GroundTile");
    if (!mesh()) set_mesh(square(settings_.size));
    engine::render::StandardMaterial m;
    m.unshaded = true;
    material_ = std::make_shared<engine::Material>(m);
    set_material_override(material_);
    set_visible(false);
    add_to_group(GROUP);
}

void GroundTile::_visibility_changed() {
    MeshInstance3D::_visibility_changed();
    // A failed load leaves the flag false, so the next showing tries again.
    if (is_visible() && is_inside_tree() && !loaded_) load();
}

void GroundTile::set_tile(int x, int y, int zoom) {
    tile_ = {zoom, x, y};
    loaded_ = false;
    if (is_visible() && is_inside_tree()) load();
}

// The first copy that exists settles the search, whether or not it decodes.
void GroundTile::load() {
    const std::filesystem::path user = RasterTiles::user_path(tile_);
    if (file_there(user)) {
        (void)apply_file(user);
        return;
    }
    const std::filesystem::path packed = RasterTiles::packed_path(tile_);
    if (file_there(packed)) {
        (void)apply_file(packed);
        return;
    }
    if (settings_.exported) return;
    start_download();
}

void GroundTile::start_download() {
    if (downloading_) return;
    const std::string server = RasterTiles::configured_server(*tree());
    if (server.empty()) return;
    downloading_ = true;
    // Everything the worker needs is copied here, since the node may change tile or be freed
    // meanwhile. The reference to the node is resolved only on the main thread.
    const RasterTileId id = tile_;
    const std::filesystem::path dest = RasterTiles::user_path(id);
    const RasterFetchLimits limits = settings_.limits;
    const engine::ObjectRef<GroundTile> self(this);
    (void)engine::jobs::WorkerPool::shared().submit("tuile raster", [server, id, dest, limits, self] {
        const bool ok = RasterTiles::download(server, id, dest, limits);
        engine::jobs::post_to_main([self, ok, id, dest] {
            GroundTile* tile = self.get();
            if (!tile) return;
            // Cleared before the checks below, so a failed or outdated download does not block
            // later ones.
            tile->downloading_ = false;
            // The tile may have changed while its old image came.
            const RasterTileId now = tile->tile_;
            if (!ok || now.zoom != id.zoom || now.x != id.x || now.y != id.y) return;
            // When the tile is hidden the file just stays on disk, and load() finds it at the next
            // showing.
            if (tile->is_visible() && !tile->loaded_) (void)tile->apply_file(dest);
        });
    });
}

bool GroundTile::apply_file(const std::filesystem::path& path) {
    std::optional<engine::io::Image> image = engine::io::read_png(path, "GroundTile", 4);
    if (!image) {
        engine::log::warning_line("GroundTile: impossible de charger l'image " + path.string());
        return false;
    }
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Without a render server the decoded image still counts as loaded, only no texture is made.
    if (rs) {
        // Must come before the handle is overwritten, or the previous texture could no longer be
        // freed.
        free_texture();
        engine::render::TextureData data;
        data.width = image->width;
        data.height = image->height;
        data.pixels = std::move(image->bytes);
        data.repeat = false;
        texture_ = rs->texture_create(data);
        engine::render::StandardMaterial m;
        m.unshaded = true;
        m.albedo_texture = texture_;
        if (material_) material_->set(m);
    }
    loaded_ = true;
    return true;
}

void GroundTile::free_texture() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (rs && texture_.is_valid()) rs->free(texture_);
    // The emptied handle makes a repeated call harmless.
    texture_ = {};
}

}  // namespace game
