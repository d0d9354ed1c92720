/*
 * Holds the fixed table of teleport destinations, in degrees, and answers by id, as a list of
 * names or by distance. get_location() scans the table and has to_record() turn the matching row
 * into JSON. nearest_place() converts the rows to world coordinates at each call, so its answer
 * depends on the terrain's current reference; the other methods read the table alone.
 */
#include "src/world/teleport_locations_data.h"

#include <cmath>

#include "src/systems/terrain_manager.h"

using engine::io::Json;

namespace game {
namespace {

using P = glm::dvec2;
// Marks a row without that optional point; to_record() then writes no keys for it.
constexpr std::optional<glm::dvec2> NONE = std::nullopt;

}  // namespace

// Longitude comes before latitude, in the P pairs too. The array size must follow the number of
// rows: one row too many does not compile, while one too few leaves a blank entry that the loops
// below would still visit. Row order is the order of get_location_names() and settles ties in
// nearest_place().
const std::array<TeleportLocation, 19> TeleportLocationsData::LOCATIONS = {{
    {"grue_jaune", "Grue Titan Jaune", "Emblème de l'Île de Nantes, ancienne grue portuaire",
     -1.5695983, 47.2051237, 2.0, NONE, NONE, ""},
    {"grue_grise", "Grue Titan Grise", "Seconde grue Titan du port de Nantes",
     -1.5739424, 47.1993459, 2.0, NONE, NONE, ""},
    {"chateau_ducs", "Château des Ducs", "Château des Ducs de Bretagne, monument historique",
     -1.5494, 47.2157, 2.0, NONE, NONE, ""},
    {"gare", "Gare de Nantes", "Gare SNCF principale de Nantes",
     -1.542, 47.2173, 2.0, NONE, NONE, ""},
    {"vincent_gache", "Vincent Gâche", "Arrêt de tramway Vincent Gâche",
     -1.5484095, 47.2065372, 2.0, P(-1.5483585, 47.2065579), P(-1.5484661, 47.2065139), "Vincent Gâche"},
    {"urgences_chu", "Urgences du CHU",
     "Urgences de l'Hôtel-Dieu, sous la passerelle du SAMU et près de l'hélistation",
     -1.5545345, 47.2095537, 2.0, P(-1.5546651, 47.2095677), P(-1.5543685, 47.2094906), ""},
    {"hotel_de_ville", "Hôtel de ville", "Mairie de Nantes",
     -1.5544353, 47.2179291, 2.0, P(-1.5543544, 47.2178581), P(-1.5543853, 47.2177838), ""},
    {"zazou", "Zazou", "Zazou, bar désinvolte",
     -1.5536204, 47.2131521, 2.0, NONE, NONE, ""},
    {"royale", "Place Royale", "Place Royale",
     -1.558157, 47.214376, 2.0, NONE, NONE, ""},
    {"centre_beaulieu", "Centre commercial Beaulieu",
     "Plus grand centre commercial de l'Île de Nantes, entrée ouest",
     -1.5375917, 47.2050535, 2.0, NONE, NONE, ""},
    {"butte_sainte_anne", "Butte Sainte-Anne", "Belvédère au-dessus de la Loire, à côté du musée Jules Verne",
     -1.57761, 47.201617, 2.0, NONE, NONE, ""},
    {"jardin_extraordinaire", "Jardin extraordinaire",
     "Carrière Misery, au pied de la falaise de la butte Sainte-Anne",
     -1.581072, 47.199797, 2.0, NONE, NONE, ""},
    {"gare_chantenay", "Gare de Chantenay", "Halte ferroviaire et terminus des bus C1 et 10",
     -1.5940758, 47.1977207, 2.0, NONE, NONE, ""},
    {"eglise_bon_port", "Notre-Dame-de-Bon-Port", "Église au grand dôme, place du Sanitat",
     -1.5686255, 47.2099568, 2.0, P(-1.568943, 47.210406), NONE, ""},
    {"eglise_saint_similien", "Saint-Similien", "Église néo-gothique sans clocher, place Saint-Similien",
     -1.5589222, 47.2199769, 2.0, P(-1.559491, 47.22048), NONE, ""},
    {"eglise_saint_donatien", "Basilique Saint-Donatien", "Basilique aux deux tours, place des Enfants-Nantais",
     -1.5429976, 47.2286392, 2.0, P(-1.542323, 47.229295), NONE, ""},
    {"jean_moulin", "Jean Moulin",
     "Arrêt de tram Jean Moulin (ligne 1), ouest de la carte, près de la carrière des Pontreaux",
     -1.6002107, 47.2069318, 2.0, NONE, NONE, "Jean Moulin"},
    {"hopital_bellier", "Hôpital Bellier", "Arrêt de tram Hôpital Bellier (ligne 1), nord-est de la carte",
     -1.5244786, 47.2211512, 2.0, NONE, NONE, "Hôpital Bellier"},
    {"neustrie", "Neustrie", "Arrêt de tram Neustrie (ligne 3), sud de la carte",
     -1.5928012, 47.177251, 2.0, NONE, NONE, "Neustrie"},
}};

// Optional data shows by the presence of its keys, not by a null or empty value: "gare" gives the
// six basic keys, "eglise_bon_port" eight, and "vincent_gache", with both points and a stop,
// eleven.
Json TeleportLocationsData::to_record(const TeleportLocation& row) {
    Json record{{"id", row.id},   {"name", row.name},  {"description", row.description},
                {"lon", row.lon}, {"lat", row.lat},    {"height", row.height}};
    if (row.face) {
        record["face_lon"] = row.face->x;
        record["face_lat"] = row.face->y;
    }
    if (row.car) {
        record["car_lon"] = row.car->x;
        record["car_lat"] = row.car->y;
    }
    if (!row.tram_stop.empty()) record["tram_stop"] = row.tram_stop;
    return record;
}

// The id must match exactly, case included; an unknown one gives an empty object. The record is
// built anew at each call, so a caller may change its copy.
Json TeleportLocationsData::get_location(std::string_view id) {
    for (const TeleportLocation& row : LOCATIONS) {
        if (row.id == id) return to_record(row);
    }
    return Json::object();
}

// Names keep the table's order, so the name at index i belongs to LOCATIONS[i].
std::vector<std::string> TeleportLocationsData::get_location_names() {
    std::vector<std::string> names;
    names.reserve(LOCATIONS.size());
    for (const TeleportLocation& row : LOCATIONS) names.emplace_back(row.name);
    return names;
}

std::string TeleportLocationsData::nearest_place(glm::dvec2 xz) {
    const TeleportLocation* nearest = nullptr;
    // Starting from the radius makes it the limit as well: a place exactly at that distance, or
    // farther, is not taken, and with none closer the result is "".
    double best = PLACE_RADIUS;
    for (const TeleportLocation& row : LOCATIONS) {
        const glm::dvec2 d = TerrainManager::gps_to_world(row.lon, row.lat) - xz;
        const double distance = std::hypot(d.x, d.y);
        // Each closer row narrows the limit; at equal distance the earlier row stays.
        if (distance < best) {
            best = distance;
            nearest = &row;
        }
    }
    return nearest ? std::string(nearest->name) : std::string();
}

}  // namespace game
