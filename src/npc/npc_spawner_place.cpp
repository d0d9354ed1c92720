// NPCSpawner: placing pedestrians: the spot rules, the pedestrian itself and its company
// (talking partner, chat group, child), the foreground groups and the fallback pedestrian.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/tree_models.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/npc/plaza_walks.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"

namespace game {

namespace {

// Turns a wish for one more pedestrian into a placed, dressed and owned one. _try_spawn_npc draws
// a profile, looks for a spot that passes the crowding, view, affluence and water tests, then may
// add a chat group, a talking partner or a child. The street placements, company included, go
// through _spawn_profile, which dresses, instantiates, sets on route and registers in `spawned`;
// that list is in turn what crowded() and the population limits read. Random choices draw from the
// spawner's single `rng`, so the order of draws decides what a seeded run produces.
constexpr glm::vec3 UP1(0.0f, 1.0f, 0.0f);

// Behaviours that rule out company: _try_spawn_npc starts no group or talk on a square with them,
// and _companion rewrites them to "discussion".
bool busy_behaviour(std::string_view b) { return b == "caddie" || b == "poussette" || b == "chien"; }

// The unit direction of the spot's segment; the forward axis at a line's last point.
glm::vec3 along_of(const SidewalkSpot& spot) {
    const auto& pts = spot.pts();
    if (spot.index + 1 >= static_cast<int>(pts.size())) return {0.0f, 0.0f, -1.0f};
    glm::vec3 d = pts[static_cast<size_t>(spot.index) + 1] - pts[static_cast<size_t>(spot.index)];
    // Flattened so that a partner placed along this direction is offset horizontally even on a
    // sloping sidewalk.
    d.y = 0.0f;
    const float l = glm::length(d);
    // Two points that coincide on the map plane would give a division by zero, and NaN positions
    // after it.
    return l > 1e-6f ? d / l : glm::vec3(0.0f, 0.0f, -1.0f);
}

// Changes the point alone. Line, index and id stay those of the original spot, so company placed
// beside a pedestrian follows the same line and counts towards its limit.
SidewalkSpot moved(const SidewalkSpot& spot, glm::vec3 to) {
    SidewalkSpot s = spot;
    s.point = to;
    return s;
}

}  // namespace

PlazaSpace NPCSpawner::plaza_space() const {
    const engine::SceneTree* t = tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    return {engine::World3D::current().physics, zones ? &zones->map() : nullptr};
}

// Without a scene tree or water zones the answer is false, so placement goes on as if all ground
// were dry.
bool NPCSpawner::over_water(glm::vec3 p) const {
    const engine::SceneTree* t = tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    return zones && zones->map().is_over_water(glm::dvec3(p));
}

// The map gives no street data at all: there is no map streaming in this world.
bool NPCSpawner::street_data_off() const {
    const engine::SceneTree* t = tree();
    return !t || !MapNode::of(*t);
}

bool NPCSpawner::crowded(const SidewalkSpot& spot) const {
    // Nobody appears inside a parked car or a café's furniture.
    if (!spot.empty() && NpcAvoidance::in_fixed({spot.point.x, spot.point.z}, NpcAvoidance::RADIUS)) return true;
    // Only `spawned` is scanned: pedestrians in `lent` take up neither spacing nor a place on the
    // line. Handles whose pedestrian has been freed give null and are skipped.
    for (const auto& ref : spawned) {
        const NPCBase* npc = ref.get();
        if (npc && glm::distance(npc->global_position(), spot.point) < SPACING) return true;
    }
    // A spot without a line id has no line to fill, so the spacing test above is the last one for
    // it.
    if (spot.empty() || spot.id() < 0) return false;
    // One pedestrian per 15 m of line, but never a limit under 3: a 30 m line gives 2, raised to
    // 3, and an 80 m line gives 5. A dense fill makes that 15.
    int limit = std::max(MAX_PER_LINE, static_cast<int>(spot.len() / LINE_GAP));
    if (dense_) limit *= 3;
    int on_line = 0;
    for (const auto& ref : spawned) {
        const NPCBase* npc = ref.get();
        if (npc && npc->route.line_id == spot.id() && ++on_line >= limit) return true;
    }
    return false;
}

// The profile is drawn once and up to 8 spots are tried for it. Returns the first pedestrian, not
// its company; compare get_npc_count() before and after to learn how many were added. nullptr
// means no sidewalks, no profile for this hour and place, no acceptable spot, or a scene that
// could not be made.
NPCBase* NPCSpawner::_try_spawn_npc(glm::vec3 center, int in_view, float r_min, float r_max) {
    if (r_min < 0.0f) r_min = min_spawn_distance;
    if (r_max < 0.0f) r_max = spawn_radius;
    // 1. no sidewalks
    if (SidewalkNetwork::is_empty()) {
        if (street_data_off() && pedestrian_paths.empty()) fallback_pedestrian(center);
        return nullptr;
    }
    // 2. the profile
    const double hour = _hour();
    const bool rain = _raining();
    // District and shop are looked up around `center`, not around the spot chosen later, because
    // the profile must be known before a spot is sought.
    quartier_.assign(NpcPopulation::quartier_at(center).id);
    const std::string& quartier = quartier_;
    // The search is widened by r_max so that a shop just beyond the placement ring still allows
    // shopper profiles.
    const std::optional<glm::dvec2> shop = NpcPopulation::nearest_shop(center, NpcPopulation::shop_radius() + r_max);
    if (!NpcPopulation::pick_into(rng, quartier, hour, rain, shop.has_value(), pick_)) return nullptr;
    const PedestrianProfile& profile = pick_;
    const std::string_view behaviour = profile.behaviour ? std::string_view(*profile.behaviour) : std::string_view("marche");
    // 3. up to 8 spots
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        SidewalkSpot spot;
        if (behaviour == "caddie" && shop) {
            // A trolley pedestrian starts on the sidewalk nearest the shop, within 30 m of it;
            // r_min and r_max do not apply here.
            spot = SidewalkNetwork::nearest(glm::vec3(static_cast<float>(shop->x), center.y, static_cast<float>(shop->y)), 30.0f);
        } else {
            spot = SidewalkNetwork::random_point(rng, center, r_min, r_max);
        }
        if (spot.empty() || crowded(spot)) continue;
        // `in_view` is converted to SpotRule by number, so the enum's values must stay in step
        // with the 0, 1 and 2 callers pass.
        const SpotVerdict verdict = view_.judge(
            spot.point, static_cast<SpotRule>(in_view), refill_enabled, dense_, [this](glm::vec3 p) { return in_sight(p); },
            [this] { return rng.next_double(); });
        if (verdict == SpotVerdict::refuse) continue;
        const bool fade = verdict == SpotVerdict::fade_in;
        if (!dense_) {
            const glm::dvec2 g = TerrainManager::world_to_gps({spot.point.x, spot.point.z});
            // Quiet places keep a floor: the chance of accepting the spot is 0.35 at affluence 0,
            // 0.675 at 0.5 and 1 at 1. A refusal uses up one of the 8 attempts.
            if (rng.next_double() > 0.35 + 0.65 * NpcPopulation::affluence_gps(g.x, g.y)) continue;
        }
        if (over_water(spot.point)) continue;
        NPCBase* npc = _spawn_profile(profile, spot);
        // Company
        const bool social = PlazaWalks::is_loop(spot.pts()) && !busy_behaviour(behaviour) &&
                            !NpcKeepClear::blocked(spot.point, TRACK_CLEAR + GROUP_CLEAR);
        // Drawn even when no group follows; moving it into the branch below would shift later
        // draws of a seeded run.
        const int size = static_cast<int>(rng.range_int(3, 4));
        std::vector<NPCBase*> members;
        if (npc) members.push_back(npc);
        // The first pedestrian is already counted, hence size - 1. With a target of 30 and 28
        // present, a group of 4 ends at 31 and is allowed; with 29 present it would end at 32 and
        // is not.
        if (npc && social && groups_enabled && rng.next_double() < PLAZA_GROUP && get_npc_count() + size - 1 <= target_ + 1) {
            members = _spawn_group(*npc, spot, size, quartier, hour, rain);
        } else if (npc && (social || behaviour == "discussion") && !NpcKeepClear::blocked(spot.point, TRACK_CLEAR) &&
                   (behaviour == "discussion" || rng.next_double() < PLAZA_TALK)) {
            if (NPCBase* partner = _spawn_partner(*npc, spot, quartier, hour, rain)) members.push_back(partner);
        } else if (npc && looks_enabled) {
            if (NPCBase* child = _spawn_child(*npc, spot, hour)) members.push_back(child);
        }
        // The whole company fades in together, otherwise partners would pop up beside a
        // half-transparent pedestrian.
        if (fade) {
            for (NPCBase* m : members) m->fade_in(FADE);
        }
        // Also reached with nullptr when the scene could not be made: the remaining attempts would
        // use the same profile.
        return npc;
    }
    return nullptr;
}

