#pragma once
// TileCacheWrites: the tile cache's entries held in memory while the game loads, then written by
// one low-priority worker task once the game is playable, so that compressing and writing fresh
// entries costs the loading nothing. Each entry is held as its file's bytes, compressed by the
// thread that keeps it (some 180 MB for the whole demo city, where the values themselves weigh
// over 1 GB). Held entries are read back from memory meanwhile, so the cache answers as if they
// were on disk.
//
// Static service: class-level state for the whole run; clear() puts it back (tests).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

class TileCacheWrites {
public:
    static constexpr int PRIORITY = -100;  // below every other worker task
    static constexpr const char* TASK_NAME = "écriture du cache de tuiles";

    // Writes one entry file: its full path and its bytes (engine::map::cache_entry_file's).
    using Writer = std::function<void(const std::filesystem::path&, const std::string&)>;

    // From now on, entries given to `keep` stay in memory.
    static void hold();
    // The held entries go to a worker task of low priority, oldest first; entries stored from now
    // on are written at once again. Main thread.
    static void release(Writer writer);
    // Blocks until every held entry is written (the game's end, tests).
    static void flush();
    [[nodiscard]] static bool holding();
    // Keeps the entry when holding (true); false otherwise, `value` left for the caller to write at
    // once. Encodes and compresses the value on the calling thread.
    [[nodiscard]] static bool keep(const std::filesystem::path& path, std::string header, const engine::io::Json& value);
    // The header and value held for that file, if any.
    [[nodiscard]] static std::optional<std::pair<std::string, engine::io::Json>> find(const std::filesystem::path& path);
    [[nodiscard]] static std::optional<std::string> header_of(const std::filesystem::path& path);
    // The full paths of the entries held in that folder.
    [[nodiscard]] static std::vector<std::filesystem::path> held_in(const std::filesystem::path& dir);
    // Entries still to write.
    [[nodiscard]] static size_t pending();

    // Flushes, then forgets the switch.
    static void clear();
};

}  // namespace game
