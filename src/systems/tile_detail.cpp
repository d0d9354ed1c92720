#include "src/systems/tile_detail.h"

#include <chrono>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {

namespace {

int64_t usec_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TileDetail::TileDetail() : engine::Node(TileChunks::DETAIL_NAME) { set_process(true); }

double TileDetail::camera_distance() const {
    const auto* tile = dynamic_cast<const engine::map::TileNode*>(parent());
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!tile || !camera) return -1.0;
    const double half = engine::map::MapStreamer::tile_size() / 2.0;
    const glm::vec3 t = tile->global_position();
    const glm::vec3 c = camera->global_position();
    return std::hypot(t.x + half - c.x, t.z + half - c.z);
}

void TileDetail::prepare() {
    if (prepared_) return;
    auto* tile = dynamic_cast<engine::map::TileNode*>(parent());
    prepared_ = true;
    if (tile) work_ = TileChunks::prepare(*tile);
}

bool TileDetail::step() {
    if (work_.empty()) return false;
    const auto start = std::chrono::steady_clock::now();
    const TileWorkItem item = work_.front();
    work_.erase(work_.begin());
    TileChunks::split_item(item);
    TileChunks::add_stat("decoupage_us", usec_since(start), 1);
    return !work_.empty();
}

void TileDetail::_process(double) {
    // Nothing is released back to the cache yet: a prepared node without work is done.
    if (prepared_ && work_.empty()) {
        set_process(false);
        return;
    }
    if (!prepared_) {
        if (!TileChunks::has_budget()) return;
        const auto start = std::chrono::steady_clock::now();
        prepare();
        TileChunks::spend(usec_since(start), "TileChunks/préparation");
        return;
    }
    const double d = camera_distance();
    if (d < 0.0) return;
    if (d > TileChunks::ranges().near + MARGIN) return;
    while (!work_.empty() && TileChunks::has_budget()) {
        const auto start = std::chrono::steady_clock::now();
        const TileWorkItem& item = work_.front();
        const engine::MeshInstance3D* target = item.target.get();
        const std::string label = "TileChunks/découpage " + (target ? target->name() : std::string("?"));
        step();
        TileChunks::spend(usec_since(start), label);
    }
}

}  // namespace game
