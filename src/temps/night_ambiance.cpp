// The night tuning: reading data/ambiance/nuit.json once and the adjustments it gives.

#include "src/temps/night_ambiance.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/easing.h"
#include "engine/os/folders.h"

namespace game {
namespace {

// The values in use, shared by the whole class. `enabled` is a switch of its own that load_from
// leaves as it is.
struct Tuning {
    bool loaded = false;
    bool enabled = true;
    std::array<double, NightAmbiance::NUMBERS.size()> numbers{};
    glm::dvec3 tint{1.0};
    glm::dvec3 glow{0.0};
};

Tuning& tuning() {
    static Tuning t;
    return t;
}

// A colour of exactly three numbers, each clamped; else the fallback.
glm::dvec3 colour_of(const engine::io::Json* v, glm::dvec3 fallback, double lo, double hi) {
    if (!v || !v->is_array() || v->size() != 3) return fallback;
    glm::dvec3 c = fallback;
    for (int i = 0; i < 3; ++i) {
        const engine::io::Json& x = (*v)[static_cast<size_t>(i)];
        // A component that is not a number takes its own fallback, and the others are kept.
        c[i] = x.is_number() ? std::clamp(x.get<double>(), lo, hi) : fallback[i];
    }
    return c;
}

const engine::io::Json* find(const engine::io::Json& data, std::string_view key) {
    if (!data.is_object()) return nullptr;
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// Reads the file on first use. load_from marks the state loaded even when it gets the empty
// object, so a missing file leaves the defaults and is not looked for again until reset().
const Tuning& loaded() {
    Tuning& t = tuning();
    if (!t.loaded) {
        std::optional<engine::io::Json> doc;
        const auto path = engine::os::Folders::data_path(NightAmbiance::FILE);
        std::error_code error;
        // The error_code form of exists returns false on a failure instead of throwing.
        if (path && std::filesystem::exists(*path, error)) doc = engine::io::read_json(*path, "NightAmbiance", false);
        NightAmbiance::load_from(doc && doc->is_object() ? *doc : engine::io::empty_object());
    }
    return t;
}

}  // namespace

void NightAmbiance::load_from(const engine::io::Json& data) {
    Tuning& t = tuning();
    for (size_t i = 0; i < NUMBERS.size(); ++i) {
        const NumberKey& n = NUMBERS[i];
        const engine::io::Json* v = find(data, n.key);
        const double raw = v && v->is_number() ? v->get<double>() : n.fallback;
        // Finiteness is tested before the clamp, because std::clamp lets NaN through.
        t.numbers[i] = std::clamp(std::isfinite(raw) ? raw : n.fallback, n.lo, n.hi);
    }
    t.tint = colour_of(find(data, "ambiante_teinte"), glm::dvec3(1.0), 0.5, 1.0);
    t.glow = colour_of(find(data, "ciel_lueur"), glm::dvec3(0.0), 0.0, GLOW_MAX);
    t.loaded = true;
}

double NightAmbiance::value(std::string_view key) {
    const Tuning& t = loaded();
    for (size_t i = 0; i < NUMBERS.size(); ++i) {
        if (NUMBERS[i].key == key) return t.enabled ? t.numbers[i] : NUMBERS[i].fallback;
    }
    return 0.0;
}

// Returned as loaded even while `enabled` is off; the colour functions below test the switch
// themselves.
glm::dvec3 NightAmbiance::tint() { return loaded().tint; }

glm::dvec3 NightAmbiance::glow() { return loaded().glow; }

// The edges run downward with the sun: halfway, at -9.5 degrees, the share is 0.5.
double NightAmbiance::share(double h) { return engine::smoothstep(SHARE_FROM, SHARE_FULL, h); }

double NightAmbiance::ambient_energy(double base, double h) {
    const double k = share(h);
    // The floor is scaled by the share too, so it adds nothing by day. At full night a base of
    // 0.035 with a gain of 2 gives 0.07, and a floor of 0.1 then wins.
    return std::max(base * engine::lerp(1.0, value("ambiante_gain"), k), value("plancher_ambiante") * k);
}

glm::dvec3 NightAmbiance::ambient_color(const glm::dvec3& base, double h) {
    const Tuning& t = loaded();
    if (!t.enabled) return base;
    // Tint components lie between 0.5 and 1, so full night leaves a channel between half and all
    // of its base.
    return base + (base * t.tint - base) * share(h);
}

glm::dvec3 NightAmbiance::sky_color(const glm::dvec3& base, double h, bool horizon) {
    const Tuning& t = loaded();
    if (!t.enabled) return base;
    return base + t.glow * (share(h) * (horizon ? 1.0 : 0.55));
}

glm::dvec3 NightAmbiance::cloud_glow(const glm::dvec3& base, double h, double cover, bool horizon) {
    const Tuning& t = loaded();
    if (!t.enabled) return base;
    // Night share, cover and nuages_lueur_gain must all be above 0 for any glow, and the gain is 0
    // by default.
    return base + t.glow * (share(h) * std::clamp(cover, 0.0, 1.0) * value("nuages_lueur_gain") * (horizon ? 1.0 : 0.7));
}

double NightAmbiance::exposure(double base, double h) {
    return base * engine::lerp(1.0, value("exposition_gain"), share(h));
}

// At -9.5 degrees the share of 0.5 gives 0.05 + 0.95 * 0.5 = 0.525.
double NightAmbiance::dusk_light_share(double h) { return engine::lerp(DUSK_PAINTED, 1.0, share(h)); }

// lampes_peintes defaults to 0, so nothing is painted unless the file raises it.
double NightAmbiance::painted_level(double night, double h) {
    return night * value("lampes_peintes") * dusk_light_share(h);
}

double NightAmbiance::lamp_energy(double base) { return base * value("lampadaire_energie_gain"); }

double NightAmbiance::lamp_range(double base) { return base * value("lampadaire_portee_gain"); }

// Goes straight to the state, so asking for or setting the switch does not read the file.
bool NightAmbiance::enabled() { return tuning().enabled; }

void NightAmbiance::set_enabled(bool on) { tuning().enabled = on; }

// A fresh Tuning also turns `enabled` back on.
void NightAmbiance::reset() { tuning() = Tuning{}; }

}  // namespace game
