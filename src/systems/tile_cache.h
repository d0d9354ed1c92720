#pragma once
// TileCache: what is costly to compute per map tile, kept on disk so that a later run reads it
// back. Entries live in the user cache folder ("tiles3d/cache" in the user data folder, where
// the game writes) and, read only, in the pre-built one ("tiles3d/cache" in the data folder).
// Each entry is found by a text key naming every input; a changed input gives a new key and
// the old entry is simply no longer read, only pruned.
//
// Static service: class-level state for the whole run; clear() puts it back (tests).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

// Orders tile cells by x, then y.
struct CellLess {
    bool operator()(const glm::ivec2& a, const glm::ivec2& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

class TileCache {
public:
    static constexpr const char* MAGIC = "TVTC";
    static constexpr int VERSION = 1;
    static constexpr int KEEP = 12;  // entries per tile and layer
    static constexpr const char* RESULTS_LAYER = "tuile";
    static constexpr int RESULTS_VERSION = 2;  // 2: colliders keep their collision trees
    static constexpr const char* ARG_OFF = "--no-tile-cache";
    static constexpr const char* ARG_PRINT_KEY = "--cache-cle";
    static constexpr const char* FOLDER = "tiles3d/cache";
    static constexpr const char* CODE_VERSION_FILE = "version_code.bin";
    static constexpr const char* CIRCULATION_VERSION_FILE = "version_circulation.bin";
    static constexpr const char* DATA_VERSION_FILE = "version_donnees.bin";

    // --- switch and fingerprints
    [[nodiscard]] static bool disabled();
    // Computes the switch and the terrain, code and data fingerprints on the calling thread
    // (the main thread, before the tile workers start), and loads the underpass table.
    static void warm_up();
    // The switch and the circulation code fingerprint (the guided networks, main thread).
    static void warm_code();
    [[nodiscard]] static std::string terrain_hash();
    [[nodiscard]] static std::string code_hash();
    [[nodiscard]] static std::string data_hash();
    [[nodiscard]] static std::string circulation_code_hash();
    [[nodiscard]] static std::string neighbours_hash(int x, int y);
    // The key of tile (x, y)'s results, whose prepared tile file is `twm_path`.
    [[nodiscard]] static std::string results_key(int x, int y, const std::filesystem::path& twm_path);

    // --- entries
    [[nodiscard]] static std::filesystem::path user_folder();
    [[nodiscard]] static std::filesystem::path packed_folder();
    // "<layer>/tile_<x>_<y>_<8 hex of the key's MD5>.bin", inside a cache folder.
    [[nodiscard]] static std::string entry_path(std::string_view layer, int x, int y, std::string_view key);
    // The header text an entry stored under `key` begins with.
    [[nodiscard]] static std::string header_of(std::string_view key);
    // Whether an entry stored under this very key can be read (its header is checked, not its value).
    [[nodiscard]] static bool has_entry(std::string_view layer, int x, int y, std::string_view key);
    [[nodiscard]] static std::optional<engine::io::Json> fetch(std::string_view layer, int x, int y, std::string_view key);
    // Writes the entry in the user cache folder, pruning the tile's older entries first; while
    // writes are held, keeps it in memory instead (fetch and has_entry find it there).
    static void store(std::string_view layer, int x, int y, std::string_view key, engine::io::Json value);
    // Writes one entry file at `path` (a user cache entry path) now, on the calling thread.
    static void write_entry(const std::filesystem::path& path, const std::string& header, const engine::io::Json& value);
    // The same with the entry file's bytes already made (engine::map::cache_entry_file).
    static void write_entry_file(const std::filesystem::path& path, const std::string& file);
    // While the game loads, fresh entries stay in memory, compressed (writing them would slow the
    // loading); once it is playable, `write_held` gives them to a low-priority worker
    // task and later entries are written at once again. `finish_writes` writes what is left
    // and waits for it (the game's end). Main thread.
    static void hold_writes();
    static void write_held();
    static void finish_writes();
    // Cell -> full path of its newest entry file in the layer, whatever its key.
    [[nodiscard]] static std::map<glm::ivec2, std::filesystem::path, CellLess> newest_entries(std::string_view layer);
    // The value of an entry file whose header has this program's magic and version.
    [[nodiscard]] static std::optional<engine::io::Json> fetch_path(const std::filesystem::path& path);

    // --- counters
    [[nodiscard]] static int64_t hits();
    [[nodiscard]] static int64_t misses();

    static void clear();
};

}  // namespace game
