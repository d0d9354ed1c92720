/*
 * Compares the camera's distance from the pivot with a threshold that depends on the last outcome,
 * and remembers whether the hiding was its own, which decides whether it may show the model again.
 */
#include "src/player/camera_proximity.h"

#include "engine/scene3d/camera3d.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/vehicle_entry.h"

namespace game {

// At 1.0 m a shown model stays shown (over 0.9) and a hidden one stays hidden (under 1.15), so it
// does not flicker near one limit.
bool CameraProximity::model_shown(float distance, bool shown) { return distance >= (shown ? HIDE_UNDER : SHOW_OVER); }

void CameraProximity::update_model() {
    auto* p = dynamic_cast<Player*>(parent());
    engine::Node3D* model = p ? p->character_model() : nullptr;
    if (!model || !p->camera_pivot() || !p->camera()) return;
    const bool on_foot = !p->is_driving() && !p->riding_tram() && p->is_visible() && !(p->theft() && p->theft()->active()) &&
                         !(p->entry() && p->entry()->active());
    if (!on_foot) {
        if (hidden_by_me_) model->set_visible(true);
        hidden_by_me_ = false;
        return;
    }
    if (!model->is_visible() && !hidden_by_me_) return;
    const float distance = glm::length(p->camera()->global_position() - p->camera_pivot()->global_position());
    const bool shown = model_shown(distance, !hidden_by_me_);
    hidden_by_me_ = !shown;
    if (model->is_visible() != shown) model->set_visible(shown);
}

}  // namespace game
