/*
 * Turns the bridge file into one read-only set of tables per terrain reference position and
 * answers point queries from it. A query first goes through tables(), which returns the published
 * set or builds a new one when the reference has moved. It then narrows down from grid cell to
 * bounding rectangle to exact outline, and projects the point on the deck axis to read a height
 * from the profile. Ramps keep pointers to their decks, and callers keep pointers to records, so
 * older sets stay allocated until clear(), which must not run while a query or a held record is in
 * use.
 */
#include "src/systems/bridge_decks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/geometric.hpp>
#include <memory>
#include <mutex>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/socle/startup_profile.h"
#include "src/systems/cell_grid.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;
constexpr const char* CLASS = "BridgeDecks";

// One build for one reference position. The grids hold indices into decks and ramps, so the
// vectors must keep their order once filled. Nothing changes after publication, which is what lets
// readers go without the lock.
struct Tables {
    glm::dvec2 reference{0.0};
    std::vector<DeckRecord> decks;
    std::vector<RampRecord> ramps;
    CellGrid deck_grid{BridgeDecks::CELL};
    CellGrid ramp_grid{BridgeDecks::CELL};
    // Bounds of every deck and every ramp: most of the ground is far from any, and the terrain
    // asks for every sample.
    engine::geom::Rect2 deck_bounds;
    engine::geom::Rect2 ramp_bounds;
};

// Serialises builds and clear(); the atomic pointer below does not own its table, built() does.
std::mutex build_lock;
std::atomic<const Tables*> current{nullptr};
// Every table built this run: records handed out stay valid after a rebuild.
std::vector<std::unique_ptr<Tables>>& built() {
    // Held through unique_ptr so that growing the vector moves the pointers and leaves in place
    // the tables that readers are using.
    static std::vector<std::unique_ptr<Tables>> all;
    return all;
}

// Stops at the first missing or malformed required field and returns false with the record partly
// filled, so the caller must drop it. An empty profile is accepted and later reads as height 0.
bool read_deck(const Json& entry, DeckRecord& deck) {
    if (!entry.is_object()) return false;
    for (const char* key : {"id", "name", "kind", "layer", "outline", "axis", "profile"}) {
        if (!entry.contains(key)) return false;
    }
    if (!entry["id"].is_string() || !entry["name"].is_string() || !entry["kind"].is_string()) return false;
    if (!entry["layer"].is_number()) return false;
    deck.id = entry["id"].get<std::string>();
    deck.name = entry["name"].get<std::string>();
    deck.kind = entry["kind"].get<std::string>();
    const double layer = entry["layer"].get<double>();
    if (!std::isfinite(layer)) return false;
    // Clamped before the cast because converting a double beyond the range of int is undefined:
    // 1e12 becomes 1000, and 2.7 is cut to 2.
    deck.layer = static_cast<int>(std::clamp(layer, -1000.0, 1000.0));
    if (const auto it = entry.find("wikidata"); it != entry.end() && it->is_string()) deck.wikidata = it->get<std::string>();
    std::optional<engine::geom::Ring> outline = world_ring(entry["outline"]);
    if (!outline || outline->size() < 3) return false;
    deck.outline = std::move(*outline);
    deck.rect = engine::geom::bounds_of(deck.outline);
    const Json& axis = entry["axis"];
    if (!axis.is_array() || axis.size() < 2) return false;
    const std::optional<glm::dvec2> a = world_point(axis[0]);
    const std::optional<glm::dvec2> b = world_point(axis[1]);
    if (!a || !b) return false;
    deck.a = *a;
    deck.b = *b;
    deck.length = glm::length(deck.b - deck.a);
    if (!entry["profile"].is_array()) return false;
    // Points are kept in file order without sorting; profile_at relies on their distances
    // ascending.
    for (const Json& pair : entry["profile"]) {
        if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number()) return false;
        const glm::dvec2 th(pair[0].get<double>(), pair[1].get<double>());
        if (!std::isfinite(th.x) || !std::isfinite(th.y)) return false;
        deck.profile.push_back(th);
    }
    return true;
}

bool read_ramp(const Json& entry, RampRecord& ramp) {
    if (!entry.is_object()) return false;
    const std::optional<glm::dvec2> a = world_point(entry.value("start", Json()));
    const std::optional<glm::dvec2> b = world_point(entry.value("end", Json()));
    if (!a || !b) return false;
    ramp.a = *a;
    ramp.b = *b;
    ramp.length = glm::length(ramp.b - ramp.a);
    ramp.half_width = number_or(entry, "half_width", 0.0);
    ramp.z = number_or(entry, "z", 0.0);
    // Without an end height the ramp is level at its start height.
    ramp.z_end = number_or(entry, "z_end", ramp.z);
    // The floor of 1 mm avoids dividing by zero when start and end coincide; the direction is then
    // the zero vector.
    const glm::dvec2 dir = (ramp.b - ramp.a) / std::max(ramp.length, 0.001);
    // The bounds must also take in the stretch behind the start, where ramp_height_at holds the
    // deck's height. A ramp from (0, 0) to (30, 0) spans x from -15 to 30 before it is grown by
    // its half width.
    const glm::dvec2 back = ramp.a - dir * BridgeDecks::RAMP_BACK;
    ramp.rect = {};
    ramp.rect.expand(back);
    ramp.rect.expand(ramp.b);
    ramp.rect = ramp.rect.grown(ramp.half_width);
    return true;
}

