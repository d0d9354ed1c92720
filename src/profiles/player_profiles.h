#pragma once
// PlayerProfiles: the store of the players who share the installation, each with a first name,
// an audience type and a save file of their own, and the one parental code that guards every
// "adulte" profile. The store lives in "profils.json" of the user data folder; the code is
// never stored, only a random salt and the SHA-256 digest of the salt, ":" and the code.
//
// Static service without state: callers load a store dictionary, change their copy and write
// it back. Main thread only.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace game {

class PlayerProfiles {
public:
    // File of the store, in the user data folder.
    static constexpr std::string_view PATH = "profils.json";
    // Folder of the profiles' save files, in the user data folder.
    static constexpr std::string_view SAVE_DIR = "profils";
    static constexpr std::string_view FORMAT = "tarvenol-profils";
    static constexpr int VERSION = 1;
    // Longest first name kept, characters.
    static constexpr size_t MAX_NAME = 20;
    // Longest id before its "_2", "_3" ... counter, characters.
    static constexpr size_t MAX_ID_BASE = 12;
    // Copies of a damaged store kept aside at most ("profils.json.bak", then ".bak.2" ...).
    static constexpr int MAX_ASIDE_COPIES = 20;
    // Digits of the parental code.
    static constexpr size_t CODE_LENGTH = 4;
    static constexpr std::array<std::string_view, 3> TYPES = {"enfant", "tout_public", "adulte"};
    // Name of each type on the profile screen, in the order of TYPES.
    static constexpr std::array<std::string_view, 3> LABELS = {"Roviz Ozuzoro", "Tout public", "Adulte"};
    // Line under each type on the profile screen, in the order of TYPES.
    static constexpr std::array<std::string_view, 3> DESCRIPTIONS = {
        "Balades, aides et découvertes. Les passants s'écartent toujours.",
        "Aventures, défis et courses en ville.",
        "Sans retenue. Protégé par le code parental.",
    };

    // --- the store file
    // PATH in the user data folder.
    [[nodiscard]] static std::filesystem::path store_path();
    // {"format", "version", "profils" [], "actif" "", "verrou" {}}.
    [[nodiscard]] static engine::io::Json empty();
    // The file's valid content, or an empty store (with a warning when the file is damaged).
    [[nodiscard]] static engine::io::Json load_data();
    [[nodiscard]] static engine::io::Json load_data(const std::filesystem::path& path);
    // Writes the store atomically; true on success. A damaged store file (one load_data()
    // refuses) is first moved aside to a free "<file>.bak" name, with a warning naming it;
    // when it cannot be, nothing is written and the result is false.
    [[nodiscard]] static bool write_data(const engine::io::Json& d);
    [[nodiscard]] static bool write_data(const engine::io::Json& d, const std::filesystem::path& path);

    // --- profiles
    [[nodiscard]] static bool valid_profile(const engine::io::Json& p);
    // Whether `id` is of the form create() gives, so that it names one file of SAVE_DIR.
    [[nodiscard]] static bool valid_id(std::string_view id);
    [[nodiscard]] static std::string clean_name(std::string_view prenom);
    // The profile with that id, or {}.
    [[nodiscard]] static engine::io::Json find(const engine::io::Json& d, std::string_view profile_id);
    // The profile named by "actif", or {}.
    [[nodiscard]] static engine::io::Json active(const engine::io::Json& d);
    // Appends a new profile and makes it active; {} (changing nothing) when refused.
    [[nodiscard]] static engine::io::Json create(engine::io::Json& d, std::string_view prenom,
                                                 std::string_view type);
    // The profile screen's name and line for a type, "" for a text that is none.
    [[nodiscard]] static std::string_view label(std::string_view type);
    [[nodiscard]] static std::string_view description(std::string_view type);

    // --- parental lock
    [[nodiscard]] static bool needs_code(std::string_view type) { return type == TYPES[2]; }
    [[nodiscard]] static bool has_code(const engine::io::Json& d);
    // Four decimal digits, leading zeros allowed.
    [[nodiscard]] static bool valid_code(std::string_view code);
    // Replaces the lock with a new salt and digest; false, changing nothing, for a bad code.
    [[nodiscard]] static bool set_code(engine::io::Json& d, std::string_view code);
    [[nodiscard]] static bool check_code(const engine::io::Json& d, std::string_view code);

    // --- save files
    // The id followed by ".json" in SAVE_DIR; nullopt, with a warning, for an id create()
    // would never give.
    [[nodiscard]] static std::optional<std::filesystem::path> save_path(std::string_view profile_id);
    // Moves the single save of older installations to the profile's save path.
    [[nodiscard]] static bool adopt_legacy_save(std::string_view profile_id,
                                                std::string_view legacy = "sauvegarde.json");
};

}  // namespace game
