#pragma once
// Fixed rows of the scenario runner that the performance checks read: the station view and
// the feature names the A/B check accepts besides its own lists.

#include <array>
#include <string_view>

namespace game {

// A camera view row: id, longitude and latitude (degrees), height above the terrain (m), yaw
// (compass degrees: 0 north, 90 east) and pitch (degrees, negative looks down).
struct ViewRow {
    std::string_view id;
    double lon = 0.0;
    double lat = 0.0;
    double height = 0.0;
    double yaw = 0.0;
    double pitch = 0.0;
};

class ScenarioWorldData {
public:
    static constexpr ViewRow GARE_VIEW{"gare_voies", -1.538, 47.21715, 3.0, 266.0, -1.0};
    // In the order they are listed when a name is in none of the check's lists.
    static constexpr std::array<std::string_view, 94> AB_TOGGLES{
    "sky", "detail", "leaves", "pnj", "glass", "pnj2", "minimap", "bus", "evitement", "lampes", "pnj3",
    "litiere", "contact", "facade", "terrasses", "arbres", "couvert", "sol_urbain", "projecteurs", "reflets",
    "enseignes", "nuit4", "trains", "oeuvres", "saison", "arrets", "diversite", "voitures", "pointe",
    "fenetre", "sons", "vitrines_sol", "lieux_publics", "feuilles5", "enseignes5", "noel", "tram_nuit",
    "foule", "tour5", "pluie_soleil", "meteo", "vtc", "train_vitres", "bus_interieur", "beaulieu",
    "etalonnage", "fxaa", "smaa", "fsr1", "expo_auto", "temoin", "phares", "occlusion", "ombres_soleil",
    "echelle", "physique30", "murs_m1", "ouvrages", "vegetation", "veg_proche", "veg_loin", "veg_ombres",
    "veg_imposteurs", "herbe", "feuilles_eclaircies", "eau", "pluie", "gouttes", "sol_mouille", "abris",
    "impacts", "voile", "m_ombres_fondu", "m_ombres_200", "m_ombres_2048", "m_ombres_dures", "m_msaa_fxaa",
    "m_msaa_smaa", "m_ssao", "m_ssao_bas", "m_glow", "m_glow_bilineaire", "m_lod2", "m_demi", "m_anisotropie",
    "m_bilineaire", "m_auto70", "nuages", "nuages_q20", "nuages_q16", "nuages_d12", "occlusion_g1",
    "occlusion_g1_ssao", "police"};
};

}  // namespace game
