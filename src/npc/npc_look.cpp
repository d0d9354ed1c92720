/*
 * Draws a pedestrian's appearance from a seed and a context, using weighted tables read from a
 * JSON file on first use. The file is parsed into one static store; make() multiplies the base
 * weights by factors for age, night, rain, district and season, and draws each part of the look
 * from its own random stream. dress() then turns the resulting record into props and behaviour on
 * a profile. Until the file has been read, looks stay neutral. clear() empties the store, and the
 * next use reads the file again.
 */
#include "src/npc/npc_look.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/os/folders.h"
#include "src/npc/npc_population.h"
#include "src/temps/season.h"

using engine::io::Json;

namespace game {

namespace {

using Colours = std::vector<glm::vec4>;
using Palette = std::vector<std::pair<std::string, Colours>>;   // category to colours
using AgeFactors = std::vector<std::pair<std::string, LookFactors>>;

// One weighted choice: the base weights and the multipliers that bend them. A table that stays
// invalid makes its part of the look be skipped, while an absent multiplier list counts as 1 for
// every name.
struct Table {
    bool valid = false;          // "poids" was read
    LookFactors weights;         // "poids", in file order
    LookFactors night, rain;     // "nuit", "pluie"
    AgeFactors ages;             // "ages"
    AgeFactors districts;        // "quartiers" (bags)
};

// A weighted choice of a body category, plus the [min, max] scale that each category may have
// under "facteurs". A category without a range leaves the scale at 1.
struct Morph {
    bool valid = false;
    LookFactors weights;
    std::vector<std::pair<std::string, std::array<double, 2>>> ranges;
};

struct SeasonTable {
    std::string name;
    std::array<LookFactors, 4> tables;   // "haut", "bas", "chaussures", "tete"
    // Empty when the season gives no number for it, which scarf_value counts as a factor of 1.
    std::optional<double> scarf;
};

struct Silhouette {
    std::string name;
    std::string age;
    std::array<bool, 4> regions{};
};

// The order is that of SeasonTable::tables. The first three indices match the clothing regions,
// but index 3 is headwear here and hair in Data::regions, so a region index can stand for a
// section index only up to 2.
constexpr std::array<std::string_view, 4> SEASON_SECTIONS = {"haut", "bas", "chaussures", "tete"};

struct Data {
    bool loaded = false;
    bool missing_logged = false;
    // Negative until the first attempt, so that the first call of loaded() does not wait.
    double next_try = -1.0;
    Json json = Json::object();
    std::vector<Silhouette> silhouettes;
    std::array<Palette, 4> palettes;     // per region
    Colours accessories, bags, bikes;
    std::array<Table, 4> regions;        // "haut", "bas", "chaussures", "cheveux"
    Morph height, build;
    Table head, bag;
    // The chances of a scarf and of a bike start at 0: a file that leaves out "echarpe" or
    // "velo_main" gives neither.
    double scarf = 0.0;
    double bike_part = 0.0, bike_rain = 1.0, bike_from = 7.0, bike_to = 21.0;
    bool seasons = false;
    // The season mix for which the base weights hold as written; seasonal factors are divided by
    // their average over it.
    SeasonMix reference;
    std::vector<SeasonTable> season_list;
    FamilySettings family;
};

Data& store() {
    static Data d;
    return d;
}

double now_s() {
    using namespace std::chrono;
    // A steady clock, so that changing the system time neither blocks nor hastens the next attempt
    // to read the file.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The keys the reading skipped, told in one warning once the whole file is read.
std::vector<std::string>& skipped() {
    static std::vector<std::string> keys;
    return keys;
}

void warn(std::string_view key, std::string_view why) {
    // Only queues the key; nothing reaches the log before warn_skipped() runs at the end of the
    // reading.
    skipped().push_back("« " + std::string(key) + " » (" + std::string(why) + ")");
}

// A damaged file gives one line however many keys it spoils; the first twenty are named.
void warn_skipped() {
    constexpr size_t NAMED = 20;
    auto& keys = skipped();
    if (keys.empty()) return;
    std::string line = std::string(NpcLook::FILE) + " : " + std::to_string(keys.size()) +
                       (keys.size() == 1 ? " clé ignorée : " : " clés ignorées : ");
    for (size_t k = 0; k < std::min(keys.size(), NAMED); ++k) line += (k ? ", " : "") + keys[k];
    if (keys.size() > NAMED) line += " et " + std::to_string(keys.size() - NAMED) + " autres";
    engine::log::warning(NpcLook::CLASS, line);
    keys.clear();
}

// Reads a name-to-number object. A missing key gives an empty list without a warning, since most
// multipliers are optional; a wrong type is reported and skipped, so one bad entry does not spoil
// its neighbours. The order of the entries is kept, and choose() depends on it: reordering them
// changes what a given seed draws.
LookFactors factors(const Json& obj, std::string_view key, std::string_view path) {
    LookFactors out;
    const auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_object()) {
        warn(std::string(path) + "/" + std::string(key), "pas un objet");
        return out;
    }
    for (const auto& [name, v] : it->items()) {
        if (v.is_number()) {
            out.emplace_back(name, v.get<double>());
        } else {
            warn(std::string(path) + "/" + std::string(key) + "/" + name, "pas un nombre");
        }
    }
    return out;
}

// Reads one factor list per age or district. An entry of the wrong type keeps its name with an
// empty list, which acts as a factor of 1 throughout.
AgeFactors nested(const Json& obj, std::string_view key, std::string_view path) {
    AgeFactors out;
    const auto it = obj.find(key);
    if (it == obj.end()) return out;
    if (!it->is_object()) {
        warn(std::string(path) + "/" + std::string(key), "pas un objet");
        return out;
    }
    for (const auto& [name, v] : it->items()) out.emplace_back(name, factors(*it, name, std::string(path) + "/" + std::string(key)));
    return out;
}

// "poids" is the one required part: without it the table is returned invalid and its choice is not
// made at all. The four multiplier lists may each be missing.
Table table(const Json& d, std::string_view key) {
    Table t;
    const auto it = d.find(key);
    if (it == d.end() || !it->is_object() || !it->contains("poids") || !(*it)["poids"].is_object()) {
        warn(key, "table absente ou sans « poids »");
        return t;
    }
    t.valid = true;
    t.weights = factors(*it, "poids", key);
    t.night = factors(*it, "nuit", key);
    t.rain = factors(*it, "pluie", key);
    t.ages = nested(*it, "ages", key);
    t.districts = nested(*it, "quartiers", key);
    return t;
}

// Entries that cannot be parsed are dropped, so the list can end up shorter than in the file, or
// empty; colour() answers an empty list with white.
Colours colours(const Json& list, std::string_view path) {
    Colours out;
    if (!list.is_array()) {
        warn(path, "pas une liste de couleurs");
        return out;
    }
    for (const Json& c : list) {
        const auto colour = c.is_string() ? NpcPopulation::parse_colour(c.get<std::string>()) : std::nullopt;
        if (colour) {
            out.push_back(*colour);
        } else {
            warn(path, "couleur qui n'est pas #rrggbb");
        }
    }
    return out;
}

Morph morph(const Json& m, std::string_view key) {
    Morph out;
    const auto it = m.find(key);
    const std::string path = "morphologie/" + std::string(key);
    if (it == m.end() || !it->is_object() || !it->contains("poids") || !(*it)["poids"].is_object()) {
        warn(path, "table absente ou sans « poids »");
        return out;
    }
    out.valid = true;
    out.weights = factors(*it, "poids", path);
    // The ranges are optional, and a badly formed one is skipped with a warning while its category
    // can still be chosen by weight.
    if (const auto f = it->find("facteurs"); f != it->end() && f->is_object()) {
        for (const auto& [name, r] : f->items()) {
            if (r.is_array() && r.size() == 2 && r[0].is_number() && r[1].is_number()) {
                out.ranges.emplace_back(name, std::array<double, 2>{r[0].get<double>(), r[1].get<double>()});
            } else {
                warn(path + "/facteurs/" + name, "pas [min, max]");
            }
        }
    }
    return out;
}

// Fills the store from d.json, which must already hold the file. Sections are independent of each
// other: a missing or damaged one leaves the defaults of Data in place and the reading goes on.
void parse(Data& d) {
    const Json& j = d.json;
    if (const auto it = j.find("silhouettes"); it != j.end() && it->is_object()) {
        for (const auto& [name, s] : it->items()) {
            // The defaults are an adult with no tinted region; a silhouette whose value is not an
            // object is still registered with them.
            Silhouette out{name, "adulte", {}};
            if (s.is_object()) {
                if (s.contains("age") && s["age"].is_string()) out.age = s["age"].get<std::string>();
                if (const auto r = s.find("regions"); r != s.end() && r->is_array()) {
                    for (const Json& region : *r) {
                        for (size_t k = 0; k < NpcLook::REGIONS.size(); ++k) {
                            // Names that match no region are ignored. The flags decide which
                            // regions make() may tint, not which ones get a category.
                            if (region.is_string() && region.get<std::string>() == NpcLook::REGIONS[k]) out.regions[k] = true;
                        }
                    }
                }
            }
            d.silhouettes.push_back(std::move(out));
        }
    }
    const auto pal = j.find("palettes");
    if (pal == j.end() || !pal->is_object()) {
        warn("palettes", "absentes");
    } else {
        for (size_t k = 0; k < NpcLook::REGIONS.size(); ++k) {
            const std::string region(NpcLook::REGIONS[k]);
            const auto r = pal->find(region);
            if (r == pal->end() || !r->is_object()) {
                warn("palettes/" + region, "absente");
                continue;
            }
            for (const auto& [category, list] : r->items()) {
                d.palettes[k].emplace_back(category, colours(list, "palettes/" + region + "/" + category));
            }
        }
        const auto list = [&](std::string_view key, Colours& out) {
            if (const auto it = pal->find(key); it != pal->end()) {
                out = colours(*it, "palettes/" + std::string(key));
            } else {
                warn("palettes/" + std::string(key), "absente");
            }
        };
        list("accessoires", d.accessories);
        list("sacs", d.bags);
        list("velo", d.bikes);
    }
    for (size_t k = 0; k < NpcLook::REGIONS.size(); ++k) {
        d.regions[k] = table(j, NpcLook::REGIONS[k]);
        // A category without colours leaves its region untinted.
        for (const auto& entry : d.regions[k].weights) {
            const auto& category = entry.first;
            const auto it = std::find_if(d.palettes[k].begin(), d.palettes[k].end(), [&](const auto& e) { return e.first == category; });
            if (it == d.palettes[k].end() || it->second.empty()) {
                warn("palettes/" + std::string(NpcLook::REGIONS[k]) + "/" + category, "palette absente");
            }
        }
    }
    if (const auto m = j.find("morphologie"); m != j.end() && m->is_object()) {
        d.height = morph(*m, "taille");
        d.build = morph(*m, "carrure");
    } else {
        warn("morphologie", "absente");
    }
    d.head = table(j, "tete");
    d.bag = table(j, "sacs");
    if (const auto it = j.find("echarpe"); it != j.end()) {
        if (it->is_number()) {
            d.scarf = it->get<double>();
        } else {
            warn("echarpe", "pas un nombre");
        }
    }
    if (const auto it = j.find("velo_main"); it != j.end() && it->is_object()) {
        if (it->contains("part") && (*it)["part"].is_number()) d.bike_part = (*it)["part"].get<double>();
        if (it->contains("pluie") && (*it)["pluie"].is_number()) d.bike_rain = (*it)["pluie"].get<double>();
        // The hours are taken as a pair or not at all, so a half-valid entry keeps the defaults of
        // 7 to 21.
        if (const auto h = it->find("heures"); h != it->end() && h->is_array() && h->size() == 2 && (*h)[0].is_number() &&
                                               (*h)[1].is_number()) {
            d.bike_from = (*h)[0].get<double>();
            d.bike_to = (*h)[1].get<double>();
        }
    }
    if (const auto s = j.find("saisons"); s != j.end() && s->is_object()) {
        d.seasons = true;
        d.reference = factors(*s, "reference", "saisons");
        for (const auto& [name, v] : s->items()) {
            // "reference" sits beside the seasons in the same object but is a mix of them, so it
            // must not be filed as a season.
            if (name == "reference" || !v.is_object()) continue;
            SeasonTable season{name, {}, std::nullopt};
            // Sections that a season leaves out become empty lists, which count as a factor of 1.
            for (size_t k = 0; k < SEASON_SECTIONS.size(); ++k) season.tables[k] = factors(v, SEASON_SECTIONS[k], "saisons/" + name);
            if (v.contains("echarpe") && v["echarpe"].is_number()) season.scarf = v["echarpe"].get<double>();
            d.season_list.push_back(std::move(season));
        }
    }
    if (const auto f = j.find("famille"); f != j.end() && f->is_object()) {
        if (const auto h = f->find("heures"); h != f->end() && h->is_array() && h->size() == 2 && (*h)[0].is_number() &&
                                              (*h)[1].is_number()) {
            d.family.from = (*h)[0].get<double>();
            d.family.to = (*h)[1].get<double>();
        }
        if (const auto a = f->find("adultes"); a != f->end() && a->is_array()) {
            for (const Json& name : *a) {
                if (name.is_string()) d.family.adults.push_back(name.get<std::string>());
            }
        }
        if (f->contains("part") && (*f)["part"].is_number()) d.family.part = (*f)["part"].get<double>();
    }
}

// The file, read on first use; a missing one is logged once and tried again at most every
// RETRY_S seconds, the looks staying neutral meanwhile.
const Data& loaded() {
    Data& d = store();
    if (d.loaded) return d;
    const double now = now_s();
    if (d.next_try >= 0.0 && now < d.next_try) return d;
    // Set before the attempt, so that a failure is already covered by the delay and callers asking
    // in each frame do not touch the disk each time.
    d.next_try = now + NpcLook::RETRY_S;
    const auto path = engine::os::Folders::data_path(NpcLook::FILE);
    std::optional<Json> j;
    if (path && std::filesystem::is_regular_file(*path)) j = engine::io::read_json(*path, NpcLook::CLASS, false);
    if (!j || !j->is_object()) {
        if (!d.missing_logged) {
            const std::string shown = path ? path->string() : (engine::os::Folders::data_dir() / NpcLook::FILE).string();
            engine::log::error(NpcLook::CLASS, shown + " introuvable");
            d.missing_logged = true;
        }
        return d;
    }
    // Set even if parse() then finds sections missing: a file that is a JSON object is read once
    // and kept until clear().
    d.loaded = true;
    d.json = std::move(*j);
    // Starts from an empty list, so that the warning counts the keys of this reading alone.
    skipped().clear();
    parse(d);
    warn_skipped();
    return d;
}

// A name that is not listed gets 1, the neutral multiplier, so the file need only give the
// exceptions.
double factor_of(const LookFactors& f, std::string_view name) {
    for (const auto& [n, v] : f) {
        if (n == name) return v;
    }
    return 1.0;
}

const LookFactors* nested_of(const AgeFactors& f, std::string_view key) {
    for (const auto& [n, v] : f) {
        if (n == key) return &v;
    }
    return nullptr;
}

// Returns a pointer into the store, valid until clear() replaces it, or null for an unknown name.
const Silhouette* silhouette(const Data& d, std::string_view name) {
    for (const Silhouette& s : d.silhouettes) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Weighted mean of value_of over the seasons of a mix. Dividing by the sum of the weights means
// they need not add up to 1; the small floor avoids dividing by zero when they are all zero.
double mixed(const SeasonMix& mix, const auto& value_of) {
    double sum = 0.0, weight = 0.0;
    for (const auto& [season, w] : mix) {
        sum += w * value_of(season);
        weight += w;
    }
    return sum / std::max(weight, 0.000001);
}

const SeasonTable* season_named(const Data& d, std::string_view name) {
    for (const SeasonTable& s : d.season_list) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// The season factor of one name of a section (index into SEASON_SECTIONS).
double season_value(const Data& d, size_t section, std::string_view name, const SeasonMix& mix) {
    if (mix.empty() || !d.seasons) return 1.0;
    const auto value = [&](std::string_view season) {
        const SeasonTable* s = season_named(d, season);
        return s ? factor_of(s->tables[section], name) : 1.0;
    };
    // Dividing by the reference average makes a mix equal to the reference leave the base weights
    // alone. Example: half winter at factor 2 and half mid-season at 1 average 1.5; against a
    // reference average of 1.2 the result is 1.25. A season that the file does not describe counts
    // as 1.
    return mixed(mix, value) / std::max(mixed(d.reference, value), 0.000001);
}

// Same reasoning as season_value(), with the single scarf number of each season in place of a
// section's list.
double scarf_value(const Data& d, const SeasonMix& mix) {
    if (mix.empty() || !d.seasons) return 1.0;
    const auto value = [&](std::string_view season) {
        const SeasonTable* s = season_named(d, season);
        return s && s->scarf ? *s->scarf : 1.0;
    };
    return mixed(mix, value) / std::max(mixed(d.reference, value), 0.000001);
}

// Weighted choice over `weights` × each factor function; "" when no weight is positive. The
// combined weights live on the stack (the tables are short).
template <typename Factor>
std::string_view choose(engine::Rng& rng, const LookFactors& weights, const Factor& factor) {
    constexpr size_t MAX = 32;
    std::array<double, MAX> w{};
    // Entries beyond the 32nd are never drawn; a longer table needs a larger MAX.
    const size_t n = std::min(weights.size(), MAX);
    double total = 0.0;
    for (size_t k = 0; k < n; ++k) {
        // Negative products are cut to 0, so they neither win nor take away from the total.
        w[k] = std::max(weights[k].second * factor(weights[k].first), 0.0);
        total += w[k];
    }
    // Drawn before the total is tested, so a choice uses up one number even when it fails, and the
    // later draws of the same stream keep their place.
    const double r = rng.next_double() * total;
    if (total <= 0.0) return {};
    double run = 0.0;
    for (size_t k = 0; k < n; ++k) {
        run += w[k];
        // Walks the running sum until it passes r. With weights 1, 0, 3 the total is 4: a draw of
        // 0.1 gives r = 0.4 and the first entry, a draw of 0.25 gives r = 1, which 1 does not
        // exceed, and so the third.
        if (w[k] > 0.0 && run > r) return weights[k].first;
    }
    // Reached if rounding brings r up to the total itself: the last entry with a positive weight
    // is then taken.
    for (size_t k = n; k-- > 0;) {
        if (w[k] > 0.0) return weights[k].first;
    }
    return {};
}

glm::vec4 colour(engine::Rng& rng, const Colours& list) {
    // White leaves a multiplied tint unchanged; no number is drawn in this case.
    if (list.empty()) return glm::vec4(1.0f);
    const glm::vec4 base = list[rng.next_u32() % list.size()];
    // One factor for the three channels varies the brightness by up to 4 % without shifting the
    // hue, apart from channels clamped at 1.
    const auto k = static_cast<float>(rng.range(0.96, 1.04));
    return {std::clamp(base.r * k, 0.0f, 1.0f), std::clamp(base.g * k, 0.0f, 1.0f), std::clamp(base.b * k, 0.0f, 1.0f), 1.0f};
}

const Colours* palette(const Palette& p, std::string_view category) {
    for (const auto& [c, list] : p) {
        if (c == category) return &list;
    }
    return nullptr;
}

// Gives each part of the look its own stream, so that adding a draw to one part does not disturb
// the others. The part numbers belong to the result: changing one changes that part for every
// seed.
engine::Rng part_rng(uint64_t seed, uint64_t part) { return engine::Rng(engine::mix_seed(seed, part)); }

// Maps a draw linearly onto the range: [0.9, 1.1] with a draw of 0.25 gives 0.95.
double uniform(engine::Rng& rng, const std::array<double, 2>& r) { return r[0] + (r[1] - r[0]) * rng.next_double(); }

}  // namespace

// An empty object until the file has been read, never null.
const Json& NpcLook::data() { return loaded().json; }

// Reduces a path to the key used under "silhouettes": the folders, the last extension and a
// leading "pnj_" are removed, so "a/b/pnj_x.glb" gives "x". A name without any of these comes back
// as it is.
std::string NpcLook::silhouette_of(std::string_view scene_path) {
    std::string_view name = scene_path.substr(scene_path.find_last_of('/') == std::string_view::npos ? 0 : scene_path.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.starts_with("pnj_")) name.remove_prefix(4);
    return std::string(name);
}

// An unknown silhouette, or a file not yet read, counts as "adulte", the same default that parse()
// uses.
std::string NpcLook::age_of(std::string_view name) {
    const Silhouette* s = silhouette(loaded(), name);
    return s ? s->age : "adulte";
}

std::vector<std::string> NpcLook::regions_of(std::string_view name) {
    std::vector<std::string> out;
    if (const Silhouette* s = silhouette(loaded(), name)) {
        for (size_t k = 0; k < REGIONS.size(); ++k) {
            if (s->regions[k]) out.emplace_back(REGIONS[k]);
        }
    }
    return out;
}

SeasonMix NpcLook::season_mix(int day_of_year, double hour) {
    const ClothingWeights w = game::Season::clothing_weights(static_cast<double>(day_of_year), hour);
    // The three names must be the keys used under "saisons", since they are matched as text; one
    // that is not found there counts as a factor of 1.
    return {{"hiver", w.hiver}, {"mi_saison", w.mi_saison}, {"ete", w.ete}};
}

// Lists the factor of every name that at least one season mentions in the section. The result is
// empty for an unknown section, an empty mix or a file without seasons, which factor_of() would
// read as 1 throughout.
LookFactors NpcLook::season_factor(std::string_view section, const SeasonMix& mix) {
    const Data& d = loaded();
    LookFactors out;
    const auto at = std::find(SEASON_SECTIONS.begin(), SEASON_SECTIONS.end(), section);
    if (at == SEASON_SECTIONS.end() || mix.empty() || !d.seasons) return out;
    const auto k = static_cast<size_t>(at - SEASON_SECTIONS.begin());
    for (const SeasonTable& s : d.season_list) {
        for (const auto& entry : s.tables[k]) {
            const auto& name = entry.first;
            // Several seasons may list the same name; season_value() already averages over the
            // whole mix, so one entry per name is enough.
            if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.first == name; })) {
                out.emplace_back(name, season_value(d, k, name, mix));
            }
        }
    }
    return out;
}

