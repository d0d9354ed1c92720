#pragma once
// What the game knows of the machine it runs on. The renderer fills in the graphics adapter
// and the window module the display driver once they are up; before that the answers are
// the defaults below. Safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::os {

enum class AdapterKind { unknown, integrated, discrete, virtual_gpu, cpu };

struct AdapterInfo {
    std::string name;                       // adapter name as the driver reports it, "" when unknown
    AdapterKind kind = AdapterKind::unknown;  // integrated, discrete, virtual or software
    std::string vendor;                     // vendor text, "" when unknown
    std::string api_version;                // graphics API version text, "" when unknown
};

class Machine {
public:
    // Processor threads the system offers, at least 1.
    [[nodiscard]] static int processor_count();
    // Physical memory in MiB (bytes / 1048576, cut), 0 when the system does not say.
    [[nodiscard]] static std::int64_t memory_mib();
    // "Linux".
    [[nodiscard]] static std::string os_name() { return "Linux"; }
    // Whether this is a phone or tablet: never on this platform.
    [[nodiscard]] static bool is_mobile() { return false; }

    [[nodiscard]] static AdapterInfo adapter();
    static void set_adapter(AdapterInfo info);
    // "unknown", "integrated", "discrete", "virtual" or "cpu".
    [[nodiscard]] static const char* adapter_kind_name(AdapterKind kind);
    // The kind of adapter a driver's renderer and vendor texts describe ("NVIDIA GeForce RTX 3060",
    // "Mesa Intel(R) UHD Graphics 620", "llvmpipe (LLVM 15.0.6, 256 bits)"); unknown when they
    // name nothing we recognise.
    [[nodiscard]] static AdapterKind adapter_kind_from_names(std::string_view renderer, std::string_view vendor);

    // The display driver in use: the window module's word once set; before that
    // $SDL_VIDEODRIVER when set, else "x11" or "wayland" from $DISPLAY / $WAYLAND_DISPLAY,
    // else "headless".
    [[nodiscard]] static std::string display_driver();
    static void set_display_driver(std::string name);
    // Whether the display driver is "headless".
    [[nodiscard]] static bool is_headless() { return display_driver() == "headless"; }
    // Forgets what the setters stored (tests).
    static void reset();
};

}  // namespace engine::os
