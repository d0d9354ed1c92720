#pragma once
// What the fuzz targets share: nothing logged, a scratch folder of their own as the data and
// user folders, files written into it, inputs cut into parts, and a loud stop when a property
// of the code under test does not hold.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"

namespace fuzz {

// The process's scratch folder, created on first use and removed at exit (kept alive until
// then on purpose, so that the removal still finds its name).
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path* const dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("brumaline_fuzz_" + std::to_string(getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return d;
    }();
    return *dir;
}

// Silences the log and points the data and user folders at the scratch folder.
inline void set_up() {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    engine::os::UserArgs::set_current(engine::os::UserArgs(
        {"--data-dir=" + scratch().string(), "--user-dir=" + scratch().string()}));
    engine::os::Folders::reset();
}

// Replaces `relative` in the scratch folder with `bytes`.
inline std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) {
    const std::filesystem::path path = scratch() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A place in the scratch data folder whose start point is in the centre of Nantes, for the
// loaders that check positions against it.
inline void write_place() {
    write("lieux/defaut.json", R"({"lieu": "nantes"})");
    write("lieux/nantes/lieu.json", R"({"nom": "Nantes", "repere": {"lon": -1.558, "lat": 47.213},
        "depart": {"lon": -1.5536, "lat": 47.2131}})");
}

inline void remove(const std::filesystem::path& relative) {
    std::error_code ec;
    std::filesystem::remove(scratch() / relative, ec);
}

// The input cut at NUL bytes into exactly `count` parts (JSON texts hold no NUL); the last
// part keeps any further NUL, missing parts are empty.
inline std::vector<std::string_view> parts(std::string_view input, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        out.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    out.push_back(input);
    out.resize(count);
    return out;
}

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property failed: the fuzzer keeps the input that did it.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "propriété non tenue : %s\n", what);
    std::abort();
}

}  // namespace fuzz
