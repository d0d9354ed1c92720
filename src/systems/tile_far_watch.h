#pragma once
// TileFarWatch: where the detail nodes of tiles far from the camera wait, out of the frame's
// processing, until the camera may have come near enough to matter to them. A node parks with
// where the camera was when it last looked and its slack, how far the camera may move from there
// before anything may change for the tile; at the start of each frame one pass over the parked
// nodes (a small array, read in order) wakes those the camera has moved that far from, and every
// one when another camera is current, so that they look in that same frame. A map's worth of
// far tiles then costs the frame one short pass rather than a look by each node.
//
// Static service: class-level state for the whole run; clear() wakes every parked node (tests).

#include <cstddef>

#include <glm/vec2.hpp>

namespace engine {
class Camera3D;
class Node;
}  // namespace engine

namespace game {

class TileFarWatch {
public:
    // Takes `node` (in a tree) out of its tree's processing until the camera has moved `slack` m
    // from `from` (x, z) or `camera` is no longer the current one. Parking again moves the mark.
    static void park(engine::Node& node, glm::vec2 from, float slack, const engine::Camera3D* camera);
    // Forgets `node` without waking it (it leaves its tree or is freed); nothing when not parked.
    static void forget(const engine::Node& node);
    [[nodiscard]] static bool is_parked(const engine::Node& node);
    [[nodiscard]] static size_t parked_count();
    static void clear();
};

}  // namespace game
