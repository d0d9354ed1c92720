#pragma once
// How large the map window is on this machine: from the graphics quality preset and the
// machine's cores, memory and kind of graphics adapter, a plan of four tile counts that the
// map window set-up hands to the map streaming component. No state: every answer is computed.

#include <array>
#include <cstdint>
#include <string_view>

namespace game {

// Counted in map tiles.
struct WindowPlan {
    int size = 0;   // window half-size: the window is 2 × size + 1 tiles on a side
    int far = 0;    // far ring size, 0 for none
    int keep = 0;   // tiles kept built beyond the window before they are retired
    int start = 0;  // start-zone radius built before the world is placed

    [[nodiscard]] bool operator==(const WindowPlan&) const = default;
};

struct MachineDescription {
    int cores = 1;            // processor threads
    int64_t ram_mb = 0;       // physical memory, MiB; 0 when unreported
    bool integrated = true;   // every adapter but a reported discrete one
};

class MapWindow {
public:
    struct PresetRow {
        std::string_view preset;  // graphics quality preset name
        WindowPlan plan;
    };
    static constexpr std::array<PresetRow, 6> PRESETS = {{
        {"tres_bas", {3, 0, 0, 3}},
        {"mobile", {3, 0, 0, 3}},
        {"bas", {4, 0, 0, 3}},
        {"moyen", {5, 12, 1, 2}},
        {"eleve", {6, 12, 1, 2}},
        {"ultra", {6, 12, 1, 2}},
    }};
    // Row used for a name the table lacks: the graphics quality service's default.
    static constexpr std::string_view DEFAULT_PRESET = "moyen";
    static constexpr int MIN_SIZE = 3;              // half-size, tiles (7 × 7)
    static constexpr int MAX_SIZE = 6;              // half-size, tiles (13 × 13)
    static constexpr int64_t SMALL_RAM_MB = 7500;   // MiB; under it a machine is small
    static constexpr int SMALL_CORES = 4;           // at most this many cores is small
    static constexpr int64_t LARGE_RAM_MB = 15000;  // MiB; at least this much is large
    static constexpr int LARGE_CORES = 8;           // at least this many cores is large
    // Presets that may grow on a large machine with a discrete adapter.
    static constexpr std::array<std::string_view, 1> GROWS = {"moyen"};
    // Presets that never shrink on a small machine.
    static constexpr std::array<std::string_view, 5> FLOOR = {"tres_bas", "mobile", "moyen", "eleve", "ultra"};

    // The plan for `preset` on a machine of `cores` threads, `ram_mb` MiB and that adapter.
    [[nodiscard]] static WindowPlan plan(std::string_view preset, int cores, int64_t ram_mb, bool integrated);
    // plan() for this machine.
    [[nodiscard]] static WindowPlan plan_here(std::string_view preset);
    // This machine as the plan sees it.
    [[nodiscard]] static MachineDescription machine();
};

}  // namespace game
