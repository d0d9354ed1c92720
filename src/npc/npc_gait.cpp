/*
 * Moves a pedestrian's visible body after its guide point, with gaits read once from a JSON table.
 * A gait goes from table through pick, which varies its numbers, to set_params, which converts its
 * angles to radians. Each step first records the guide's path, then chooses between a reset, an
 * urgent catch-up, a shuffle on the spot and normal walking. Height is read last, from the
 * recorded path at the body's new distance behind the guide.
 */
#include "src/npc/npc_gait.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"

namespace game {

namespace {

using Json = engine::io::Json;
using Table = std::map<std::string, GaitTable, std::less<>>;

constexpr double DEG = std::numbers::pi / 180.0;

struct Cache {
    bool loaded = false;
    Table table;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The defaults with the entry's numbers laid over them; keys of the wrong type are skipped.
GaitTable read_gait(const std::string& name, const Json& entry) {
    GaitTable g;
    if (!entry.is_object()) {
        engine::log::warning(NpcGait::CLASS, "démarche « " + name + " » : pas un objet");
        // A malformed entry still keeps its name, with default values, so pick finds it under that
        // name.
        return g;
    }
    for (const std::string_view key : GaitTable::KEYS) {
        const auto it = entry.find(key);
        if (it == entry.end()) continue;
        if (it->is_number()) {
            *g.field(key) = it->get<double>();
        } else {
            engine::log::warning(NpcGait::CLASS, "démarche « " + name + " », clé « " + std::string(key) + " » : pas un nombre");
        }
    }
    if (const auto v = entry.find("variations"); v != entry.end() && v->is_object()) {
        for (const auto& [key, spread] : v->items()) {
            // Keys are not checked here; pick skips those that field does not know.
            if (spread.is_number()) g.variations.emplace_back(key, spread.get<double>());
        }
    }
    return g;
}

Table load() {
    Table t;
    const auto path = engine::os::Folders::data_path(NpcGait::FILE);
    std::optional<Json> d;
    if (path && std::filesystem::is_regular_file(*path)) d = engine::io::read_json(*path, NpcGait::CLASS, false);
    if (!d || !d->is_object()) {
        engine::log::warning(NpcGait::CLASS, std::string(NpcGait::FILE) + " illisible : démarches par défaut");
    } else if (const auto gaits = d->find("demarches"); gaits != d->end() && gaits->is_object()) {
        for (const auto& [name, entry] : gaits->items()) t.emplace(name, read_gait(name, entry));
    }
    // pick dereferences this entry without a check, so it must exist even when the file could not
    // be read.
    if (!t.contains("defaut")) t.emplace("defaut", GaitTable{});
    return t;
}

// Signed smallest turn, within ±π: from 3.0 to -3.0 gives about +0.28 rad, not -6.
double shortest(double from, double to) { return std::remainder(to - from, 2.0 * std::numbers::pi); }

}  // namespace

// Must answer every name in KEYS, since read_gait writes through the result without a null check.
double* GaitTable::field(std::string_view key) {
    if (key == "suivi") return &suivi;
    if (key == "acceleration") return &acceleration;
    if (key == "freinage") return &freinage;
    if (key == "rotation") return &rotation;
    if (key == "rotation_arret") return &rotation_arret;
    if (key == "virage_libre") return &virage_libre;
    if (key == "virage_arret") return &virage_arret;
    if (key == "rattrapage") return &rattrapage;
    if (key == "cadence_min") return &cadence_min;
    if (key == "cadence_max") return &cadence_max;
    return nullptr;
}

const Table& NpcGait::table() {
    Cache& c = cache();
    if (!c.loaded) {
        c.table = load();
        c.loaded = true;
    }
    return c.table;
}

GaitTable NpcGait::pick(engine::Rng& rng, std::string_view behaviour) {
    const Table& t = table();
    auto it = t.find(behaviour);
    if (it == t.end()) it = t.find("defaut");
    GaitTable g = it->second;
    for (const auto& [key, spread] : g.variations) {
        // A spread of 0.1 on a suivi of 2.6 gives a value between 2.34 and 2.86. The table itself
        // is untouched, as g is a copy.
        if (double* value = g.field(key)) *value *= rng.range(1.0 - spread, 1.0 + spread);
    }
    return g;
}

void NpcGait::clear() { cache() = Cache{}; }

void NpcGait::set_params(const GaitTable& table) {
    params_ = table;
    rotation_ = table.rotation * DEG;
    rotation_arret_ = table.rotation_arret * DEG;
    virage_libre_ = table.virage_libre * DEG;
    virage_arret_ = table.virage_arret * DEG;
}

void NpcGait::reset(glm::vec3 guide, double h) {
    pos = {guide.x, guide.z};
    heading = h;
    speed = 0.0;
    y = guide.y;
    last_guide_ = pos;
    last_guide_y_ = guide.y;
    travel_ = 0.0;
    trail_count_ = 0;
    set_ = true;
}

double NpcGait::turn(double from, double to, double largest, double delta) {
    const double e = shortest(from, to);
    // Turns by a share of the error, capped by the rate: 0.5 rad at 0.02 s asks for 0.07 rad,
    // which 150°/s cuts to about 0.052. The share stops at 1, so a long frame cannot overshoot.
    const double step = std::min(largest, std::abs(e) * std::min(TURN_GAIN * delta, 1.0));
    return from + std::clamp(e, -step, step);
}

// Adds to the guide's path length on every call, but stores a height only every TRAIL_STEP.
// trail_count_ keeps growing and its remainder picks the slot, so the newest entry replaces the
// oldest. Sixteen entries span at least 15 × 0.12 = 1.8 m, more than LEASH_MAX.
void NpcGait::record(glm::dvec2 g, double gy) {
    travel_ += glm::length(g - last_guide_);
    last_guide_ = g;
    last_guide_y_ = gy;
    if (trail_count_ > 0 && travel_ - trail_len_[static_cast<size_t>((trail_count_ - 1) % TRAIL)] < TRAIL_STEP) return;
    const auto slot = static_cast<size_t>(trail_count_ % TRAIL);
    trail_len_[slot] = static_cast<float>(travel_);
    trail_y_[slot] = static_cast<float>(gy);
    ++trail_count_;
}

void NpcGait::step(glm::vec3 guide, double face, double cruise, double delta, bool urgent) {
    const glm::dvec2 g(guide.x, guide.z);
    if (!set_ || glm::length(g - pos) > TELEPORT) {
        reset(guide, face);
        return;
    }
    const glm::dvec2 moved = g - last_guide_;
    // Must be worked out before record, which overwrites last_guide_.
    const bool still = glm::dot(moved, moved) < STILL2;
    record(g, guide.y);
    const glm::dvec2 to = g - pos;
    const double d = glm::length(to);
    if (urgent) {
        // Goes straight to the guide without turning, and no farther than the guide itself.
        const double m = std::min(d, URGENT_SPEED * delta);
        if (d > 0.00001) pos += to * (m / d);
        speed = delta > 0.0 ? m / delta : 0.0;
        y = height();
        return;
    }
    // Near a resting guide the body shifts sideways or backward while turning to `face`; walking
    // there would make it turn toward a point at its feet.
    if (still && (d <= ARRIVED || (speed < STOPPED && d < SIDESTEP))) {
        if (d > 0.00001) pos += to * (std::min(d, SIDESTEP_SPEED * delta) / d);
        speed = std::max(speed - params_.freinage * delta, 0.0);
        heading = turn(heading, face, rotation_arret_ * delta, delta);
        y = height();
        return;
    }
    const double aim = std::atan2(to.x, to.y);
    const double k = std::clamp(speed / std::max(cruise, 0.1), 0.0, 1.0);
    // Blends the two turn rates by speed: with the defaults, 220°/s standing, 185°/s at half
    // cruise and 150°/s at cruise.
    const double rate = rotation_arret_ + (rotation_ - rotation_arret_) * k;
    heading = turn(heading, aim, rate * delta, delta);
    const double err = std::abs(shortest(heading, aim));
    const double span = std::max(virage_arret_ - virage_libre_, 1e-6);
    // Slows for sharp turns: with the defaults, an error of 62.5° lies midway between 25° and 100°
    // and halves the wanted speed. The floor on span avoids dividing by zero when both limits are
    // equal.
    const double a = std::clamp(1.0 - (err - virage_libre_) / span, 0.0, 1.0);
    const double wanted = std::min(params_.suivi * d, cruise * params_.rattrapage) * a;
    if (wanted > speed) {
        speed = std::min(speed + params_.acceleration * delta, wanted);
    } else {
        speed = std::max(speed - params_.freinage * delta, wanted);
    }
    const double advance = std::min(speed * delta, d);
    // Advances along the heading, not straight at the guide, so the body walks a curve while it
    // still turns.
    pos += glm::dvec2(std::sin(heading), std::cos(heading)) * advance;
    y = height();
}

double NpcGait::lag() const { return set_ ? glm::length(last_guide_ - pos) : 0.0; }

double NpcGait::leash() const {
    if (!set_) return 1.0;
    // A lag of 1.2 m gives (1.5 - 1.2) / 0.6 = 0.5, so the guide slows to half and the body can
    // catch up.
    return std::clamp((LEASH_MAX - lag()) / (LEASH_MAX - LEASH_FREE), 0.0, 1.0);
}

double NpcGait::cadence(double stride_speed) const {
    return std::clamp(speed / std::max(stride_speed, 0.05), params_.cadence_min, params_.cadence_max);
}

// Walks the trail from newest to oldest until an entry lies at or before the body's path length,
// then interpolates toward the next newer point, at first the guide itself. With 10 m travelled
// and the body 0.5 m behind, it seeks 9.5 m: between 9.45 m at height 0 and 9.57 m at 0.12, it
// returns 0.05.
double NpcGait::height() const {
    const double behind = glm::length(last_guide_ - pos);
    if (trail_count_ == 0 || behind < 0.03) return last_guide_y_;
    const double want = travel_ - behind;
    double carry_len = travel_;
    double carry_y = last_guide_y_;
    const int oldest = std::max(0, trail_count_ - TRAIL);
    for (int k = trail_count_ - 1; k >= oldest; --k) {
        const auto slot = static_cast<size_t>(k % TRAIL);
        const double len = trail_len_[slot];
        const double h = trail_y_[slot];
        if (len <= want) {
            const double w = std::clamp((want - len) / std::max(carry_len - len, 0.0001), 0.0, 1.0);
            return h + (carry_y - h) * w;
        }
        carry_len = len;
        carry_y = h;
    }
    // The body is farther back than the whole trail, so the oldest height serves.
    return trail_y_[static_cast<size_t>(oldest % TRAIL)];
}

}  // namespace game
