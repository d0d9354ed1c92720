#pragma once
// The place the game is set in: its name, its named points ("repere" fixes the world origin,
// "depart" is where the player starts, "soleil" where the sun is computed), its data root, its
// list files and its merged rules. One place per run, chosen with "--lieu=" or taken from
// "lieux/defaut.json" of the data folder.
//
// Static service: nothing is read before the first use; the place, its rules and each list
// file are then read once and kept. Every lazy fill happens under one lock, so worker tasks may
// be the first readers; references handed out stay valid until choisir(), reinitialiser() or
// clear().

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "engine/os/user_args.h"

namespace game {

using Json = engine::io::Json;

class Lieu {
public:
    // Folder of the rule files shared by places, inside the places folder.
    static constexpr std::string_view DOSSIER_REGLES = "_regles";
    // Command-line option that names the place.
    static constexpr std::string_view OPTION = "--lieu=";

    // The places folder: "lieux" in the game's data folder.
    [[nodiscard]] static std::filesystem::path dossier();

    // Choosing the place.
    // Text after "--lieu=" of the first argument that begins with it, "" when none.
    [[nodiscard]] static std::string depuis_args(const engine::os::UserArgs& args);
    // "lieu" of the default file, "" when the file or the key is missing; kept once non-empty.
    [[nodiscard]] static std::string defaut();
    // The active place id: the asked one when it exists, else the default.
    [[nodiscard]] static std::string identifiant();
    // Whether `id` names a place (its "lieu.json" exists) in `folder`.
    [[nodiscard]] static bool existe(std::string_view id);
    [[nodiscard]] static bool existe(std::string_view id, const std::filesystem::path& folder);
    // Makes `id` in `folder` the active place and forgets what was read (not the default id).
    static void choisir(std::string_view id);
    static void choisir(std::string_view id, const std::filesystem::path& folder);
    // choisir(""): the next use chooses again from the command line in the places folder.
    static void reinitialiser();
    // Forgets everything, the cached default id too (tests).
    static void clear();

    // The place's data.
    // The parsed place file, read once together with the merged rules.
    [[nodiscard]] static const Json& description();
    // The parsed list file beside "lieu.json", cached by name; {} when missing or unreadable.
    [[nodiscard]] static const Json& liste(std::string_view fichier);
    // "nom", else the id.
    [[nodiscard]] static std::string nom();
    // The value of key `name` when it is a dictionary, else {}.
    [[nodiscard]] static const Json& section(std::string_view name);
    // The place's data root: "donnees" (inside the data folder), else <folder>/<id>/donnees.
    [[nodiscard]] static std::filesystem::path racine();
    // `relatif` inside the data root; empty when it would leave it.
    [[nodiscard]] static std::filesystem::path chemin(std::string_view relatif);

    // Named points, degrees (WGS 84). A missing coordinate comes from "repere", else 0.
    [[nodiscard]] static double lon(std::string_view name);
    [[nodiscard]] static double lat(std::string_view name);
    // (lon, lat) in degrees.
    [[nodiscard]] static glm::dvec2 point(std::string_view name);
    [[nodiscard]] static glm::dvec2 repere_gps();
    [[nodiscard]] static glm::dvec2 depart_gps();
    // "echelle_mercator" of "repere" when present, else the cosine of its latitude.
    [[nodiscard]] static double echelle_mercator();

    // Rules.
    // The inherited rule files merged in order, then the place's own values over them.
    [[nodiscard]] static const Json& regles();
    // The rule at the dot-separated `path`, or `fallback` as soon as a step is missing.
    [[nodiscard]] static Json regle(std::string_view path, const Json& fallback = Json());
    // Deep merge: dictionaries merge key by key, anything else (arrays too) is replaced.
    [[nodiscard]] static Json fusion(const Json& base, const Json& surcharge);
};

}  // namespace game
