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
    std::string bytes;     // the whole decompressed file
    std::size_t body_at = 0;
    [[nodiscard]] std::string_view body() const { return std::string_view(bytes).substr(body_at); }
};

// Largest decompressed entry accepted (bytes); a bigger one is taken as damaged.
inline constexpr std::size_t MAX_CACHE_ENTRY_BYTES = std::size_t{256} << 20;

// The bytes of an entry file (both frames), empty when the header is too long or compression fails.
[[nodiscard]] std::string cache_entry_file(std::string_view header, std::string_view body);
// `warn_as` names the class in the warning of a failed write; false on failure.
[[nodiscard]] bool write_cache_entry(const std::filesystem::path& path, std::string_view header, std::string_view body,
                                     std::string_view warn_as);
// The header alone, or nullopt when the file is missing, damaged or not an entry.
[[nodiscard]] std::optional<std::string> read_cache_entry_header(const std::filesystem::path& path);
[[nodiscard]] std::optional<CacheEntry> read_cache_entry(const std::filesystem::path& path);
// The same from an entry file's bytes already in memory; `source` names them in warnings.
[[nodiscard]] std::optional<CacheEntry> parse_cache_entry(std::string_view file, const std::string& source);

}  // namespace engine::map