// Takes one draw from the spawner's generator as the pedestrian's own seed; instance_seeded takes
// none.
NPCBase* NPCSpawner::instance(const std::string& scene, glm::vec3 at) { return instance_seeded(scene, at, rng.next_u32()); }

NPCBase* NPCSpawner::instance_seeded(const std::string& scene, glm::vec3 at, uint32_t seed, std::string_view mark) {
    std::unique_ptr<engine::Node> node = engine::SceneRegistry::instantiate(scene);
    // A missing scene or one whose root is not an NPCBase ends here, and `node` frees whatever was
    // built. On success the raw pointer stays valid after the move below, because the child list
    // then owns the node.
    auto* npc = dynamic_cast<NPCBase*>(node.get());
    if (!npc) return nullptr;
    // Seed, mark and position are set before add_child, so code that runs on entering the scene
    // already finds them.
    npc->rng.seed(seed);
    if (!mark.empty()) npc->set_meta(mark, true);
    npc->set_position(at);
    add_child(std::move(node));
    // The position set before entry was relative to this node; the world position can be fixed
    // only once the pedestrian has its parent.
    npc->set_global_position(at);
    return npc;
}

// Appends at the end, which spawn_npc_at relies on when it returns spawned.back().
void NPCSpawner::own(NPCBase& npc) { spawned.emplace_back(&npc); }

