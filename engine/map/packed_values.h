#pragma once
// Packed arrays inside a value tree: vectors of numbers stored as one binary blob whose
// subtype names the element kind, so that a cache entry holding meshes stays compact and its
// value still says what it holds. The tree is written as CBOR (its length first) with each blob
// left empty in it, and the blobs' bytes follow it (each with its length), in the order of a
// walk of the tree: reading them back is a copy, not a byte-by-byte parse. Readers check the
// subtype and the size before copying anything back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"

namespace engine::map {

enum class PackedKind : std::uint8_t { ints = 1, reals = 2, vec2s = 3, vec3s = 4, colours = 5, bytes = 6 };

[[nodiscard]] io::Json pack(const std::vector<std::uint32_t>& values);
[[nodiscard]] io::Json pack(const std::vector<float>& values);
[[nodiscard]] io::Json pack(const std::vector<glm::vec2>& values);
[[nodiscard]] io::Json pack(const std::vector<glm::vec3>& values);
[[nodiscard]] io::Json pack(const std::vector<glm::vec4>& colours);
// Opaque bytes (a collision tree's image).
[[nodiscard]] io::Json pack_bytes(std::vector<std::uint8_t> bytes);

// False (and `out` left empty) when `value` is not a packed array of that kind.
[[nodiscard]] bool unpack(const io::Json& value, std::vector<std::uint32_t>& out);
[[nodiscard]] bool unpack(const io::Json& value, std::vector<float>& out);
[[nodiscard]] bool unpack(const io::Json& value, std::vector<glm::vec2>& out);
[[nodiscard]] bool unpack(const io::Json& value, std::vector<glm::vec3>& out);
[[nodiscard]] bool unpack_colours(const io::Json& value, std::vector<glm::vec4>& out);
[[nodiscard]] bool unpack_bytes(const io::Json& value, std::vector<std::uint8_t>& out);

// The value tree as bytes, and back (nullopt for bytes that are not a whole value).
[[nodiscard]] std::string encode_value(const io::Json& value);
[[nodiscard]] std::optional<io::Json> decode_value(std::string_view bytes);

}  // namespace engine::map
