/*
 * Loads the boat and model records into one shared Data on first use and answers geometric
 * questions from it. Queries get it from data() as a shared pointer, so one in progress keeps its
 * record even when another is installed. A boat names its model and variant, model() joins the
 * two, and the boat's scale, heading and origin turn the result into world shapes. One mutex
 * guards `current` and `cache`; code holding it must not call data(), boat() or model(), which
 * lock it themselves. Slabs and polygons are therefore built unlocked and stored afterwards.
 */
#include "src/systems/moored_boats_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;

// Not changed once make_data returns it, which lets readers use it without the lock. `by_id` holds
// indices into `boats`, so the two must be filled together.
struct Data {
    std::vector<Json> boats;
    std::map<std::string, size_t, std::less<>> by_id;
    Json models = Json::object();
    std::string file;
    int groups = 0;
    Json areas = Json::array();
};

// World answers for one terrain reference; a null pointer means not built yet. The NaN start
// equals no position, so the first refresh takes effect wherever the terrain is.
struct WorldCache {
    glm::dvec2 reference{std::numeric_limits<double>::quiet_NaN()};
    std::shared_ptr<const std::vector<GlobalSlab>> slabs;
    std::shared_ptr<const std::vector<engine::geom::Ring>> polygons;
};

// Guards `current` and `cache`. A std::mutex cannot be locked twice by one thread, so install and
// refresh_world_cache expect the caller to hold it.
std::mutex lock;
std::shared_ptr<const Data> current;  // null until loaded
WorldCache cache;

// A missing path, a failed read and a root that is not an object all give an empty object, so such
// a load ends as a record without boats rather than as an error.
Json object_in(const std::string_view relative) {
    const auto path = engine::os::Folders::data_path(relative);
    if (!path) return Json::object();
    std::optional<Json> d = engine::io::read_json(*path, "MooredBoatsData", false);
    return d && d->is_object() ? std::move(*d) : Json::object();
}

std::shared_ptr<const Data> make_data(const Json& boats, const Json& models) {
    auto d = std::make_shared<Data>();
    if (boats.is_object()) {
        if (const auto it = boats.find("bateaux"); it != boats.end() && it->is_array()) {
            for (const Json& b : *it) {
                if (!b.is_object()) continue;
                // A text id is used as it is, another type by its JSON text (12 becomes "12"), and
                // a boat without one is filed under the empty string.
                const std::string id = b.contains("id") && b["id"].is_string() ? b["id"].get<std::string>()
                                       : b.contains("id")                      ? b["id"].dump()
                                                                               : std::string();
                // The size before push_back is the index this boat is about to get. For a repeated
                // id emplace keeps the first entry: the later boat stays in `boats`, but boat()
                // does not find it.
                d->by_id.emplace(id, d->boats.size());
                d->boats.push_back(b);
            }
        }
        d->groups = static_cast<int>(number_or(boats, "groupes", 0.0));
        if (const auto it = boats.find("emprises"); it != boats.end() && it->is_array()) d->areas = *it;
    }
    if (models.is_object()) {
        if (const auto it = models.find("modeles"); it != models.end() && it->is_object()) d->models = *it;
        if (const auto it = models.find("fichier"); it != models.end() && it->is_string()) d->file = it->get<std::string>();
    }
    return d;
}

// The cache goes with the old record, because its slabs and polygons were built from that record's
// boats and areas.
void install(std::shared_ptr<const Data> d) {
    current = std::move(d);
    cache = WorldCache{};
}

// The lock is held through the first load, so threads arriving together wait for one reading. An
// empty result counts as loaded too and is not tried again until the record is dropped.
std::shared_ptr<const Data> data() {
    std::lock_guard guard(lock);
    if (!current) {
        if (MooredBoatsData::disabled()) {
            install(make_data(Json::object(), Json::object()));
        } else {
            install(make_data(object_in(MooredBoatsData::BOATS_FILE), object_in(MooredBoatsData::MODELS_FILE)));
        }
    }
    return current;
}

std::string text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The rotation of −cap about the vertical axis.
glm::mat3 heading_basis(const Json& boat) {
    // For cap 90, c is 0 and s is −1: the columns become (0, 0, 1), (0, 1, 0) and (−1, 0, 0), so
    // the boat's −z axis ends on world +x.
    const float a = glm::radians(-static_cast<float>(number_or(boat, "cap", 0.0)));
    const float c = std::cos(a), s = std::sin(a);
    return glm::mat3(glm::vec3(c, 0.0F, -s), glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(s, 0.0F, c));
}

glm::vec3 origin_of(const Json& boat) {
    const glm::dvec2 w = TerrainManager::gps_to_world(number_or(boat, "lon", 0.0), number_or(boat, "lat", 0.0));
    return {static_cast<float>(w.x), static_cast<float>(number_or(boat, "niveau", 0.0)), static_cast<float>(w.y)};
}

