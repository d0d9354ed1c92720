/*
 * Picks a kerb with a parked car near one of the known sites, sets a camera on its sidewalk and
 * lets the spawner fill the street from a fixed seed. The watch loop then samples the pedestrians
 * once per physics frame and tests each body's ground circle against car boxes, carriageway
 * segments and the other bodies. Cases go into sets keyed by ids, so one that lasts many frames
 * counts once. The spawner's settings, the clock's hour and the current camera are noted before
 * they are changed, for `restore` to put back.
 */
#include "src/npc/scenarios/npc_parked_cars_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/npc_trace.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/road_graph.h"

namespace game {

namespace {

using S = NpcParkedCarsScenario;

// One straight segment of a road's centre line, in world x and z, with half the carriageway's
// width. Tested by distance to the segment, it covers a strip with rounded ends, so consecutive
// pieces leave no gap at a bend.
struct RoadPiece {
    glm::vec2 a{0.0f}, b{0.0f};
    float half = 0.0f;
};

// `eye` is the camera's position itself, already raised by EYE above the foot point.
struct Street {
    glm::vec3 eye{0.0f};
    glm::vec3 ahead{0.0f, 0.0f, -1.0f};  // along the kerb, on the ground
};

// Projects `p` on the segment and clamps to its ends. With a = (0, 0), b = (10, 0) and p = (13,
// 4), t is 1.3 clamped to 1, and the distance to b is 5. A segment of no length counts as the
// point `a`, which avoids dividing by zero.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// How far a body of radius `r` at `p` reaches into the car's box: its radius less its distance
// from the box's outline on the ground, plus how deep inside it stands (negative when clear of
// it); -inf when above or below the box.
float depth_in_car(const ParkedCars& layer, const ParkedCar& car, glm::vec3 p, float r) {
    constexpr float NONE = -std::numeric_limits<float>::infinity();
    const glm::vec3 origin(car.xform[3]);
    const glm::vec3 size = layer.box_size(car.model);
    const glm::vec3 x(car.xform[0]), y(car.xform[1]), z(car.xform[2]);
    const float sx = glm::length(x), sy = glm::length(y), sz = glm::length(z);
    // The axis lengths are the car's scale and are divided by below; a flattened axis would give
    // infinities or NaN.
    if (sx < 1e-6f || sy < 1e-6f || sz < 1e-6f) return NONE;
    const glm::vec3 d = p - origin;
    // Dividing by the axis length turns each projection into world metres along the car's own
    // axes. The absolute value folds the box's two halves into one, so a single side is tested per
    // axis.
    const float along = std::abs(glm::dot(d, z) / sz), across = std::abs(glm::dot(d, x) / sx), up = glm::dot(d, y) / sy;
    // The box rises from the car's origin, not around its centre. Feet up to half a metre lower
    // than that origin still count, as when the two stand on uneven ground.
    if (up <= -0.5f || up >= size.y * sy) return NONE;
    // Signed distances past the side and the end of the box: positive outside, negative inside.
    const float out_across = across - size.x * sx * 0.5f, out_along = along - size.z * sz * 0.5f;
    const float outside = glm::length(glm::vec2(std::max(out_across, 0.0f), std::max(out_along, 0.0f)));
    // For a box 1.8 m wide and r = 0.3, a body level with the car's middle and 1.1 m from its axis
    // is 0.2 outside, so the depth is 0.1. At 0.7 m from the axis it is 0.2 inside the side, the
    // nearest one, and the depth is 0.5.
    return r - outside - std::min(std::max(out_across, out_along), 0.0f);
}

// A parked car beside a sidewalk, nearest to one of the sites, and the camera on that sidewalk
// a few metres behind it, looking along the kerb.
std::optional<Street> street_with_cars(const ParkedCars& layer, glm::vec2 site) {
    const double ground = TerrainManager::get_height_at({site.x, 0.0, site.y});
    std::optional<ParkedCar> best;
    float best_d = std::numeric_limits<float>::infinity();
    for (const ParkedCar& car : layer.cars_near(glm::vec3(site.x, static_cast<float>(ground), site.y), S::SEEK)) {
        const glm::vec3 at(car.xform[3]);
        const float d = glm::length(glm::vec2(at.x, at.z) - site);
        // The distance is tested first, so the sidewalk is looked up just for cars nearer than the
        // best so far. `best` thus ends as the nearest car that has a sidewalk within ON_SIDEWALK.
        if (d >= best_d || SidewalkNetwork::nearest(at, S::ON_SIDEWALK).empty()) continue;
        best_d = d;
        best = car;
    }
    if (!best) return std::nullopt;
    const glm::vec3 at(best->xform[3]);
    glm::vec3 along(best->xform[2]);
    // A car parked on a slope has a tilted axis; flattened and normalised again, it makes BACK a
    // distance on the ground.
    along.y = 0.0f;
    if (glm::length(along) < 1e-6f) return std::nullopt;
    along = glm::normalize(along);
    // The search reaches 2 m further than for the car, as the sidewalk may bend away over the BACK
    // metres behind it. If none is found the camera stands at the bare point behind the car, at
    // the height of the car's origin.
    const SidewalkSpot spot = SidewalkNetwork::nearest(at - along * S::BACK, S::ON_SIDEWALK + 2.0f);
    const glm::vec3 foot = spot.empty() ? at - along * S::BACK : spot.point;
    return Street{foot + glm::vec3(0.0f, static_cast<float>(S::EYE), 0.0f), along};
}

// Keeps the segments whose centre line passes within `reach` of `c`. The width is left out of that
// test, so the caller must allow for it in `reach`. A polyline with fewer than two points yields
// nothing.
std::vector<RoadPiece> roads_near(const RoadGraph& graph, glm::vec2 c, float reach) {
    std::vector<RoadPiece> out;
    for (int e = 0; e < graph.edge_count(); ++e) {
        const auto pts = graph.e_polyline(e);
        const float half = graph.e_half_width(e);
        for (size_t i = 1; i < pts.size(); ++i) {
            if (segment_distance(c, pts[i - 1], pts[i]) < reach) out.push_back({pts[i - 1], pts[i], half});
        }
    }
    return out;
}

}  // namespace

// Holds the nodes through ObjectRef and tests them again after waits, since a node can be freed
// while the coroutine is suspended.
engine::Task<void> NpcParkedCarsScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    if (!r._check(spawner && !spawner->npc_scenes.empty(), "passants disponibles")) co_return;
    auto* traffic = dynamic_cast<RoadTraffic*>(tree.registered(RoadTraffic::NODE_NAME));
    // The road graph is read further down, so the traffic gets up to 60 s to be ready. Without a
    // traffic node the scenario goes on and fails later on the unknown carriageway.
    if (traffic) co_await r._wait_until([traffic] { return traffic->ready_all(); }, 60.0);

    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::ObjectRef<engine::Camera3D> cam(scene->emplace_child<engine::Camera3D>("CameraVoituresGarees"));
    cam->make_current();
    WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    const double hour = clock ? clock->current_time() : RUSH_HOUR;
    if (clock) clock->set_time(RUSH_HOUR);
    const bool auto_spawn = spawner->auto_spawn;
    const bool center_on_camera = spawner->center_on_camera;
    // Captures the locals by reference, so it can run only while this coroutine is alive. Each
    // node is tested because any of them may be gone by then.
    const auto restore = [&] {
        if (spawner) {
            spawner->despawn_all();
            spawner->auto_spawn = auto_spawn;
            spawner->center_on_camera = center_on_camera;
        }
        if (clock) clock->set_time(hour);
        if (cam) cam->queue_free();
        if (shown) shown->make_current();
    };

