/*
 * Decides whether a path stays within a folder. Both public checks work on canonical paths, links
 * resolved, which lies_inside compares part by part. file_inside first refuses a relative path on
 * its text alone, then relies on lies_inside to catch a link leading out.
 */
#include "engine/assets/data_file.h"

#include <system_error>

namespace fs = std::filesystem;

namespace engine::assets {

namespace {

std::optional<fs::path> canonical_of(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    return full;
}

}  // namespace

bool lies_inside(const fs::path& folder, const fs::path& path) {
    const std::optional<fs::path> base = canonical_of(folder);
    const std::optional<fs::path> full = canonical_of(path);
    if (!base || !full) return false;
    // Compared part by part, so that "/data2" does not pass as inside "/data".
    auto b = base->begin();
    auto f = full->begin();
    for (; b != base->end(); ++b, ++f) {
        if (b->empty()) continue;  // the trailing separator of a folder path
        if (f == full->end() || *b != *f) return false;
    }
    // A path equal to the folder itself also counts as inside.
    return true;
}

std::optional<fs::path> file_inside(const fs::path& folder, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path rel{std::string(relative)};
    // On Windows "C:x" is not absolute, yet joining it could replace the folder, hence the
    // separate root checks.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    // Even "a/../b.glb" is refused. This has to run before lexically_normal, which would fold the
    // ".." away.
    for (const fs::path& part : rel) {
        if (part == "..") return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    const std::optional<fs::path> full = canonical_of(folder / rel.lexically_normal());
    if (!full || !lies_inside(folder, *full)) return std::nullopt;
    return full;
}

}  // namespace engine::assets