NPCBase* NPCSpawner::_spawn_profile(const PedestrianProfile& profile, const SidewalkSpot& spot) {
    // Tested before dress() so that an unloaded scene costs no random draw.
    if (!scene_loaded(profile.scene)) return nullptr;
    const PedestrianProfile dressed = dress(profile, spot.point);
    NPCBase* npc = instance(dressed.scene, spot.point);
    if (!npc) return nullptr;
    npc->configure(dressed);
    npc->start_route(spot.pts(), spot.index, 0);
    // This id is what crowded() counts per line; -1 keeps the pedestrian out of every line's
    // count.
    npc->route.line_id = spot.empty() ? -1 : spot.id();
    own(*npc);
    return npc;
}

PedestrianProfile NPCSpawner::dress(const PedestrianProfile& profile, glm::vec3 at, bool allow_bike) {
    // Drawn before the switches are tested, so turning looks off does not remove this draw from
    // the sequence.
    const uint64_t seed = rng.next_u32();
    if (!looks_enabled || !NpcLook::enabled) return profile;
    LookContext ctx;
    ctx.hour = _hour();
    ctx.raining = _raining();
    ctx.quartier = NpcPopulation::quartier_at(at).id;
    const engine::SceneTree* t = tree();
    const int day = t ? TreeModels::game_day_of_year(t->first_in_group<WorldClock>(WorldClock::GROUP)) : DEFAULT_DAY;
    ctx.saison = NpcLook::season_mix(day, ctx.hour);
    LookRecord look = NpcLook::make(seed, NpcLook::silhouette_of(profile.scene), ctx);
    // Removed after the look is made, so the same seed gives the same look apart from the bike.
    if (!allow_bike) look.bike = false;
    return NpcLook::dress(profile, look);
}

