/*
 * Loads the handling data once and serves merged profiles, driver aids and ground grip from a
 * shared cache. Each getter goes through tables(), which reads the file on first use; the getter
 * then builds its own entry on demand and keeps it. The getters return references into that cache,
 * so they last only until clear(), after which the next call reads the file again. The cache has
 * no lock of its own.
 */
#include "src/vehicles/drive_tuning.h"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/os/folders.h"
#include "src/services/drive_settings.h"
#include "src/vehicles/data_fields.h"

namespace game {

namespace {

constexpr std::string_view LOG = "DriveTuning";
constexpr double BIG = 1e6;

// Holds the parsed file and everything derived from it together, so that dropping this one object
// leaves no result built from old data.
struct Tables {
    engine::io::Json data = engine::io::Json::object();
    std::map<std::string, HandlingProfile, std::less<>> profiles;
    std::map<std::string, DriveAids, std::less<>> modes;
    std::optional<GroundGrip> grip;
};

// The slot is null before the first use and after clear(); tables() fills it.
std::unique_ptr<Tables>& tables_slot() {
    static std::unique_ptr<Tables> t;
    return t;
}

engine::io::Json read_file() {
    const std::string path(DriveTuning::DATA_PATH);
    const auto full = engine::os::Folders::data_path(path);
    if (!full) {
        engine::log::warning(LOG, path + " introuvable : valeurs de conduite par défaut");
        return engine::io::Json::object();
    }
    std::optional<engine::io::Json> j = engine::io::read_json(*full, LOG);
    if (!j || !j->is_object()) {
        // Only a file that parsed into something other than an object is reported here; a failed
        // read has no value to describe.
        if (j) engine::log::warning(LOG, path + " n'est pas un objet : valeurs de conduite par défaut");
        return engine::io::Json::object();
    }
    return std::move(*j);
}

Tables& tables() {
    auto& slot = tables_slot();
    if (!slot) {
        slot = std::make_unique<Tables>();
        // An empty result is kept as well, so a missing file is looked up and reported once rather
        // than at each query.
        slot->data = read_file();
    }
    return *slot;
}

const engine::io::Json& section(const engine::io::Json& j, std::string_view key) {
    const auto it = j.find(std::string(key));
    // A missing key and a value of the wrong type both read as an empty section. The reference
    // points into j or to the shared empty object, so j must outlive it.
    return it != j.end() && it->is_object() ? *it : engine::io::empty_object();
}

DrivenWheels driven_of(const engine::io::Json& merged, const DataFieldContext& ctx) {
    const auto it = merged.find("roues_motrices");
    if (it == merged.end() || !it->is_string()) {
        if (!ctx.quiet) engine::log::warning(ctx.owner, std::string(ctx.file) + " (" + std::string(ctx.where) +
                                            ") : clé « roues_motrices » absente, roues avant utilisées");
        return DrivenWheels::front;
    }
    const std::string s = it->get<std::string>();
    if (s == "avant") return DrivenWheels::front;
    if (s == "integrale") return DrivenWheels::all;
    // Every string other than the two above selects the rear wheels.
    return DrivenWheels::rear;
}

HandlingProfile build_profile(const engine::io::Json& merged, const std::string& where) {
    // An empty data object makes the context quiet: the file's absence has been reported already,
    // and each key would otherwise add its own warning.
    const DataFieldContext ctx{LOG, DriveTuning::DATA_PATH, where, DriveTuning::data().empty()};
    // An untouched profile supplies the fallback for each key, so the defaults live only in the
    // struct.
    const HandlingProfile d;
    HandlingProfile p;
    p.driven = driven_of(merged, ctx);
    p.body_friction = required_number_in(merged, "frottement_caisse", d.body_friction, 0, 10, ctx);
    p.roll_deg_per_g = required_number_in(merged, "roulis_deg_par_g", d.roll_deg_per_g, -45, 45, ctx);
    p.pitch_deg_per_g = required_number_in(merged, "tangage_deg_par_g", d.pitch_deg_per_g, -45, 45, ctx);
    p.grip_front = required_number_in(merged, "adherence_avant", d.grip_front, 0.01, 10, ctx);
    p.grip_rear = required_number_in(merged, "adherence_arriere", d.grip_rear, 0.01, 10, ctx);
    p.crawl_grip = required_number_in(merged, "adherence_manoeuvre", d.crawl_grip, 0.01, 10, ctx);
    const auto speeds = merged.find("manoeuvre_ms");
    // The two speeds are accepted as a pair or not at all: [2, "x"] leaves both at 1 and 4. The
    // type tests come first because get<double>() throws on a value such as a string.
    if (speeds != merged.end() && speeds->is_array() && speeds->size() == 2 && (*speeds)[0].is_number() &&
        (*speeds)[1].is_number() && std::isfinite((*speeds)[0].get<double>()) &&
        std::isfinite((*speeds)[1].get<double>())) {
        p.crawl_speeds = {(*speeds)[0].get<double>(), (*speeds)[1].get<double>()};
    } else if (!ctx.quiet) {
        engine::log::warning(LOG, std::string(DriveTuning::DATA_PATH) + " (" + where +
                                      ") : clé « manoeuvre_ms » absente ou invalide, [1, 4] utilisé");
    }
    p.crawl_accel = required_number_in(merged, "acceleration_manoeuvre_ms2", d.crawl_accel, 0, 100, ctx);
    p.launch_accel = required_number_in(merged, "acceleration_ms2", d.launch_accel, 0, 100, ctx);
    p.power_per_kg = required_number_in(merged, "puissance_w_kg", d.power_per_kg, 0, BIG, ctx);
    p.top_speed_kmh = required_number_in(merged, "vitesse_max_kmh", d.top_speed_kmh, 1, 1000, ctx);
    p.rolling = required_number_in(merged, "roulement_ms2", d.rolling, 0, 100, ctx);
    p.engine_brake = required_number_in(merged, "frein_moteur_ms2", d.engine_brake, 0, 100, ctx);
    p.brake_decel = required_number_in(merged, "freinage_ms2", d.brake_decel, 0, 100, ctx);
    p.brake_front = required_number_in(merged, "frein_avant", d.brake_front, 0, 1, ctx);
    p.handbrake_grip = required_number_in(merged, "frein_main_adherence", d.handbrake_grip, 0, 10, ctx);
    p.lock_deg = required_number_in(merged, "braquage_deg", d.lock_deg, 0, 89, ctx);
    p.steer_out_s = required_number_in(merged, "volant_aller_s", d.steer_out_s, 0, 60, ctx);
    p.steer_back_s = required_number_in(merged, "volant_retour_s", d.steer_back_s, 0, 60, ctx);
    return p;
}

DriveAids build_aids(const engine::io::Json& mode, const std::string& where) {
    // The same quiet rule as for profiles: no warning per key when the whole file is absent.
    const DataFieldContext ctx{LOG, DriveTuning::DATA_PATH, where, DriveTuning::data().empty()};
    const DriveAids d;
    DriveAids a;
    a.steer_margin = required_number_in(mode, "marge_braquage", d.steer_margin, 0, 10, ctx);
    a.counter_steer = required_number_in(mode, "contre_braquage", d.counter_steer, 0, 10, ctx);
    a.traction_control = required_number_in(mode, "antipatinage", d.traction_control, 0, 1, ctx);
    a.brake_relief = required_number_in(mode, "antiblocage", d.brake_relief, 0, 1, ctx);
    a.stability = required_number_in(mode, "stabilite", d.stability, 0, 1000, ctx);
    return a;
}

std::map<std::string, double, std::less<>> surface_table(const engine::io::Json& grip, const char* key) {
    std::map<std::string, double, std::less<>> out;
    for (const auto& [surface, value] : section(grip, key).items()) {
        // Entries that are not finite numbers are skipped without a message, and GroundGrip then
        // answers 1.0 for that surface.
        if (value.is_number() && std::isfinite(value.get<double>())) out[surface] = value.get<double>();
    }
    return out;
}

}  // namespace

const engine::io::Json& DriveTuning::data() { return tables().data; }

const HandlingProfile& DriveTuning::profile(std::string_view kind) {
    const size_t slash = kind.rfind('/');
    // Only the part after the last slash counts, so kinds that differ just in their folder share
    // one cached profile.
    const std::string name(slash == std::string_view::npos ? kind : kind.substr(slash + 1));
    Tables& t = tables();
    // References handed out earlier stay valid as profiles are added, because std::map does not
    // move its elements on insertion.
    if (const auto it = t.profiles.find(name); it != t.profiles.end()) return it->second;
    const engine::io::Json& profils = section(t.data, "profils");
    // This is a copy: the overlay writes into it, and the cached file must keep its "defaut"
    // section unchanged for the next profile.
    engine::io::Json merged = section(t.data, "defaut");
    // If the fallback has no entry either, its section is empty and "defaut" stands alone.
    const std::string own = profils.contains(name) ? name : std::string(FALLBACK);
    const engine::io::Json& overlay = section(profils, own);
    // Keys are replaced whole, not merged deeper: a profile's "manoeuvre_ms" array supplants both
    // default speeds.
    for (const auto& [key, value] : overlay.items()) merged[key] = value;
    // Cached under the requested name even when the fallback's keys were used, so an unknown kind
    // is built and reported only once.
    return t.profiles.emplace(name, build_profile(merged, "profil " + name)).first->second;
}

std::string DriveTuning::profile_name_of(const engine::Node& car) {
    const engine::io::Json& meta = car.get_meta(META);
    // The meta text is returned as written; only the node name is put in lower case.
    if (meta.is_string()) return meta.get<std::string>();
    std::string lower = car.name();
    // The cast to unsigned char matters: std::tolower has undefined behaviour for negative values
    // other than EOF, which bytes of accented letters can give.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const DriveAids& DriveTuning::aids(std::string_view mode) {
    Tables& t = tables();
    // Read every tick by every driven car: answered from the table once the mode was asked.
    if (const auto it = t.modes.find(mode); it != t.modes.end()) return it->second;
    const engine::io::Json& modes = section(t.data, "modes");
    const std::string name = modes.contains(std::string(mode)) ? std::string(mode) : std::string(DriveSettings::ARCADE);
    const auto known = t.modes.find(name);
    // An unknown mode reuses the arcade aids if they are already built, so their keys are not
    // checked and reported again.
    const DriveAids aids = known != t.modes.end() ? known->second : build_aids(section(modes, name), "mode " + name);
    t.modes.emplace(name, aids);
    // An unknown mode gets its own entry holding a copy, which the early lookup finds next time.
    // When mode equals name, this emplace adds nothing and returns the entry stored just above.
    return t.modes.emplace(std::string(mode), aids).first->second;
}

// The setting is read at each call, so a changed mode applies from the next query without clearing
// the cache.
const DriveAids& DriveTuning::aids() { return aids(DriveSettings::aids()); }

const GroundGrip& DriveTuning::ground_grip() {
    Tables& t = tables();
    // The optional records that the table was built, even when the section is missing and the
    // result holds only defaults.
    if (!t.grip) {
        const engine::io::Json& grip = section(t.data, "adherence");
        GroundGrip g;
        g.dry_by_surface = surface_table(grip, "revetements");
        g.wet_by_surface = surface_table(grip, "mouille");
        const auto rain = grip.find("pluie");
        // A missing or non-finite value leaves rain at 1.0, so wetness then costs no grip.
        if (rain != grip.end() && rain->is_number() && std::isfinite(rain->get<double>())) g.rain = rain->get<double>();
        t.grip = std::move(g);
    }
    return *t.grip;
}

// Ends the life of every reference returned so far; callers must ask again afterwards.
void DriveTuning::clear() { tables_slot().reset(); }

}  // namespace game
