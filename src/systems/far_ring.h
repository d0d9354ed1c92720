#pragma once
// FarRing, the map's child "Lointain": beyond the map window the city is shown as one merged,
// flat-coloured mesh per map tile, read from the tile cache and placed without building the
// tile. The map tells it which cells it wants; it shows the newest cached entry of each,
// nearest cell first, loading one cell at a time (on a worker task when it may).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/jobs/task_handle.h"
#include "engine/map/map_hooks.h"
#include "engine/render/mesh_arrays.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/tile_cache.h"

namespace engine {
class Material;
class MeshInstance3D;
}  // namespace engine

namespace game {

class FarRing : public engine::Node3D, public engine::map::FarRingHook {
public:
    static constexpr const char* NAME = "Lointain";
    static constexpr int64_t ENTRIES_REFRESH_MS = 3000;
    static constexpr const char* TASK_NAME = "anneau lointain";

    FarRing();
    ~FarRing() override;

    // --- set by the map
    // The cells wanted, in order, and the centre the nearest is measured from.
    void set_wanted(const std::vector<glm::ivec2>& cells, glm::ivec2 centre);
    void set_water_material(std::shared_ptr<engine::Material> material) { water_material_ = std::move(material); }
    void set_placed_callback(std::function<void(glm::ivec2)> fn) { placed_ = std::move(fn); }
    // The world x/z of a cell's tile origin; the parent map's reference when not set.
    void set_origin_of(std::function<glm::dvec2(glm::ivec2)> fn) { origin_of_ = std::move(fn); }
    void set_threaded(bool on) { threaded_ = on; }
    // The window's ring: the cells within `ring_size` of the window, outside it.
    void window_changed(const engine::map::TileRect& window, int ring_size) override;

    // --- queries
    [[nodiscard]] bool has_entry(glm::ivec2 cell);
    [[nodiscard]] bool is_shown(glm::ivec2 cell) const { return nodes_.count(cell) > 0; }
    [[nodiscard]] bool is_idle() const;
    [[nodiscard]] int shown_count() const { return shown_count_; }
    [[nodiscard]] int dropped_count() const { return dropped_count_; }
    [[nodiscard]] const std::vector<glm::ivec2>& wanted() const { return wanted_; }

    // --- commands
    void drop(glm::ivec2 cell);
    // One frame's work (what _process does).
    void step();

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    struct Output {
        glm::ivec2 cell{0, 0};
        bool ok = false;
        engine::render::SurfaceArrays solid;
        engine::render::SurfaceArrays water;
    };

    void refresh_entries();
    [[nodiscard]] bool wanted_cell(glm::ivec2 cell) const;
    [[nodiscard]] bool lacks_entry() const;
    [[nodiscard]] const glm::ivec2* next_cell() const;
    void load(glm::ivec2 cell);
    void place(Output& out);
    void join_task();
    [[nodiscard]] glm::dvec2 origin(glm::ivec2 cell) const;
    [[nodiscard]] std::shared_ptr<engine::Material> water_material();

    std::vector<glm::ivec2> wanted_;
    std::map<glm::ivec2, engine::MeshInstance3D*, CellLess> nodes_;  // children
    std::map<glm::ivec2, std::filesystem::path, CellLess> entries_;
    int64_t refreshed_ms_ = -1;  // -1: never
    glm::ivec2 centre_{0, 0};
    std::shared_ptr<engine::Material> water_material_;
    std::function<void(glm::ivec2)> placed_;
    std::function<glm::dvec2(glm::ivec2)> origin_of_;
    bool threaded_ = true;
    int shown_count_ = 0;
    int dropped_count_ = 0;
    std::unique_ptr<Output> output_;  // the task's, read once it is done
    engine::jobs::TaskHandle task_;
};

}  // namespace game
