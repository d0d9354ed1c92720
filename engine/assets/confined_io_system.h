#pragma once
// The file access assimp is given while it reads a model: the file system as usual, except
// that nothing outside one folder can be opened, whatever the model names (buffers, images,
// other files).

#include <filesystem>

#include <assimp/DefaultIOSystem.h>

namespace engine::assets {

class ConfinedIoSystem : public Assimp::DefaultIOSystem {
public:
    explicit ConfinedIoSystem(std::filesystem::path folder) : folder_(std::move(folder)) {}

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

private:
    std::filesystem::path folder_;
};

}  // namespace engine::assets
