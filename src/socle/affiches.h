#pragma once
// Affiches: the catalogue of the game's posters, full-screen pictures of places of the city
// rendered beforehand, each tied to a place and a mood. A static service (class-level cache,
// no instances): random picks with filters, the poster of a place, the order in which the
// loading screen shows them, and how a poster covers a screen around its focus point.
// Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/image.h"
#include "engine/io/json_file.h"

namespace engine {
class Rng;
}

namespace game {

struct LonLat {
    double lon = 0;  // degrees
    double lat = 0;  // degrees
};

struct CoverRect {
    glm::vec2 position{0.0f};  // px, top left corner on the screen
    glm::vec2 size{0.0f};      // px
};

class Affiches {
public:
    using Json = engine::io::Json;
    static constexpr const char* INDEX = "affiches.json";  // in the data folder
    static constexpr const char* STATE = "affiches.cfg";   // in the user data folder
    static constexpr double M_PER_DEG = 111320.0;          // m per degree of latitude

    [[nodiscard]] static std::filesystem::path index_path();
    [[nodiscard]] static std::filesystem::path state_path();

    // The parsed catalogue, read once per path; {} when missing or unreadable.
    [[nodiscard]] static const Json& index(const std::filesystem::path& path = index_path());
    static void reload();
    // Every entry of "affiches", then those that can be shown (a "rendu" dictionary and an
    // image on disk), in file order.
    [[nodiscard]] static std::vector<Json> plans(const std::filesystem::path& path = index_path());
    [[nodiscard]] static std::vector<Json> disponibles(const std::filesystem::path& path = index_path());
    // The first available entry with that id, {} when none; the main poster is "demarrage"'s.
    [[nodiscard]] static Json par_id(std::string_view id, const std::filesystem::path& path = index_path());
    [[nodiscard]] static Json principale(const std::filesystem::path& path = index_path());

    [[nodiscard]] static bool accepte(const Json& entry, const Json& filtre);
    // A random available entry passing the filter, avoiding `exclure` when another one passes.
    // `rng` null draws from the program's own generator.
    [[nodiscard]] static Json au_hasard(const Json& filtre, std::string_view exclure, engine::Rng* rng,
                                        const std::filesystem::path& path = index_path());

    // A place's position: a [lon, lat] pair, a dictionary ("lon"/"lat", "origin", "landmark")
    // or a landmark name, whose file is looked up in `data_dir`/landmarks.
    [[nodiscard]] static std::optional<LonLat> coordonnees(const Json& lieu, const std::filesystem::path& data_dir);
    [[nodiscard]] static double distance_m(LonLat a, LonLat b);
    [[nodiscard]] static Json pour_lieu(const Json& lieu, const Json& filtre,
                                        const std::filesystem::path& path = index_path());

    // The entry's image file inside the catalogue's folder; none for a path that would leave it.
    [[nodiscard]] static std::optional<std::filesystem::path> image_path(const Json& entry,
                                                                         const std::filesystem::path& path = index_path());
    [[nodiscard]] static std::optional<engine::io::Image> texture(const Json& entry,
                                                                  const std::filesystem::path& path = index_path());
    // The entry's focus in 0..1, (0.5, 0.5) unless it gives one.
    [[nodiscard]] static glm::vec2 focus(const Json& entry);

    // The loading screen's order: a first poster other than the last start's when possible,
    // then the others shuffled. The first one's id is kept in the state file.
    [[nodiscard]] static std::vector<Json> ordre_chargement(engine::Rng* rng,
                                                            const std::filesystem::path& state = state_path(),
                                                            const std::filesystem::path& path = index_path());

    // Covers the whole screen, the focus point as near the centre as covering allows.
    [[nodiscard]] static CoverRect cover_rect(glm::vec2 image, glm::vec2 screen, glm::vec2 focus = {0.5f, 0.5f});
    // A landmark name that stays one file of the landmarks folder.
    [[nodiscard]] static bool is_plain_name(std::string_view name);
};

}  // namespace game
