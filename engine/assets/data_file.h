#pragma once
// Model files and the files they name are read only from inside one folder (the data folder
// in the game): a relative path that is empty, absolute, climbs out with "..", or leads out
// through a link is refused, silently, so that the caller gives its own warning.

#include <filesystem>
#include <optional>
#include <string_view>

namespace engine::assets {

// The canonical form of `relative` inside `folder`, nullopt when it is refused or `folder`
// does not exist. The file itself need not exist.
[[nodiscard]] std::optional<std::filesystem::path> file_inside(const std::filesystem::path& folder,
                                                               std::string_view relative);
// Whether an absolute or relative (to the working folder) path lies inside `folder`, links
// resolved.
[[nodiscard]] bool lies_inside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace engine::assets
