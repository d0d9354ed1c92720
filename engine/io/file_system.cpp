/*
 * Wraps stdio, POSIX calls and std::filesystem so that system errors come back as nullopt or
 * false. Failures that deserve a message go through one helper, which stays silent when the caller
 * gave no name. No state is kept between calls, so an answer about a path describes only the
 * moment it was asked.
 */
#include "engine/io/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

void warn(std::string_view warn_as, std::string_view what, const fs::path& path,
          std::string_view reason) {
    if (warn_as.empty()) return;
    log::warning(warn_as, std::string(what) + " (" + path.string() + " : " + std::string(reason) + ")");
}

// Seconds and nanoseconds are joined in 64 bits: 2 s and 5 ns give 2000000005. The cast comes
// before the product so that it is computed in 64 bits.
std::int64_t stat_mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path, std::string_view warn_as) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        warn(warn_as, "lecture impossible", path, std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        // A folder opens but does not read (EISDIR).
        warn(warn_as, "lecture impossible", path, "erreur de lecture");
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<DirEntry>> list_dir(const fs::path& dir, std::string_view warn_as) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        warn(warn_as, "dossier illisible", dir, ec.message());
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A failed step also ends the loop, so the error is tested again below. A listing cut
        // short is dropped whole, never returned as if complete.
        if (ec) break;
        DirEntry entry;
        entry.name = it->path().filename().string();
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder. An entry that cannot be
        // examined, such as a broken link, is still listed, with size and time left at 0.
        if (::stat(it->path().c_str(), &st) == 0) {
            entry.is_dir = S_ISDIR(st.st_mode);
            entry.size = entry.is_dir ? 0 : static_cast<std::uintmax_t>(st.st_size);
            entry.modified_ns = stat_mtime_ns(st);
        }
        entries.push_back(std::move(entry));
    }
    if (ec) {
        warn(warn_as, "dossier illisible", dir, ec.message());
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

bool make_dirs(const fs::path& dir, std::string_view warn_as) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::error_code status_ec;
    // The state of the disk decides, not the result of the creation: a folder that was already
    // there counts as success. `ec` only supplies the reason for the warning.
    if (fs::is_directory(dir, status_ec)) return true;
    warn(warn_as, "création du dossier impossible", dir, ec ? ec.message() : "pas un dossier");
    return false;
}

bool file_exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool dir_exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool remove_file(const fs::path& path, std::string_view warn_as) {
    // A file already absent is the wanted result, so ENOENT counts as success.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    warn(warn_as, "suppression impossible", path, std::strerror(errno));
    return false;
}

bool move_file(const fs::path& from, const fs::path& to, std::string_view warn_as) {
    // rename replaces an existing target in one step, and fails when the two paths lie on
    // different file systems.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    warn(warn_as, "déplacement impossible", from, std::string(std::strerror(errno)) + " -> " + to.string());
    return false;
}

std::optional<std::int64_t> modified_ns(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stat_mtime_ns(st);
}

}  // namespace engine::io