double NpcLook::season_scarf_factor(const SeasonMix& mix) { return scarf_value(loaded(), mix); }

// The same seed, silhouette, context and tables give the same record. Each numbered block draws
// from its own stream, so the order of the blocks does not affect the draws, but the order of
// draws within a block does.
LookRecord NpcLook::make(uint64_t seed, std::string_view name, const LookContext& ctx) {
    const Data& d = loaded();
    LookRecord look = neutral(name);
    look.seed = seed;
    if (!d.loaded) return look;
    const Silhouette* sil = silhouette(d, name);
    // A view into look.age, which must therefore not be changed before the end of the method.
    const std::string_view age = look.age;
    // The night spans midnight, hence "or": it is either late enough in the evening or still early
    // enough in the morning.
    const bool night = ctx.hour >= NIGHT_FROM || ctx.hour < NIGHT_TO;
    const auto age_factor = [&](const Table& t, std::string_view n) {
        const LookFactors* f = nested_of(t.ages, age);
        return f ? factor_of(*f, n) : 1.0;
    };
    // 1. the regions, parts 1 to 4
    look.categories.reserve(6);
    for (size_t k = 0; k < REGIONS.size(); ++k) {
        const Table& t = d.regions[k];
        engine::Rng rng = part_rng(seed, k + 1);
        if (!t.valid) continue;
        const std::string_view category = choose(rng, t.weights, [&](std::string_view n) {
            double f = 1.0;
            // Each region has its own modifiers: the top reacts to night and season, the bottom to
            // age and season, shoes to age, rain and season, and hair to age alone.
            if (k == 0 && night) f *= factor_of(t.night, n);
            if (k >= 1) f *= age_factor(t, n);
            if (k == 2 && ctx.raining) f *= factor_of(t.rain, n);
            if (k <= 2) f *= season_value(d, k, n, ctx.saison);
            return f;
        });
        look.categories.emplace_back(std::string(REGIONS[k]), std::string(category));
        // The category is recorded for every region with a valid table, but a tint only where the
        // silhouette declares the region; signature() tells the two cases apart.
        if (sil && sil->regions[k] && !category.empty()) {
            const Colours* list = palette(d.palettes[k], category);
            if (list && !list->empty()) look.tints.emplace_back(std::string(REGIONS[k]), colour(rng, *list));
        }
    }
    // 2. the morphology, part 10
    if (d.height.valid && d.build.valid) {
        engine::Rng rng = part_rng(seed, 10);
        const auto none = [](std::string_view) { return 1.0; };
        const std::string_view tall = choose(rng, d.height.weights, none);
        const std::string_view build = choose(rng, d.build.weights, none);
        look.categories.emplace_back("taille", std::string(tall));
        look.categories.emplace_back("carrure", std::string(build));
        const auto range = [](const Morph& m, std::string_view c) -> std::optional<std::array<double, 2>> {
            for (const auto& [n, r] : m.ranges) {
                if (n == c) return r;
            }
            return std::nullopt;
        };
        // The height is drawn before the width from the same stream, so swapping the two lines
        // would change existing looks.
        if (const auto r = range(d.height, tall)) look.height = uniform(rng, *r);
        if (const auto r = range(d.build, build)) look.width = uniform(rng, *r);
    }
    // 3. headwear, part 20
    if (d.head.valid) {
        engine::Rng rng = part_rng(seed, 20);
        const std::string_view hat = choose(rng, d.head.weights, [&](std::string_view n) {
            double f = 1.0;
            if (ctx.raining) f *= factor_of(d.head.rain, n);
            if (night) f *= factor_of(d.head.night, n);
            return f * age_factor(d.head, n) * season_value(d, 3, n, ctx.saison);
        });
        // "rien" is an ordinary entry whose weight sets how often nothing is worn; it becomes an
        // empty string here, as does a failed choice.
        look.headwear = hat == "rien" ? "" : std::string(hat);
        look.headwear_tint = colour(rng, d.accessories);
    }
    // 4. the scarf, part 21
    {
        engine::Rng rng = part_rng(seed, 21);
        // The product is used as a probability: 0 never gives a scarf and 1 or more always does. A
        // base of 0.1 with a season factor of 1.25 gives 12.5 %.
        look.scarf = rng.next_double() < d.scarf * scarf_value(d, ctx.saison);
        look.scarf_tint = colour(rng, d.accessories);
    }
    // 5. the bag, part 22
    if (d.bag.valid) {
        engine::Rng rng = part_rng(seed, 22);
        // Null for a district that the table does not list; the bag then depends on its base
        // weight and age factor alone.
        const LookFactors* district = nested_of(d.bag.districts, ctx.quartier);
        const std::string_view bag = choose(rng, d.bag.weights, [&](std::string_view n) {
            return age_factor(d.bag, n) * (district ? factor_of(*district, n) : 1.0);
        });
        look.bag = bag == "rien" ? "" : std::string(bag);
        look.bag_tint = colour(rng, d.bags);
    }
    // 6. the bike, part 23
    {
        engine::Rng rng = part_rng(seed, 23);
        const double p = d.bike_part * (ctx.raining ? d.bike_rain : 1.0);
        const bool of_age = age == "jeune" || age == "adulte" || age == "ado";
        // The start hour is included and the end hour is not: with the defaults, 7.0 allows a bike
        // and 21.0 does not. Unlike the night test, this window does not wrap around midnight.
        if (of_age && ctx.hour >= d.bike_from && ctx.hour < d.bike_to) look.bike = rng.next_double() < p;
        look.bike_tint = colour(rng, d.bikes);
    }
    return look;
}

