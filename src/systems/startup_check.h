#pragma once
// StartupCheck: before anything is built, whether the data folder can make a city at all: the
// folder exists, its play zone ("zone.json") has tiles, and some tile of the zone is prepared.
// When it cannot, the player is told at once what is wrong, which folders were searched and
// what makes the data (./setup.sh); an automated run stops there with its own exit code rather
// than waiting for the loading screen's stall guard.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneTree;
}

namespace game {

class StartupCheck {
public:
    // Exit code of an automated run whose data folder or play zone is unusable.
    static constexpr int EXIT_CODE = 4;
    // Folder of the prepared map tiles, in the data folder.
    static constexpr std::string_view TILES_DIR = "tiles3d/twm";

    // What makes the process's data folder unusable, "" when it can make a city.
    [[nodiscard]] static std::string problem();
    // The lines that tell the player: the problem, every folder searched, the remedy.
    [[nodiscard]] static std::vector<std::string> hint(std::string_view problem,
                                                       const std::vector<std::filesystem::path>& searched);
    // Checks the process's data folder. On a problem the hint is logged and, for an automated
    // run, the tree is asked to quit with EXIT_CODE; a run of scenarios also prints its failure
    // line. True when the data folder is usable.
    static bool run(engine::SceneTree& tree, bool automated, bool runs_scenarios);
};

}  // namespace game
