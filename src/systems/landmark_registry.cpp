/*
 * Forms the landmark table as JSON rows and reads typed values back out of them. `form` joins
 * three sources in a fixed order: rows written in code for the monuments, rows written in code for
 * the churches, and rows read from a folder. `places` keeps the joined result for the life of the
 * program. Only the rows from files go through `from_json`, which turns colour text into numbers;
 * rows in code already hold arrays. The readers at the end answer a missing or mistyped value with
 * an empty result or the caller's fallback, so an optional key needs no check beforehand.
 */
#include "src/systems/landmark_registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"

namespace game {
namespace {

using engine::io::Json;
constexpr const char* CLASS = "LandmarkRegistry";

// Opaque colour in the same four-number form that `from_json` writes, so rows from code and from
// files read alike.
Json rgb(double r, double g, double b) { return Json::array({r, g, b, 1.0}); }

// The id names both the folder and the file: "tour_bretagne" gives
// assets/models/landmarks/tour_bretagne/tour_bretagne.glb. Rows whose model lies elsewhere
// overwrite "model" afterwards.
std::string default_model(std::string_view id) {
    return std::string(LandmarkRegistry::MODEL_DIR) + "/" + std::string(id) + "/" + std::string(id) + ".glb";
}

// The id must equal the plan's file name: "nefs" leads to landmarks/nefs.json.
std::string plan_of(std::string_view id) { return std::string(LandmarkRegistry::PLAN_DIR) + "/" + std::string(id) + ".json"; }

// A monument standing at a map point.
Json at_point(const char* id, const char* name, const char* osm, double lon, double lat) {
    // Rows made here carry "lon" and "lat" and no "plan"; `on_plan` does the reverse. Each row
    // therefore has a single source for its position.
    return Json{{"id", id}, {"name", name}, {"model", default_model(id)}, {"osm", osm}, {"lon", lon}, {"lat", lat}, {"collision", "mesh"}};
}

// A monument standing at the origin of its plan.
Json on_plan(const char* id, const char* name) {
    return Json{{"id", id}, {"name", name}, {"model", default_model(id)}, {"plan", plan_of(id)}, {"collision", "mesh"}};
}

// An empty optional writes no key at all, which a reader can tell apart from a stored 0. Energy,
// top and relief share one type, so the compiler will not notice if two of them are swapped.
void add_flood(Json& row, Json materials, std::optional<double> energy, std::optional<double> top, std::optional<double> relief,
               std::optional<Json> color) {
    row["floodlight"] = std::move(materials);
    if (energy) row["flood_energy"] = *energy;
    if (top) row["flood_top"] = *top;
    if (relief) row["flood_relief"] = *relief;
    if (color) row["flood_color"] = std::move(*color);
}

// Gives 0 to 15, or -1 for any other character, which `color_of_text` takes as the sign that the
// text is not a hex code.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    glm::vec4 value;
};

// Names must be in lower case, because the text looked up is lowered before the comparison. The
// array takes its length from the entries, so a new colour needs no count changed.
constexpr std::array NAMED = {
    NamedColor{"white", {1.0F, 1.0F, 1.0F, 1.0F}},         NamedColor{"black", {0.0F, 0.0F, 0.0F, 1.0F}},
    NamedColor{"red", {1.0F, 0.0F, 0.0F, 1.0F}},           NamedColor{"green", {0.0F, 1.0F, 0.0F, 1.0F}},
    NamedColor{"blue", {0.0F, 0.0F, 1.0F, 1.0F}},          NamedColor{"yellow", {1.0F, 1.0F, 0.0F, 1.0F}},
    NamedColor{"cyan", {0.0F, 1.0F, 1.0F, 1.0F}},          NamedColor{"magenta", {1.0F, 0.0F, 1.0F, 1.0F}},
    NamedColor{"orange", {1.0F, 0.647F, 0.0F, 1.0F}},      NamedColor{"gold", {1.0F, 0.843F, 0.0F, 1.0F}},
    NamedColor{"gray", {0.745F, 0.745F, 0.745F, 1.0F}},    NamedColor{"grey", {0.745F, 0.745F, 0.745F, 1.0F}},
    NamedColor{"pink", {1.0F, 0.753F, 0.796F, 1.0F}},      NamedColor{"purple", {0.627F, 0.125F, 0.941F, 1.0F}},
    NamedColor{"ivory", {1.0F, 1.0F, 0.941F, 1.0F}},       NamedColor{"wheat", {0.961F, 0.871F, 0.702F, 1.0F}},
};

// Tries a hex code first, then a name. The length alone cannot decide: "red" has 3 characters and
// "gold" 4, as short codes do, so a character that is no hex digit sends the text on to the names.
// The leading # is optional for both.
std::optional<glm::vec4> color_of_text(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    const size_t n = text.size();
    if (n == 3 || n == 4 || n == 6 || n == 8) {
        const bool one = n <= 4;  // one digit a channel
        // Alpha starts at 1, so codes of 3 or 6 digits come out opaque.
        glm::vec4 c(1.0F);
        bool hex = true;
        for (size_t k = 0; k < (one ? n : n / 2); ++k) {
            // With one digit a channel, the same digit serves as high and low: "8" gives 8 * 16 +
            // 8 = 136, or about 0.533, while the pair "80" gives 128, or about 0.502.
            const int hi = hex_digit(text[one ? k : 2 * k]);
            const int lo = hex_digit(text[one ? k : 2 * k + 1]);
            if (hi < 0 || lo < 0) {
                hex = false;
                break;
            }
            c[static_cast<int>(k)] = static_cast<float>(hi * 16 + lo) / 255.0F;
        }
        if (hex) return c;
    }
    std::string lower(text);
    // The character goes in as unsigned char because tolower is undefined for negative values,
    // which accented letters can have where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const NamedColor& named : NAMED) {
        if (named.name == lower) return named.value;
    }
    return std::nullopt;
}

}  // namespace