// Works on its own copy of the profile and replaces headwear and bag props instead of adding to
// them. The order of the steps matters: the bike comes last because it takes away things that
// earlier steps may have added.
PedestrianProfile NpcLook::dress(PedestrianProfile p, const LookRecord& look) {
    const std::string& b = p.behaviour ? *p.behaviour : std::string();
    // Worked out before the bike step changes the behaviour: someone with a pushchair, a trolley
    // or a dog gets neither a "cabas" nor a bike.
    const bool busy = b == "poussette" || b == "caddie" || b == "chien";
    auto& props = p.props;
    const auto drop = [&props](std::string_view name) {
        std::erase_if(props, [name](const auto& e) { return e.first == name; });
    };
    const auto has = [&props](std::string_view name) {
        return std::any_of(props.begin(), props.end(), [name](const auto& e) { return e.first == name; });
    };
    // 2. headwear
    for (const std::string_view h : HEADWEAR) drop(h);
    if (look.headwear == "capuche") {
        const auto top = look.tint("haut");
        // A hood takes the colour of the top it belongs to. HOOD_WITHOUT_TOP must be a colour that
        // parse_colour accepts, since its result is dereferenced directly.
        props.emplace_back("capuche", top ? *top : *NpcPopulation::parse_colour(HOOD_WITHOUT_TOP));
    } else if (!look.headwear.empty()) {
        props.emplace_back(look.headwear, look.headwear_tint);
    }
    // A hood or a cap takes the place of "casque"; other headwear leaves it on.
    if (look.headwear == "capuche" || look.headwear == "casquette") drop("casque");
    // 3. scarf
    if (look.scarf && !has("echarpe")) props.emplace_back("echarpe", look.scarf_tint);
    // 4. bag
    drop("sac_a_dos");
    drop("cabas");
    drop("sac_bandouliere");
    if (!look.bag.empty() && !(look.bag == "cabas" && busy)) props.emplace_back(look.bag, look.bag_tint);
    // 5. bike
    if (look.bike && !busy) {
        // Pushing a bike rules out the phone, the "cabas" and the umbrella; a backpack or a
        // shoulder bag stays.
        drop("telephone");
        drop("cabas");
        props.emplace_back(std::string(BIKE), look.bike_tint);
        p.behaviour = "velo";
        p.umbrella = false;
    }
    // The record is stored as drawn, so it may still name a bag or a bike that a busy pedestrian
    // was not given.
    p.look = look;
    return p;
}

