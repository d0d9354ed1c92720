/*
 * Keeps lamp positions and kinds by owner, and moves a fixed pool of lights onto the lamp heads
 * nearest to a point ahead of the camera. At intervals the node finds the clock, derives the night
 * level, and passes it on to the lamp material and the painted light map before it places the
 * pool; lights left without a head are hidden. The same search also serves callers who want nearby
 * lamps as plain data. The registry, the link to the node and the spot switch are function statics
 * without a lock, so calls must stay on one thread.
 */
#include "src/decor/street_lights.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/light3d.h"
#include "src/decor/lamp_light_map.h"
#include "src/decor/lamp_models.h"
#include "src/decor/light_reflections.h"
#include "src/decor/tree_models.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"
#include "src/temps/season.h"

namespace game {
namespace {

std::vector<LampRegistration>& lamp_groups() {
    static std::vector<LampRegistration> g;
    return g;
}

void drop_freed() {
    std::erase_if(lamp_groups(), [](const LampRegistration& r) { return !r.owner.alive(); });
}

// The rectangle is min x, min z, max x, max z: points at x 2, z 8 and at x 5, z 1 give (2, 1, 5,
// 8). An empty group gets zeros, which does no harm since it has no points to search.
glm::vec4 bounds_of(const std::vector<glm::vec3>& points) {
    if (points.empty()) return glm::vec4(0.0F);
    glm::vec4 b(points[0].x, points[0].z, points[0].x, points[0].z);
    for (const glm::vec3& p : points) {
        b = {std::min(b.x, p.x), std::min(b.y, p.z), std::max(b.z, p.x), std::max(b.w, p.z)};
    }
    return b;
}

engine::ObjectRef<StreetLights>& current_node() {
    static engine::ObjectRef<StreetLights> node;
    return node;
}

// True gives spot lights, false omni lights. _ready lowers it on the command-line option, and
// clear raises it again.
bool& spots_flag() {
    static bool spots = true;
    return spots;
}

// Eases from 0 to 1 with a flat start and end: a quarter of the way gives 0.156, half way 0.5.
// `from` and `to` must differ, as their difference is the divisor.
double smooth_step(double from, double to, double x) {
    const double s = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

// A basis whose -z, the way a light shines, points straight down.
engine::Transform3D pointing_down(glm::vec3 at) {
    engine::Transform3D t;
    // glm takes columns: the third, local z, is world up, so -z is (0, -1, 0).
    t.basis = glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    t.origin = at;
    return t;
}

}  // namespace

void StreetLights::register_lamps(const engine::Node3D* owner, std::vector<glm::vec3> points,
                                  std::vector<uint8_t> kinds) {
    if (owner == nullptr) return;
    // A kind for every point: missing ones are LED.
    kinds.resize(points.size(), static_cast<uint8_t>(LampModels::LED));
    // The resize cuts surplus kinds as well, so one index serves both arrays, as nearest_points
    // relies on.
    LampGroup group{std::move(points), std::move(kinds), {}};
    group.bounds = bounds_of(group.points);
    const engine::ObjectRef<engine::Node3D> ref(owner);
    // A known owner has its group replaced in place, which also keeps its rank among lamps at
    // equal distance.
    for (LampRegistration& r : lamp_groups()) {
        if (r.owner == ref) {
            r.group = std::move(group);
            return;
        }
    }
    lamp_groups().push_back({ref, std::move(group)});
}

void StreetLights::unregister_lamps(const engine::Node3D* owner) {
    const engine::ObjectRef<engine::Node3D> ref(owner);
    std::erase_if(lamp_groups(), [&ref](const LampRegistration& r) { return r.owner == ref; });
}

// The reference is to the live vector; a later registration or removal can move its entries, so it
// should not be held across one.
const std::vector<LampRegistration>& StreetLights::registry() {
    drop_freed();
    return lamp_groups();
}

std::vector<LightSource> StreetLights::nearby_sources(glm::vec3 center, int count, float radius, float ground_y,
                                                      float night_level) {
    std::vector<LightSource> out;
    nearby_sources(center, count, radius, out, ground_y, night_level);
    return out;
}

void StreetLights::nearby_sources(glm::vec3 center, int count, float radius, std::vector<LightSource>& out,
                                  float ground_y, float night_level) {
    static std::vector<LampPoint> near;  // main thread only, kept from call to call
    nearest_points(center, count, radius, near);
    out.clear();
    // One energy serves the whole list. A night level of 0 still returns the lamps, with zero
    // energy.
    const auto energy = static_cast<float>(NightAmbiance::lamp_energy(LIGHT_ENERGY)) * night_level;
    // The second value is the lamp's height above `ground_y`, held at 0 for a lamp below it.
    for (const LampPoint& p : near)
        out.push_back({p.position, std::max(0.0F, p.position.y - ground_y), LampModels::light_color(p.kind), energy});
}

std::vector<LampPoint> StreetLights::nearest_points(glm::vec3 center, int count, float radius) {
    std::vector<LampPoint> out;
    nearest_points(center, count, radius, out);
    return out;
}

void StreetLights::nearest_points(glm::vec3 center, int count, float radius, std::vector<LampPoint>& out) {
    drop_freed();
    struct Near {
        float distance2;
        const LampGroup* group;
        size_t index;
    };
    // The entries point into the registry's groups, so they hold only while it stays unchanged,
    // which is the case until this call ends.
    static std::vector<Near> near;  // main thread only, kept from call to call
    near.clear();
    const float r2 = radius * radius;
    for (const LampRegistration& r : lamp_groups()) {
        const engine::Node3D* owner = r.owner.get();
        // Unlike a merely registered owner, one outside the tree or hidden lights nothing.
        if (owner == nullptr || !owner->is_visible_in_tree()) continue;
        const glm::vec4& b = r.group.bounds;
        if (center.x < b.x - radius || center.x > b.z + radius || center.z < b.y - radius || center.z > b.w + radius)
            continue;
        for (size_t i = 0; i < r.group.points.size(); ++i) {
            // The distance includes height, though the rectangle test above uses x and z only: a
            // lamp 6 m aside and 8 m above the centre is 10 m away.
            const glm::vec3 d = r.group.points[i] - center;
            const float d2 = glm::dot(d, d);
            if (d2 < r2) near.push_back({d2, &r.group, i});
        }
    }
    // Nearest first, ties in registration order: the groups stand in one vector, in that order
    // (a library stable sort may take a buffer).
    const auto nearer = [](const Near& a, const Near& b) {
        if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
        if (a.group != b.group) return std::less<>()(a.group, b.group);
        return a.index < b.index;
    };
    // A negative count keeps each lamp found; otherwise only the nearest `count` are sorted to the
    // front.
    const size_t keep = count < 0 ? near.size() : std::min(near.size(), static_cast<size_t>(count));
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end(), nearer);
    out.clear();
    // Position and kind are copied, so the result outlives later changes of the registry.
    for (size_t i = 0; i < keep; ++i) out.push_back({near[i].group->points[near[i].index], near[i].group->sodium[near[i].index]});
}

// A standing node keeps the lights it has built; the restored switch matters to the next build
// that reads it.
void StreetLights::clear() {
    lamp_groups().clear();
    spots_flag() = true;
}

void StreetLights::ensure(const engine::Node* from) {
    if (from == nullptr || !from->is_inside_tree()) return;
    // A node still waiting for its deferred add is not in the tree yet, so `waiting_` must count,
    // or two calls in one frame would make two nodes.
    if (const StreetLights* node = current_node().get();
        node != nullptr && !node->is_queued_for_deletion() && (node->waiting_ || node->is_inside_tree()))
        return;
    auto node = std::make_unique<StreetLights>();
    node->waiting_ = true;
    current_node() = engine::ObjectRef<StreetLights>(node.get());
    engine::SceneTree* tree = from->tree();
    // The deferred call must be copyable: the node waits in a shared holder, freed with the
    // call when the tree goes first.
    auto holder = std::make_shared<std::unique_ptr<StreetLights>>(std::move(node));
    tree->call_deferred([tree, holder] {
        // Adding the node empties the holder. If there is neither a scene nor a root, the node
        // stays there and goes with the call.
        if (!*holder) return;
        engine::Node* parent = tree->current_scene() != nullptr ? tree->current_scene() : tree->root();
        if (parent != nullptr) parent->add_child(std::move(*holder));
    });
}

StreetLights* StreetLights::current() { return current_node().get(); }

bool StreetLights::use_spots() { return spots_flag(); }

// fmod keeps the sign, so -1 is brought to 23 first. The evening ramp climbs during the RAMP hours
// before DUSK_HOUR and stays at 1 until midnight; the morning one is 1 from midnight and falls to
// 0 at DAWN_HOUR. The larger of the two joins them across midnight.
double StreetLights::night_from_hour(double hour) {
    double h = std::fmod(hour, 24.0);
    if (h < 0.0) h += 24.0;
    const double evening = smooth_step(DUSK_HOUR - RAMP, DUSK_HOUR, h);
    const double morning = 1.0 - smooth_step(DAWN_HOUR - RAMP, DAWN_HOUR, h);
    return std::max(evening, morning);
}

// The day and night cycle supplies its own level, so it is tested first; another clock only offers
// its hour. No usable clock counts as day.
double StreetLights::night_from_cycle(const engine::Node* clock) {
    if (clock == nullptr) return 0.0;
    if (dynamic_cast<const DayNightCycle*>(clock) != nullptr) return DayNightCycle::street_light_level();
    if (const auto* other = dynamic_cast<const WorldClock*>(clock)) return night_from_hour(other->current_time());
    return 0.0;
}

glm::vec3 StreetLights::view_center(const engine::Camera3D& camera) {
    const engine::Transform3D& t = camera.global_transform();
    const glm::vec3 forward = -t.basis[2];
    const glm::vec2 flat(forward.x, forward.z);
    // Looking straight up or down leaves almost no horizontal direction, and dividing by that
    // length would blow up, so the camera's own position is used. Otherwise the point lies
    // LOOK_AHEAD away whatever the pitch.
    const float length = glm::length(flat);
    if (length < 0.01F) return t.origin;
    const glm::vec2 ahead = flat / length * LOOK_AHEAD;
    return {t.origin.x + ahead.x, t.origin.y, t.origin.z + ahead.y};
}

StreetLights::StreetLights() : engine::Node3D(NODE_NAME) {}

StreetLights::~StreetLights() = default;

void StreetLights::_enter_tree() {
    engine::Node3D::_enter_tree();
    current_node() = engine::ObjectRef<StreetLights>(this);
    waiting_ = false;
}

void StreetLights::_exit_tree() {
    // Leaves the link alone when another node has taken over; once emptied, the next ensure makes
    // a new node.
    if (current_node().get() == this) current_node() = {};
    engine::Node3D::_exit_tree();
}

void StreetLights::_ready() {
    // Must come before build_lights, which takes the switch as its argument. It is only lowered
    // here, so without the option it keeps its value.
    if (engine::os::UserArgs::current().value_of(OMNI_OPTION) == "omni") spots_flag() = false;
    add_child(std::make_unique<LightReflections>());
    build_lights(spots_flag());
    set_process(true);
}

void StreetLights::build_lights(bool spots) {
    // remove_child hands back ownership, and the reset frees the light. The raw pointers are then
    // cleared, so the pool can be built again in the other mode.
    for (engine::Light3D* light : lights_) {
        if (auto owned = remove_child(light)) owned.reset();
    }
    lights_.clear();
    energy_ = static_cast<float>(NightAmbiance::lamp_energy(spots ? LIGHT_ENERGY : OMNI_ENERGY));
    engine::render::LightSettings s;
    s.shadows = false;
    s.specular = SPECULAR;
    s.attenuation = ATTENUATION;
    // The lights start dark; _update gives them their energy along with a head.
    s.energy = 0.0F;
    if (spots) {
        s.range = static_cast<float>(NightAmbiance::lamp_range(SPOT_RANGE));
        s.spot_angle = SPOT_ANGLE;
    } else {
        s.range = OMNI_RANGE;
    }
    // The quality profile fixes the size of the pool, and a negative number counts as none.
    const int count = std::max(0, FurnitureQuality::profile().lights);
    lights_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto light = std::make_unique<engine::Light3D>("Lampadaire" + std::to_string(i),
                                                       spots ? engine::render::LightType::spot
                                                             : engine::render::LightType::omni,
                                                       s);
        light->set_visible(false);
        light->set_as_top_level(true);
        lights_.push_back(add(std::move(light)));
    }
    // A search asks for at most one head per light, so this room is enough for later updates.
    heads_.reserve(static_cast<size_t>(count));
    // Lights the new pool at once instead of after the next period; outside the tree the lights
    // stay hidden.
    if (is_inside_tree()) _update();
}

