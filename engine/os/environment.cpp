/*
 * Reads environment variables into strings of their own, so a result does not hang on the storage
 * getenv() points to.
 */
#include "engine/os/environment.h"

#include <cstdlib>

namespace engine::os {

std::optional<std::string> env_value(std::string_view name) {
    // getenv() needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string env_or(std::string_view name, std::string_view fallback) {
    std::optional<std::string> value = env_value(name);
    return value ? *value : std::string(fallback);
}

}  // namespace engine::os
