#pragma once
// printf-style formatting into a std::string; the game's report lines are written that way.

#include <string>

namespace engine {

[[nodiscard]] std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
