#pragma once
// Digests as lower-case hexadecimal text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

// MD5 of bytes: 32 hex digits.
[[nodiscard]] std::string md5_hex(std::string_view bytes);
// MD5 of a file's bytes; nullopt (silently) when it is missing or unreadable.
[[nodiscard]] std::optional<std::string> md5_file_hex(const std::filesystem::path& path);
// SHA-256 of a text's UTF-8 bytes: 64 hex digits.
[[nodiscard]] std::string sha256_hex(std::string_view text);

}  // namespace engine::io
