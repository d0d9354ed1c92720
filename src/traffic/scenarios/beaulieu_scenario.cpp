/*
 * Plays two scripted visits to a shopping centre and checks their stages against positions,
 * heights and time limits. Both runs are coroutines that teleport the player through the pause
 * menu, let physics settle, move, and then check; some failures end the run, others let it go on.
 * Nodes are held through ObjectRef because they can disappear during a wait, so the code tests
 * them again afterwards. The stall chosen from the interior data sets the route of the drive, and
 * also the first target of the walk to the escalator.
 */
#include "src/traffic/scenarios/beaulieu_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/escalator.h"
#include "src/decor/landmarks.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/centre_beaulieu.h"
#include "src/ui/contracts/teleport_menu.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "src/world/mission_places.h"

namespace game {
namespace {

using engine::io::Json;
using S = BeaulieuScenario;

constexpr double DEG = 3.14159265358979323846 / 180.0;
// Origin of the mall grid in plan metres. GRID_U and GRID_V are perpendicular and of length 1
// (0.8747 squared plus 0.4847 squared is about 1), so a distance on the grid equals the distance
// in plan metres.
constexpr glm::dvec2 GRID_ORIGIN{-159.18, -6.29};
constexpr glm::dvec2 GRID_U{0.8746597, 0.4847374};
constexpr glm::dvec2 GRID_V{0.4847374, -0.8746597};

std::string text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

glm::vec3 point_of(const MissionPoint& p) { return glm::vec3(p.position); }

// Teleports through the pause menu to a mission point, 1 m up, and waits for the landing.
engine::Task<void> teleport(ScenarioLauncher& r, engine::ObjectRef<engine::Node> menu_node, const MissionPoint& p) {
    // The cast also covers a null node: it yields null, and the task then ends without moving the
    // player.
    auto* menu = dynamic_cast<TeleportMenu*>(menu_node.get());
    if (!menu) co_return;
    // The menu is given degrees, so the world x and z are converted first; ll.x is the longitude
    // and ll.y the latitude.
    const glm::dvec2 ll = TerrainManager::world_to_gps({p.position.x, p.position.z});
    menu->teleport_to(Json{{"id", p.id}, {"name", p.nom}, {"lon", ll.x}, {"lat", ll.y}, {"height", 1.0}});
    // Looks the menu up again at each call, since it can be freed during the wait. A menu that is
    // gone counts as landed, so the wait does not run on to its limit.
    const auto landed = [menu_node] {
        const auto* m = dynamic_cast<const TeleportMenu*>(menu_node.get());
        return !m || !m->landing();
    };
    co_await r._wait_until(landed, S::LANDING_WAIT);
}

// The world point of a mall grid point, on the graded car-park floor where there is one.
glm::vec3 grid_point(const engine::Node3D& landmark, double u, double v) {
    const glm::dvec2 xy = S::plan_xy(u, v);
    glm::vec3 p = landmark.global_transform().xform(Escalator::local_point(glm::vec2(xy), 0.0));
    // NaN means no graded floor at this spot; the point then keeps the height it got from local
    // height 0 in the landmark's frame.
    const double floor = LandmarkExclusions::graded_floor_at({p.x, p.z});
    if (!std::isnan(floor)) p.y = static_cast<float>(floor);
    return p;
}

// A null from find_child passes through the cast, so a tree without the Landmarks node gives null
// instead of a crash.
engine::StaticBody3D* find_landmark(engine::SceneTree& tree) {
    auto* landmarks = dynamic_cast<Landmarks*>(tree.root()->find_child("Landmarks", true));
    return landmarks ? landmarks->get_landmark(S::LANDMARK) : nullptr;
}

}  // namespace

// For STALL_TARGET, (130, 25.5) gives x = -159.18 + 113.71 + 12.36 = -33.1 and y = -6.29 + 63.02 -
// 22.30 = 34.4.
glm::dvec2 BeaulieuScenario::plan_xy(double u, double v) { return GRID_ORIGIN + GRID_U * u + GRID_V * v; }

// Works in two passes, because a free stall can be judged only once all occupied ones are known,
// wherever they stand in the list. The index counts malformed entries too, so run() can use it
// directly on "stalls".
std::optional<size_t> BeaulieuScenario::free_stall(const Json& data) {
    const auto it = data.find("stalls");
    if (it == data.end() || !it->is_array()) return std::nullopt;
    // A usable stall is an array whose first five items are numbers: run() reads the first four as
    // x, y, height and heading in degrees, and the fifth is the occupied flag. Testing all five
    // here lets the number reads below and in run() go without tests of their own.
    const auto valid = [](const Json& s) {
        return s.is_array() && s.size() >= 5 && std::all_of(s.begin(), s.begin() + 5, [](const Json& v) { return v.is_number(); });
    };
    std::vector<glm::dvec2> occupied;
    for (const Json& s : *it) {
        if (valid(s) && s[4].get<double>() != 0.0) occupied.emplace_back(s[0].get<double>(), s[1].get<double>());
    }
    const glm::dvec2 target = plan_xy(STALL_TARGET.x, STALL_TARGET.y);
    std::optional<size_t> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& s = (*it)[i];
        if (!valid(s) || s[4].get<double>() != 0.0) continue;
        const glm::dvec2 p(s[0].get<double>(), s[1].get<double>());
        // The comparison is strict: an occupied stall 2.9 m away rules this one out, one exactly
        // 3.0 m away does not.
        const bool crowded = std::any_of(occupied.begin(), occupied.end(), [p](glm::dvec2 o) { return glm::distance(o, p) < STALL_CLEAR; });
        if (crowded) continue;
        const double d = glm::distance(p, target);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Treats each route as three points: teleports to the first, walks to the second and third, then
// compares the player's height with the third point's. A failed route gives way to the next one,
// but losing the player ends the whole scenario.
engine::Task<void> BeaulieuScenario::run_entrees(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(PlayerCharacter::GROUP));
    const engine::ObjectRef<engine::Node> menu(tree.root()->find_child(TeleportMenu::NODE_NAME, true));
    if (!player || !dynamic_cast<TeleportMenu*>(menu.get())) co_return r._fail("joueur ou menu de pause introuvable");
    const std::array<std::array<const char*, 3>, 2> routes{{{"entree_ouest", "hall_ouest", "mail_ouest"}, {"entree_sud", "hall_sud", "mail_sud"}}};
    for (const auto& route : routes) {
        std::vector<MissionPoint> points;
        for (const char* id : route) {
            // An id that is not found adds nothing, so the count below tells whether the route is
            // complete; with two points it is skipped before any teleport.
            if (const std::optional<MissionPoint> p = MissionPlaces::point(PLACE, id)) points.push_back(*p);
        }
        if (!r._check(points.size() == 3, engine::format("%s : les trois points de la route", route[0]))) continue;
        co_await teleport(r, menu, points[0]);
        // Physics time for the player to drop the last metre and settle before the walk starts.
        co_await r._wait_sim(1.0);
        if (!player) co_return r._fail("joueur disparu");
        bool walked = true;
        // Stops at the first leg that fails, since the next leg assumes that the player stands at
        // the previous point.
        for (size_t k = 1; k < 3 && walked; ++k) {
            const bool arrived = co_await r._walk_to(player, point_of(points[k]), WALK_ENTREE);
            if (!player) co_return r._fail("joueur disparu");
            engine::log::report(engine::format("Scenario: %s -> %s : joueur à %s (cible %s)", points[0].id.c_str(), points[k].id.c_str(),
                                               text(player->global_position()).c_str(), text(point_of(points[k])).c_str()));
            walked = r._check(arrived, engine::format("%s : le joueur atteint %s à pied", points[0].id.c_str(), points[k].id.c_str()));
        }
        if (!walked) continue;
        const double height = player->global_position().y;
        const double expected = points[2].position.y;
        // The height is judged apart from the walk: with 12.0 m expected, 11.5 to 12.5 passes, so
        // ending on a floor well above or below fails even when the walk succeeded.
        r._check(std::abs(height - expected) <= GALLERY_TOLERANCE,
                 engine::format("%s : sur le sol de la galerie (%.2f m, attendu %.2f m)", points[0].id.c_str(), height, expected));
        co_await r._capture("beaulieu_" + points[2].id);
    }
}

// Each stage leaves the state that the next one starts from: the area built, the player at the
// wheel, the car in its stall, the player on foot, then on the escalator. The results of the
// parking, the walk to the landing and the ride are recorded without returning, so the later
// stages still run and log where things ended.
engine::Task<void> BeaulieuScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(PlayerCharacter::GROUP));
    const engine::ObjectRef<engine::Node> menu(tree.root()->find_child(TeleportMenu::NODE_NAME, true));
    const std::optional<MissionPoint> start = MissionPlaces::point(PLACE, "parking_entree_nord");
    if (!r._check(player && dynamic_cast<TeleportMenu*>(menu.get()) && start, "joueur, menu, entrée nord")) co_return;

    // 1. Outside the north entrance, the mall built around.
    MissionPoint at = *start;
    at.id = "parking_entree_nord";
    co_await teleport(r, menu, at);
    const glm::vec3 start_p = point_of(*start);
    const bool built = co_await r._wait_area({start_p.x, start_p.z}, AREA_RADIUS, "centre Beaulieu");
    if (!built) co_return;
    // Looked up only after the wait for the area, so that the landmark has had the chance to be
    // placed with its interior.
    const engine::ObjectRef<engine::StaticBody3D> landmark(find_landmark(tree));
    const engine::ObjectRef<CentreBeaulieu> interior(
        landmark ? dynamic_cast<CentreBeaulieu*>(landmark->find_child(CentreBeaulieu::NODE_NAME)) : nullptr);
    if (!r._check(landmark && interior, "centre Beaulieu placé avec son intérieur")) co_return;
    co_await r._wait_sim(1.0);
    if (!landmark || !player) co_return r._fail("centre Beaulieu ou joueur disparu");

    // Nobody in the way: the street population is drawn anew at each launch (the world reset
    // between scenarios brings it back).
    r._clear_pedestrians();

    // 2. A city car facing the north door, the player at its wheel.
    const Json data = CentreBeaulieu::load_data();
    // Finds the north door in the interior data, in the landmark's local frame. NaN marks a
    // missing door, because every ordinary coordinate, zero included, could be a real one.
    const glm::vec3 door_local = [&data] {
        for (const Json& e : data.value("entrances", Json::array())) {
            if (e.is_object() && e.value("id", "") == "nord") return Escalator::local_point({e.value("x", 0.0F), e.value("y", 0.0F)}, 0.0);
        }
        return glm::vec3(std::numeric_limits<float>::quiet_NaN());
    }();
    if (!r._check(!std::isnan(door_local.x), "entrée « nord » du fichier intérieur")) co_return;
    const engine::Transform3D frame = landmark->global_transform();
    const glm::vec3 door = frame.xform(door_local);
    // Horizontal direction from the door to the start point, thus away from the mall. If the two
    // are within 1 mm, normalizing would divide by almost zero, so a fixed direction is used.
    glm::vec3 out(start_p.x - door.x, 0.0F, start_p.z - door.z);
    out = glm::length(out) > 1e-3F ? glm::normalize(out) : glm::vec3(0.0F, 0.0F, -1.0F);
    std::unique_ptr<VehicleBase> made = VehicleFactory::create("citadine");
    if (!made) co_return r._fail("citadine non fabriquée");
    made->set_name(CAR_NAME);
    // Taken before the move below: add_child receives the ownership and leaves `made` empty, and
    // from then on this reference tells whether the car still exists.
    const engine::ObjectRef<VehicleBase> car(made.get());
    (tree.current_scene() ? tree.current_scene() : tree.root())->add_child(std::move(made));
    const glm::vec3 car_at = start_p + out * static_cast<float>(CAR_OUT) + glm::vec3(0.0F, static_cast<float>(CAR_LIFT), 0.0F);
    // The yaw makes the car face -out, toward the door. With out = (0, 0, -1) it is atan2(0, 1) =
    // 0, which faces +z.
    car->place_at(glm::dvec3(car_at), std::atan2(-out.x, -out.z));
    co_await r._wait_sim(1.0);
    if (!car || !player) co_return r._fail("citadine ou joueur disparu");
    // The player needs to be next to the car when interact is pressed, so it is put 2.5 m along
    // the car's side axis and 1 m up, with half a second to land.
    const glm::vec3 beside = car->global_position() + glm::normalize(car->global_transform().basis[0]) * static_cast<float>(BESIDE_CAR);
    player->place_at(glm::dvec3(beside + glm::vec3(0.0F, 1.0F, 0.0F)), player->world_yaw());
    co_await r._wait_sim(0.5);
    r._press_interact();
    // Serves as the condition of the wait and again as the check after it, since the wait can also
    // end on its 2 s limit.
    const auto driving = [player] { return player && player->is_driving(); };
    co_await r._wait_until(driving, 2.0);
    if (!r._check(driving(), "au volant devant l'entrée nord")) co_return;
    co_await r._capture("beaulieu_1_entree");

    // 3. Into the car park and a free stall.
    const std::optional<size_t> stall_index = free_stall(data);
    if (!stall_index) co_return r._fail("aucune place libre");
    const Json& s = data.at("stalls").at(*stall_index);
    const glm::vec3 stall = frame.xform(Escalator::local_point({s[0].get<float>(), s[1].get<float>()}, s[2].get<double>()));
    const double c = s[3].get<double>() * DEG;
    // The heading turns clockwise, seen from above, from the local -z axis: 0 degrees gives (0, 0,
    // -1) and 90 gives (1, 0, 0). The basis alone is applied, because a direction must not pick up
    // the landmark's position.
    const glm::vec3 nose = glm::normalize(frame.basis * glm::vec3(static_cast<float>(std::sin(c)), 0.0F, static_cast<float>(-std::cos(c))));
    const glm::vec3 aisle = frame.xform(AISLE);
    // The first point lies 8 m inside the door on the line that the car already faces, so the car
    // goes straight through the doorway before it turns toward the aisle.
    std::vector<glm::vec3> route{door - out * static_cast<float>(DOOR_INSIDE), aisle};
    for (const glm::vec3& p : RouteDriver::parking_approach(aisle, stall, nose)) route.push_back(p);
    std::string listed;
    for (const glm::vec3& p : route) listed += (listed.empty() ? "" : " ") + text(p);
    engine::log::report(engine::format("Scenario: beaulieu : place %zu en %s, route %s", *stall_index, text(stall).c_str(), listed.c_str()));
    auto pilot = std::make_shared<RouteDriver>(route, CRUISE);
    pilot->reach = WAYPOINT_REACH;
    const double t0 = r._sim_time();
    // One pilot step per physics tick, until the pilot reports the end, the car is gone or 90 s
    // have passed. The limit counts simulated time, so a slow machine gets as many ticks as a fast
    // one.
    while (car && r._sim_time() - t0 < DRIVE_TIME) {
        if (pilot->step(*car.get())) break;
        co_await engine::physics_frame();
    }
    // Reached on each way out of the loop, and placed before the test that can end the run when
    // the car is gone.
    RouteDriver::release();
    const double drive_s = r._sim_time() - t0;
    if (!car) co_return r._fail("citadine disparue");
    const glm::vec3 cp = car->global_position();
    // Measured in the horizontal plane, as the car's origin and the stall's point need not be at
    // the same height.
    const double off = glm::length(glm::vec2(cp.x - stall.x, cp.z - stall.z));
    engine::log::report(engine::format("Scenario: beaulieu : voiture à %s, point %d sur %zu", text(cp).c_str(), pilot->index(), route.size()));
    r._check(pilot->done() && off < PARKED_REACH, engine::format("garée dans une place (à %.1f m, %.0f s)", off, drive_s));
    // basis[1] is the car's up axis; a vertical share of 0.95 allows about 18 degrees of tilt.
    r._check(glm::normalize(car->global_transform().basis[1]).y > UPRIGHT, "la voiture reste sur ses roues");
    co_await r._capture("beaulieu_2_garee");

    // 4. Out of the car and on foot to the escalators' landing.
    r._press_interact();
    const auto on_foot = [player] { return player && !player->is_driving(); };
    co_await r._wait_until(on_foot, 3.0);
    if (!r._check(on_foot(), "le joueur descend de voiture")) co_return;
    co_await r._wait_sim(1.0);
    const std::optional<MissionPoint> landing = MissionPlaces::point(PLACE, "escalator_centre");
    Escalator* found = nullptr;
    if (interior) {
        for (Escalator* e : interior->escalators) {
            if (e->data.value("id", "") == "centre_montant") found = e;
        }
    }
    const engine::ObjectRef<Escalator> escalator(found);
    if (!r._check(landing && escalator, "escalator montant du palier central")) co_return;
    // The first target is 5.5 m from the stall's point, opposite to the nose, so the player comes
    // out behind the parked car. The three grid points then lead round to the landing in place of
    // one straight line.
    const std::array<glm::vec3, 5> targets{stall - nose * static_cast<float>(BEHIND_STALL), grid_point(*landmark.get(), 160, 20),
                                           grid_point(*landmark.get(), 160, 52), grid_point(*landmark.get(), 137, 52), point_of(*landing)};
    bool walked = true;
    for (const glm::vec3& target : targets) {
        walked = co_await r._walk_to(player, target, WALK_PARKING);
        if (!player) break;
        const glm::vec3 here = player->global_position();
        engine::log::report(engine::format("Scenario: beaulieu : vers %s : joueur à %s", text(target).c_str(), text(here).c_str()));
        if (!walked) {
            // What stops the walker: the walkable heights under it and on the way ahead.
            glm::vec3 ahead(target.x - here.x, 0.0F, target.z - here.z);
            // Within 1 mm of the target the tiny vector is kept as it is, which avoids a division
            // by almost zero; the samples then all fall under the player.
            ahead = glm::length(ahead) > 1e-3F ? glm::normalize(ahead) : ahead;
            std::string heights;
            for (const float step : {0.0F, 0.5F, 1.0F, 2.0F}) heights += engine::format(" %.2f", ScenarioLauncher::_drawn_ground(here + ahead * step));
            engine::log::report(engine::format("Scenario: beaulieu : sol sous le joueur puis à 0.5, 1 et 2 m devant :%s", heights.c_str()));
            break;
        }
    }
    if (!player) co_return r._fail("joueur disparu");
    r._check(walked, engine::format("à pied jusqu'au palier des escalators (%s)", text(player->global_position()).c_str()));
    co_await r._capture("beaulieu_3_palier");

    // 5. The ride, no input held.
    if (!escalator || !player) co_return r._fail("escalator ou joueur disparu");
    const engine::Transform3D e_frame = escalator->global_transform();
    // Half a metre past the foot in the direction of the ride, so the walk aims at the steps and
    // not at the floor in front of them.
    const glm::vec3 entry = e_frame.xform(escalator->foot + escalator->along * static_cast<float>(ENTRY_PAST_FOOT));
    const double top_y = e_frame.xform(escalator->top).y;
    const double base_y = frame.origin.y;
    const bool at_entry = co_await r._walk_to(player, entry, WALK_ENTRY);
    (void)at_entry;  // judged by the ride
    if (!player) co_return r._fail("joueur disparu");
    // Starts at the height reached after the walk and can only go down, so a drop during the ride
    // still shows if the player is carried up afterwards.
    double lowest = player->global_position().y;
    const double ride0 = r._sim_time();
    bool shot = false;
    // With the top at 5.0 m, the loop ends once the player is at 4.85 m, and the check after it
    // asks for more than 4.70 m. Ending by height therefore passes that check; ending on the 40 s
    // limit passes only above 4.70 m.
    while (player && r._sim_time() - ride0 < RIDE_TIME && player->global_position().y < top_y - RIDE_TOP_MARGIN) {
        lowest = std::min(lowest, static_cast<double>(player->global_position().y));
        const double t = r._sim_time() - ride0;
        if (!shot && t >= RIDE_SHOT_FROM && t <= RIDE_SHOT_TO) {
            shot = true;  // once, however many ticks fall in the window
            // Started alongside and not awaited, so the loop goes on sampling the height at each
            // tick while the picture is taken.
            r.start(r._capture("beaulieu_4_escalator"));
        }
        co_await engine::physics_frame();
    }
    if (!player) co_return r._fail("joueur disparu");
    const double ride_s = r._sim_time() - ride0;
    const double y = player->global_position().y;
    r._check(y > top_y - RIDE_ARRIVED, engine::format("l'escalator monte le joueur au mail (%.2f m en %.0f s)", y - base_y, ride_s));
    // With the entry at 3.0 m, the lowest height seen must stay above 2.6 m; a small settling onto
    // the steps is accepted.
    r._check(lowest > entry.y - RIDE_DROP, "pas de chute sur l'escalator");

    // 6. Into the gallery.
    const std::optional<MissionPoint> top = MissionPlaces::point(PLACE, "escalator_centre_haut");
    if (!r._check(top.has_value(), "point du haut des escalators")) co_return;
    const bool in_gallery = co_await r._walk_to(player, point_of(*top), WALK_GALLERY);
    if (!player) co_return r._fail("joueur disparu");
    const double gy = player->global_position().y;
    // Both parts are needed: the walk can succeed on the wrong level, and the height can match far
    // from the point.
    r._check(in_gallery && std::abs(gy - top->position.y) < GALLERY_FLOOR,
             engine::format("dans le mail de la galerie (%.2f m, attendu %.2f m)", gy, top->position.y));
    co_await r._capture("beaulieu_5_galerie");
}

}  // namespace game
