#pragma once
// PhoneSwitch: what one press of the phone key opens or closes. Whatever phone screen is open
// closes; otherwise at the wheel of a car the ride-hailing app opens straight away, elsewhere
// the home screen, and without a home screen the ride-hailing app's client side, the missions
// app, the ride-hailing app, or only a notice, in this order. "PhoneApp" receives the key and
// calls `toggle` on itself; the other phone screens leave the key to it.
//
// The sibling apps are looked up by name at each call and used only when they offer `open()`.

#include <string>

namespace engine {
class SceneTree;
}

namespace game {

class PhoneApp;
class PhoneAppContract;

class PhoneSwitch {
public:
    static constexpr const char* HOME_NODE = "PhoneHome";
    static constexpr const char* MISSIONS_NODE = "MissionsApp";

    // One press of the phone key.
    static void toggle(PhoneApp& app);
    // A cab service exists and the player can order from it: not aboard a guided vehicle, and
    // not at the wheel of anything but the cab car itself.
    [[nodiscard]] static bool client_available(const engine::SceneTree& tree);
    // "Course" while a ride or order runs, else the number of offers, else "".
    [[nodiscard]] static std::string badge(bool active, int offers);
    // The open app of the table other than the ride-hailing app itself, or null.
    [[nodiscard]] static PhoneAppContract* open_screen(const PhoneApp& app);
    [[nodiscard]] static PhoneAppContract* home_of(const PhoneApp& app);
    [[nodiscard]] static PhoneAppContract* missions_of(const PhoneApp& app);
};

}  // namespace game
