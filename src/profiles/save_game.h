#pragma once
// SaveGame: turns the state of a game into a save file and back. A snapshot collects the
// player (and the car driven), the world clock and weather, the money and the sections the
// other areas give through to_save(); the file is written atomically with a backup, read back
// with a fall-back to its ".tmp" and ".bak" companions, validated and migrated from older
// versions, and restored part by part in a fixed order.
//
// The file used is the one the content policy names (ContentPolicy::save_path()). Automated
// runs neither save nor load: callers ask enabled() before any save or load of the player's
// game. Static service without state. Main thread only.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/os/user_args.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/contracts/save_section.h"
#include "src/systems/contracts/world_clock.h"

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

namespace game {

class Wallet;

// What a snapshot is made of; the sections left out are looked up in the tree.
struct SnapshotSources {
    const PlayerCharacter* player = nullptr;  // the player, or none
    const WorldClock* cycle = nullptr;        // the day and night cycle, or none
    std::string place{};                    // name of the place of the save, "" for none
    const SaveSection* wallet = nullptr;    // else the global node "Wallet"
    const SaveSection* rides = nullptr;     // else the first node of group "rides"
    const SaveSection* missions = nullptr;  // else the first node of group "missions"
};

// Where a load puts things back; the ones left out are looked up in the tree.
struct LoadTargets {
    WorldClock* cycle = nullptr;             // else the first node of group "day_night"
    PlayerCharacter* player = nullptr;       // else the first node of group "player"
    engine::Node* vehicles_root = nullptr;   // the root of the drivable cars, or none
};

// Walkable height (m) at a world x/z. Safe to call on the main thread.
using WalkableHeightSource = double (*)(glm::dvec2 xz);

class SaveGame {
public:
    // The single save, in the user data folder.
    static constexpr std::string_view PATH = "sauvegarde.json";
    static constexpr std::string_view FORMAT = "tarvenol";
    static constexpr int VERSION = 3;
    static constexpr int MIN_VERSION = 1;
    // Arguments that make an automated run ("--perf" stands for its own family only).
    static constexpr std::array<std::string_view, 5> AUTOMATION_ARGS = {
        "--scenario", "--capture", "--quit-after-startup", "--quit-after-map", "--perf"};
    // A saved player this far from the place's start point or farther is off the map, degrees.
    static constexpr double MAX_DEGREES_FROM_START = 0.5;
    // Most height above the surface a restore gives, m.
    static constexpr double MAX_ALTITUDE = 60.0;
    // Height above the surface a restored player and car are put at, m.
    static constexpr double PLAYER_LIFT = 1.0;
    static constexpr double CAR_LIFT = 0.6;
    static constexpr std::array<std::string_view, 3> WEATHERS = {"clear", "overcast", "rain"};
    static constexpr std::array<std::string_view, 12> MONTHS = {
        "janvier", "février", "mars",      "avril",   "mai",      "juin",
        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

    // --- files
    // PATH in the user data folder.
    [[nodiscard]] static std::filesystem::path default_path();
    // Whether saving and loading are allowed: false in automated runs.
    [[nodiscard]] static bool enabled(const engine::os::UserArgs& args = engine::os::UserArgs::current());
    // The file, its ".tmp" or its ".bak" exists.
    [[nodiscard]] static bool exists(const std::filesystem::path& path = default_path());
    // Writes a save with its format, version and time stamp; the previous one becomes ".bak".
    [[nodiscard]] static bool write(const engine::io::Json& data,
                                    const std::filesystem::path& path = default_path());
    // The validated and migrated save, from the file or its companions; {} when none is usable.
    [[nodiscard]] static engine::io::Json read(const std::filesystem::path& path = default_path());
    // The migrated save, or {} (with a warning) when refused.
    [[nodiscard]] static engine::io::Json validate(const engine::io::Json& data);
    // A copy brought to VERSION, bad sections reset.
    [[nodiscard]] static engine::io::Json migrate(engine::io::Json data, int from_version = VERSION);
    // One line describing a save for the menus: place, date and hour; "" with neither.
    [[nodiscard]] static std::string summary(const engine::io::Json& data);

    // --- snapshot and restores
    // The save content, without "format", "version" and "saved_at".
    [[nodiscard]] static engine::io::Json snapshot(const engine::SceneTree& tree,
                                                   const SnapshotSources& sources);
    // A world position (m) as [lon, lat] in degrees.
    [[nodiscard]] static glm::dvec2 world_to_lonlat(double x, double z);
    // {"lon", "lat", "alt", "yaw"} of a world point (m) and a yaw (rad).
    [[nodiscard]] static engine::io::Json position_entry(glm::dvec3 point, double yaw);
    // Where to put a body for a position entry, `lift` metres above the saved height.
    [[nodiscard]] static glm::dvec3 world_position(const engine::io::Json& entry, double lift = 0.5);

    static void restore_world(const engine::io::Json& data, WorldClock* cycle);
    // The player leaves what it rides or drives, then takes the saved car back when it is a
    // free drivable car under `vehicles_root`, or stands at the saved place.
    static void restore_player(const engine::io::Json& data, PlayerCharacter* player,
                               engine::Node* vehicles_root = nullptr);
    // The wallet, the rides, then the cab (the first node of group "cab").
    static void restore_money(const engine::SceneTree& tree, const engine::io::Json& data,
                              Wallet* wallet, SaveSection* rides = nullptr);
    static void restore_cab(const engine::io::Json& data, SaveSection* cab);
    static void restore_missions(const engine::io::Json& data, SaveSection* missions);
    static void restore_home(const engine::io::Json& data, SaveSection* home);
    // The whole load in its fixed order: world, player, world jump of "rides" then
    // "missions", money, missions, home.
    static void load(engine::SceneTree& tree, const engine::io::Json& data,
                     const LoadTargets& targets = {});

    // The walkable surface tells heights once it exists; until then (nullptr) the terrain does.
    static void set_walkable_height_source(WalkableHeightSource source);
    // Walkable height (m) at a world x/z.
    [[nodiscard]] static double walkable_height(glm::dvec2 xz);
};

}  // namespace game
