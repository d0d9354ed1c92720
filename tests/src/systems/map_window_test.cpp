/*
 * Checks how the map window's plan follows from a preset name, the core count, the memory and the
 * kind of graphics adapter. The first test gives the machine by hand to plan; the second sets the
 * adapter in the shared Machine state and checks that machine and plan_here pass it on, then
 * resets it.
 */
#include "src/systems/map_window.h"

#include <gtest/gtest.h>

#include "engine/os/machine.h"

namespace game {
namespace {

TEST(MapWindow, PlansByPresetAndMachine) {
    struct Case {
        const char* preset;
        int cores;
        int64_t ram_mb;
        bool integrated;
        // The four numbers are size, far, keep and start, in that order.
        WindowPlan want;
    };
    // In these cases the machine moves only the size; the other three follow the preset. The pairs
    // sit on the limits: "moyen" grows from 5 to 6 at 8 cores and 15000 MiB, but not with 7 cores
    // or 14999 MiB.
    const std::vector<Case> cases = {
        // "bas" shrinks on a small machine: 4 cores are small whatever the memory.
        {"bas", 4, 16384, false, {3, 0, 0, 3}},
        {"bas", 6, 8192, true, {4, 0, 0, 3}},
        {"bas", 6, 7499, true, {3, 0, 0, 3}},
        {"bas", 6, 0, true, {4, 0, 0, 3}},  // unreported memory is not small
        {"bas", 16, 32000, false, {4, 0, 0, 3}},
        // "moyen" grows only on a large machine with a discrete adapter, and never shrinks.
        {"moyen", 8, 15000, false, {6, 12, 1, 2}},
        {"moyen", 8, 15000, true, {5, 12, 1, 2}},
        {"moyen", 8, 14999, false, {5, 12, 1, 2}},
        {"moyen", 7, 32000, false, {5, 12, 1, 2}},
        {"moyen", 2, 2000, true, {5, 12, 1, 2}},
        {"eleve", 2, 2000, true, {6, 12, 1, 2}},
        {"eleve", 32, 65536, false, {6, 12, 1, 2}},
        {"ultra", 4, 4000, true, {6, 12, 1, 2}},
        {"ultra", 16, 65536, false, {6, 12, 1, 2}},
        {"tres_bas", 2, 2000, true, {3, 0, 0, 3}},
        {"mobile", 16, 65536, false, {3, 0, 0, 3}},
        // A name the table lacks plans like "moyen", may shrink, never grows.
        {"inconnu", 4, 16000, false, {4, 12, 1, 2}},
        {"inconnu", 16, 65536, false, {5, 12, 1, 2}},
        {"", 6, 0, true, {5, 12, 1, 2}},
    };
    for (const Case& c : cases) {
        const WindowPlan got = MapWindow::plan(c.preset, c.cores, c.ram_mb, c.integrated);
        EXPECT_EQ(got, c.want) << c.preset << " " << c.cores << " cores " << c.ram_mb << " MiB "
                               << (c.integrated ? "intégré" : "dédié") << ": got " << got.size << " "
                               << got.far << " " << got.keep << " " << got.start;
    }
}

TEST(MapWindow, ThisMachineCountsAsIntegratedUnlessDiscrete) {
    using engine::os::AdapterKind;
    // An unknown adapter counts as integrated, so it cannot make the window grow. The discrete one
    // must stay last, because the plan_here check below relies on it still being set.
    for (const auto& [kind, integrated] : {std::pair{AdapterKind::unknown, true}, {AdapterKind::integrated, true},
                                           {AdapterKind::virtual_gpu, true}, {AdapterKind::cpu, true},
                                           {AdapterKind::discrete, false}}) {
        engine::os::Machine::set_adapter({.name = "carte", .kind = kind, .vendor = "", .api_version = ""});
        EXPECT_EQ(MapWindow::machine().integrated, integrated);
    }
    const MachineDescription m = MapWindow::machine();
    EXPECT_EQ(m.cores, engine::os::Machine::processor_count());
    EXPECT_EQ(m.ram_mb, engine::os::Machine::memory_mib());
    EXPECT_EQ(MapWindow::plan_here("eleve"), MapWindow::plan("eleve", m.cores, m.ram_mb, false));
    // The adapter is shared by the whole process and would otherwise reach later tests.
    engine::os::Machine::reset();
}

}  // namespace
}  // namespace game
