#pragma once
// The game's named sound buses as the settings service sets them. The bus layout itself
// (which buses exist and where they send) belongs to the sound area, which takes this class
// over when it lands.

#include <array>
#include <string_view>

namespace game {

class AudioBuses {
public:
    // The output bus.
    static constexpr std::string_view MASTER = "Master";
    // Buses whose volume the player sets, in the order the menus list them.
    static constexpr std::array<std::string_view, 4> ADJUSTABLE = {"Master", "Vehicules", "Ambiance", "Pas"};
    // The bus of the vehicles' sounds.
    static constexpr std::string_view VEHICLES = ADJUSTABLE[1];
    // At or below this linear volume a bus is silent: -80 dB and muted.
    static constexpr double SILENT = 0.0001;
    // The decibels a silent bus gets.
    static constexpr float SILENT_DB = -80.0f;

    // False when the mixer has no such bus; else the volume, clamped to 0..1, is set in
    // decibels, and the bus is muted at SILENT or below and unmuted above.
    static bool set_volume(std::string_view name, double linear);
    // `name` when the mixer has a bus of that name, else MASTER.
    [[nodiscard]] static std::string_view bus(std::string_view name);
    // The decibels of a linear volume, SILENT_DB at SILENT or below.
    [[nodiscard]] static float db_of(double linear);
};

}  // namespace game
