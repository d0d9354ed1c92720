#pragma once
// Typed look-ups in mission data: a key that is missing or holds the wrong type counts as
// absent and gives the fallback. Nothing here throws; reals are clamped before they are cut
// to whole numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game::missions {

using Json = engine::io::Json;

// The value under `key` when `d` is a dictionary holding it, else nullptr.
[[nodiscard]] const Json* find_key(const Json& d, std::string_view key);
// A number (not a boolean), else the fallback.
[[nodiscard]] double real_of(const Json& d, std::string_view key, double fallback = 0.0);
[[nodiscard]] bool has_real(const Json& d, std::string_view key);
// A number rounded towards zero after clamping to the 64-bit range, else the fallback.
[[nodiscard]] int64_t whole_of(const Json& d, std::string_view key, int64_t fallback = 0);
[[nodiscard]] int64_t whole_from(double value);
[[nodiscard]] int64_t whole_from(const Json& value, int64_t fallback = 0);
[[nodiscard]] std::string text_of(const Json& d, std::string_view key, std::string_view fallback = "");
[[nodiscard]] bool bool_of(const Json& d, std::string_view key, bool fallback = false);
// The array under `key`, or a shared empty array.
[[nodiscard]] const Json& list_of(const Json& d, std::string_view key);
// The dictionary under `key`, or a shared empty dictionary.
[[nodiscard]] const Json& dict_of(const Json& d, std::string_view key);
// A list of texts holds `value`.
[[nodiscard]] bool list_has(const Json& list, std::string_view value);

// Ground positions travel as [x, z]; a missing or malformed one gives nullopt-like false.
[[nodiscard]] bool xz_of(const Json& d, std::string_view key, glm::dvec2& out);
[[nodiscard]] Json xz_json(glm::dvec2 xz);
[[nodiscard]] Json point_json(glm::dvec3 p);
[[nodiscard]] bool point_of(const Json& d, std::string_view key, glm::dvec3& out);

}  // namespace game::missions
