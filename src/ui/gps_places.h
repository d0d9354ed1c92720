#pragma once
// GpsPlaces: the places the player can be guided to. It reads the player's place table
// "data/lieux_joueur.json" and turns its entries, with the home's door and the running
// mission's targets, into destinations for the phone's places app and the GPS guide; it gives
// the minimap the icons of the entries that carry one, and holds the guide's arrival test, its
// rule for sharing the minimap's route and the distance text of the app's rows.
//
// A table entry: {"id", "nom", "detail"?, and one source: "lieu" (a place reference, "mp:" a
// mission place id "/" a point id, or "tp:" a teleport destination id), "logement" (the home's
// door) or "public" (the nearest public place of a type to the player; "" for any), taken in
// that order; "carte": {"lettre", "couleur"} gives an entry with "lieu" a minimap icon}.
//
// Static, main thread only.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "engine/ui/canvas_types.h"
#include "src/missions/contracts/mission_service.h"
#include "src/ui/contracts/gps_guide_control.h"

namespace game {

// Where the player, the home and the mission stand when the destinations are listed.
struct GpsContext {
    glm::dvec2 player_xz{0.0};          // m; the driven vehicle's while driving
    glm::dvec2 home_xz{GPS_NOWHERE};    // m, the home's door; not finite without a home
    std::string mission_titre;
    std::vector<MissionTargetPlace> mission;
};

struct GpsMapIcon {
    glm::dvec2 xz{0.0};  // m
    std::string nom;
    std::string lettre;
    engine::ui::Color couleur;
};

class GpsPlaces {
public:
    static constexpr const char* DATA_PATH = "lieux_joueur.json";  // in the data folder
    static constexpr double ARRIVE_M = 25.0;
    static constexpr const char* MISSION_PREFIX = "mission_";
    static constexpr const char* DEFAULT_LETTER = "?";
    static constexpr const char* DEFAULT_COLOUR = "#808080";

    // The entries under "lieux" (those that are no object with a text "id" and "nom" left out
    // with a warning); empty when the file is missing, is no object or has no such list.
    [[nodiscard]] static engine::io::Json load_table(const std::filesystem::path& path = {});
    // The world point of a place reference; not finite when it does not resolve.
    [[nodiscard]] static glm::dvec2 ref_xz(std::string_view ref);
    // The table's entries whose point resolves, in table order, then the mission's targets.
    [[nodiscard]] static std::vector<GpsDestination> destinations(const engine::io::Json& table, const GpsContext& ctx);
    // The icons of the entries with both "carte" and a "lieu" that resolves.
    [[nodiscard]] static std::vector<GpsMapIcon> map_icons(const engine::io::Json& table);
    // Strictly nearer than ARRIVE_M to a destination that is not empty.
    [[nodiscard]] static bool arrived(const GpsDestination& dest, glm::dvec2 at);
    // Whether the guide may draw its route: the minimap shows fewer than two points, or the very
    // route the guide put there last.
    [[nodiscard]] static bool may_draw_route(std::span<const glm::dvec2> shown, std::span<const glm::dvec2> own);
    // "%d m" rounded to 10 m below 1000 m, else "%.1f km" with a decimal comma.
    [[nodiscard]] static std::string distance_text(double m);
    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the "#" optional); grey "#808080" otherwise.
    [[nodiscard]] static engine::ui::Color parse_colour(std::string_view text);
};

}  // namespace game
