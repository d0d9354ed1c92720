#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "src/essais/capture_furniture_view.h"

using namespace game;

namespace {

// A camera 1.2 m above the origin looking north (-z), 60° of vertical field, a 16:9 picture,
// turned `yaw` degrees about the vertical.
CameraView north_eye(float yaw = 0.0F) {
    engine::render::CameraSettings settings;
    settings.fov = 60.0F;
    const glm::mat4 at = glm::translate(glm::mat4(1.0F), glm::vec3(0.0F, 1.2F, 0.0F));
    return {glm::rotate(at, glm::radians(yaw), glm::vec3(0.0F, 1.0F, 0.0F)), settings, 16.0F / 9.0F};
}

TEST(CaptureFurnitureView, FieldHoldsWhatLiesAheadWithinReach) {
    struct Case {
        const char* what;
        glm::vec3 point;
        bool seen;
    };
    // tan(30°) × 16/9 ≈ 1.03: the side edge at 20 m ahead stands about 20.5 m aside.
    const Case cases[] = {
        {"straight ahead on the ground", {0.0F, 0.3F, -10.0F}, true},
        {"beside the pavement, inside the side edge", {19.0F, 0.3F, -20.0F}, true},
        {"past the side edge", {22.0F, 0.3F, -20.0F}, false},
        {"behind the camera", {0.0F, 0.3F, 5.0F}, false},
        {"beyond the reach", {0.0F, 0.3F, -31.0F}, false},
        {"under the lower edge, at the camera's feet", {0.0F, 0.0F, -1.0F}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CaptureFurnitureView::in_field(north_eye(), c.point, 30.0), c.seen);
    }
}

TEST(CaptureFurnitureView, FieldTurnsWithTheCamera) {
    // Turned to face east (+x): what stood ahead now stands to the left, out of the field.
    const CameraView eye = north_eye(-90.0F);
    EXPECT_TRUE(CaptureFurnitureView::in_field(eye, {10.0F, 0.3F, 0.0F}, 30.0));
    EXPECT_FALSE(CaptureFurnitureView::in_field(eye, {0.0F, 0.3F, -10.0F}, 30.0));
}

}  // namespace
