#pragma once
// GroundTile: a flat square showing the published raster map image of one Web-Mercator tile,
// a view aid hidden by default (the action "toggle_map" shows every ground tile). The image
// comes from the user copy, else from the data folder, else, in builds that are not exported,
// from the raster tile server the settings name, downloaded on a worker into the user copy.

#include <memory>
#include <string>

#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/raster_tiles.h"

namespace game {

struct GroundTileSettings {
    bool exported = false;          // an exported build never downloads
    RasterFetchLimits limits;       // of a download
    float size = 415.37398f;        // m, the square's side (a zoom-16 tile)
};

class GroundTile : public engine::MeshInstance3D {
public:
    static constexpr const char* GROUP = "ground_tiles";

    explicit GroundTile(const GroundTileSettings& settings = {});
    ~GroundTile() override;

    // Marks the tile not loaded; loads it at once when the node is visible.
    void set_tile(int x, int y, int zoom = 16);
    [[nodiscard]] RasterTileId tile() const { return tile_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool downloading() const { return downloading_; }
    // Reads an image file and shows it; false with a warning when it does not decode.
    bool apply_file(const std::filesystem::path& path);

protected:
    void _enter_tree() override;
    void _visibility_changed() override;

private:
    void load();
    void start_download();
    void free_texture();

    GroundTileSettings settings_;
    RasterTileId tile_;
    bool loaded_ = false;
    bool downloading_ = false;
    std::shared_ptr<engine::Material> material_;
    engine::render::TextureId texture_;
};

}  // namespace game