// For points already multiplied by scale_of, as in door() and deck_slabs(); transform_of() would
// scale those twice.
engine::Transform3D unscaled(const Json& boat) {
    engine::Transform3D t;
    t.basis = heading_basis(boat);
    t.origin = origin_of(boat);
    return t;
}

// `half` and `centre` are in the boat's frame. The corners go round the rectangle in turn, as
// jumping across a diagonal would make a crossed ring.
engine::geom::Ring world_ring_of(const engine::Transform3D& t, const glm::vec2 half, glm::vec2 centre = {0.0F, 0.0F}) {
    engine::geom::Ring ring;
    for (const glm::vec2 sign : {glm::vec2(1, 1), glm::vec2(1, -1), glm::vec2(-1, -1), glm::vec2(-1, 1)}) {
        const glm::vec3 p = t.xform({centre.x + sign.x * half.x, 0.0F, centre.y + sign.y * half.y});
        ring.emplace_back(p.x, p.z);
    }
    return ring;
}

void refresh_world_cache() {
    const glm::dvec2 ref = TerrainManager::reference_position();
    if (cache.reference == ref) return;
    cache = WorldCache{};
    cache.reference = ref;
}

}  // namespace

const std::vector<Json>& MooredBoatsData::boats() { return data()->boats; }

// The pointer, like the reference from boats(), leads into the installed record: do not keep it
// across reload(), load_data() or clear().
const Json* MooredBoatsData::boat(std::string_view id) {
    const std::shared_ptr<const Data> d = data();
    const auto it = d->by_id.find(id);
    return it == d->by_id.end() ? nullptr : &d->boats[it->second];
}

// Where both have a key, the model's value wins. The copy still holds "variantes", so a listed
// pair is never empty and callers can test empty() for an unlisted one.
Json MooredBoatsData::model(std::string_view name, std::string_view variant) {
    const std::shared_ptr<const Data> d = data();
    const auto m = d->models.find(std::string(name));
    if (m == d->models.end() || !m->is_object()) return Json::object();
    const auto variants = m->find("variantes");
    if (variants == m->end() || !variants->is_object()) return Json::object();
    const auto v = variants->find(std::string(variant));
    if (v == variants->end() || !v->is_object()) return Json::object();
    Json out = *m;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!out.contains(it.key())) out[it.key()] = it.value();
    }
    return out;
}

std::string MooredBoatsData::models_file() { return data()->file; }
int MooredBoatsData::group_count() { return data()->groups; }

std::string MooredBoatsData::mesh_name(const Json& boat, int lod) {
    return text_of(boat, "modele") + "_" + text_of(boat, "variante") + "_lod" + std::to_string(lod);
}

glm::vec3 MooredBoatsData::scale_of(const Json& boat) {
    float sx = 1.0F, sz = 1.0F;
    if (const auto it = boat.find("echelle"); it != boat.end() && it->is_array() && it->size() >= 2 && (*it)[0].is_number() &&
                                              (*it)[1].is_number()) {
        sx = (*it)[0].get<float>();
        sz = (*it)[1].get<float>();
    }
    // Height follows the smaller horizontal factor within the limits: [1.2, 0.9] gives 0.9, [0.7,
    // 0.8] gives 0.85 and [1.3, 1.2] gives 1.
    return {sx, std::clamp(std::min(sx, sz), HEIGHT_SCALE_MIN, HEIGHT_SCALE_MAX), sz};
}

engine::Transform3D MooredBoatsData::transform_of(const Json& boat) {
    engine::Transform3D t = unscaled(boat);
    const glm::vec3 s = scale_of(boat);
    // The scale stands on the right to act along the boat's own axes before the turn; on the left
    // it would skew a turned hull.
    t.basis = t.basis * glm::mat3(glm::vec3(s.x, 0, 0), glm::vec3(0, s.y, 0), glm::vec3(0, 0, s.z));
    return t;
}

engine::geom::Ring MooredBoatsData::footprint(const Json& boat) {
    const Json m = model(text_of(boat, "modele"), text_of(boat, "variante"));
    const glm::vec2 half(static_cast<float>(number_or(m, "largeur", 0.0) / 2.0), static_cast<float>(number_or(m, "longueur", 0.0) / 2.0));
    return world_ring_of(transform_of(boat), half);
}

// The boxes come back scaled but neither turned nor moved, so they pair with unscaled().
std::vector<BoatBox> MooredBoatsData::boxes(const Json& boat) {
    std::vector<BoatBox> out;
    const Json m = model(text_of(boat, "modele"), text_of(boat, "variante"));
    const auto list = m.find("collisions");
    if (list == m.end() || !list->is_array()) return out;
    const glm::vec3 s = scale_of(boat);
    for (const Json& b : *list) {
        if (!b.is_array() || b.size() != 6 || !std::all_of(b.begin(), b.end(), [](const Json& v) { return v.is_number(); })) continue;
        // Each axis lists its low then its high value. At scale (1.5, 1, 1), [−2, 2, 0, 1, −5, 5]
        // gives centre (0, 0.5, 0) and size (6, 1, 10).
        const glm::vec3 lo(b[0].get<float>(), b[2].get<float>(), b[4].get<float>());
        const glm::vec3 hi(b[1].get<float>(), b[3].get<float>(), b[5].get<float>());
        out.push_back(BoatBox{(lo + hi) * 0.5F * s, (hi - lo) * s});
    }
    return out;
}

