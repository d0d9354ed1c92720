/*
 * Answers questions about the host from three sources: sysconf for processors and memory, the
 * environment for a first guess at the display driver, and one process-wide record that other
 * modules fill through the setters. That record sits behind a mutex and readers get copies, so no
 * caller keeps a reference into it after the lock is dropped. Adapter kinds are guessed
 * separately, by looking for known words in the driver's texts.
 */
#include "engine/os/machine.h"

#include <unistd.h>

#include <cctype>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/os/environment.h"

namespace engine::os {
namespace {

struct Reported {
    std::mutex lock;
    AdapterInfo adapter;
    std::optional<std::string> display_driver;
};

Reported& reported() {
    static Reported r;
    return r;
}

// A variable set to the empty string counts as unset, so an empty DISPLAY does not select x11.
bool env_set(std::string_view name) {
    const std::optional<std::string> value = env_value(name);
    return value && !value->empty();
}

}  // namespace

int Machine::processor_count() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

std::int64_t Machine::memory_mib() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for a value it cannot determine, which must not reach the product below.
    if (pages <= 0 || page_size <= 0) return 0;
    // Widened before the product, so it is computed in 64 bits even where long has 32: 4194304
    // pages of 4096 bytes give 16384.
    return static_cast<std::int64_t>(pages) * page_size / 1048576;
}

AdapterInfo Machine::adapter() {
    Reported& r = reported();
    std::lock_guard guard(r.lock);
    return r.adapter;
}

void Machine::set_adapter(AdapterInfo info) {
    Reported& r = reported();
    std::lock_guard guard(r.lock);
    r.adapter = std::move(info);
}

const char* Machine::adapter_kind_name(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::integrated: return "integrated";
        case AdapterKind::discrete: return "discrete";
        case AdapterKind::virtual_gpu: return "virtual";
        case AdapterKind::cpu: return "cpu";
        case AdapterKind::unknown: break;
    }
    return "unknown";
}

AdapterKind Machine::adapter_kind_from_names(std::string_view renderer, std::string_view vendor) {
    std::string text;
    text.reserve(renderer.size() + vendor.size() + 2);
    for (const std::string_view part : {renderer, vendor}) {
        // tolower is undefined for negative values, hence the cast of each char to unsigned first.
        for (const char c : part) text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        // The space stops a word from matching across the join of the two texts.
        text.push_back(' ');
    }
    const auto has = [&text](std::string_view word) { return text.find(word) != std::string::npos; };
    // Software renderers are tested first: llvmpipe with a vendor text naming VMware must come out
    // as cpu, not virtual.
    if (has("llvmpipe") || has("softpipe") || has("swiftshader") || has("software rasterizer")) return AdapterKind::cpu;
    if (has("virgl") || has("svga3d") || has("vmware") || has("virtualbox") || has("parallels") || has("venus")) {
        return AdapterKind::virtual_gpu;
    }
    if (has("nvidia") || has("geforce") || has("quadro")) return AdapterKind::discrete;
    // These product lines must precede the plain "radeon" below: "Radeon RX 6600" is discrete,
    // while "AMD Radeon Graphics" falls through to integrated.
    if (has("radeon rx") || has("radeon pro") || has("firepro") || has("radeon r9") || has("radeon hd")) {
        return AdapterKind::discrete;
    }
    if (has("intel") && has(" arc")) return AdapterKind::discrete;
    if (has("intel") || has("radeon") || has("amd") || has("apple") || has("mali") || has("adreno")) {
        return AdapterKind::integrated;
    }
    return AdapterKind::unknown;
}

std::string Machine::display_driver() {
    {
        Reported& r = reported();
        std::lock_guard guard(r.lock);
        if (r.display_driver) return *r.display_driver;
    }
    if (std::optional<std::string> forced = env_value("SDL_VIDEODRIVER"); forced && !forced->empty())
        return *forced;
    // SDL prefers X11 (XWayland included) when both are offered.
    if (env_set("DISPLAY")) return "x11";
    if (env_set("WAYLAND_DISPLAY")) return "wayland";
    return "headless";
}

void Machine::set_display_driver(std::string name) {
    Reported& r = reported();
    std::lock_guard guard(r.lock);
    r.display_driver = std::move(name);
}

void Machine::reset() {
    Reported& r = reported();
    std::lock_guard guard(r.lock);
    r.adapter = AdapterInfo{};
    r.display_driver.reset();
}

}  // namespace engine::os
