/*
 * Turns the player's place table into destinations and minimap icons, and answers the guide's
 * small geometric and text questions. load_table reads the JSON and keeps the usable entries;
 * destinations and map_icons walk that table, check each entry again and resolve it to a world
 * point. A source that leads nowhere is passed on as a point that is not finite, and both walks
 * drop such entries, so one bad place does not cost the others. Points are (x, z) pairs in a vec2,
 * so .y is the world's z.
 */
#include "src/ui/gps_places.h"

#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "engine/os/folders.h"
#include "src/world/teleport_locations_data.h"
#include "src/systems/terrain_manager.h"
#include "src/world/ignored_entry.h"
#include "src/world/mission_places.h"
#include "src/world/public_places.h"

namespace game {
namespace {

using engine::io::Json;

constexpr std::string_view MISSION_REF = "mp:";
constexpr std::string_view TELEPORT_REF = "tp:";

bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A missing key and a value that is not text both give an empty string, so an optional field such
// as "detail" needs no check by the caller.
std::string text_of(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool good_entry(const Json& e) {
    if (!e.is_object()) return false;
    const auto id = e.find("id");
    const auto nom = e.find("nom");
    return id != e.end() && id->is_string() && nom != e.end() && nom->is_string();
}

// The entry's point by its first source; not finite when none resolves.
glm::dvec2 entry_xz(const Json& entry, const GpsContext& ctx) {
    // The mere presence of "lieu" settles the matter: when it is not text or does not resolve,
    // "logement" and "public" are not tried.
    if (const auto lieu = entry.find("lieu"); lieu != entry.end()) {
        return lieu->is_string() ? GpsPlaces::ref_xz(lieu->get_ref<const std::string&>()) : glm::dvec2(GPS_NOWHERE);
    }
    if (entry.contains("logement")) return ctx.home_xz;
    // The nearest place depends on where the player stands, so the same entry can give another
    // point at the next call.
    if (const auto type = entry.find("public"); type != entry.end() && type->is_string()) {
        const std::optional<PublicPlace> place =
            PublicPlaces::nearest(type->get_ref<const std::string&>(), {ctx.player_xz.x, 0.0, ctx.player_xz.y});
        if (place) return place->access_xz;
    }
    return glm::dvec2(GPS_NOWHERE);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

engine::io::Json GpsPlaces::load_table(const std::filesystem::path& path) {
    const std::filesystem::path file = path.empty() ? engine::os::Folders::data_dir() / DATA_PATH : path;
    const std::optional<Json> read = engine::io::read_json(file, "GpsPlaces", false);
    Json out = Json::array();
    if (!read || !read->is_object()) return out;
    const auto lieux = read->find("lieux");
    if (lieux == read->end() || !lieux->is_array()) return out;
    for (const Json& entry : *lieux) {
        if (good_entry(entry)) out.push_back(entry);
        else warn_ignored_entry("GpsPlaces", entry);
    }
    return out;
}

glm::dvec2 GpsPlaces::ref_xz(std::string_view ref) {
    const glm::dvec2 nowhere(GPS_NOWHERE);
    if (ref.starts_with(MISSION_REF)) {
        const std::string_view rest = ref.substr(MISSION_REF.size());
        const size_t slash = rest.find('/');
        // Exactly one slash is allowed: "mp:a/b" asks for point "b" of place "a", while "mp:a" and
        // "mp:a/b/c" lead nowhere.
        if (slash == std::string_view::npos || rest.find('/', slash + 1) != std::string_view::npos) return nowhere;
        const std::optional<MissionPoint> point = MissionPlaces::point(rest.substr(0, slash), rest.substr(slash + 1));
        return point ? glm::dvec2(point->position.x, point->position.z) : nowhere;
    }
    if (ref.starts_with(TELEPORT_REF)) {
        const Json location = TeleportLocationsData::get_location(ref.substr(TELEPORT_REF.size()));
        const auto lon = location.find("lon");
        const auto lat = location.find("lat");
        if (lon == location.end() || lat == location.end() || !lon->is_number() || !lat->is_number()) return nowhere;
        return TerrainManager::gps_to_world(lon->get<double>(), lat->get<double>());
    }
    return nowhere;
}

std::vector<GpsDestination> GpsPlaces::destinations(const engine::io::Json& table, const GpsContext& ctx) {
    std::vector<GpsDestination> out;
    if (table.is_array()) {
        for (const Json& entry : table) {
            if (!good_entry(entry)) continue;
            const glm::dvec2 xz = entry_xz(entry, ctx);
            if (!finite(xz)) continue;
            out.push_back({text_of(entry, "id"), text_of(entry, "nom"), text_of(entry, "detail"), xz});
        }
    }
    // Mission ids come from the position in the list: the third target is "mission_2", and that id
    // means another target once the list is reordered. A target without a name of its own takes
    // the mission's title.
    for (size_t i = 0; i < ctx.mission.size(); ++i) {
        const MissionTargetPlace& target = ctx.mission[i];
        const std::string& name = target.nom.empty() ? ctx.mission_titre : target.nom;
        out.push_back({MISSION_PREFIX + std::to_string(i), "Mission : " + name, ctx.mission_titre, target.xz});
    }
    return out;
}

std::vector<GpsMapIcon> GpsPlaces::map_icons(const engine::io::Json& table) {
    std::vector<GpsMapIcon> out;
    if (!table.is_array()) return out;
    for (const Json& entry : table) {
        if (!good_entry(entry)) continue;
        const auto carte = entry.find("carte");
        const auto lieu = entry.find("lieu");
        // Only "lieu" can be resolved without a GpsContext, so entries placed by the home or the
        // nearest public place get no icon.
        if (carte == entry.end() || !carte->is_object() || lieu == entry.end() || !lieu->is_string()) continue;
        const glm::dvec2 xz = ref_xz(lieu->get_ref<const std::string&>());
        if (!finite(xz)) continue;
        const auto lettre = carte->find("lettre");
        const auto couleur = carte->find("couleur");
        out.push_back({xz, text_of(entry, "nom"),
                       lettre != carte->end() && lettre->is_string() ? lettre->get<std::string>() : DEFAULT_LETTER,
                       parse_colour(couleur != carte->end() && couleur->is_string()
                                        ? std::string_view(couleur->get_ref<const std::string&>())
                                        : std::string_view(DEFAULT_COLOUR))});
    }
    return out;
}

bool GpsPlaces::arrived(const GpsDestination& dest, glm::dvec2 at) {
    if (dest.empty() || !finite(dest.xz)) return false;
    // An `at` that is not finite gives a length for which this comparison is false, so a missing
    // player never arrives.
    return glm::length(at - dest.xz) < ARRIVE_M;
}

bool GpsPlaces::may_draw_route(std::span<const glm::dvec2> shown, std::span<const glm::dvec2> own) {
    if (shown.size() < 2) return true;
    // With a route on the map and an empty `own`, the sizes differ and the guide must leave it
    // alone. The points below are compared exactly, so the smallest difference makes it another's
    // route.
    if (shown.size() != own.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != own[i]) return false;
    }
    return true;
}

// Negative, infinite and NaN distances read "0 m". For example 994 gives round(99.4) * 10, "990
// m", and 1250 gives 13 tenths, "1,3 km".
std::string GpsPlaces::distance_text(double m) {
    const double metres = std::isfinite(m) ? std::max(m, 0.0) : 0.0;
    char text[32];
    if (metres < 1000.0) {
        std::snprintf(text, sizeof text, "%d m", static_cast<int>(std::round(metres / 10.0) * 10.0));
        return text;
    }
    // Tenths of a kilometre rounded half away from zero, which printf's own rounding is not.
    const double tenths = std::round(metres / 100.0);
    // The whole kilometres and the tenth are printed apart so that the comma does not depend on
    // the C locale: 13 tenths give 1 and 3.
    std::snprintf(text, sizeof text, "%.0f,%d km", std::floor(tenths / 10.0), static_cast<int>(std::fmod(tenths, 10.0)));
    return text;
}

engine::ui::Color GpsPlaces::parse_colour(std::string_view text) {
    constexpr engine::ui::Color GREY{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    if (text.starts_with('#')) text.remove_prefix(1);
    const size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return GREY;
    const bool short_form = n <= 4;
    const size_t channels = short_form ? n : n / 2;
    float value[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t c = 0; c < channels; ++c) {
        int v = 0;
        if (short_form) {
            const int d = hex_digit(text[c]);
            if (d < 0) return GREY;
            // Times 17 repeats the digit, as the short form means: f is 15 * 17 = 255 and 8 is
            // 136, the same as "88".
            v = d * 17;
        } else {
            const int hi = hex_digit(text[2 * c]);
            const int lo = hex_digit(text[2 * c + 1]);
            if (hi < 0 || lo < 0) return GREY;
            v = hi * 16 + lo;
        }
        value[c] = static_cast<float>(v) / 255.0f;
    }
    return {value[0], value[1], value[2], value[3]};
}

}  // namespace game
