/*
 * Replaces the whole content of a file by filling a sibling temporary and renaming it over the
 * target. write_file_atomic runs the steps in a fixed order: parent folder, temporary written and
 * flushed, optional move of the old file to its backup, rename, flush of the folder. The steps
 * share one WriteError, and the `ok &&` chain skips what follows a failure, so a failed write logs
 * a single warning naming the step that broke.
 */
#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

// Stays in force until the setter changes it, so a test must put it back to none or later writes
// of the same thread fail too.
thread_local AtomicWriteFault injected_fault = AtomicWriteFault::none;

struct WriteError {
    std::string step;    // what failed, in French
    std::string reason;  // the system's error text
};

// write() may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted by
// a signal is simply repeated. A return of 0 sets no errno and is reported as EIO.
bool write_all(int fd, std::string_view bytes, WriteError& error) {
    std::size_t limit = bytes.size();
    // With 10 bytes the limit is 5: the loop ends normally, then `done` < 10 reports a full disk.
    // Empty content has no half to lose and still succeeds.
    if (injected_fault == AtomicWriteFault::midway) limit = bytes.size() / 2;
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = {"écriture", std::strerror(n < 0 ? errno : EIO)};
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done < bytes.size()) {
        error = {"écriture", std::strerror(ENOSPC)};
        return false;
    }
    return true;
}

bool sync_and_close(int fd, WriteError& error) {
    const bool synced = injected_fault != AtomicWriteFault::sync && ::fsync(fd) == 0;
    // errno is kept here because close() below may overwrite it.
    const int sync_errno = injected_fault == AtomicWriteFault::sync ? EIO : errno;
    const bool closed = ::close(fd) == 0;
    if (!synced) error = {"mise sur disque", std::strerror(sync_errno)};
    else if (!closed) error = {"fermeture", std::strerror(errno)};
    return synced && closed;
}

// The rename itself is durable only once the folder's entry is on disk too.
void sync_parent(const fs::path& path) {
    // A bare file name has no parent path; its folder is the current one.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a failure here does not turn the write into an error.
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool write_tmp(const fs::path& tmp, std::string_view bytes, bool& opened, WriteError& error) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = {"ouverture", std::strerror(errno)};
        return false;
    }
    // Tells the caller that the temporary is now this write's own, to be removed if a later step
    // fails.
    opened = true;
    if (!write_all(fd, bytes, error)) {
        ::close(fd);
        return false;
    }
    return sync_and_close(fd, error);
}

// The previous file becomes the backup; true when it was moved there. When the move fails
// it stays in place, and the rename below replaces it all the same.
bool move_to_backup(const fs::path& path) {
    struct stat st {};
    // No previous file, as on a first write, means no backup and is not an error.
    if (::stat(path.c_str(), &st) != 0) return false;
    const fs::path bak = bak_path_of(path);
    ::unlink(bak.c_str());
    return std::rename(path.c_str(), bak.c_str()) == 0;
}

bool rename_into_place(const fs::path& tmp, const fs::path& path, WriteError& error) {
    if (injected_fault == AtomicWriteFault::rename) {
        error = {"renommage", std::strerror(EXDEV)};
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = {"renommage", std::strerror(errno)};
        return false;
    }
    return true;
}

bool ensure_parent(const fs::path& path, WriteError& error) {
    if (!path.has_parent_path()) return true;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The folder's presence decides, not the result of the creation, so one that already exists is
    // fine. When something other than a folder stands there, `ec` is clear and the fixed text is
    // used.
    if (fs::is_directory(path.parent_path(), ec)) return true;
    error = {"création du dossier", ec ? ec.message() : "pas un dossier"};
    return false;
}

}  // namespace

fs::path tmp_path_of(const fs::path& path) {
    fs::path tmp = path;
    // += adds to the name without a separator: "a.json" gives "a.json.tmp" in the same folder,
    // which lets the rename stay within one file system.
    tmp += ".tmp";
    return tmp;
}

fs::path bak_path_of(const fs::path& path) {
    fs::path bak = path;
    bak += ".bak";
    return bak;
}

bool write_file_atomic(const fs::path& path, std::string_view bytes, std::string_view warn_as,
                       AtomicWriteOptions options) {
    const fs::path tmp = tmp_path_of(path);
    WriteError error;
    bool opened = false;
    bool ok = !options.make_parent || ensure_parent(path, error);
    ok = ok && write_tmp(tmp, bytes, opened, error);
    // The old file moves only once the new bytes are complete and flushed.
    const bool backed_up = ok && options.keep_backup && move_to_backup(path);
    ok = ok && rename_into_place(tmp, path, error);
    if (!ok) {
        // The previous file goes back in place of its backup.
        if (backed_up) (void)std::rename(bak_path_of(path).c_str(), path.c_str());
        // A ".tmp" that this write did not open may be an earlier run's only copy: left alone.
        if (opened) ::unlink(tmp.c_str());
        log::warning(warn_as, "écriture impossible (" + path.string() + " : " + error.step + ", " +
                                  error.reason + ")");
        return false;
    }
    sync_parent(path);
    return true;
}

void set_atomic_write_fault_for_tests(AtomicWriteFault fault) { injected_fault = fault; }

}  // namespace engine::io
