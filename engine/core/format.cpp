/*
 * Builds strings in memory: format measures the text before writing it, join puts separators
 * between parts.
 */
#include "engine/core/format.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up a va_list, so it gets a copy and the real write keeps the original.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    }
    va_end(args);
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace engine
