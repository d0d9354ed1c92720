#include "src/ui/phone_app.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "src/ui/gps_places.h"

namespace game {

PhoneApp::PhoneApp() : engine::Node(NODE_NAME) {}

void PhoneApp::_enter_tree() {
    add_to_group(GROUP);
    set_process(true);
}

std::string PhoneApp::format_distance(double m) {
    const double metres = std::isfinite(m) ? std::max(m, 0.0) : 0.0;
    // From 995 m the text in metres would read "1000 m": it turns to kilometres there.
    return GpsPlaces::distance_text(metres < 995.0 ? metres : std::max(metres, 1000.0));
}

void PhoneApp::show_notice(std::string_view text) {
    notice_.assign(text);
    notice_left_ = NOTICE_TIME;
    engine::log::info("PhoneApp : " + notice_);
}

void PhoneApp::_process(double delta) {
    if (notice_left_ <= 0.0) return;
    notice_left_ -= delta;
    if (notice_left_ <= 0.0) notice_.clear();
}

}  // namespace game
