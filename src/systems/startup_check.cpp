/*
 * Gives a verdict on the data folder and turns a bad one into messages and, if need be, an exit.
 * run() asks problem(), whose empty string means usable, and logs the lines of hint() as errors
 * otherwise. The tests build on one another and stop at the first failure, so one cause is
 * reported at a time.
 */
#include "src/systems/startup_check.h"

#include <cstdio>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "src/systems/play_zone.h"

namespace fs = std::filesystem;

namespace game {
namespace {

constexpr std::string_view LOG_PREFIX = "StartupCheck : ";

// Whether some file of the tiles folder is a prepared tile of the play zone. The folder is
// listed once: the zone may be far larger than the files there.
bool has_zone_tile(const fs::path& tiles) {
    // A folder that cannot be listed counts as one without tiles.
    const auto listing = engine::io::list_dir(tiles);
    if (!listing) return false;
    const std::string prefix = engine::format("tile_%d_", engine::map::ZOOM);
    for (const engine::io::DirEntry& entry : *listing) {
        int x = 0;
        int y = 0;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        if (entry.is_dir || entry.name.rfind(prefix, 0) != 0) continue;
        // After the prefix, "12_34" followed by an extension gives x 12 and y 34; what comes after
        // the second number is not looked at. One tile inside the zone is enough, so the search
        // ends at the first.
        if (std::sscanf(entry.name.c_str() + prefix.size(), "%d_%d", &x, &y) == 2 && PlayZone::has_tile(x, y)) return true;
    }
    return false;
}

std::string joined(const std::vector<fs::path>& folders) {
    std::string out;
    for (const fs::path& f : folders) {
        if (!out.empty()) out += ", ";
        out += f.string();
    }
    return out;
}

}  // namespace

std::string StartupCheck::problem() {
    const fs::path dir = engine::os::Folders::data_dir();
    if (!engine::io::dir_exists(dir)) return "dossier de données introuvable";
    if (PlayZone::tile_count() == 0) {
        return engine::format("zone de jeu sans tuile (%s absent, illisible ou vide)",
                              (dir / PlayZone::FILE_NAME).c_str());
    }
    const fs::path tiles = dir / TILES_DIR;
    if (!has_zone_tile(tiles)) return engine::format("aucune tuile préparée de la zone de jeu dans %s", tiles.c_str());
    return {};
}

std::vector<std::string> StartupCheck::hint(std::string_view problem, const std::vector<fs::path>& searched) {
    std::string prefix(LOG_PREFIX);
    return {
        prefix + "la ville ne peut pas être construite : " + std::string(problem),
        prefix + "dossiers de données cherchés : " + joined(searched),
        prefix + "lancez ./setup.sh dans le dossier du jeu pour générer les données de la ville, "
                 "ou indiquez leur dossier avec --data-dir=DOSSIER",
    };
}

bool StartupCheck::run(engine::SceneTree& tree, bool automated, bool runs_scenarios) {
    const std::string found = problem();
    if (found.empty()) return true;
    const engine::os::FolderInputs inputs = engine::os::Folders::process_inputs();
    for (const std::string& line : hint(found, engine::os::Folders::data_dir_candidates(inputs))) {
        engine::log::error_line(line);
    }
    // A run that is not automated gets no quit request: the caller learns of the problem from the
    // false and decides what happens next.
    if (!automated) return false;
    if (runs_scenarios) {
        engine::log::report("SCENARIO FAIL démarrage: " + found + " (générer les données : ./setup.sh)");
    }
    tree.quit(EXIT_CODE);
    return false;
}

}  // namespace game