// Draws a profile fit to stand and talk. A pram, trolley or dog walker becomes a "discussion" one
// without those props, and a phone is dropped from any profile. The result is empty when the draw
// finds nobody for the hour, so callers test empty() first.
PedestrianProfile NPCSpawner::_companion(std::string_view quartier, double hour, bool rain) {
    PedestrianProfile p = NpcPopulation::pick(rng, quartier, hour, rain, false);
    if (p.empty()) return p;
    const auto drop = [&p](std::string_view name) { std::erase_if(p.props, [name](const auto& e) { return e.first == name; }); };
    if (p.behaviour && busy_behaviour(*p.behaviour)) {
        p.behaviour = "discussion";
        for (const std::string_view name : {"poussette", "caddie", "chien", "laisse"}) drop(name);
    }
    drop("telephone");
    return p;
}

// Places a second pedestrian 1.3 m further along the segment and sets both waiting. It skips
// crowded(), whose 3 m spacing would refuse a spot this near.
NPCBase* NPCSpawner::_spawn_partner(NPCBase& npc, const SidewalkSpot& spot, std::string_view quartier, double hour, bool rain) {
    const PedestrianProfile profile = _companion(quartier, hour, rain);
    if (profile.empty()) return nullptr;
    NPCBase* partner = _spawn_profile(profile, moved(spot, spot.point + along_of(spot) * PARTNER_AHEAD));
    if (!partner) return nullptr;
    glm::vec3 p = partner->global_position();
    p.y = spot.point.y;
    partner->set_global_position(p);
    // Each holds a handle to the other, not ownership; both remain separate entries in `spawned`.
    npc.partner = engine::ObjectRef<NPCBase>(partner);
    partner->partner = engine::ObjectRef<NPCBase>(&npc);
    for (NPCBase* m : {&npc, partner}) {
        // The reason is set first so that it is in place when the Wait state is entered.
        m->set_wait_reason("talk");
        m->change_state("Wait");
    }
    return partner;
}

// Makes the companions at the circle's centre, then spreads all members, `npc` included, around
// it. The result can be smaller than `size`, down to `npc` alone, when profiles or scenes are
// lacking.
std::vector<NPCBase*> NPCSpawner::_spawn_group(NPCBase& npc, const SidewalkSpot& spot, int size, std::string_view quartier,
                                              double hour, bool rain) {
    const glm::vec3 along = along_of(spot);
    const glm::vec3 side(-along.z, 0.0f, along.x);
    const float radius = size == 4 ? 0.95f : 0.8f;
    const float sign = rng.next_double() < 0.5 ? 1.0f : -1.0f;
    // The circle lies beside the line, on a random side: its centre is 1.25 m off for four members
    // and 1.1 m for three, so its nominal edge stays 0.3 m from the spot.
    const glm::vec3 centre = spot.point + side * (radius + 0.3f) * sign;
    std::vector<NPCBase*> members{&npc};
    for (int k = 1; k < size; ++k) {
        const PedestrianProfile profile = _companion(quartier, hour, rain);
        if (profile.empty()) break;
        if (NPCBase* m = _spawn_profile(profile, moved(spot, centre))) members.push_back(m);
    }
    const double a0 = rng.range(0.0, 2.0 * std::numbers::pi);
    const auto m = static_cast<double>(members.size());
    for (size_t k = 0; k < members.size(); ++k) {
        // Even shares of the circle by the real member count, each shifted by up to 0.25 rad
        // (about 14°). Three members stand 120° apart before the shift and at least about 91°
        // after it.
        const double angle = a0 + 2.0 * std::numbers::pi * static_cast<double>(k) / m + rng.range(-0.25, 0.25);
        const auto r = static_cast<float>(radius * rng.range(0.9, 1.1));
        glm::vec3 pos = centre + glm::vec3(static_cast<float>(std::cos(angle)), 0.0f, static_cast<float>(std::sin(angle))) * r;
        // Both callers have already tested spot.point for water, so it serves as the dry fallback.
        if (over_water(pos)) pos = spot.point;
        pos.y = static_cast<float>(NpcGround::height_at({pos.x, spot.point.y, pos.z}) + 0.04);
        NPCBase* member = members[k];
        member->set_global_position(pos);
        // Members share the exact same centre; keep_foreground_groups uses it to recognise them as
        // one group.
        member->group_center = centre;
        member->set_wait_reason("group");
        member->change_state("Wait");
    }
    return members;
}

