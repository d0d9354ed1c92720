/*
 * Reads a colour code digit by digit into one number, giving up at the first character that does
 * not fit.
 */
#include "src/decor/html_colour.h"

namespace game {

std::optional<uint32_t> html_rgb(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t v = 0;
    for (const char c : text.substr(1)) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up four bits; six fill 24 bits, so nothing overflows.
        v = v * 16 + d;
    }
    return v;
}

}  // namespace game
