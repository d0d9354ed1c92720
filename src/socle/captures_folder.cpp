#include "src/socle/captures_folder.h"

#include <system_error>

#include "engine/os/folders.h"

namespace game {

std::filesystem::path CapturesFolder::path() {
    std::filesystem::path data = engine::os::Folders::data_dir();
    // "data/" names the same folder as "data".
    if (!data.has_filename()) data = data.parent_path();
    std::error_code ec;
    std::filesystem::path base = std::filesystem::absolute(data, ec).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    return base.parent_path() / NAME;
}

}  // namespace game