// Gives a suitable adult a child that walks with it. The cheap tests on silhouette, behaviour and
// hour come before the random draw, so adults who cannot qualify use none.
NPCBase* NPCSpawner::_spawn_child(NPCBase& adult, const SidewalkSpot& spot, double hour) {
    const FamilySettings& family = NpcLook::family();
    const std::string silhouette = NpcLook::silhouette_of(adult.profile.scene.empty() ? adult.scene_file() : adult.profile.scene);
    if (std::find(family.adults.begin(), family.adults.end(), silhouette) == family.adults.end()) return nullptr;
    if (adult.behaviour == "caddie" || adult.behaviour == "chien" || adult.behaviour == "velo") return nullptr;
    // The end hour is excluded, and `from` must be below `to`: a span across midnight would match
    // no hour.
    if (hour < family.from || hour >= family.to) return nullptr;
    if (!(rng.next_double() < family.part)) return nullptr;
    if (_raining()) return nullptr;
    PedestrianProfile p;
    p.id = "enfant";
    p.scene = std::string(CHILD_SCENE);
    p.behaviour = "marche";
    p.speed = 1.0;
    NPCBase* child = _spawn_profile(p, spot);
    if (!child) return nullptr;
    // Linked in both directions before leave_with_partner(), which needs the adult's partner to be
    // set.
    adult.partner = engine::ObjectRef<NPCBase>(child);
    child->partner = engine::ObjectRef<NPCBase>(&adult);
    adult.leave_with_partner();
    adult.snap_to_lane();
    child->snap_to_lane();
    return child;
}

