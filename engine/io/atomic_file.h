#pragma once
// Atomic writes: the bytes go to "<name>.tmp", which is flushed to disk and then renamed over
// "<name>". A crash leaves either the old file or the new one, never a half-written one. On
// any failure the old file stays as it was, the ".tmp" is removed, a warning is logged and
// the result is false.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace engine::io {

struct AtomicWriteOptions {
    bool keep_backup = false;  // move the previous file to "<name>.bak" before the rename
    bool make_parent = true;   // create the parent folder when missing
};

// `warn_as` names the class in the warning ("SaveGame : écriture impossible (...)").
[[nodiscard]] bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                     std::string_view warn_as, AtomicWriteOptions options = {});

// The companion names used by the write.
[[nodiscard]] std::filesystem::path tmp_path_of(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path bak_path_of(const std::filesystem::path& path);

// A seam for tests: makes the next atomic writes of the calling thread fail at one step,
// as a full disk or a pulled drive would.
enum class AtomicWriteFault {
    none,     // writes behave normally
    midway,   // the data write fails after half of the bytes
    sync,     // the flush to disk fails
    rename,   // the final rename fails
};
void set_atomic_write_fault_for_tests(AtomicWriteFault fault);

}  // namespace engine::io
