#pragma once
// A cache entry file: a header text and a body, compressed with zstd as two frames so that the
// header can be checked without decompressing the body. Once decompressed the file holds the
// header's length as a 32-bit little-endian integer, the header's bytes, then the body.
// Entries are written atomically (to "<name>.tmp", then renamed over the entry), so that a
// crash never leaves a truncated entry under its own name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::map {

struct CacheEntry {
    std::string header;
    std::string body;
};

// Largest decompressed entry accepted (bytes); a bigger one is taken as damaged.
inline constexpr std::size_t MAX_CACHE_ENTRY_BYTES = std::size_t{256} << 20;

// `warn_as` names the class in the warning of a failed write; false on failure.
[[nodiscard]] bool write_cache_entry(const std::filesystem::path& path, std::string_view header, std::string_view body,
                                     std::string_view warn_as);
// The header alone, or nullopt when the file is missing, damaged or not an entry.
[[nodiscard]] std::optional<std::string> read_cache_entry_header(const std::filesystem::path& path);
[[nodiscard]] std::optional<CacheEntry> read_cache_entry(const std::filesystem::path& path);

}  // namespace engine::map
