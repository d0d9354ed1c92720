#pragma once
// PlayerScene: the player as the main scene holds it: the body with its camera proximity and
// rain-cover nodes, and the character "assets/models/player/player.fbx" with its clip files,
// read on the workers once the body is in the scene and set up on the main thread when the
// last one is in (the body walks meanwhile, unseen).

#include <memory>

namespace game {

class Player;
struct PlayerModelSource;

class PlayerScene {
public:
    [[nodiscard]] static std::unique_ptr<Player> build();
    // The character and clip files of the data folder, read now (any thread).
    [[nodiscard]] static PlayerModelSource data_folder_source();
};

}  // namespace game
