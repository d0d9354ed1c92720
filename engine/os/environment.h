#pragma once
// Environment variables of the process.

#include <optional>
#include <string>
#include <string_view>

namespace engine::os {

// The variable's value, nullopt when it is not set (an empty value is returned as "").
[[nodiscard]] std::optional<std::string> env_value(std::string_view name);
// The variable's value, or `fallback` when it is not set.
[[nodiscard]] std::string env_or(std::string_view name, std::string_view fallback);

}  // namespace engine::os
