#pragma once
// CreditsData: the reader of the game's credits, data/credits.json, and the rules that turn
// its entries into text. The file is read again at each call of sections(); nothing is kept.
// CreditsPage: the builder of the pause menu's "Crédits" page from those sections.
//
// The file: {"sections": [{"id", "titre", "entrees": [{"nom", "auteur", "licence",
// "attribution"}]}]}; a missing text key reads as "", no other key is read. The sections whose
// "id" is "donnees" list the map and data sources: their attributions make the notice.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace engine::ui {
class BoxContainer;
}

namespace game {

class PauseMenu;

class CreditsData {
public:
    static constexpr std::string_view PATH = "credits.json";  // in the data folder
    static constexpr std::string_view NOTICE_SECTION = "donnees";
    static constexpr std::string_view SEPARATOR = " · ";

    // The sections of the file at `path`, in file order; an empty array for a missing or empty
    // file, damaged JSON or a top level that is not an object (the last two warn once per
    // file). A section or entry that is not an object is dropped with a warning.
    [[nodiscard]] static engine::io::Json sections();
    [[nodiscard]] static engine::io::Json sections(const std::filesystem::path& path);
    // The author without a parenthesised part that names the tools folder.
    [[nodiscard]] static std::string display_author(std::string_view author);
    // The shown author, licence and attribution, empty and repeated ones left out, joined.
    [[nodiscard]] static std::string detail(const engine::io::Json& entry);
    // The attributions of the data sections, an ODbL licence named after its attribution.
    [[nodiscard]] static std::string notice(const engine::io::Json& sections);
    // A text key of a section or entry, "" when absent or not a text.
    [[nodiscard]] static std::string text(const engine::io::Json& item, std::string_view key);
};

class CreditsPage {
public:
    static constexpr std::string_view OPENING = "Carte et données : %s.";

    // Adds the page's labels to `body`, in order: the opening line when there is a notice,
    // then each section's title and, under it, each entry's name and detail.
    static void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    static void build(PauseMenu& menu, engine::ui::BoxContainer& body, const engine::io::Json& sections);
};

}  // namespace game
