/*
 * Checks what the engine reports about its surroundings: display driver, processor, memory,
 * graphics adapter, launch clock and environment variables. Machine keeps its display driver and
 * adapter for the whole process, so the tests that set them reset it before and after. Tests that
 * change real environment variables do so through a guard that restores them when the test ends.
 */
#include "engine/os/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/os/clock.h"
#include "engine/os/environment.h"

namespace engine::os {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // A null value unsets the variable. The old value is saved on the first call for a name only,
    // so a loop that sets it many times still restores what was there before the test.
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) saved_.emplace(name, env_value(name));
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            // A variable that was unset before is removed again rather than left as an empty
            // string, which some readers treat differently.
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Machine, DisplayDriverBeforeTheWindowSaysSo) {
    Machine::reset();
    EnvGuard env;
    struct Case {
        const char* sdl;
        const char* display;
        const char* wayland;
        const char* expected;
    };
    // SDL_VIDEODRIVER wins over the other two, DISPLAY wins over WAYLAND_DISPLAY, and an empty
    // display variable counts as unset.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "headless"},
        {nullptr, "", "", "headless"},
        {nullptr, ":0", nullptr, "x11"},
        {nullptr, nullptr, "wayland-0", "wayland"},
        {nullptr, ":0", "wayland-0", "x11"},
        {"offscreen", ":0", nullptr, "offscreen"},
        {"dummy", nullptr, nullptr, "dummy"},
    };
    for (const Case& c : cases) {
        env.set("SDL_VIDEODRIVER", c.sdl);
        env.set("DISPLAY", c.display);
        env.set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(Machine::display_driver(), c.expected);
    }
    // The environment still says "dummy" from the last case, so this shows that a driver set
    // explicitly outranks it.
    Machine::set_display_driver("x11");
    EXPECT_EQ(Machine::display_driver(), "x11");
    EXPECT_FALSE(Machine::is_headless());
    Machine::reset();
}

TEST(Machine, DescribesThisMachine) {
    Machine::reset();
    EXPECT_GE(Machine::processor_count(), 1);
    EXPECT_GT(Machine::memory_mib(), 0);
    EXPECT_EQ(Machine::os_name(), "Linux");
    EXPECT_FALSE(Machine::is_mobile());
    EXPECT_EQ(Machine::adapter().name, "");
    EXPECT_STREQ(Machine::adapter_kind_name(Machine::adapter().kind), "unknown");
    Machine::set_adapter({"llvmpipe (LLVM 15.0.6, 256 bits)", AdapterKind::cpu, "Mesa", "4.5"});
    EXPECT_EQ(Machine::adapter().name, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_STREQ(Machine::adapter_kind_name(Machine::adapter().kind), "cpu");
    Machine::reset();
}

TEST(Machine, AdapterKindFromTheDriversNames) {
    struct Case {
        const char* renderer;
        const char* vendor;
        AdapterKind kind;
    };
    // The vendor alone does not settle the kind: AMD and Intel each appear as discrete and
    // integrated. Nor does the word LLVM mean a software renderer, since it also stands in the
    // Radeon and SVGA3D names.
    const Case cases[] = {
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", AdapterKind::discrete},
        {"AMD Radeon RX 6700 XT (navi22, LLVM 15.0.6, DRM 3.49)", "AMD", AdapterKind::discrete},
        {"AMD Radeon Graphics (renoir, LLVM 15.0.6, DRM 3.49)", "AMD", AdapterKind::integrated},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", AdapterKind::integrated},
        {"Mesa Intel(R) Arc(tm) A770 Graphics (DG2)", "Intel", AdapterKind::discrete},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", AdapterKind::cpu},
        {"virgl (Virtio-GPU)", "Mesa", AdapterKind::virtual_gpu},
        {"SVGA3D; build: RELEASE;  LLVM;", "VMware, Inc.", AdapterKind::virtual_gpu},
        {"", "", AdapterKind::unknown},
        {"Mystery 9000", "Nobody", AdapterKind::unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Machine::adapter_kind_from_names(c.renderer, c.vendor), c.kind) << c.renderer;
}

TEST(Clock, CountsForwardFromLaunch) {
    Clock::start();
    const std::int64_t a = Clock::usec_since_launch();
    const std::int64_t b = Clock::usec_since_launch();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
    // The two reads happen at different moments, in no fixed order. If microseconds are read first
    // at 1999, giving 1, and milliseconds just after at 2, the extra 1 still lets the check pass.
    EXPECT_LE(Clock::msec_since_launch(), Clock::usec_since_launch() / 1000 + 1);
}

TEST(Environment, FallbackOnlyWhenUnset) {
    EnvGuard env;
    env.set("BRUMALINE_TEST_VAR", nullptr);
    EXPECT_EQ(env_or("BRUMALINE_TEST_VAR", "défaut"), "défaut");
    // Set but empty is still set, so the fallback must not replace it.
    env.set("BRUMALINE_TEST_VAR", "");
    EXPECT_EQ(env_or("BRUMALINE_TEST_VAR", "défaut"), "");
    env.set("BRUMALINE_TEST_VAR", "1");
    EXPECT_EQ(env_value("BRUMALINE_TEST_VAR"), "1");
}

}  // namespace
}  // namespace engine::os
