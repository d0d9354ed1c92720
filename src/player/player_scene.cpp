/*
 * Assembles the player node and supplies its model and clips, either through a child node that
 * loads them in the background or by reading them on the spot. Both ways fill a table of loaded
 * scenes keyed by file name, which source_of wraps into functions that make new nodes on demand.
 * In the background case the loader starts when it becomes ready, counts the arrivals, hands the
 * source to its parent and removes itself.
 */
#include "src/player/player_scene.h"

#include <map>
#include <string>

#include "engine/assets/model_loader.h"
#include "src/player/camera_proximity.h"
#include "src/player/player.h"
#include "src/player/player_rain_cover.h"

namespace game {

namespace {

using SceneRef = std::shared_ptr<engine::assets::ModelScene>;
using SceneTable = std::map<std::string, SceneRef, std::less<>>;

std::string relative(std::string_view file) { return std::string(PlayerClips::FOLDER) + std::string(file); }

PlayerModelSource source_of(const std::shared_ptr<SceneTable>& scenes) {
    PlayerModelSource source;
    const auto character = scenes->find(PlayerClips::CHARACTER_FILE);
    // With no character scene the character function stays unset, so whoever uses the source must
    // test it before calling.
    if (character != scenes->end() && character->second) {
        SceneRef scene = character->second;
        source.character = [scene] { return scene->instantiate(); };
    }
    // The function shares ownership of the table, which therefore lives as long as the source
    // does. A file that is unknown or has no scene yields null.
    source.clip_file = [scenes](std::string_view file) -> std::unique_ptr<engine::Node3D> {
        const auto it = scenes->find(file);
        return it == scenes->end() || !it->second ? nullptr : it->second->instantiate();
    };
    return source;
}

// Reads the character and its clip files on the workers, all at once, and hands them to the
// body when the last one is in; then leaves.
class PlayerModelLoader : public engine::Node {
public:
    PlayerModelLoader() : Node("PlayerModelLoader") {}

protected:
    void _ready() override {
        std::vector<std::string_view> files{PlayerClips::CHARACTER_FILE};
        for (const PlayerClipFile& row : PlayerClips::TABLE) files.push_back(row.file);
        // The full count is set before the first request, so an early arrival cannot bring it to
        // zero while others are still to be asked for.
        pending_ = static_cast<int>(files.size());
        // The callbacks hold a reference that can expire, not a bare pointer, because the loader
        // may be freed before a file arrives.
        const engine::ObjectRef<PlayerModelLoader> self(this);
        for (std::string_view file : files) {
            (void)engine::assets::ModelLoader::load(relative(file), [self, name = std::string(file)](SceneRef scene, const std::string&) {
                if (PlayerModelLoader* loader = self.get()) loader->arrived(name, std::move(scene));
            });
        }
    }

private:
    void arrived(const std::string& file, SceneRef scene) {
        (*scenes_)[file] = std::move(scene);
        // An empty scene counts as an arrival too, so one file without a result does not hold back
        // the rest. With four files, the fourth call gets past this line.
        if (--pending_ > 0) return;
        if (auto* player = dynamic_cast<Player*>(parent())) player->model_files_ready(source_of(scenes_));
        queue_free();
    }

    std::shared_ptr<SceneTable> scenes_ = std::make_shared<SceneTable>();
    int pending_ = 0;
};

}  // namespace

PlayerModelSource PlayerScene::data_folder_source() {
    auto scenes = std::make_shared<SceneTable>();
    (*scenes)[std::string(PlayerClips::CHARACTER_FILE)] = engine::assets::ModelLoader::load_now(relative(PlayerClips::CHARACTER_FILE));
    // The files are read one after the other, and the caller waits for all of them.
    for (const PlayerClipFile& row : PlayerClips::TABLE) {
        (*scenes)[std::string(row.file)] = engine::assets::ModelLoader::load_now(relative(row.file));
    }
    return source_of(scenes);
}

std::unique_ptr<Player> PlayerScene::build() {
    auto player = std::make_unique<Player>();
    // The body is told to wait before the loader is attached, so it is already waiting when the
    // files come in.
    player->await_model_files();
    player->emplace_child<PlayerModelLoader>();
    player->emplace_child<CameraProximity>();
    player->emplace_child<PlayerRainCover>();
    return player;
}

}  // namespace game
