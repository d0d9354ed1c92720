#pragma once
// Bridges: the node "Bridges" under the city node "Nantes", beside the map. Once the world is
// placed ("monde posé") it builds one static body for every underpass of the build area, then
// one for every bridge deck (the deck, its parapets and piers, one collision shape; or the
// hand-modelled structure of a signature bridge). Its bodies go first in the world builders'
// shared frame budget: while the loading screen is up, as many a frame as that budget holds,
// afterwards one body per frame; the loading screen's stage "ponts" and the automated runs read
// its progress. Bodies are placed at the centre of their deck's (or underpass's) bounding
// rectangle, at height 0; their geometry keeps world heights.

#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "engine/geom/polygon2d.h"
#include "engine/render/material_settings.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/underpasses.h"

namespace engine {
class Material;
class StaticBody3D;
}  // namespace engine

namespace game {

class WaterMap;

// The three materials, made on the main thread when the node is ready.
struct BridgesSettings {
    engine::render::StandardMaterial deck_material;     // decks, underpass floors and slabs
    engine::render::StandardMaterial parapet_material;  // parapets
    engine::render::StandardMaterial pier_material;     // piers, underpass walls
};

class Bridges : public engine::Node3D, public BridgesProgress {
public:
    static constexpr const char* GROUP = "bridges";
    static constexpr const char* MILESTONE = "ponts construits";
    static constexpr const char* PROFILE_LABEL = "ponts (maillages)";
    static constexpr int MAX_WAIT_FRAMES = 3;  // frames a body waits for the frame budget to hold it
    static constexpr double VISIBILITY_RANGE = 2500.0;  // m, farthest a bridge is seen
    static constexpr double VISIBILITY_MIN = 300.0;     // m, nearest end of visibility
    static constexpr double VISIBILITY_PER_M = 20.0;    // m of visibility per m of diagonal

    explicit Bridges(BridgesSettings settings = {});

    // --- progress
    [[nodiscard]] bool all_built() const override { return all_built_; }
    // Bridge bodies built so far (underpasses not counted).
    [[nodiscard]] int built() const override { return built_; }
    // Decks to build; -1 until counted.
    [[nodiscard]] int total() const override { return total_; }

    // --- building
    // Replaces every body by a new build of the whole area, at once.
    void build_all();
    // The body of one deck: its signature structure when it has one, else the generic body.
    [[nodiscard]] std::unique_ptr<engine::StaticBody3D> build_bridge(const DeckRecord& deck) const;
    [[nodiscard]] std::unique_ptr<engine::StaticBody3D> build_underpass(const UnderpassRecord& u) const;
    // The world rectangle whose decks and underpasses are built.
    [[nodiscard]] engine::geom::Rect2 build_area() const;

    // The centre of the deck's rect lies in `area` and not in a hole of the play zone.
    [[nodiscard]] static bool in_area(const engine::geom::Rect2& area, const DeckRecord& deck);
    // m, the end of visibility of a work whose bounding diagonal is `length` m.
    [[nodiscard]] static double visibility_range(double length);

protected:
    void _ready() override;

private:
    engine::Task<void> build_sequence();
    // Adds the next body of the build sequence (underpasses first, then decks).
    void build_next(const std::vector<const DeckRecord*>& decks, const std::vector<const UnderpassRecord*>& underpasses);
    [[nodiscard]] bool loading_hides_world() const;
    [[nodiscard]] std::unique_ptr<engine::StaticBody3D> generic_body(const DeckRecord& deck) const;
    [[nodiscard]] const WaterMap* water() const;
    [[nodiscard]] std::vector<const DeckRecord*> decks_to_build() const;
    [[nodiscard]] std::vector<const UnderpassRecord*> underpasses_to_build() const;
    void finish();

    BridgesSettings settings_;
    std::shared_ptr<engine::Material> deck_material_;
    std::shared_ptr<engine::Material> parapet_material_;
    std::shared_ptr<engine::Material> pier_material_;
    int built_ = 0;
    int total_ = -1;
    size_t next_ = 0;  // bodies of the build sequence added so far
    bool all_built_ = false;
    int generation_ = 0;  // a build_all ends the build sequence under way
};

}  // namespace game