std::unique_ptr<Tables> build_tables(glm::dvec2 reference) {
    auto tables = std::make_unique<Tables>();
    tables->reference = reference;
    const int64_t start = StartupProfile::begin();
    // Stays empty when the file is absent, unreadable or has no list. The empty tables are still
    // published, so later queries do not try the file again for the same reference.
    Json entries = Json::array();
    if (const auto path = engine::os::Folders::data_path(BridgeDecks::FILE); path && std::filesystem::exists(*path)) {
        if (std::optional<Json> doc = engine::io::read_json(*path, CLASS)) {
            const auto it = doc->find("bridges");
            if (doc->is_object() && it != doc->end() && it->is_array()) {
                entries = std::move(*it);
            } else {
                engine::log::warning(CLASS, engine::format("%s sans tableau \"bridges\", aucun pont", path->c_str()));
            }
        }
    }
    // Ramps point at their deck: the deck list is reserved whole so that it never moves.
    tables->decks.reserve(entries.size());
    for (const Json& entry : entries) {
        DeckRecord deck;
        if (!read_deck(entry, deck)) {
            const std::string id = entry.is_object() && entry.contains("id") ? entry["id"].dump() : "?";
            engine::log::warning(CLASS, engine::format("pont %s incomplet, ignoré", id.c_str()));
            continue;
        }
        // Taken before the push, so it is the deck's position in decks. Skipped entries use up no
        // index, which therefore can differ from the position in the file.
        const auto index = static_cast<uint32_t>(tables->decks.size());
        tables->decks.push_back(std::move(deck));
        const DeckRecord& stored = tables->decks.back();
        tables->deck_grid.add(stored.rect, index);
        tables->deck_bounds.expand(stored.rect.min);
        tables->deck_bounds.expand(stored.rect.max);
        const auto it = entry.find("ramps");
        if (it == entry.end() || !it->is_array()) continue;
        for (const Json& r : *it) {
            RampRecord ramp;
            if (!read_ramp(r, ramp)) continue;
            // The address holds because the reserve above covers one deck per entry, so no later
            // push reallocates.
            ramp.deck = &stored;
            tables->ramp_grid.add(ramp.rect, static_cast<uint32_t>(tables->ramps.size()));
            tables->ramp_bounds.expand(ramp.rect.min);
            tables->ramp_bounds.expand(ramp.rect.max);
            tables->ramps.push_back(ramp);
        }
    }
    StartupProfile::end(CLASS, start);
    return tables;
}

// Double-checked publication. The second test under the lock spares a thread that waited from
// building the same tables again, and the release store paired with the acquire load shows readers
// a finished set. Only the latest set is compared, so going back to an earlier reference builds
// anew.
const Tables& tables() {
    const glm::dvec2 reference = TerrainManager::reference_position();
    const Tables* t = current.load(std::memory_order_acquire);
    if (t && t->reference == reference) return *t;
    std::lock_guard lock(build_lock);
    t = current.load(std::memory_order_acquire);
    if (t && t->reference == reference) return *t;
    built().push_back(build_tables(reference));
    t = built().back().get();
    current.store(t, std::memory_order_release);
    return *t;
}

}  // namespace

bool BridgeDecks::covers(const DeckRecord& deck, glm::dvec2 p) {
    return deck.rect.contains(p) && engine::geom::point_in_polygon(deck.outline, p);
}

// Returns the cell's list unfiltered, so the caller still has to test covers().
std::span<const uint32_t> BridgeDecks::candidates_at(glm::dvec2 p) {
    const Tables& t = tables();
    if (!t.deck_bounds.contains(p)) return {};
    return t.deck_grid.at(p);
}

std::span<const DeckRecord> BridgeDecks::decks() { return tables().decks; }

std::span<const RampRecord> BridgeDecks::ramps() { return tables().ramps; }

const DeckRecord* BridgeDecks::by_wikidata(std::string_view qid, std::string_view kind) {
    for (const DeckRecord& deck : tables().decks) {
        if (deck.wikidata == qid && deck.kind == kind) return &deck;
    }
    return nullptr;
}