// The starting point of make() and its whole result while the file is unread: natural size, with
// the age looked up from the silhouette.
LookRecord NpcLook::neutral(std::string_view name) {
    LookRecord look;
    look.silhouette = std::string(name);
    look.age = age_of(name);
    look.height = 1.0;
    look.width = 1.0;
    return look;
}

// Builds a text key from the choices that change the kind of look, in a fixed order separated by
// '|'. Colours and exact scales are left out, so two looks that differ only in shade share a
// signature. An untinted region gives "-", even if a category was drawn for it.
std::string NpcLook::signature(const LookRecord& look) {
    std::string out = look.silhouette;
    const auto add = [&out](std::string_view part) {
        out += '|';
        out += part;
    };
    add(look.headwear);
    add(look.bag);
    add(look.scarf ? "true" : "false");
    add(look.bike ? "true" : "false");
    add(look.category("taille"));
    add(look.category("carrure"));
    for (const std::string_view region : REGIONS) add(look.tint(region) ? look.category(region) : "-");
    return out;
}

// Refers into the store, so the values behind the reference change when the file is read or
// clear() is called.
const FamilySettings& NpcLook::family() { return loaded().family; }

void NpcLook::clear() {
    // Also resets the retry time and the flag of the missing-file message, so the next use tries
    // the file at once and can report it again. Pointers and views into the old tables must not be
    // kept across this call.
    store() = Data{};
    enabled = true;
}

}  // namespace game
