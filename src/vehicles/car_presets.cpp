/*
 * Reads a car's measures from its JSON file on first request and then answers from a cache, parked
 * models being kept apart by a "parked/" prefix. Loading always ends in a usable preset, because
 * each bad or missing value falls back on its own default. Failures are cached like successes, so
 * a corrected file is only read after `clear`.
 */
#include "src/vehicles/car_presets.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "src/vehicles/data_fields.h"

namespace game {

namespace {

constexpr std::string_view LOG = "VehicleFactory";

using Cache = std::map<std::string, CarPreset, std::less<>>;

Cache& cache() {
    static Cache c;
    return c;
}

// Three finite numbers in [lo, hi], else nullopt.
std::optional<glm::vec3> vec3_of(const engine::io::Json& j, std::string_view key, float lo, float hi) {
    const auto it = j.find(std::string(key));
    if (it == j.end() || !it->is_array() || it->size() != 3) return std::nullopt;
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        const auto& e = (*it)[static_cast<size_t>(i)];
        if (!e.is_number()) return std::nullopt;
        const double d = e.get<double>();
        // NaN would pass both range comparisons, hence the separate finite test.
        if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
        v[i] = static_cast<float>(d);
    }
    return v;
}

CarPreset read(const std::string& relative, bool parked) {
    CarPreset p;
    const CarPreset d;
    std::optional<engine::io::Json> j;
    // A file that is not found or not readable leaves `j` empty, and every field is then looked up
    // in an empty object.
    if (const auto path = engine::os::Folders::data_path(relative)) j = engine::io::read_json(*path, LOG);
    if (j && !j->is_object()) {
        engine::log::warning(LOG, relative + " n'est pas un objet : mesures par défaut");
        j.reset();
    }
    const engine::io::Json& o = j ? *j : engine::io::empty_object();
    const DataFieldContext ctx{LOG, relative, "", !j.has_value()};
    p.clearance = required_number_in(o, "clearance", d.clearance, 0.0, 2.0, ctx);
    p.wheel_radius = required_number_in(o, "wheel_radius", d.wheel_radius, 0.1, 2.0, ctx);
    p.width = required_number_in(o, "width", d.width, 0.5, 10.0, ctx);
    p.height = required_number_in(o, "height", d.height, 0.8, 10.0, ctx);
    p.length = required_number_in(o, "length", d.length, 1.0, 30.0, ctx);
    if (parked) {
        // A missing or invalid box leaves the default of 1.8 x 1.5 x 4.2 m.
        if (const auto box = vec3_of(o, "box", 0.1f, 30.0f)) p.box = *box;
        return p;
    }
    // Mass is optional: when absent it stays at 1200 kg without going through the check for
    // required numbers.
    if (const auto it = o.find("mass"); it != o.end()) {
        p.mass = required_number_in(o, "mass", d.mass, 50.0, 100000.0, ctx);
    }
    if (o.contains("color")) {
        if (const auto c = vec3_of(o, "color", 0.0f, 1.0f)) {
            p.color = *c;
        } else {
            engine::log::warning(LOG, relative + " : clé « color » invalide, gris utilisé");
        }
    }
    return p;
}

const CarPreset& lookup(std::string_view name, bool parked) {
    // Serves as both cache key and path: "parked/" plus the model name becomes
    // vehicles/parked/<model>.json.
    std::string key = std::string(parked ? "parked/" : "") + std::string(name);
    if (const auto it = cache().find(key); it != cache().end()) return it->second;
    CarPreset p;
    // A refused name never becomes a path; the defaults are cached under it, so its warning comes
    // once.
    if (is_safe_name(name)) {
        p = read("vehicles/" + key + ".json", parked);
    } else {
        engine::log::warning(LOG, "nom de voiture refusé « " + std::string(name) + " » : mesures par défaut");
    }
    // Map entries do not move when others are added, so the returned reference stays valid until
    // `clear`.
    return cache().emplace(std::move(key), p).first->second;
}

}  // namespace

const CarPreset& CarPresets::kind(std::string_view kind) { return lookup(kind, false); }

const CarPreset& CarPresets::parked(std::string_view model) { return lookup(model, true); }

// Every reference handed out earlier dangles after this.
void CarPresets::clear() { cache().clear(); }

}  // namespace game