std::optional<BoatDoor> MooredBoatsData::door(std::string_view id) {
    const Json* b = boat(id);
    if (!b) return std::nullopt;
    const Json m = model(text_of(*b, "modele"), text_of(*b, "variante"));
    if (m.empty() || !m.contains("entree") || !m.contains("porte")) return std::nullopt;
    const glm::vec3 s = scale_of(*b);
    const engine::Transform3D t = unscaled(*b);
    // DECK_EPS is added after scaling, so the gap above the deck is the same at any scale.
    const auto deck = static_cast<float>(number_or(m, "pont", 0.0) * s.y + DECK_EPS);
    const auto point = [&](const Json& p) {
        return t.xform({static_cast<float>(number_or(p, "x", 0.0)) * s.x, deck, static_cast<float>(number_or(p, "z", 0.0)) * s.z});
    };
    BoatDoor d;
    d.position = point(m["entree"]);
    d.wall = point(m["porte"]);
    const glm::vec3 away = d.position - d.wall;
    // When both points coincide there is no direction to normalize; +z stands in and gives yaw 0.
    const glm::vec3 n = glm::length(away) > 0.0F ? glm::normalize(away) : glm::vec3(0.0F, 0.0F, 1.0F);
    d.yaw = std::atan2(n.x, n.z);
    return d;
}

std::vector<GlobalSlab> MooredBoatsData::deck_slabs() {
    const std::shared_ptr<const Data> d = data();
    {
        // This block must end before the loop below, where model() and boxes() take the lock
        // again.
        std::lock_guard guard(lock);
        refresh_world_cache();
        if (cache.slabs) return *cache.slabs;
    }
    auto slabs = std::make_shared<std::vector<GlobalSlab>>();
    for (const Json& b : d->boats) {
        const Json m = model(text_of(b, "modele"), text_of(b, "variante"));
        if (m.empty()) continue;
        const double deck = number_or(m, "pont", 0.0) * scale_of(b).y;
        const engine::Transform3D t = unscaled(b);
        const double level = number_or(b, "niveau", 0.0);
        for (const BoatBox& box : boxes(b)) {
            const double top = box.centre.y + box.size.y / 2.0;
            // Both heights are scaled and measured from the boat's origin: a "pont" of 1.5 at
            // height scale 0.9 puts the deck at 1.35, and a box topping out at 1.40 counts while
            // one at 1.45 does not.
            if (std::abs(top - deck) > SLAB_TOLERANCE) continue;
            GlobalSlab slab;
            slab.poly = world_ring_of(t, glm::vec2(box.size.x, box.size.z) * 0.5F, glm::vec2(box.centre.x, box.centre.z));
            slab.rect = engine::geom::bounds_of(slab.poly);
            const double height = level + top;
            slab.height = [height](glm::dvec2) { return height; };
            slabs->push_back(std::move(slab));
        }
    }
    std::lock_guard guard(lock);
    // If other data was installed during the unlocked work, the result is still returned but not
    // kept for later callers.
    if (current == d && cache.reference == TerrainManager::reference_position()) cache.slabs = slabs;
    return *slabs;
}

std::vector<engine::geom::Ring> MooredBoatsData::exclusion_polygons() {
    const std::shared_ptr<const Data> d = data();
    {
        std::lock_guard guard(lock);
        refresh_world_cache();
        if (cache.polygons) return *cache.polygons;
    }
    auto polygons = std::make_shared<std::vector<engine::geom::Ring>>();
    for (const Json& area : d->areas) {
        if (!area.is_object() || !area.contains("contour")) continue;
        std::optional<engine::geom::Ring> ring = world_ring(area["contour"]);
        if (ring && ring->size() >= 3) polygons->push_back(std::move(*ring));
    }
    std::lock_guard guard(lock);
    if (current == d && cache.reference == TerrainManager::reference_position()) cache.polygons = polygons;
    return *polygons;
}

// Runs inside data() with the lock held, so it must not ask for any boat data. One flag alone
// changes nothing here.
bool MooredBoatsData::disabled() {
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    return args.has_flag("--sans-bateaux-amarres") && args.has_flag("--no-tile-cache");
}

// Only forgets; the next data() call does the reading. Queries still running keep the old record
// through their own pointer.
void MooredBoatsData::reload() {
    std::lock_guard guard(lock);
    current.reset();
    cache = WorldCache{};
}

void MooredBoatsData::load_data(const Json& boats, const Json& models) {
    // Built before the lock is taken, so other threads wait only for the swap.
    std::shared_ptr<const Data> d = make_data(boats, models);
    std::lock_guard guard(lock);
    install(std::move(d));
}

void MooredBoatsData::clear() { reload(); }

}  // namespace game
