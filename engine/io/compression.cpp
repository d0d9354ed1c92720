#include "engine/io/compression.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

constexpr int GZIP_WINDOW_BITS = 15 + 16;  // deflate window of 32 KiB, gzip wrapper
constexpr std::size_t CHUNK = 1 << 16;

std::optional<std::string> damaged(std::string_view warn_as, std::string_view what,
                                   std::string_view reason) {
    log::warning(warn_as, std::string(what) + " endommagé (" + std::string(reason) + ")");
    return std::nullopt;
}

// Appends a chunk of output unless it would take the output past `max_bytes`. The storage is
// grown by hand so that it never reserves more than the cap either.
bool append_capped(std::string& out, const char* data, std::size_t n, std::size_t max_bytes) {
    if (n > max_bytes - out.size()) return false;
    const std::size_t needed = out.size() + n;
    if (needed > out.capacity()) {
        const std::size_t doubled = out.capacity() > max_bytes / 2 ? max_bytes : 2 * out.capacity();
        out.reserve(std::min(std::max(doubled, needed), max_bytes));
    }
    out.append(data, n);
    return true;
}

// zstd's own smallest window and the largest its decoder accepts by default (powers of two).
constexpr int ZSTD_SMALLEST_WINDOW_LOG = 10;
constexpr int ZSTD_DEFAULT_WINDOW_LOG_MAX = 27;

// Smallest zstd window (as a power of two) that a frame whose output fits `max_bytes` needs:
// a frame asking for a larger one is refused before the decoder allocates it.
int window_log_for(std::size_t max_bytes) {
    int log = ZSTD_SMALLEST_WINDOW_LOG;
    while (log < ZSTD_DEFAULT_WINDOW_LOG_MAX && (std::size_t{1} << log) < max_bytes) ++log;
    return log;
}

struct InflateGuard {
    z_stream* stream;
    ~InflateGuard() { inflateEnd(stream); }
};

struct DStreamFree {
    void operator()(ZSTD_DStream* s) const { ZSTD_freeDStream(s); }
};

struct DCtxFree {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// The decoded size the frames of `bytes` declare, when it is whole frames each declaring it.
std::optional<std::size_t> zstd_declared_size(std::string_view bytes) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const char* frame = bytes.data() + at;
        const std::size_t left = bytes.size() - at;
        const unsigned long long size = ZSTD_getFrameContentSize(frame, left);
        if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
        const std::size_t packed = ZSTD_findFrameCompressedSize(frame, left);
        if (ZSTD_isError(packed) || packed == 0) return std::nullopt;
        if (size > SIZE_MAX - total) return std::nullopt;
        total += static_cast<std::size_t>(size);
        at += packed;
    }
    return total;
}

// A compressor answers nothing when it failed: the file is then left as it was.
bool write_compressed(const fs::path& path, std::string_view packed, std::string_view warn_as) {
    if (packed.empty()) {
        log::warning(warn_as, "écriture impossible (" + path.string() + " : compression)");
        return false;
    }
    return write_file_atomic(path, packed, warn_as);
}

}  // namespace

std::string gzip_compress(std::string_view bytes, int level) {
    if (bytes.size() > UINT32_MAX) return {};
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, GZIP_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string{};
}

std::optional<std::string> gzip_decompress(std::string_view bytes, std::string_view warn_as,
                                           std::string_view what, std::size_t max_bytes) {
    if (bytes.empty()) return damaged(warn_as, what, "vide");
    if (bytes.size() > UINT32_MAX) return damaged(warn_as, what, "trop grand");
    z_stream stream{};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) return damaged(warn_as, what, "zlib");
    InflateGuard guard{&stream};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[CHUNK];
    while (true) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return damaged(warn_as, what, stream.msg != nullptr ? stream.msg : "flux invalide");
        if (!append_capped(out, buffer, sizeof buffer - stream.avail_out, max_bytes))
            return damaged(warn_as, what, "trop grand");
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) return out;
            // Another gzip member follows.
            if (inflateReset(&stream) != Z_OK) return damaged(warn_as, what, "zlib");
            continue;
        }
        if (result == Z_BUF_ERROR && stream.avail_in == 0) return damaged(warn_as, what, "tronqué");
    }
}

std::string zstd_compress(std::string_view bytes, int level) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

std::optional<std::string> zstd_decompress(std::string_view bytes, std::string_view warn_as,
                                           std::string_view what, std::size_t max_bytes) {
    if (bytes.empty()) return damaged(warn_as, what, "vide");
    // Whole frames that all give their size (as ours do) decode in one go into output sized
    // once; anything else streams, growing the output within the cap.
    if (const std::optional<std::size_t> size = zstd_declared_size(bytes)) {
        if (*size > max_bytes) return damaged(warn_as, what, "trop grand");
        const std::unique_ptr<ZSTD_DCtx, DCtxFree> context(ZSTD_createDCtx());
        if (!context) return damaged(warn_as, what, "zstd");
        std::string out(*size, '\0');
        const std::size_t n = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), bytes.data(), bytes.size());
        if (ZSTD_isError(n)) return damaged(warn_as, what, ZSTD_getErrorName(n));
        if (n != out.size()) return damaged(warn_as, what, "tronqué");
        return out;
    }
    const std::unique_ptr<ZSTD_DStream, DStreamFree> stream(ZSTD_createDStream());
    if (!stream) return damaged(warn_as, what, "zstd");
    ZSTD_initDStream(stream.get());
    if (ZSTD_isError(ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, window_log_for(max_bytes))))
        return damaged(warn_as, what, "zstd");
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    std::string out;
    char buffer[CHUNK];
    std::size_t last = 1;  // 0 once the current frame is complete
    while (in.pos < in.size || last != 0) {
        ZSTD_outBuffer chunk{buffer, sizeof buffer, 0};
        const std::size_t before = in.pos;
        last = ZSTD_decompressStream(stream.get(), &chunk, &in);
        if (ZSTD_isError(last)) return damaged(warn_as, what, ZSTD_getErrorName(last));
        if (!append_capped(out, buffer, chunk.pos, max_bytes)) return damaged(warn_as, what, "trop grand");
        // All input used, the frame unfinished and nothing more to flush: cut short.
        if (last != 0 && in.pos == in.size && before == in.pos && chunk.pos < chunk.size)
            return damaged(warn_as, what, "tronqué");
    }
    return out;
}

std::optional<std::string> read_gzip_file(const fs::path& path, std::string_view warn_as,
                                          std::size_t max_bytes) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) return std::nullopt;
    return gzip_decompress(*bytes, warn_as, path.string(), max_bytes);
}

bool write_gzip_file(const fs::path& path, std::string_view bytes, std::string_view warn_as, int level) {
    return write_compressed(path, gzip_compress(bytes, level), warn_as);
}

std::optional<std::string> read_zstd_file(const fs::path& path, std::string_view warn_as,
                                          std::size_t max_bytes) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) return std::nullopt;
    return zstd_decompress(*bytes, warn_as, path.string(), max_bytes);
}

bool write_zstd_file(const fs::path& path, std::string_view bytes, std::string_view warn_as, int level) {
    return write_compressed(path, zstd_compress(bytes, level), warn_as);
}

}  // namespace engine::io
