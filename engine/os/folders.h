#pragma once
// The game's two folders. The data folder (read only): "--data-dir=PATH", else
// $BRUMALINE_DATA_DIR, else the folder "data" next to the executable, else "data" in the
// executable's parent folder. The user data folder (writable, created on first use):
// "--user-dir=PATH", else $XDG_DATA_HOME/brumaline, else ~/.local/share/brumaline.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/os/user_args.h"

namespace engine::os {

// What the folder rules look at; tests give their own.
struct FolderInputs {
    UserArgs args;                                                      // user arguments
    std::function<std::optional<std::string>(std::string_view)> env;    // environment lookup
    std::filesystem::path executable_dir;                               // folder of the executable
};

class Folders {
public:
    // The process's own inputs: UserArgs::current(), the environment, /proc/self/exe.
    [[nodiscard]] static FolderInputs process_inputs();

    // The rules themselves, without side effects (nothing is created).
    [[nodiscard]] static std::filesystem::path resolve_data_dir(const FolderInputs& in);
    // The folders the data folder rule looks at, in order: the one named by "--data-dir=" or
    // $BRUMALINE_DATA_DIR alone, else "data" beside the executable and in its parent folder.
    [[nodiscard]] static std::vector<std::filesystem::path> data_dir_candidates(const FolderInputs& in);
    [[nodiscard]] static std::filesystem::path resolve_user_dir(const FolderInputs& in);

    // The process-wide folders, resolved on first use from process_inputs(); the user data
    // folder is created then. Safe from any thread.
    [[nodiscard]] static std::filesystem::path data_dir();
    [[nodiscard]] static std::filesystem::path user_dir();
    // Forgets the resolved folders so that the next use resolves them again (tests).
    static void reset();

    // `relative` inside the data or user folder; nullopt with a warning when it is empty,
    // absolute or has a ".." component, so that no data value can reach outside the folder.
    [[nodiscard]] static std::optional<std::filesystem::path> data_path(std::string_view relative);
    [[nodiscard]] static std::optional<std::filesystem::path> user_path(std::string_view relative);
    // The same check against any base folder.
    [[nodiscard]] static std::optional<std::filesystem::path> join_inside(
        const std::filesystem::path& base, std::string_view relative);
};

}  // namespace engine::os
