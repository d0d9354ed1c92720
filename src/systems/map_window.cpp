#include "src/systems/map_window.h"

#include <algorithm>

#include "engine/os/machine.h"

namespace game {
namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

WindowPlan row_of(std::string_view preset) {
    for (const auto& row : MapWindow::PRESETS) {
        if (row.preset == preset) return row.plan;
    }
    for (const auto& row : MapWindow::PRESETS) {
        if (row.preset == MapWindow::DEFAULT_PRESET) return row.plan;
    }
    return {};
}

}  // namespace

WindowPlan MapWindow::plan(std::string_view preset, int cores, int64_t ram_mb, bool integrated) {
    WindowPlan p = row_of(preset);
    // The rules look at the name given, not at the row it fell back to: an unknown name plans
    // like the default but may shrink and never grows. Unreported memory is never small.
    const bool small = (ram_mb > 0 && ram_mb < SMALL_RAM_MB) || cores <= SMALL_CORES;
    const bool large = ram_mb >= LARGE_RAM_MB && cores >= LARGE_CORES;
    if (!listed(FLOOR, preset) && small) {
        --p.size;
    } else if (listed(GROWS, preset) && large && !integrated) {
        ++p.size;
    }
    p.size = std::clamp(p.size, MIN_SIZE, MAX_SIZE);
    p.start = std::min(p.start, p.size);
    return p;
}

WindowPlan MapWindow::plan_here(std::string_view preset) {
    const MachineDescription m = machine();
    return plan(preset, m.cores, m.ram_mb, m.integrated);
}

MachineDescription MapWindow::machine() {
    return {engine::os::Machine::processor_count(), engine::os::Machine::memory_mib(),
            engine::os::Machine::adapter().kind != engine::os::AdapterKind::discrete};
}

}  // namespace game
