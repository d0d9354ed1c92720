#pragma once
// Plain file and folder operations. None of them throws; failures are answered with
// nullopt or false. Where a function takes `warn_as`, a failure is also logged as a warning
// under that class name ("ClassName : ..."); an empty `warn_as` keeps it silent, for
// callers that treat a missing file as normal.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::io {

struct DirEntry {
    std::string name;              // file or folder name, no path
    bool is_dir = false;           // a folder (or a link to one)
    std::uintmax_t size = 0;       // bytes; 0 for folders
    std::int64_t modified_ns = 0;  // last modification, ns since the Unix epoch
};

// The whole file as bytes, nullopt when it is missing or unreadable.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path,
                                                   std::string_view warn_as = {});
// Files and folders of `dir` (not recursive), sorted by name; nullopt when `dir` is missing
// or cannot be listed. "." and ".." are not listed.
[[nodiscard]] std::optional<std::vector<DirEntry>> list_dir(const std::filesystem::path& dir,
                                                            std::string_view warn_as = {});
// Creates `dir` and its missing parents; true when it exists as a folder afterwards.
[[nodiscard]] bool make_dirs(const std::filesystem::path& dir, std::string_view warn_as = {});

[[nodiscard]] bool file_exists(const std::filesystem::path& path);
[[nodiscard]] bool dir_exists(const std::filesystem::path& path);
// Removes a file (not a folder); true when it is gone afterwards, also when it never existed.
[[nodiscard]] bool remove_file(const std::filesystem::path& path, std::string_view warn_as = {});
// Renames a file onto `to` (replacing it), within one file system; true on success.
[[nodiscard]] bool move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                             std::string_view warn_as = {});
// Last modification time in ns since the Unix epoch, nullopt when the file is missing.
[[nodiscard]] std::optional<std::int64_t> modified_ns(const std::filesystem::path& path);

}  // namespace engine::io
