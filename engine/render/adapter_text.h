#pragma once

#include <string>

namespace engine::render {

// The graphics adapter as the driver names it; empty texts when nothing draws.
struct AdapterText {
    std::string renderer;  // "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"
    std::string vendor;    // "Intel"
    std::string version;   // "4.6 (Core Profile) Mesa 22.3.6"
};

}  // namespace engine::render
