/*
 * Finds the data and user folders, remembers them for the process and builds paths inside them.
 * The resolve functions work from the inputs they are handed; data_dir() and user_dir() pass them
 * the process's own and keep the answer under one mutex until reset(). Paths given by callers go
 * through join_inside(), which judges the text alone and does not look at the disk.
 */
#include "engine/os/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <system_error>

#include "engine/core/log.h"
#include "engine/os/environment.h"

namespace fs = std::filesystem;

namespace engine::os {
namespace {

constexpr std::string_view LOG_CLASS = "Folders";

// One lock guards both paths; an empty optional means not resolved yet.
struct Resolved {
    std::mutex lock;
    std::optional<fs::path> data;
    std::optional<fs::path> user;
};

// Never destroyed: worker tasks still running while the process exits may resolve a path after
// the statics made later than the worker pool are gone.
Resolved& resolved() {
    static Resolved* const r = new Resolved;
    return *r;
}

// An option or variable holding an empty text counts as not set, so the next rule applies.
std::optional<std::string> non_empty(std::optional<std::string> value) {
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Falls back to the path as given when the current folder cannot be read, rather than throwing.
fs::path absolute_or_same(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return ec ? p : abs.lexically_normal();
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

fs::path executable_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return exe.parent_path();
    // This call resets `ec`, so the failed symlink read above does not count in the test below.
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::path(".") : cwd;
}

fs::path home_dir(const FolderInputs& in) {
    // HOME wins over the password database; "." is the last resort when neither names a folder.
    if (std::optional<std::string> home = non_empty(in.env("HOME"))) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return ".";
}

}  // namespace

FolderInputs Folders::process_inputs() {
    return FolderInputs{UserArgs::current(), [](std::string_view name) { return env_value(name); },
                        executable_dir()};
}

// The list has at least one entry, which resolve_data_dir() relies on when it takes the front. An
// executable in /opt/game/bin gives /opt/game/bin/data, then /opt/game/data.
std::vector<fs::path> Folders::data_dir_candidates(const FolderInputs& in) {
    if (std::optional<std::string> arg = non_empty(in.args.value_of("--data-dir=")))
        return {absolute_or_same(*arg)};
    if (std::optional<std::string> env = non_empty(in.env("BRUMALINE_DATA_DIR")))
        return {absolute_or_same(*env)};
    return {absolute_or_same(in.executable_dir / "data"),
            absolute_or_same(in.executable_dir.parent_path() / "data")};
}

fs::path Folders::resolve_data_dir(const FolderInputs& in) {
    const std::vector<fs::path> candidates = data_dir_candidates(in);
    // A folder named on purpose is used even when missing; otherwise the first that exists.
    for (const fs::path& dir : candidates) {
        if (is_dir(dir)) return dir;
    }
    // Reached when no candidate exists: the result is the named folder, or the one beside the
    // executable, and data_dir() warns about it.
    return candidates.front();
}

fs::path Folders::resolve_user_dir(const FolderInputs& in) {
    if (std::optional<std::string> arg = non_empty(in.args.value_of("--user-dir=")))
        return absolute_or_same(*arg);
    // The XDG rules ignore a relative value.
    if (std::optional<std::string> xdg = non_empty(in.env("XDG_DATA_HOME"));
        xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg) / "brumaline";
    return absolute_or_same(home_dir(in) / ".local" / "share" / "brumaline");
}

fs::path Folders::data_dir() {
    Resolved& r = resolved();
    // Held through the whole resolution, so threads arriving together resolve once and get the
    // same path. They receive copies, which a later reset() does not touch.
    std::lock_guard guard(r.lock);
    if (!r.data) {
        r.data = resolve_data_dir(process_inputs());
        if (!is_dir(*r.data))
            log::warning(LOG_CLASS, "dossier de données introuvable (" + r.data->string() + ")");
    }
    return *r.data;
}

fs::path Folders::user_dir() {
    Resolved& r = resolved();
    std::lock_guard guard(r.lock);
    if (!r.user) {
        r.user = resolve_user_dir(process_inputs());
        std::error_code ec;
        // The path is kept even if creation fails, so the warning comes once and later calls
        // return the same folder.
        fs::create_directories(*r.user, ec);
        if (ec || !is_dir(*r.user))
            log::warning(LOG_CLASS, "dossier utilisateur impossible à créer (" + r.user->string() +
                                        " : " + ec.message() + ")");
    }
    return *r.user;
}

void Folders::reset() {
    Resolved& r = resolved();
    std::lock_guard guard(r.lock);
    r.data.reset();
    r.user.reset();
}

std::optional<fs::path> Folders::data_path(std::string_view relative) {
    return join_inside(data_dir(), relative);
}

std::optional<fs::path> Folders::user_path(std::string_view relative) {
    return join_inside(user_dir(), relative);
}

std::optional<fs::path> Folders::join_inside(const fs::path& base, std::string_view relative) {
    const auto refuse = [&](std::string_view why) -> std::optional<fs::path> {
        log::warning(LOG_CLASS, "chemin refusé, " + std::string(why) + " (" + std::string(relative) + ")");
        return std::nullopt;
    };
    if (relative.empty()) return refuse("vide");
    if (relative.find('\0') != std::string_view::npos) return refuse("caractère nul");
    const fs::path rel{std::string(relative)};
    // Joining an absolute path with operator/ would drop `base` altogether, so it is refused
    // before the join.
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return refuse("absolu");
    for (const fs::path& part : rel) {
        // Tested before normalising, which would fold "a/../b" into "b" and hide the "..". Whole
        // components are compared, so a name like "a..b" passes.
        if (part == "..") return refuse("il sort du dossier");
    }
    const fs::path clean = rel.lexically_normal();
    // "." (or "./") names the folder itself.
    if (clean.empty() || clean == ".") return base;
    return base / clean;
}

}  // namespace engine::os