// Tops up the chat groups near the camera, adding at most one per call.
void NPCSpawner::keep_foreground_groups() {
    if (!view_.camera || !groups_enabled || !refill_enabled || SidewalkNetwork::is_empty()) return;
    const SettingsManager* settings = SettingsManager::instance();
    const std::string_view preset = settings ? std::string_view(settings->graphics_quality) : GraphicsQuality::DEFAULT;
    const bool phone = std::find(GraphicsQuality::PHONE_LIKE.begin(), GraphicsQuality::PHONE_LIKE.end(), preset) !=
                       GraphicsQuality::PHONE_LIKE.end();
    const int wanted = phone ? 1 : FOREGROUND_GROUPS;
    std::vector<glm::vec3>& centres = centres_;
    centres.clear();
    for (const auto& ref : spawned) {
        const NPCBase* npc = ref.get();
        // A centre that is NaN would slip through the distance test below, since every comparison
        // with it is false.
        if (!npc || npc->wait_reason() != "group" || !npc->is_in_state("Wait") || !std::isfinite(npc->group_center.x)) continue;
        const glm::vec3 c = npc->group_center;
        if (glm::distance(c, view_.position) > FOREGROUND_SEEN || !seen(c + UP1)) continue;
        // Reduces members to groups: four pedestrians sharing a centre add one entry.
        if (std::none_of(centres.begin(), centres.end(), [&](glm::vec3 o) { return glm::distance(o, c) < 0.01f; })) centres.push_back(c);
    }
    // Works out as room for a group only while the count is below the target: with a target of 30,
    // 29 present gives 32 against 32 and goes on, 30 gives 33 and stops.
    if (static_cast<int>(centres.size()) >= wanted || get_npc_count() + 3 > target_ + 2) return;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const SidewalkSpot spot = SidewalkNetwork::random_point(rng, view_.position, FOREGROUND_MIN, FOREGROUND_MAX, 8);
        if (spot.empty()) continue;
        if (!PlazaWalks::is_loop(spot.pts()) && !spot.open) continue;
        if (crowded(spot) || NpcKeepClear::blocked(spot.point, TRACK_CLEAR + GROUP_CLEAR)) continue;
        if (view_.judge(spot.point, SpotRule::in_view, refill_enabled, false, [this](glm::vec3 p) { return in_sight(p); },
                        [this] { return rng.next_double(); }) == SpotVerdict::refuse ||
            over_water(spot.point)) {
            continue;
        }
        const double hour = _hour();
        const bool rain = _raining();
        const std::string quartier = NpcPopulation::quartier_at(view_.position).id;
        const PedestrianProfile profile = _companion(quartier, hour, rain);
        NPCBase* first = profile.empty() ? nullptr : _spawn_profile(profile, spot);
        // Gives up for this call instead of trying more spots; the next call starts afresh.
        if (!first) return;
        const int size = static_cast<int>(rng.range_int(3, 4));
        const std::vector<NPCBase*> members = _spawn_group(*first, spot, size, quartier, hour, rain);
        // While the warm-up runs the group appears at once, as the view is still being filled;
        // afterwards it fades in.
        if (_warmup <= 0.0) {
            for (NPCBase* m : members) m->fade_in(FADE);
        }
        return;
    }
}

void NPCSpawner::fallback_pedestrian(glm::vec3 center) {
    const double angle = rng.range(0.0, 2.0 * std::numbers::pi);
    // At least 30 m away even when min_spawn_distance is smaller: the defaults give 30 to 80 m.
    // spawn_radius must therefore not be set below 30.
    const double d = rng.range(std::max(static_cast<double>(min_spawn_distance), 30.0), spawn_radius);
    glm::vec3 p = center + glm::vec3(static_cast<float>(std::cos(angle) * d), 0.0f, static_cast<float>(std::sin(angle) * d));
    p.y = static_cast<float>(SurfaceHeight::at(p.x, p.z)) + spawn_height;
    _spawn_npc_at(p);
}

void NPCSpawner::_spawn_npc_at(glm::vec3 pos) {
    if (npc_scenes.empty() || over_water(pos)) return;
    // range_int includes both ends, hence size - 1; the empty list was turned away above.
    const std::string& scene = npc_scenes[static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(npc_scenes.size()) - 1))];
    NPCBase* npc = instance(scene, pos);
    if (!npc) return;
    const double heading = rng.range(0.0, 2.0 * std::numbers::pi);
    // Sine and cosine of one angle give a horizontal unit vector; a heading of 0 faces +z.
    npc->face({static_cast<float>(std::sin(heading)), 0.0f, static_cast<float>(std::cos(heading))});
    own(*npc);
}

// Makes a dressed pedestrian exactly at `pos`, without a bike and without starting a route. It
// joins `spawned`, so it counts towards the population like the others. nullptr over water, when
// no companion can be drawn, or when the scene is not available.
FleeingPedestrian* NPCSpawner::spawn_driver(glm::vec3 pos) {
    if (over_water(pos)) return nullptr;
    const PedestrianProfile profile = _companion(NpcPopulation::quartier_at(pos).id, _hour(), _raining());
    if (profile.empty() || !scene_loaded(profile.scene)) return nullptr;
    const PedestrianProfile dressed = dress(profile, pos, false);
    NPCBase* npc = instance(dressed.scene, pos);
    if (!npc) return nullptr;
    npc->configure(dressed);
    own(*npc);
    return npc;
}

}  // namespace game
