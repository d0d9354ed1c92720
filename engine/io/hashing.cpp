/*
 * Computes digests with OpenSSL's EVP interface and returns them as hexadecimal text. Bytes in
 * memory go through in a single update, while a file is fed to the context block by block. Both
 * ways end in the same finishing step, where an empty string means that OpenSSL failed.
 */
#include "engine/io/hashing.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace fs = std::filesystem;

namespace engine::io {
namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// unique_ptr does not call its deleter on a null pointer, so fclose is never given a failed fopen.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Two digits per byte, high half first: 0x3f gives "3f", and 0x05 keeps its leading zero.
std::string to_hex(const unsigned char* digest, unsigned int size) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (unsigned int i = 0; i < size; ++i) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 0xf];
    }
    return out;
}

// Ends the computation: the context takes no more data afterwards unless it is initialised again.
std::string finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) return {};
    return to_hex(digest, size);
}

std::string digest_hex(const EVP_MD* md, std::string_view bytes) {
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1)
        return {};
    return finish(ctx.get());
}

}  // namespace

std::string md5_hex(std::string_view bytes) { return digest_hex(EVP_md5(), bytes); }

std::string sha256_hex(std::string_view text) { return digest_hex(EVP_sha256(), text); }

std::optional<std::string> md5_file_hex(const fs::path& path) {
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    // Streamed, so that large tiles and heightmaps are not held in memory.
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (EVP_DigestUpdate(ctx.get(), buffer, got) != 1) return std::nullopt;
    }
    // A read error also ends the loop above; without this test the digest of a partial file would
    // be returned as valid.
    if (std::ferror(file.get()) != 0) return std::nullopt;
    std::string hex = finish(ctx.get());
    if (hex.empty()) return std::nullopt;
    return hex;
}

}  // namespace engine::io
