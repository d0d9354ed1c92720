#pragma once
// The colour codes of the data files: "#rrggbb" read as 0xRRGGBB.

#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Nothing when the text is not "#" and six hexadecimal digits.
[[nodiscard]] std::optional<uint32_t> html_rgb(std::string_view text);

}  // namespace game
