/*
 * Packs a header and a body into one byte string of two zstd frames, and unpacks it again. Writing
 * reaches the disk only when both frames compressed. A header read decompresses the first frame
 * alone, after measuring those behind it; a full read decompresses everything into one buffer and
 * marks where the body starts. Both find the header through the same length prefix.
 */
#include "engine/map/cache_entry.h"

#include <zstd.h>

#include <cstdint>

#include "engine/io/atomic_file.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"

namespace engine::map {

namespace {

std::string length_prefix(std::size_t n) {
    std::string out(4, '\0');
    // Lowest byte first: a 300-byte header gives 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFFU);
    return out;
}

// The header inside decompressed bytes that begin with it; nullopt when they are too short.
std::optional<std::string> header_of(std::string_view bytes, std::size_t* body_start = nullptr) {
    if (bytes.size() < 4) return std::nullopt;
    std::size_t n = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could sign-extend over the higher
    // bits.
    for (int i = 0; i < 4; ++i) n |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[static_cast<size_t>(i)])) << (8 * i);
    // The size check above keeps this subtraction from wrapping; 4 + n could wrap where size_t has
    // 32 bits.
    if (bytes.size() - 4 < n) return std::nullopt;
    if (body_start) *body_start = 4 + n;
    return std::string(bytes.substr(4, n));
}

}  // namespace

std::string cache_entry_file(std::string_view header, std::string_view body) {
    // A longer length would lose its high bits in the four-byte prefix.
    if (header.size() > UINT32_MAX) return {};
    const std::string head = io::zstd_compress(length_prefix(header.size()) + std::string(header));
    const std::string tail = io::zstd_compress(body);
    if (head.empty() || tail.empty()) return {};
    return head + tail;
}

bool write_cache_entry(const std::filesystem::path& path, std::string_view header, std::string_view body,
                       std::string_view warn_as) {
    const std::string file = cache_entry_file(header, body);
    return !file.empty() && io::write_file_atomic(path, file, warn_as);
}

std::optional<std::string> read_cache_entry_header(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = io::read_file(path);
    if (!bytes) return std::nullopt;
    const std::size_t first = ZSTD_findFrameCompressedSize(bytes->data(), bytes->size());
    if (ZSTD_isError(first)) return std::nullopt;
    // The body must be whole frames too: a cut file is no entry, even with its header intact.
    for (std::size_t at = first; at < bytes->size();) {
        // This measures the frame without decompressing it, so read_cache_entry can still refuse a
        // body that passes here.
        const std::size_t frame = ZSTD_findFrameCompressedSize(bytes->data() + at, bytes->size() - at);
        if (ZSTD_isError(frame)) return std::nullopt;
        at += frame;
    }
    // A lone frame has no body frame behind it, so it is no entry.
    if (first == bytes->size()) return std::nullopt;
    const std::optional<std::string> head =
        io::zstd_decompress(std::string_view(*bytes).substr(0, first), "TileCache", path.string(), MAX_CACHE_ENTRY_BYTES);
    return head ? header_of(*head) : std::nullopt;
}

std::optional<CacheEntry> read_cache_entry(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = io::read_file(path);
    if (!bytes) return std::nullopt;
    return parse_cache_entry(*bytes, path.string());
}

std::optional<CacheEntry> parse_cache_entry(std::string_view file, const std::string& source) {
    std::optional<std::string> all = io::zstd_decompress(file, "TileCache", source, MAX_CACHE_ENTRY_BYTES);
    if (!all) return std::nullopt;
    std::size_t start = 0;
    std::optional<std::string> header = header_of(*all, &start);
    if (!header) return std::nullopt;
    // An offset stays valid when the buffer is moved; a view into a short string would not.
    return CacheEntry{std::move(*header), std::move(*all), start};
}

}  // namespace engine::map