    std::optional<Street> street;
    for (const NpcSite& site : SITES) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
        const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
        cam->set_global_position(glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + EYE), static_cast<float>(xz.y)));
        // A site whose area does not get ready is passed over, and the next one is tried.
        if (!co_await r._wait_area(xz, AREA, std::string(site.id))) continue;
        if (!cam || !spawner) break;
        if (ParkedCars* layer = ParkedCars::current()) street = street_with_cars(*layer, glm::vec2(xz.x, xz.y));
        if (street) break;
    }
    if (!cam || !spawner) co_return r._fail("caméra ou passants disparus");
    if (!street) {
        restore();
        co_return r._fail("aucune voiture garée le long d'un trottoir près des sites");
    }
    cam->set_global_transform(engine::Transform3D::looking_at(street->eye, street->eye + street->ahead * 10.0f));
    // The car may stand up to SEEK, 250 m, from the site, while just AREA, 120 m, was awaited
    // around it. The street itself is therefore awaited before anyone is watched.
    if (!co_await r._wait_area({street->eye.x, street->eye.z}, AREA, "rue aux voitures garées")) {
        restore();
        co_return;
    }
    engine::log::report(engine::format("PNJ_VOITURES rue à (%.0f, %.0f)", street->eye.x, street->eye.z));
    // The crowd met on the way is cleared and the generator seeded before the settling time, so
    // the people watched come from a fresh start around the new camera.
    spawner->despawn_all();
    spawner->auto_spawn = true;
    spawner->center_on_camera = true;
    spawner->rng.seed(SEED);
    spawner->_warmup = NPCSpawner::WARMUP;
    co_await r._wait_sim(SETTLE);

    const glm::vec2 centre(street->eye.x, street->eye.z);
    std::vector<RoadPiece> roads;
    if (traffic) {
        // People are read up to 40 m away, and a segment is kept when its centre line is within 60
        // m. The 20 m between covers the half width of a road whose edge alone comes into range.
        if (const std::shared_ptr<const RoadGraph> graph = traffic->road_graph()) roads = roads_near(*graph, centre, RANGE + 20.0f);
    }

    // Pairs, so a pedestrian who stays in one car counts once and one who enters two cars counts
    // twice.
    std::set<std::pair<int64_t, int>> in_cars;    // pedestrian, car
    std::set<int64_t> on_road;                     // pedestrians walking a carriageway along it
    std::set<std::pair<int64_t, int64_t>> sunk;    // pairs of bodies in each other
    std::set<int64_t> seen;
    std::set<int64_t> beside;                      // pedestrians that came within BESIDE of a parked car's body
    std::vector<std::string> named;
    struct Body {
        int64_t id;
        glm::vec2 p;
        float r;
    };
    std::vector<Body> bodies;
    const double t0 = tree.physics_time();
    uint64_t frames = 0;
    while (cam && spawner && tree.physics_time() - t0 < WATCH) {
        // Fetched again each frame instead of being kept across the suspension at the end of the
        // loop.
        const ParkedCars* layer = ParkedCars::current();
        bodies.clear();
        tree.for_each_in_group<NPCBase>(NPCBase::GROUP, [&](NPCBase& npc) {
            // Those skipped here enter none of the sets, not even `seen`.
            if (npc.seated || npc.tier() == 2 || !npc.is_visible_in_tree()) return;
            const glm::vec3 p = npc.global_position();
            if (glm::length(glm::vec2(p.x, p.z) - centre) > RANGE) return;
            const auto id = static_cast<int64_t>(npc.instance_id());
            const float radius = npc.avoidance ? npc.avoidance->r : NpcAvoidance::RADIUS;
            seen.insert(id);
            bodies.push_back({id, {p.x, p.z}, radius});
            if (layer) {
                for (const ParkedCar& car : layer->cars_near(p, 4.0f)) {
                    const float depth = depth_in_car(*layer, car, p, radius);
                    // Depth is negative outside the box, so this takes in bodies whose rim is less
                    // than BESIDE, 0.5 m, from it, as well as those inside. The -inf of a body
                    // above or below the box passes neither this test nor the next.
                    if (depth > -BESIDE) beside.insert(id);
                    // The pair is inserted only once the depth exceeds the slack. A pair already
                    // known gives false, which keeps its line from being logged again on later
                    // frames.
                    if (depth <= CAR_SLACK || !in_cars.emplace(id, car.id).second) continue;
                    // Both kinds of logged case share this one list of at most SHOWN * 3 = 12
                    // lines; the sets go on counting past it.
                    if (static_cast<int>(named.size()) < SHOWN * 3) {
                        named.push_back(engine::format("dans une voiture garée (%.2f m, voiture à (%.2f, %.2f)) : ", depth, car.xform[3].x,
                                                       car.xform[3].z) +
                                        NpcTrace::line(npc));
                    }
                }
            }
            // Walkers with either end of a crossing set on their route are allowed on the
            // carriageway, so they are left out.
            if (npc.current_state() == "Stroll" && !npc.route.cross_to && !npc.route.cross_from) {
                for (const RoadPiece& piece : roads) {
                    // With a half width of 3.5 m, a walker counts as on the road when less than
                    // 3.2 m from the centre line.
                    if (segment_distance({p.x, p.z}, piece.a, piece.b) >= piece.half - ROAD_SLACK) continue;
                    if (on_road.insert(id).second && static_cast<int>(named.size()) < SHOWN * 3) {
                        named.push_back("sur la chaussée sans traverser : " + NpcTrace::line(npc));
                    }
                    break;
                }
            }
        });
        for (size_t i = 0; i < bodies.size(); ++i) {
            for (size_t j = i + 1; j < bodies.size(); ++j) {
                // Two bodies of radius 0.3 count when their centres are less than 0.3 m apart,
                // half the distance at which they would touch.
                if (glm::length(bodies[i].p - bodies[j].p) >= PAIR_SHARE * (bodies[i].r + bodies[j].r)) continue;
                // The smaller id goes first, so the same two people give the same key whatever
                // order the group lists them in.
                sunk.insert(std::minmax(bodies[i].id, bodies[j].id));
            }
        }
        if (++frames % 240 == 0) r._progress(engine::format("pnj_voitures_garees : %.0f s", tree.physics_time() - t0));
        co_await engine::physics_frame();
    }
    for (const std::string& line : named) engine::log::report("PNJ_VOITURES " + line);
    engine::log::report(engine::format("PNJ_VOITURES %d passants vus en %.0f s, %d près d'une voiture garée : %d dans une voiture garée, "
                                       "%d sur la chaussée sans traverser, %d paires l'un dans l'autre",
                                       static_cast<int>(seen.size()), WATCH, static_cast<int>(beside.size()), static_cast<int>(in_cars.size()),
                                       static_cast<int>(on_road.size()), static_cast<int>(sunk.size())));
    // This check and the next two keep the zero counts from passing on an empty street, with
    // nobody near a car, or with no carriageway to test against.
    r._check(seen.size() >= 6, engine::format("des passants dans la rue (%d)", static_cast<int>(seen.size())));
    r._check(beside.size() >= MIN_BESIDE,
             engine::format("des passants longent les voitures garées (%d)", static_cast<int>(beside.size())));
    r._check(!roads.empty(), "la chaussée de la rue est connue");
    r._check(in_cars.empty(), engine::format("aucun passant dans une voiture garée (%d)", static_cast<int>(in_cars.size())));
    r._check(on_road.empty(), engine::format("aucun passant sur la chaussée hors des traversées (%d)", static_cast<int>(on_road.size())));
    r._check(sunk.empty(), engine::format("aucun passant dans un autre (%d paires)", static_cast<int>(sunk.size())));
    restore();
}

}  // namespace game
