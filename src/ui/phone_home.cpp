#include "src/ui/phone_home.h"

#include "engine/core/scene_tree.h"
#include "src/ui/phone_places.h"

namespace game {
namespace {

// The places app of the HUD layer this home screen stands in.
PhonePlaces* places_app(const engine::Node& home) {
    const engine::Node* layer = home.parent();
    return layer ? dynamic_cast<PhonePlaces*>(layer->find_child(PhonePlaces::NODE_NAME)) : nullptr;
}

}  // namespace

PhoneHome::PhoneHome() : engine::Node(NODE_NAME) {}

void PhoneHome::_enter_tree() { add_to_group(GROUP); }

void PhoneHome::open() {
    const PhonePlaces* places = places_app(*this);
    shown = {{PLACES_APP, "Lieux", places ? places->badge() : std::string()}};
    selected = 0;
    open_ = true;
}

bool PhoneHome::activate() {
    if (!open_ || selected >= shown.size()) return false;
    if (shown[selected].id != PLACES_APP) return false;
    PhonePlaces* places = places_app(*this);
    if (!places) return false;
    open_ = false;
    places->open();
    return true;
}

}  // namespace game
