#pragma once
// The kinds of bus: the model each is drawn from, its sections and whether it runs on electricity.

#include <array>
#include <span>
#include <string_view>

namespace game {

// One rigid section, front to back: its length, and the distances from its front end back to
// the two points of it that stay on the route (its axles). A front guide of 0 hangs the section
// from the rear end of the one before it.
struct BusSection {
    std::string_view name;
    float length = 0.0f;       // m
    float front_guide = 0.0f;  // m behind the section's front end
    float rear_guide = 0.0f;   // m behind the section's front end
};

struct BusKind {
    std::string_view name;
    std::string_view model;
    std::span<const BusSection> sections;
    bool electric = false;
};

namespace bus_kinds {
inline constexpr std::array<BusSection, 1> STANDARD = {{{"Std", 12.0f, 2.7f, 8.6f}}};
inline constexpr std::array<BusSection, 2> ARTICULE = {{{"ArtFront", 11.6f, 2.7f, 8.5f}, {"ArtRear", 6.4f, 0.0f, 4.3f}}};
inline constexpr std::array<BusSection, 3> BUSWAY = {
    {{"BwFront", 9.6f, 2.6f, 7.8f}, {"BwMid", 7.2f, 0.0f, 4.9f}, {"BwRear", 7.6f, 0.0f, 5.6f}}};
}  // namespace bus_kinds

inline constexpr std::array<BusKind, 3> KINDS = {{
    {"standard", "assets/models/bus/bus_standard.glb", bus_kinds::STANDARD, false},
    {"articule", "assets/models/bus/bus_articule.glb", bus_kinds::ARTICULE, false},
    {"busway", "assets/models/bus/bus_busway.glb", bus_kinds::BUSWAY, true},
}};

// The kind of that name; "standard" for a name KINDS does not list.
[[nodiscard]] inline const BusKind& bus_kind(std::string_view name) {
    for (const BusKind& k : KINDS) {
        if (k.name == name) return k;
    }
    return KINDS[0];
}

}  // namespace game
