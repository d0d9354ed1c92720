#pragma once
// Text rules of player profiles, on UTF-8 text counted in characters (code points): the
// cleaning of a first name and the making and checking of a profile id.

#include <cstddef>
#include <string>
#include <string_view>

namespace game::profile_text {

// Surrounding white space removed, cut to `max_chars` characters, white space removed again.
[[nodiscard]] std::string clean_name(std::string_view name, size_t max_chars);
// The id base of a cleaned name: lower case, characters that may not be in a file name and
// spaces turned into "_", cut to `max_chars` characters; `fallback` when that leaves nothing.
[[nodiscard]] std::string id_base(std::string_view name, size_t max_chars, std::string_view fallback);
// Whether `id` is of the form id_base gives, optionally followed by "_" and a number from 2:
// such an id always names one file of its folder.
[[nodiscard]] bool is_id(std::string_view id, size_t max_base_chars);

}  // namespace game::profile_text
