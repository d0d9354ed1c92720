#pragma once
// SunOverrides: the sun's shadow settings tried from the command line ("--sun-set=" with
// comma-separated "key=value" items). Only the keys listed here are accepted, each value read
// as the type of its setting; an unknown key, an item without "=" or a value that does not
// read as its type is refused with a warning and changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/light_settings.h"

namespace game {

struct SunOverride {
    std::string key;
    std::string value;
};

struct SunOverrideResult {
    std::vector<SunOverride> applied;   // in the order given
    std::vector<std::string> refused;   // the warning of each refused item
};

class SunOverrides {
public:
    static constexpr const char* OPTION = "--sun-set=";

    // Applies `list` to `sun`; empty items are dropped.
    [[nodiscard]] static SunOverrideResult apply(std::string_view list, engine::render::LightSettings& sun);
    // The accepted keys, in a fixed order.
    [[nodiscard]] static std::vector<std::string_view> keys();
};

}  // namespace game