// The order of the pushes is the order of the table. Each row starts from `at_point` or `on_plan`
// and then gains or overwrites keys, so an assignment to "model" has to come after that first
// call.
std::vector<LandmarkRow> LandmarkRegistry::monuments() {
    std::vector<Json> rows;
    // Matches the number of rows pushed below. It only spares reallocations: a further row would
    // still fit.
    rows.reserve(24);
    Json jaune = at_point("grue_titan_jaune", "Grue Titan Jaune", "way/288905411", -1.569745, 47.205096);
    // Both cranes keep their models in one grue_titan folder, so the path derived from the id
    // would not lead there.
    jaune["model"] = std::string(MODEL_DIR) + "/grue_titan/grue_titan_jaune.glb";
    jaune["rotation_y"] = -254.5;
    jaune["lod_distance"] = 260.0;
    jaune["visible_m"] = 3000.0;
    add_flood(jaune, Json::array({"grue_peinture_jaune"}), 0.55, 0.85, 0.9, rgb(1.0, 0.9, 0.74));
    rows.push_back(std::move(jaune));

    Json grise = at_point("grue_titan_grise", "Grue Titan Grise", "node/305372901", -1.573899, 47.199207);
    grise["model"] = std::string(MODEL_DIR) + "/grue_titan/grue_titan_grise.glb";
    grise["rotation_y"] = -45.0;
    grise["lod_distance"] = 260.0;
    grise["visible_m"] = 3000.0;
    add_flood(grise, Json::array({"grue_peinture_grise"}), 0.55, 0.85, 0.9, rgb(1.0, 0.9, 0.74));
    rows.push_back(std::move(grise));

    Json chateau = on_plan("chateau_ducs", "Château des Ducs de Bretagne");
    // Only the model's path departs from the id; the plan is still landmarks/chateau_ducs.json.
    chateau["model"] = std::string(MODEL_DIR) + "/chateau_ducs/chateau.glb";
    chateau["material_override"] = std::string(MODEL_DIR) + "/chateau_ducs/chateau_atlas";
    chateau["lod_distance"] = 350.0;
    rows.push_back(std::move(chateau));

    rows.push_back(on_plan("tour_bretagne", "Tour Bretagne"));

    Json lieu_unique = on_plan("lieu_unique", "Le Lieu Unique");
    // The empty third value leaves out "flood_top", so 0.6 lands in "flood_relief".
    add_flood(lieu_unique, Json::array({"stone", "blue", "pink", "cream", "gold"}), 0.22, std::nullopt, 0.6, rgb(1.0, 0.86, 0.66));
    lieu_unique["night_glow"] = Json{{"lucarne", 5.0}};
    rows.push_back(std::move(lieu_unique));

    Json nefs = on_plan("nefs", "Les Nefs (Machines de l'Île)");
    // Colours nested like this one must be given as numbers: `from_json` converts top-level keys
    // only, and it is not run on these rows at all.
    nefs["material_tweaks"] = Json{{"roof", Json{{"backlight_enabled", true}, {"backlight", rgb(0.72, 0.75, 0.78)}}}};
    rows.push_back(std::move(nefs));

    rows.push_back(on_plan("carrousel", "Carrousel des Mondes Marins"));

    Json elephant = at_point("grand_elephant", "Grand Éléphant", "node/365277134", -1.5643603, 47.2061923);
    elephant["rotation_y"] = 16.8;
    elephant["lod_distance"] = 180.0;
    add_flood(elephant, Json::array({"wood", "wood_dark", "gold"}), 0.3, 0.8, 0.9, rgb(1.0, 0.88, 0.7));
    elephant["night_glow"] = Json{{"lantern", 6.0}};
    elephant["glow_color"] = rgb(1.0, 0.78, 0.46);
    rows.push_back(std::move(elephant));

    rows.push_back(on_plan("gare_nantes", "Gare de Nantes"));

    Json cathedrale = on_plan("cathedrale", "Cathédrale Saint-Pierre-et-Saint-Paul");
    // With all four optionals empty, the row gains only the "floodlight" list of materials.
    add_flood(cathedrale, Json::array({"tuffeau", "tuffeau_old"}), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    rows.push_back(std::move(cathedrale));

    rows.push_back(on_plan("hangar_bananes", "Hangar à bananes"));
    rows.push_back(at_point("anneaux_pelmor", "Les Anneaux (Pelmor)", "node/1217432889", -1.5721997, 47.2026693));

    Json nicolas = on_plan("saint_nicolas", "Basilique Saint-Nicolas");
    add_flood(nicolas, Json::array({"tuffeau", "granite", "spire_stone"}), std::nullopt, 0.6, std::nullopt, std::nullopt);
    rows.push_back(std::move(nicolas));

    Json croix = on_plan("sainte_croix", "Église Sainte-Croix");
    add_flood(croix, Json::array({"tuffeau", "clock", "angel", "gold"}), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    rows.push_back(std::move(croix));

    Json graslin = on_plan("theatre_graslin", "Théâtre Graslin");
    add_flood(graslin, Json::array({"tuffeau", "column", "carved", "statue", "cream", "granite", "gold"}), std::nullopt, std::nullopt, std::nullopt,
              std::nullopt);
    rows.push_back(std::move(graslin));

    Json royale = on_plan("place_royale", "Place Royale");
    royale["drape_below"] = 0.2;
    // Granite paving: the generated stand-in model's own pale colour burns to white in the sun.
    royale["color"] = Json::array({0.52, 0.51, 0.49, 1.0});
    rows.push_back(std::move(royale));

    Json bourse = on_plan("palais_bourse", "Palais de la Bourse");
    add_flood(bourse, Json::array({"tuffeau", "tuffeau_clair", "tuffeau_ombre", "statue", "granite"}), std::nullopt, std::nullopt, std::nullopt,
              std::nullopt);
    rows.push_back(std::move(bourse));

    Json justice = on_plan("palais_justice", "Palais de justice de Nantes");
    justice["ground_m"] = 7.2;
    rows.push_back(std::move(justice));

    Json memorial = on_plan("memorial_abolition", "Mémorial de l'abolition de l'esclavage");
    memorial["ground_m"] = 7.0;
    // An empty object rather than null: `slab` accepts only an object, and here it returns a slab
    // with grow and z both 0.
    memorial["slab"] = Json::object();
    rows.push_back(std::move(memorial));

    rows.push_back(on_plan("passage_pommeraye", "Passage Pommeraye"));
    rows.push_back(on_plan("musee_arts", "Musée d'arts de Nantes"));
    rows.push_back(on_plan("halles_alstom", "Halles Alstom (Beaux-Arts Nantes Saint-Nazaire)"));

    Json miroir = on_plan("miroir_eau", "Miroir d'eau");
    miroir["drape_below"] = -0.05;
    miroir["script"] = "MiroirEau";
    // "z" is left out, so `slab` gives grow 3.5 and z 0.
    miroir["slab"] = Json{{"grow", 3.5}};
    rows.push_back(std::move(miroir));

    Json beaulieu = on_plan("centre_beaulieu", "Centre commercial Beaulieu");
    beaulieu["drape_below"] = 0.15;
    beaulieu["script"] = "CentreBeaulieuInterieur";
    beaulieu["shelter"] = Json{{"top", 13.5}};
    rows.push_back(std::move(beaulieu));
    return rows;
}

// The rows are spelled out instead of using `on_plan`, because these models lie side by side in
// one eglises folder: "bon_port" gives eglises/bon_port.glb. All of them light the single material
// "pierre".
std::vector<LandmarkRow> LandmarkChurches::places() {
    struct Church {
        const char* id;
        const char* name;
        std::optional<double> visible_m;
        std::optional<double> flood_top;
    };
    const Church churches[] = {
        {"saint_clement", "Église Saint-Clément", 3000.0, 0.6},
        {"saint_similien", "Église Saint-Similien", std::nullopt, std::nullopt},
        {"saint_donatien", "Basilique Saint-Donatien-et-Saint-Rogatien", 2500.0, std::nullopt},
        {"bon_port", "Église Notre-Dame-de-Bon-Port", 3000.0, 0.6},
        {"saint_jacques", "Église Saint-Jacques", std::nullopt, std::nullopt},
    };
    std::vector<Json> rows;
    for (const Church& c : churches) {
        Json row{{"id", c.id},
                 {"name", c.name},
                 {"model", std::string(LandmarkRegistry::MODEL_DIR) + "/eglises/" + c.id + ".glb"},
                 {"plan", plan_of(c.id)},
                 {"collision", "mesh"},
                 {"floodlight", Json::array({"pierre"})}};
        // An empty optional leaves its key out: "saint_donatien" gets "visible_m" 2500 and no
        // "flood_top", and "saint_jacques" gets neither.
        if (c.visible_m) row["visible_m"] = *c.visible_m;
        if (c.flood_top) row["flood_top"] = *c.flood_top;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LandmarkRow> LandmarkRegistry::data_places(const std::filesystem::path& dir) {
    std::vector<Json> rows;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return rows;
    std::vector<std::filesystem::path> files;
    // Subfolders are not entered, and the extension must be exactly ".json" in lower case.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the table the same between runs. Names
    // compare character by character: "10.json" comes before "2.json".
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& file : files) {
        std::optional<Json> d = engine::io::read_json(file, CLASS);
        // Only the presence of the two keys is tested, not their type. A refused file costs just
        // its own row; the loop goes on with the next.
        if (!d || !d->is_object() || !d->contains("id") || !d->contains("model")) {
            engine::log::warning(CLASS, engine::format("%s/%s sans id ni model, ignoré", dir.string().c_str(), file.filename().string().c_str()));
            continue;
        }
        // `from_json` returns a reference to the same object, so the move takes the converted row
        // out of `d` instead of copying it.
        rows.push_back(std::move(from_json(*d)));
    }
    return rows;
}

// Works in place and replaces values without adding or removing keys, so the iterator stays valid.
// Arrays are passed over, so a second run leaves converted colours alone.
LandmarkRow& LandmarkRegistry::from_json(LandmarkRow& d) {
    if (!d.is_object()) return d;
    for (auto it = d.begin(); it != d.end(); ++it) {
        // Matches by ending, so "color", "flood_color" and "glow_color" all qualify.
        if (!it.key().ends_with("color") || !it->is_string()) continue;
        if (const std::optional<glm::vec4> c = color_of_text(it->get_ref<const std::string&>())) {
            *it = Json::array({c->r, c->g, c->b, c->a});
        } else {
            // The unreadable text stays in the row. `color` will later fail to read it as well and
            // give the caller's fallback.
            engine::log::warning(CLASS, engine::format("couleur illisible %s : %s", it.key().c_str(), it->get_ref<const std::string&>().c_str()));
        }
    }
    return d;
}

// Rows are joined without comparing ids: a data place that reuses a monument's id adds a second
// row and does not replace the first.
std::vector<LandmarkRow> LandmarkRegistry::form(const std::filesystem::path& data_places_dir) {
    std::vector<Json> rows = monuments();
    for (Json& row : LandmarkChurches::places()) rows.push_back(std::move(row));
    for (Json& row : data_places(data_places_dir)) rows.push_back(std::move(row));
    return rows;
}

const std::vector<LandmarkRow>& LandmarkRegistry::places() {
    // The language runs this initialiser once, even if several threads arrive together. The data
    // folder must be in place before the first call, since files added later do not appear; the
    // returned reference stays valid.
    static const std::vector<Json> table = [] {
        const std::filesystem::path dir = engine::os::Folders::data_dir() / DATA_PLACES_DIR;
        return form(dir);
    }();
    return table;
}

// Three numbers give alpha 1. Values are not clamped to 0 to 1, and one entry that is not a finite
// number refuses the whole colour.
std::optional<glm::vec4> LandmarkRegistry::color_of(const Json& value) {
    if (value.is_string()) return color_of_text(value.get_ref<const std::string&>());
    if (!value.is_array() || value.size() < 3 || value.size() > 4) return std::nullopt;
    glm::vec4 c(1.0F);
    for (size_t k = 0; k < value.size(); ++k) {
        if (!value[k].is_number()) return std::nullopt;
        const double v = value[k].get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        c[static_cast<int>(k)] = static_cast<float>(v);
    }
    return c;
}

// A missing key and an unreadable colour both end in `fallback`, so the caller cannot tell them
// apart.
glm::vec4 LandmarkRegistry::color(const LandmarkRow& row, const char* key, glm::vec4 fallback) {
    if (!row.is_object()) return fallback;
    const auto it = row.find(key);
    if (it == row.end()) return fallback;
    return color_of(*it).value_or(fallback);
}

// An empty result keeps "not given" distinct from a stored 0. Numbers written as text, such as
// "3000", are not converted.
std::optional<double> LandmarkRegistry::number(const LandmarkRow& row, const char* key) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::string LandmarkRegistry::text(const LandmarkRow& row, const char* key) {
    if (!row.is_object()) return "";
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Having an object under "slab" is what makes a slab; a value such as true gives none. Its own
// keys are optional and fall back to 0 one by one.
std::optional<LandmarkSlab> LandmarkRegistry::slab(const LandmarkRow& row) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find("slab");
    if (it == row.end() || !it->is_object()) return std::nullopt;
    LandmarkSlab s;
    s.grow = number(*it, "grow").value_or(0.0);
    s.z = number(*it, "z").value_or(0.0);
    return s;
}

}  // namespace game
