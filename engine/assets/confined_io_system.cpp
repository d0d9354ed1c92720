#include "engine/assets/confined_io_system.h"

#include <string_view>

#include "engine/assets/data_file.h"

namespace engine::assets {

bool ConfinedIoSystem::Exists(const char* file) const {
    return file && lies_inside(folder_, file) && Assimp::DefaultIOSystem::Exists(file);
}

Assimp::IOStream* ConfinedIoSystem::Open(const char* file, const char* mode) {
    // Reading only: a model never has a reason to write.
    if (!file || !mode || std::string_view(mode).find_first_of("wa+") != std::string_view::npos) return nullptr;
    if (!lies_inside(folder_, file)) return nullptr;
    return Assimp::DefaultIOSystem::Open(file, mode);
}

}  // namespace engine::assets
