#pragma once
// gzip and zstd, in memory and as files. A truncated or corrupt stream gives a warning and
// nullopt, never a crash; output is capped (each caller gives the cap that fits what it reads)
// so that a hostile file cannot exhaust memory: the cap is checked before the output grows,
// and the output never holds more than the cap. Several concatenated members (gzip) or
// frames (zstd) decompress as one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

// Decompressed output beyond this is refused unless the caller gives its own cap (bytes).
// No file the game reads through these needs more; a reader of larger data passes its own.
inline constexpr std::size_t MAX_DECOMPRESSED_BYTES = std::size_t{64} << 20;

// `warn_as` names the class in warnings; `what` names the data (a path or a label);
// `max_bytes` is the most decompressed output accepted.
[[nodiscard]] std::string gzip_compress(std::string_view bytes, int level = 6);
[[nodiscard]] std::optional<std::string> gzip_decompress(std::string_view bytes,
                                                         std::string_view warn_as = "Compression",
                                                         std::string_view what = "flux gzip",
                                                         std::size_t max_bytes = MAX_DECOMPRESSED_BYTES);
[[nodiscard]] std::string zstd_compress(std::string_view bytes, int level = 3);
[[nodiscard]] std::optional<std::string> zstd_decompress(std::string_view bytes,
                                                         std::string_view warn_as = "Compression",
                                                         std::string_view what = "flux zstd",
                                                         std::size_t max_bytes = MAX_DECOMPRESSED_BYTES);

// Files: reads are silent when the file is missing (nullopt), warn when it is damaged;
// writes are atomic.
[[nodiscard]] std::optional<std::string> read_gzip_file(const std::filesystem::path& path,
                                                        std::string_view warn_as = "Compression",
                                                        std::size_t max_bytes = MAX_DECOMPRESSED_BYTES);
[[nodiscard]] bool write_gzip_file(const std::filesystem::path& path, std::string_view bytes,
                                   std::string_view warn_as = "Compression", int level = 6);
[[nodiscard]] std::optional<std::string> read_zstd_file(const std::filesystem::path& path,
                                                        std::string_view warn_as = "Compression",
                                                        std::size_t max_bytes = MAX_DECOMPRESSED_BYTES);
[[nodiscard]] bool write_zstd_file(const std::filesystem::path& path, std::string_view bytes,
                                   std::string_view warn_as = "Compression", int level = 3);

}  // namespace engine::io