void StreetLights::_process(double delta) {
    timer_ += delta;
    if (timer_ < UPDATE_PERIOD) return;
    // Time beyond the period is dropped, so a long frame brings one update and not several.
    timer_ = 0.0;
    _update();
}

int StreetLights::day_of_year(const WorldClock* clock) {
    // The day is read again only when the clock's date changes, or every minute without a clock.
    const GameDate date = clock != nullptr ? clock->date() : GameDate{};
    // False on the first call, when no day is stored, and when a clock has appeared or gone since
    // the last reading.
    bool same = day_.has_value() && day_from_clock_ == (clock != nullptr);
    if (same && clock != nullptr)
        same = date.year == day_date_.year && date.month == day_date_.month && date.day == day_date_.day;
    else if (same)
        same = updates_ - day_update_ < DAY_READ_UPDATES;
    if (!same) {
        day_ = TreeModels::game_day_of_year(clock);
        day_date_ = date;
        day_from_clock_ = clock != nullptr;
        // Without a clock the age of the reading is counted in updates, not in seconds.
        day_update_ = updates_;
    }
    // Always set here: an empty `day_` makes `same` false, and the block above fills it.
    return *day_;
}

engine::Node* StreetLights::find_clock() const {
    engine::SceneTree* t = tree();
    if (t == nullptr) return nullptr;
    // Membership of the group wins; the name is only a fallback, searched under the current scene.
    if (auto* clock = t->first_in_group<engine::Node>(WorldClock::GROUP)) return clock;
    engine::Node* scene = t->current_scene();
    if (scene == nullptr) return nullptr;
    if (engine::Node* clock = scene->find_child("DayNightCycle")) return clock;
    return scene->find_child("DayNightCycle", true);
}

