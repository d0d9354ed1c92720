#pragma once
// TramProfiles: the stored height profiles of the tram lines ("tram/tram_profiles.json"), so the
// tram network takes each line's finished points instead of computing them at start-up. A stored
// profile is used only while its fingerprint (the record and the world reference) matches.
//
// Static. `write` is a maintenance tool run by hand; it writes into the user data folder by
// default, since the game data folder is read-only.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

class TramProfiles {
public:
    static constexpr std::string_view PATH = "tram/tram_profiles.json";
    static constexpr std::string_view LINES = "tram/tram_lines.json";
    static constexpr std::string_view SOURCE = "tram_lines.json, relief IGN, tabliers BD TOPO";

    // relation -> profile of the file at `path` (the game data's file by default); an empty map
    // when the file is missing or is not a JSON object.
    [[nodiscard]] static engine::io::Json load_saved(std::optional<std::filesystem::path> path = std::nullopt);
    // relation -> profile of every record of a parsed tram line file, computed now.
    [[nodiscard]] static engine::io::Json compute(const engine::io::Json& data);
    // Computes the profiles of the game's tram line file with the current world reference and
    // writes them atomically to `path` (the user data folder's file by default). The number of
    // profiles written; 0 with a warning when the file cannot be written.
    [[nodiscard]] static int write(std::optional<std::filesystem::path> path = std::nullopt);
};

}  // namespace game
