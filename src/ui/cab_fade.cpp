/*
 * Draws a black rectangle over the screen and moves its opacity in a straight line over time. A
 * fade request arrives through the signal connected in link(), fade() records the start, target
 * and duration, _process() advances the opacity, and _draw() paints it. Processing is switched off
 * again once the target is reached.
 */
#include "src/ui/cab_fade.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "src/ui/contracts/cab_fade_requests.h"

namespace game {

CabFade::CabFade(bool headless) : CanvasItem(NODE_NAME, LAYER), headless_(headless) {}

void CabFade::_enter_tree() {
    set_layer(LAYER);
    set_process_mode(engine::ProcessMode::always);
    tree()->call_deferred(this, [this] { link(); });
}

void CabFade::link() {
    if (!tree()) return;
    auto* cab = tree()->first_in_group<CabFadeRequests>(CabFadeRequests::GROUP);
    const auto* object = dynamic_cast<const engine::Object*>(cab);
    // Without the comparison, entering the tree again would connect the same node twice.
    if (!cab || !object || object == linked_) return;
    linked_ = object;
    cab->fade_requested.connect(this, [this](double to, double seconds) { fade(to, seconds); });
}

void CabFade::fade(double to, double seconds) {
    if (headless_) return;
    made_ = true;
    to = std::clamp(to, 0.0, 1.0);
    if (seconds <= 0.0) {
        alpha_ = to;
        duration_ = 0.0;
        set_process(false);
        return;
    }
    // Starting from the present opacity keeps a fade that interrupts another from jumping.
    from_ = alpha_;
    to_ = to;
    duration_ = seconds;
    elapsed_ = 0.0;
    set_process(true);
}

void CabFade::_process(double delta) {
    elapsed_ += delta;
    // Capped at 1 so that a long frame cannot overshoot the target.
    const double t = duration_ > 0.0 ? std::min(elapsed_ / duration_, 1.0) : 1.0;
    alpha_ = from_ + (to_ - from_) * t;
    if (t >= 1.0) set_process(false);
}

void CabFade::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (!made_ || alpha_ <= 0.0) return;
    canvas.rect({0, 0, screen.x, screen.y},
                {.fill = {0, 0, 0, static_cast<float>(alpha_)}, .anti_aliased = false});
}

}  // namespace game