void StreetLights::_update() {
    ++updates_;
    const engine::Node* clock = find_clock();
    night_ = night_from_cycle(clock);
    const auto* cycle = dynamic_cast<const DayNightCycle*>(clock);
    // The season follows the clock.
    if (cycle != nullptr)
        Season::update(cycle->date(), cycle->current_time());
    else
        Season::apply(day_of_year(dynamic_cast<const WorldClock*>(clock)) + 0.5);
    // The parameters go to one material, so a single write covers the lamps that share it.
    if (const std::shared_ptr<engine::Material> material = LampModels::material()) {
        material->set_param("night", static_cast<float>(night_));
        material->set_param("emission_energy", static_cast<float>(NightAmbiance::value("tete_energie")));
    }
    // Without the day and night cycle no sun angle is known: a fixed elevation stands in, and a
    // share of 1 leaves the night level alone to set the brightness.
    const double elevation = cycle != nullptr ? cycle->sun_degrees() : NO_SUN_ELEVATION;
    const double dusk = cycle != nullptr ? NightAmbiance::dusk_light_share(elevation) : 1.0;
    const engine::Camera3D* camera = engine::Camera3D::current();
    // By day, or without a camera, the list stays empty and the loop below hides the whole pool.
    heads_.clear();
    if (camera != nullptr && night_ > LIT_FROM)
        nearest_points(view_center(*camera), static_cast<int>(lights_.size()), SEARCH_RADIUS, heads_);
    // Not tied to LIT_FROM, so the painted map also follows the level down when the lights go out.
    if (camera != nullptr) {
        const glm::vec3 eye = camera->global_position();
        LampLightMap::update_around({eye.x, eye.z}, registry(), NightAmbiance::painted_level(night_, elevation));
    }
    // The factors multiply: a night level of 0.5 with a dusk share of 0.5 gives a quarter of the
    // full energy.
    const auto energy = static_cast<float>(energy_ * night_ * dusk);
    for (size_t i = 0; i < lights_.size(); ++i) {
        engine::Light3D* light = lights_[i];
        if (i >= heads_.size()) {
            light->set_visible(false);
            continue;
        }
        // Changing a copy of the current settings keeps the range, angle and attenuation from
        // build_lights.
        engine::render::LightSettings s = light->settings();
        s.color = LampModels::light_color(heads_[i].kind);
        s.energy = energy;
        light->set_settings(s);
        light->set_global_transform(pointing_down(heads_[i].position - glm::vec3(0.0F, BELOW_HEAD, 0.0F)));
        light->set_visible(true);
    }
}

}  // namespace game
