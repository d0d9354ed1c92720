/*
 * Turns the height of the feet on a ladder into a target point for each hand and foot. targets
 * gives each limb a nominal height and rung_for moves that to a rung, easing across near the end
 * of a gap. Nothing is kept between calls, so a given height yields the same targets going up or
 * down.
 */
#include "src/player/ladder_pose.h"

#include <algorithm>
#include <cmath>

#include "src/player/player.h"
#include "src/systems/quay_ladder_view.h"

namespace game {
namespace {

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

// The distance below the first rung, counted in gaps, splits into a whole number and a share. Up
// to a share of HOLD the limb stays put, then it eases to the rung below: 2.5 gaps down holds rung
// 2, while 2.8 gives a height 2.5 gaps down.
double LadderPose::rung_for(double y, double top) {
    const double step = QuayLadderView::RUNG_STEP;
    const double first = top + QuayLadderView::rung_height(0);
    const double along = (first - y) / step;
    const double i = std::floor(along);
    return first - (i + smooth(HOLD, 1.0, along - i)) * step;
}

std::array<LimbTarget, 4> LadderPose::targets(double feet_y, double top, double origin_y) {
    const double half = QuayLadderView::RUNG_STEP * 0.5;
    const double hand_cap = top + QuayLadderView::CROSS_HEIGHT - HAND_CAP;
    struct Row {
        std::string_view limb;
        double x, nominal, added, z;
        bool foot;
    };
    const Row rows[4] = {
        {"LeftHand", -HAND_SIDE, feet_y + HAND_HEIGHT, 0.0, -BODY_OFF, false},
        {"RightFoot", FOOT_SIDE, feet_y, ANKLE, -0.39, true},
        {"RightHand", HAND_SIDE, feet_y + HAND_HEIGHT + half, 0.0, -BODY_OFF, false},
        {"LeftFoot", -FOOT_SIDE, feet_y + half, ANKLE, -0.39, true},
    };
    std::array<LimbTarget, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        // Near the top the hands stop at hand_cap, while the feet go on following the rungs.
        const double rung = r.foot ? rung_for(r.nominal, top) : std::min(rung_for(r.nominal, top), hand_cap);
        out[i] = {r.limb, glm::vec3(static_cast<float>(r.x), static_cast<float>(rung - origin_y + r.added),
                                    static_cast<float>(r.z)),
                  r.foot};
    }
    return out;
}

void LadderPose::apply(Player& player, double feet_y, double top, double origin_y, float weight) {
    (void)player;
    (void)feet_y;
    (void)top;
    (void)origin_y;
    (void)weight;
}

void LadderPose::release(Player& player) { (void)player; }

}  // namespace game
