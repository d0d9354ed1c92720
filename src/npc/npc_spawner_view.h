#pragma once
// SpawnerView: what the street population's camera sees in one frame, and the view rules that
// decide whether a newcomer may appear at a sidewalk spot: never in plain sight close by, about
// one time in two farther off and then with a fade-in, seldom well beyond the view's edge, freely
// where the world hides it. The spawner takes one view a frame; the rules are pure but for the
// sight ray and the generator's draws, which the caller hands in.

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/camera_settings.h"
#include "engine/render/view_math.h"

namespace engine {
class Camera3D;
}

namespace game {

// What the view rules make of a spot.
enum class SpotVerdict { refuse, accept, fade_in };

// Which rule a placement follows.
enum class SpotRule { ordinary = 0, anywhere = 1, in_view = 2 };

struct SpawnerView {
    static constexpr float IN_VIEW = 75.0f;         // m: visible spots nearer are under the view rules
    static constexpr float FADE_MIN = 25.0f;        // m: visible, in-sight spots nearer are never used
    static constexpr double IN_VIEW_SHARE = 0.5;    // share of the other visible, in-sight spots used
    static constexpr double EDGE_ANGLE = 25.0;      // degrees beyond the view's edge a spot counts as behind
    static constexpr double BEHIND_KEEP = 0.25;     // share of the spots behind used
    static constexpr float SEEN_LIFT = 1.0f;        // m above a spot of the point tested for the view
    static constexpr float SIGHT_LIFT = 1.5f;       // m above a spot of the point the sight ray aims at

    const engine::Camera3D* camera = nullptr;   // the camera it was taken of, when any
    bool active = false;                        // there is a camera: the rules apply
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    engine::render::Frustum frustum;
    double half_fov_h = 0.0;                    // degrees

    // The view from `camera_transform` (looking along its −z) with `settings` at `aspect`.
    [[nodiscard]] static SpawnerView looking(const glm::mat4& camera_transform,
                                             const engine::render::CameraSettings& settings, float aspect);
    // The view of `camera` at `aspect`; without a camera, no view: everything passes unseen.
    [[nodiscard]] static SpawnerView of(const engine::Camera3D* camera, float aspect);

    // Inside the view volume.
    [[nodiscard]] bool seen(glm::vec3 p) const;
    // Degrees between the camera's forward direction and the direction to p, both flat on the
    // ground, minus half the horizontal field of view; 0 when either direction is degenerate.
    [[nodiscard]] double beyond_edge(glm::vec3 p) const;

    // The rule `rule` for the spot on the ground at `spot`. `refill`: the spawner fades newcomers
    // in within view (else it keeps them out of view within 75 m); `dense`: a filling that
    // places in view without the sight ray. `in_sight(p)` answers whether the ray from the camera
    // to p is free (it costs a ray: asked only of visible spots near enough); `draw()` a real in
    // [0, 1) of the spawner's generator, drawn only where a share decides, so that the
    // generator's sequence follows the spots tried.
    template <class Sight, class Draw>
    [[nodiscard]] SpotVerdict judge(glm::vec3 spot, SpotRule rule, bool refill, bool dense, Sight&& in_sight, Draw&& draw) const {
        const bool is_seen = active && seen(spot + glm::vec3(0.0f, SEEN_LIFT, 0.0f));
        const glm::vec3 aim = spot + glm::vec3(0.0f, SIGHT_LIFT, 0.0f);
        if (rule == SpotRule::in_view) {
            return is_seen && (dense || in_sight(aim)) ? SpotVerdict::accept : SpotVerdict::refuse;
        }
        if (rule != SpotRule::ordinary || !active) return SpotVerdict::accept;
        const float d = glm::distance(spot, position);
        if (!refill) return is_seen && d < IN_VIEW ? SpotVerdict::refuse : SpotVerdict::accept;
        if (is_seen && d < IN_VIEW && in_sight(aim)) {
            if (d < FADE_MIN || draw() > IN_VIEW_SHARE) return SpotVerdict::refuse;
            return SpotVerdict::fade_in;
        }
        if (!is_seen && beyond_edge(spot) > EDGE_ANGLE && draw() > BEHIND_KEEP) return SpotVerdict::refuse;
        return SpotVerdict::accept;
    }
};

}  // namespace game
