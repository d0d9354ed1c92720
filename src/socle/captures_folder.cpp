#include "src/socle/captures_folder.h"

#include <algorithm>
#include <system_error>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"

namespace game {

std::filesystem::path CapturesFolder::path() {
    std::error_code ec;
    // A run that must not share its pictures (the test suite's, side by side) names its own.
    if (const auto arg = engine::os::UserArgs::current().value_of(OPTION); arg && !arg->empty()) {
        const std::filesystem::path own = std::filesystem::absolute(*arg, ec).lexically_normal();
        return own.has_filename() ? own : own.parent_path();
    }
    std::filesystem::path data = engine::os::Folders::data_dir();
    // "data/" names the same folder as "data".
    if (!data.has_filename()) data = data.parent_path();
    std::filesystem::path base = std::filesystem::absolute(data, ec).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    return base.parent_path() / NAME;
}

bool CapturesFolder::is_safe_name(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

}  // namespace game
