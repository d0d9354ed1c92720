#pragma once
// TileDetail: the node TileChunks::finish puts under every map tile. Over many frames, within
// the shared frame budget, it prepares the tile's far meshes and hands the layers over to
// them, then, while the camera is near the tile, cuts its layers into cells one work item at
// a time.

#include <cstdint>
#include <vector>

#include "engine/core/node.h"
#include "src/systems/tile_chunks.h"

namespace game {

class TileDetail : public engine::Node {
public:
    static constexpr double MARGIN = 250.0;          // m beyond `near` within which cutting goes on
    static constexpr double RELEASE_MARGIN = 200.0;  // m beyond that from which cells may be released

    TileDetail();

    // Horizontal metres from the current 3D camera to the tile's centre; -1 without either.
    [[nodiscard]] double camera_distance() const;
    // Prepares at once on the main thread, when not yet prepared.
    void prepare();
    // Runs the first work item on the main thread; true while work remains.
    bool step();
    [[nodiscard]] bool is_prepared() const { return prepared_; }
    [[nodiscard]] size_t work_left() const { return work_.size(); }

protected:
    void _process(double delta) override;

private:
    std::vector<TileWorkItem> work_;
    bool prepared_ = false;
};

}  // namespace game
