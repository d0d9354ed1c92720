#pragma once
// LeafLitter: a greyscale mask of fallen leaves on the ground around the camera, a square
// window of 1024 m at one pixel per 2 m, light under and around every tree foot and black
// elsewhere. The mask goes to the global "leaf_litter" and the window's placement to
// "leaf_litter_rect" (origin x, origin z, 1 / SIZE, strength), which the ground shaders read.
// The window recentres when the camera has gone 256 m from its centre and redraws for tree
// changes touching it at most every 1.5 s. The mask is drawn on a pool task; the frame only
// gathers the feet and uploads the finished mask. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "src/decor/tree_feet.h"

namespace engine {
class SceneTree;
}

namespace game {

class LeafLitter {
public:
    static constexpr double SIZE = 1024.0;    // m
    static constexpr double PIXEL = 2.0;      // m
    static constexpr int PIXELS = 512;        // mask side
    static constexpr double MOVE = 256.0;     // m
    static constexpr double RADIUS = 15.0;    // m
    static constexpr double PEAK = 0.6;
    static constexpr double REBUILD_MS = 1500.0;
    static constexpr double SNAP = 16.0;      // m, PIXEL × 8

    // The per-frame entry: scans a few tiles of tree feet, recentres or redraws when due, and
    // uploads a mask finished since the last call.
    static void update_around(glm::dvec2 world, engine::SceneTree& tree, bool force = false);
    static void set_enabled(bool on);
    [[nodiscard]] static bool enabled();
    // The mask (512 × 512, 8-bit luminance, row z) of the window centred on `center`, from
    // these feet, or from the registry's feet in the window grown by RADIUS. Any thread when
    // the feet are given.
    [[nodiscard]] static std::vector<uint8_t> build(glm::dvec2 center, std::optional<std::span<const TreeFeet::Foot>> feet = std::nullopt);
    // A coordinate snapped to the nearest multiple of SNAP, halves up.
    [[nodiscard]] static double snap(double v);
    // The window centre now (infinite before the first build).
    [[nodiscard]] static glm::dvec2 center();
    // Builds started so far, feet drawn and milliseconds spent by the last one.
    [[nodiscard]] static int builds();
    [[nodiscard]] static int last_trees();
    [[nodiscard]] static double last_build_ms();
    // Waits for a mask being drawn and uploads it (tests, shutdown).
    static void finish();
    // The milliseconds clock the rebuild delay reads (tests give theirs); empty: the steady clock.
    static void set_clock(std::function<double()> now_ms);
    // Back to the start state (tests).
    static void clear();
};

}  // namespace game
