// gzip and zstd: any stream decompresses or is refused without a fault, never past the cap
// the caller gives; and any input compresses and comes back the same.

#include <cstdint>

#include "engine/io/compression.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Small enough that streams reaching it are found quickly.
constexpr std::size_t CAP = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    for (const auto& out : {engine::io::gzip_decompress(input, "Fuzz", "gzip", CAP),
                            engine::io::zstd_decompress(input, "Fuzz", "zstd", CAP)}) {
        if (out && out->size() > CAP) fuzz::broken("sortie au-delà de la limite");
    }
    if (engine::io::gzip_decompress(engine::io::gzip_compress(input, 1)) != input)
        fuzz::broken("gzip ne rend pas l'entrée");
    if (engine::io::zstd_decompress(engine::io::zstd_compress(input, 1)) != input)
        fuzz::broken("zstd ne rend pas l'entrée");
    return 0;
}
