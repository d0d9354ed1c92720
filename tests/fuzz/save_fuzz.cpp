// The save file and its companions: any "sauvegarde.json", ".tmp" and ".bak" read without a
// fault, and what is accepted describes itself and places the player.

#include <cstdint>

#include "src/profiles/save_game.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    fuzz::write_place();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::SaveGame;
    const std::vector<std::string_view> files = fuzz::parts(fuzz::bytes_of(data, size), 3);
    const std::filesystem::path path = fuzz::write(SaveGame::PATH, files[0]);
    const std::string names[] = {std::string(SaveGame::PATH) + ".tmp", std::string(SaveGame::PATH) + ".bak"};
    for (int i = 0; i < 2; ++i) {
        if (files[static_cast<std::size_t>(i) + 1].empty()) {
            fuzz::remove(names[i]);
        } else {
            (void)fuzz::write(names[i], files[static_cast<std::size_t>(i) + 1]);
        }
    }
    const engine::io::Json save = SaveGame::read(path);
    if (!save.is_object()) fuzz::broken("la sauvegarde lue n'est pas un dictionnaire");
    (void)SaveGame::summary(save);
    if (const auto player = save.find("player"); player != save.end()) (void)SaveGame::world_position(*player);
    (void)engine::io::dump_json(save);
    return 0;
}