const DeckRecord* BridgeDecks::deck_at(glm::dvec2 p) {
    const Tables& t = tables();
    const DeckRecord* best = nullptr;
    double best_height = 0.0;
    if (!t.deck_bounds.contains(p)) return nullptr;
    for (const uint32_t i : t.deck_grid.at(p)) {
        const DeckRecord& deck = t.decks[i];
        if (!covers(deck, p)) continue;
        const double h = height_on(deck, p);
        // Layer outranks height: layer 1 at 12 m wins over layer 0 at 20 m. The strict comparison
        // keeps the earlier deck on a tie.
        if (!best || deck.layer > best->layer || (deck.layer == best->layer && h > best_height)) {
            best = &deck;
            best_height = h;
        }
    }
    return best;
}

std::vector<const DeckRecord*> BridgeDecks::decks_at(glm::dvec2 p) {
    const Tables& t = tables();
    std::vector<const DeckRecord*> out;
    for (const uint32_t i : t.deck_grid.at(p)) {
        if (covers(t.decks[i], p)) out.push_back(&t.decks[i]);
    }
    return out;
}

// Projects p on the axis and ignores the sideways offset, so a deck is level across its width.
// With a (0, 0), b (40, 0) and p (10, 3), the dot product 400 over 40 gives t = 10. An axis
// shorter than 1 cm reads the profile at 0.
double BridgeDecks::height_on(const DeckRecord& deck, glm::dvec2 p) {
    double t = 0.0;
    if (deck.length >= 0.01) {
        t = glm::dot(p - deck.a, deck.b - deck.a) / deck.length;
        t = std::clamp(t, 0.0, deck.length);
    }
    return profile_at(deck.profile, t);
}

// Linear between points and constant beyond both ends. For points (0, 5) and (20, 9), t = 5 gives
// f = 0.25 and a height of 6.
double BridgeDecks::profile_at(std::span<const glm::dvec2> profile, double t) {
    if (profile.empty()) return 0.0;
    if (t <= profile.front().x) return profile.front().y;
    for (size_t i = 1; i < profile.size(); ++i) {
        if (t <= profile[i].x) {
            const glm::dvec2 p0 = profile[i - 1];
            const glm::dvec2 p1 = profile[i];
            const double f = (t - p0.x) / std::max(p1.x - p0.x, 0.001);
            return p0.y + (p1.y - p0.y) * f;
        }
    }
    return profile.back().y;
}

double BridgeDecks::deck_height_at(glm::dvec2 p, double fallback, glm::dvec2 along, double max_rise) {
    const DeckRecord* deck = deck_at(p);
    if (!deck) return fallback;
    const double h = height_on(*deck, p);
    // A zero direction skips both tests, so max_rise then has no effect.
    if (along != glm::dvec2(0.0)) {
        const glm::dvec2 axis = deck->b - deck->a;
        const double axis_len = glm::length(axis);
        // The absolute value accepts travel both ways along the deck. An axis without length gives
        // 0 and so fails the alignment test.
        const double cosine = axis_len > 0.0 ? std::abs(glm::dot(glm::normalize(along), axis / axis_len)) : 0.0;
        if (cosine < ALONG_ALIGN || h - fallback > max_rise) return fallback;
    }
    return h;
}

double BridgeDecks::ramp_height_at(glm::dvec2 p) {
    const Tables& t = tables();
    double best = std::numeric_limits<double>::quiet_NaN();
    if (!t.ramp_bounds.contains(p)) return best;
    for (const uint32_t i : t.ramp_grid.at(p)) {
        const RampRecord& ramp = t.ramps[i];
        if (!ramp.rect.contains(p)) continue;
        const double len = std::max(ramp.length, 0.001);
        const glm::dvec2 dir = (ramp.b - ramp.a) / len;
        const glm::dvec2 rel = p - ramp.a;
        const double s = glm::dot(rel, dir);
        // The cross product with a unit direction is the distance from the ramp's centre line.
        const double lateral = std::abs(rel.x * dir.y - rel.y * dir.x);
        if (s < -RAMP_BACK || s > ramp.length || lateral > ramp.half_width) continue;
        double h = 0.0;
        if (s >= 0.0) {
            // With z = 2, z_end = 6 and a length of 40, s = 10 gives 3.
            h = ramp.z + (ramp.z_end - ramp.z) * s / len;
        } else {
            // Behind the start, a covered point is left to the deck that covers it; elsewhere the
            // deck's end height is carried on to close the gap.
            if (deck_at(p)) continue;
            h = height_on(*ramp.deck, p);
        }
        // The NaN test comes first because a comparison with NaN is false, which would reject the
        // first height found.
        if (std::isnan(best) || h > best) best = h;
    }
    return best;
}

void BridgeDecks::clear() {
    std::lock_guard lock(build_lock);
    // Unpublished before the tables are destroyed, so that the next query builds afresh instead of
    // following a dangling pointer.
    current.store(nullptr, std::memory_order_release);
    built().clear();
}

}  // namespace game
