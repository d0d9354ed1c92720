#pragma once
// printf-style formatting into a std::string; the game's report lines are written that way.
// And a list of texts written as one, a separator between each two.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

[[nodiscard]] std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

[[nodiscard]] std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace engine
