/*
 * Drops the player off a quay into a river and follows him through floating, swimming, a wall too
 * high to climb, a ladder up and the same ladder down. run() chains the steps in a fixed order,
 * because each one begins where the last left the swimmer, and it stops at the first step that
 * reports it cannot go on. The place is surveyed once into a Site that later steps read. A
 * JumpTracker shared with a background coroutine records the largest move per physics frame during
 * the fall and again from the swim to the ladder until the top. Held keys are released by the step
 * that pressed them.
 */
#include "src/player/scenarios/swim_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/world3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/player_pose.h"
#include "src/player/swim_motion.h"
#include "src/player/water_exit_rule.h"
#include "src/systems/quay_ladder_view.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_view.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

using engine::input::Input;
using PlayerRef = engine::ObjectRef<Player>;

constexpr double DEG = 180.0 / 3.14159265358979;

// What the scenario learnt of the place before the drop.
struct Site {
    // Height of the water surface at the chosen point; the neck, the camera heights and the stay
    // in the water are measured against it.
    double level = 0.0;
    QuayEdge edge;
    QuayAccess ladder;
};

// The prompt the player sees now.
std::string prompt_text(const Player& p) { return p.theft() ? p.theft()->hint_text() : std::string(); }

// Replaces the whole orientation with a yaw. The heading for a direction (x, z) is atan2(-x, -z),
// because heading 0 looks along -z: direction (0, -1) gives 0 and (1, 0) gives -PI / 2.
void face(Player& p, glm::vec3 at, double heading) {
    p.set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(heading)), at});
}

// Puts the camera back in line with the body, after a picture taken at an angle or along with
// face() when the swimmer is steered.
void pivot_zero(Player& p) {
    p.set_camera_pitch(0.0f);
    p.set_camera_yaw(0.0f);
}

// False for a player who has gone as well, so waits and loops can use it without a test of their
// own.
bool swimming(const PlayerRef& p) { return p && p->get_current_state() == "Swimming"; }

// The reference and the name are taken by value because the coroutine keeps running after the
// caller's temporaries are gone. The angle is undone afterwards so that the next step starts with
// the camera straight.
engine::Task<void> three_quarter(ScenarioLauncher& r, PlayerRef p, std::string shot) {
    if (!p) co_return;
    p->set_camera_pitch(0.15f);
    p->set_camera_yaw(2.3f);
    co_await r._capture(std::move(shot));
    for (int i = 0; i < 6; ++i) co_await engine::next_frame();
    if (p) pivot_zero(*p.get());
}

// Surveys the place in order of dependence: the area has to be built before water, quay edge and
// ladders are looked up. False means a later step would have nothing to work with. The caller must
// keep the player and the Site alive until the task ends, as both are passed by reference.
engine::Task<bool> find_site(ScenarioLauncher& r, const Player& p, Site& site) {
    // A ground-plane pair: its y component is the world z, hence {xz.x, ..., xz.y} in the lookups
    // below.
    const glm::dvec2 xz = TerrainManager::gps_to_world(SwimScenario::LOIRE_LON, SwimScenario::LOIRE_LAT);
    if (!r._check(co_await r._wait_area(xz, SwimScenario::AREA, "Loire, quai de la Fosse"), "zone de la Loire construite")) {
        co_return false;
    }
    const WaterZones* zones = r.tree() ? WaterZones::find(*r.tree()) : nullptr;
    if (!zones) co_return r._check(false, "eau de la ville présente");
    site.level = zones->map().water_level_at({xz.x, 0.0, xz.y});
    // The search goes from the point on the water toward -z, which is north here, and gives up
    // after QUAY_SEARCH.
    const std::optional<QuayEdge> edge = SwimMotion::find_quay_edge(zones->map(), {xz.x, site.level, xz.y}, {0.0, 0.0, -1.0},
                                                                    SwimScenario::QUAY_SEARCH);
    if (!r._check(edge.has_value(), "quai de la Fosse au nord de la Loire")) co_return false;
    site.edge = *edge;
    const double height = edge->top - edge->level;
    // A wall low enough to hoist oneself over would make the too-high-wall step meaningless. The
    // result is only recorded; the survey goes on.
    r._check(!WaterExitRule::can_leave_alone(height),
             engine::format("quai de la Fosse : mur de %.1f m au-dessus de l'eau, trop haut pour se hisser (au plus %.1f m)",
                            height, WaterExitRule::HOIST_MAX));
    const std::optional<NearAccess> near = WaterExitRule::nearest_access(p.ladder()->ladders(), edge->point);
    // Infinity stands for "no ladder", so the message still has a number to print and the test on
    // the pointer decides.
    const double d = near ? near->distance : std::numeric_limits<double>::infinity();
    if (!r._check(near && d < QuayLadders::SPACING,
                  engine::format("une échelle de quai devant le mémorial (à %.0f m du point de chute)", d))) {
        co_return false;
    }
    site.ladder = near->access;
    co_return true;
}

engine::Task<bool> drop_and_float(ScenarioLauncher& r, PlayerRef p, const Site& site, std::shared_ptr<JumpTracker> jumps) {
    const glm::dvec3 n = site.edge.normal;
    // The edge normal points out over the water. Starting 0.45 m beyond the edge and 0.05 m above
    // its top, with 3 m/s outward, keeps the falling body clear of the wall.
    glm::dvec3 at = site.edge.point + n * 0.45;
    at.y = site.edge.top + 0.05;
    face(*p.get(), glm::vec3(at), std::atan2(-n.x, -n.z));
    pivot_zero(*p.get());
    p->change_state("Fall");
    p->set_velocity(glm::vec3(n * 3.0));
    // The flag must be set before the tracker starts, or its loop would end at once. Starting it
    // after the placement keeps the teleport to the quay out of the measurement.
    jumps->active = true;
    jumps->largest = 0.0f;
    r.start(SwimScenario::track_jumps(r, *p.get(), jumps));
    const bool in = co_await r._wait_until([p] { return swimming(p); }, 5.0);
    if (!r._check(in, "tombé du quai, le joueur nage dans la Loire")) co_return false;
    co_await r._wait_sim(0.3);
    co_await r._capture("nage_1_plongeon");
    double lowest = std::numeric_limits<double>::infinity();
    // Watches three seconds of physics steps for the deepest point of the plunge, which also gives
    // the body time to come back up before the neck is measured.
    for (double t = 0.0; t < 3.0 && p; t += r.tree()->physics_step()) {
        lowest = std::min(lowest, static_cast<double>(p->global_position().y));
        co_await engine::physics_frame();
    }
    // The tracker sees this at its next frame and ends by itself.
    jumps->active = false;
    if (!p) co_return false;
    r._check(jumps->largest < SwimScenario::JUMP_MAX,
             engine::format("entrée dans l'eau sans saut de position (%.2f m au plus par image)", jumps->largest));
    const engine::Skeleton3D* sk = p->skeleton();
    // Without a skeleton the value is NaN, and as comparisons with NaN are false the check below
    // fails instead of passing by accident.
    const double neck = sk ? SwimMotion::bone_world(*sk, "mixamorig_Neck").y - site.level : std::nan("");
    r._check(std::abs(neck) <= SwimScenario::NECK_BAND,
             engine::format("remonté à la surface (nuque à %.2f m de l'eau ; origine %.1f m sous l'eau au plus bas)", neck,
                            site.level - lowest));
    co_return true;
}

// What the renderer draws of the wake: flat spots on the water around the swimmer, stretched
// out behind it.
void wake_behind(ScenarioLauncher& r, const PlayerRef& p) {
    // Reads the box the renderer holds for the particles, so the test covers what is drawn and not
    // merely what was set up. Every link from view to server is tested first, because the lines
    // below dereference them.
    engine::SceneTree* tree = r.tree();
    const WaterView* view = tree ? tree->first_in_group<WaterView>(WaterView::GROUP) : nullptr;
    const WaterZones* zones = tree ? WaterZones::find(*tree) : nullptr;
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (!r._check(p && view && view->wake() && zones && server && view->wake()->particles_id().is_valid(),
                  "sillage de nage présent (SillageNage)")) {
        return;
    }
    const engine::render::Aabb box = server->instance_get_aabb(server->particles_get_instance(view->wake()->particles_id()));
    const glm::vec3 at = p->global_position();
    const double level = zones->map().water_level_at(glm::dvec3(at));
    // The newest spots are where the swimmer is (within their spread and size), the oldest
    // behind it: the box holds the swimmer and stretches out.
    const float margin = 1.0f;
    // With the 1 m margin a swimmer at x = 10 still counts as held by a box that ends at x = 9.5.
    const bool holds = at.x > box.min.x - margin && at.x < box.max.x + margin && at.z > box.min.z - margin &&
                       at.z < box.max.z + margin;
    // The longer horizontal side, so the result does not depend on which world axis he swims along
    // more.
    const float across = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
    const glm::vec3 v = p->velocity();
    // The box must lie within 1 cm of WAKE_RISE above the water and be less than 1 cm thick: spots
    // that sink, float up or stand on edge fail.
    r._check(view->wake()->emitting() && std::abs(box.min.y - (level + WaterView::WAKE_RISE)) < 0.01 &&
                 box.max.y - box.min.y < 0.01 && across > 1.0f && holds,
             engine::format("sillage sur l'eau derrière le nageur (à %.2f m, eau à %.2f m ; %.1f m de long ; nageur %s, à %.1f m/s)",
                            box.min.y, level, across, holds ? "dedans" : "dehors", std::hypot(v.x, v.z)));
}

// The body angle and the wake are read while the key is still down, since both belong to a moving
// swimmer. After the release, 2.5 s pass before the picture of him treading water. A missing
// skeleton gives NaN and fails the angle check.
engine::Task<void> swim_forward(ScenarioLauncher& r, PlayerRef p) {
    Input::action_press("move_forward");
    co_await r._wait_sim(2.5);
    const engine::Skeleton3D* sk = p ? p->skeleton() : nullptr;
    const double angle = sk ? SwimMotion::body_angle(*sk) * DEG : std::nan("");
    r._check(angle > SwimScenario::ANGLE_MIN && angle < SwimScenario::ANGLE_MAX,
             engine::format("nage : corps incliné dans l'eau (%.0f°)", angle));
    wake_behind(r, p);
    co_await three_quarter(r, p, "nage_2_brasse");
    Input::action_release("move_forward");
    co_await r._wait_sim(2.5);
    co_await three_quarter(r, p, "nage_3_surplace");
}

// Uses a camera of its own at three heights, so the result does not depend on how the player's
// camera behaves. Failed checks on the view are recorded without stopping the scenario; only a
// missing WaterView returns false.
engine::Task<bool> water_views(ScenarioLauncher& r, PlayerRef p, double level) {
    engine::SceneTree* tree = r.tree();
    const WaterView* seen = tree ? tree->first_in_group<WaterView>(WaterView::GROUP) : nullptr;
    if (!r._check(seen != nullptr, "vue de l'eau présente (WaterView)")) co_return false;
    const engine::ObjectRef<WaterView> view(seen);
    const engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    const engine::ObjectRef<engine::Camera3D> cam(tree->root()->emplace_child<engine::Camera3D>("CameraNage"));
    // Position and direction are read once, so the three views differ in height alone even if the
    // swimmer drifts meanwhile.
    const glm::vec3 pos = p->global_position();
    const glm::vec3 fwd = p->forward();
    // The eye sits 2.5 m behind the swimmer and looks at a point 3 m ahead of him, 0.6 m under the
    // surface. The camera is tested because it may have gone between two calls.
    const auto place = [&](double height) {
        if (!cam) return;
        glm::vec3 eye = pos - fwd * 2.5f;
        eye.y = static_cast<float>(height);
        glm::vec3 look = pos + fwd * 3.0f;
        look.y = static_cast<float>(level - 0.6);
        cam->set_global_transform(engine::Transform3D::looking_at(eye, look));
    };
    // First height, 1 m under the surface: the underwater view must be on. At the surface itself
    // the water line replaces it, and 2 m above neither may remain. Four frames pass after each
    // move so the view can follow the camera.
    place(level - 1.0);
    cam->make_current();
    for (int i = 0; i < 4; ++i) co_await engine::next_frame();
    r._check(view && view->underwater(), "caméra sous l'eau : vue sous l'eau active");
    co_await r._capture("nage_7_sous_eau");
    place(level);
    for (int i = 0; i < 4; ++i) co_await engine::next_frame();
    r._check(view && !view->underwater() && view->water_line_visible(),
             "caméra à cheval sur la surface : ligne d'eau, plus de vue sous l'eau");
    co_await r._capture("nage_8_ligne_eau");
    place(level + 2.0);
    for (int i = 0; i < 4; ++i) co_await engine::next_frame();
    r._check(view && !view->underwater() && !view->water_line_visible(), "caméra au-dessus de l'eau : rien");
    // The former camera takes over before the temporary one is freed, so the picture is not left
    // without a current camera.
    if (shown) shown->make_current();
    if (cam) cam->queue_free();
    co_return true;
}

// Swims straight at the wall away from the ladder and expects him to stay in the water with a
// prompt pointing to the ladder.
engine::Task<bool> too_high_wall(ScenarioLauncher& r, PlayerRef p, const Site& site) {
    const glm::dvec3 n = site.edge.normal;
    glm::dvec3 along(site.edge.point.x - site.ladder.point.x, 0.0, site.edge.point.z - site.ladder.point.z);
    // The direction along the wall runs from the ladder toward the drop point. If they are less
    // than 1 m apart it would be unreliable, so the normal turned by a quarter is used: (0, 0, 1)
    // gives (1, 0, 0).
    along = glm::length(along) > 1.0 ? glm::normalize(along) : glm::dvec3(n.z, 0.0, -n.x);
    // 12 m along the wall from the ladder and 6 m out from it, at his present height; the heading
    // then faces against the normal, toward the wall.
    glm::dvec3 at = site.ladder.point + along * 12.0 + n * 6.0;
    at.y = p->global_position().y;
    face(*p.get(), glm::vec3(at), std::atan2(n.x, n.z));
    pivot_zero(*p.get());
    Input::action_press("move_forward");
    // Ends as soon as the guide appears, or when he is gone or no longer swimming. The two seconds
    // after it keep him pushing at the wall, which gives a wrong hoist time to show.
    co_await r._wait_until([p] { return !p || !swimming(p) || (p->ladder() && p->ladder()->guide); }, 20.0);
    co_await r._wait_sim(2.0);
    Input::action_release("move_forward");
    if (!p) co_return false;
    r._check(swimming(p), engine::format("contre le mur haut, le joueur ne se hisse pas (état %s)", p->get_current_state().c_str()));
    r._check(p->global_position().y < site.level + 0.5, "il reste dans l'eau");
    const PlayerLadder* ladder = p->ladder();
    r._check(ladder->guide && ladder->guide->access.kind == QuayAccess::Kind::LADDER,
             engine::format("l'aide montre l'échelle la plus proche (« %s »)", ladder->hint().c_str()));
    const std::string prompt = prompt_text(*p.get());
    // rfind from position 0 compares the start of the text only, so what follows in the prompt may
    // vary.
    r._check(prompt.rfind("Mur trop haut", 0) == 0, engine::format("invite d'aide, sans « sortir » (« %s »)", prompt.c_str()));
    p->set_camera_yaw(0.6f);
    co_await r._capture("nage_4_mur_trop_haut");
    pivot_zero(*p.get());
    co_return true;
}

// Steers by two marks, because he starts close to the wall: first a point 7 m out in front of the
// ladder, then its foot. Coming in from open water keeps him from scraping along the quay.
engine::Task<bool> swim_to_ladder(ScenarioLauncher& r, PlayerRef p, const Site& site, std::shared_ptr<JumpTracker> jumps) {
    const QuayAccess& l = site.ladder;
    const glm::dvec3 foot = l.point + l.normal * 0.9;
    const glm::dvec3 abeam = l.point + site.edge.normal * 7.0;
    // Measurement starts again here and runs on into climb_up(), which stops it, so the passage
    // from water to ladder is covered.
    jumps->active = true;
    jumps->largest = 0.0f;
    r.start(SwimScenario::track_jumps(r, *p.get(), jumps));
    Input::action_press("move_forward");
    bool reached = false;
    double left = 40.0;
    while (left > 0.0 && swimming(p) && !p->ladder()->near) {
        const glm::dvec3 at(p->global_position());
        // Once within 1.5 m of the outer mark the flag stays set; otherwise he would turn back as
        // soon as he left that circle.
        if (std::hypot(at.x - abeam.x, at.z - abeam.z) <= 1.5) reached = true;
        const glm::dvec3 to = (reached ? foot : abeam) - at;
        // The heading is recomputed at each physics step, which corrects drift. The position is
        // written back unchanged, so steering adds no jump of its own.
        face(*p.get(), glm::vec3(at), std::atan2(-to.x, -to.z));
        pivot_zero(*p.get());
        co_await engine::physics_frame();
        left -= r.tree()->physics_step();
    }
    Input::action_release("move_forward");
    if (!p) co_return false;
    const glm::dvec3 at(p->global_position());
    const PlayerLadder* ladder = p->ladder();
    // Being near a ladder is not enough: the action on offer must be the climb up.
    const bool ok = ladder->near && ladder->near->action == PlayerLadder::UP;
    co_return r._check(ok, engine::format("au pied de l'échelle : « %s » (état %s, à %.1f m du pied, %.1f s restantes, "
                                          "dans l'eau : %s, large atteint : %s)",
                                          prompt_text(*p.get()).c_str(), p->get_current_state().c_str(),
                                          std::hypot(at.x - foot.x, at.z - foot.z), left, p->is_in_water() ? "oui" : "non",
                                          reached ? "oui" : "non"));
}

// Checks the prompt, the grip, the standstill and the climb, then the arrival on the quay. The
// tracker passed in is already running.
engine::Task<bool> climb_up(ScenarioLauncher& r, PlayerRef p, const Site& site, std::shared_ptr<JumpTracker> jumps) {
    co_await r._wait_sim(0.3);
    // The hint is a string view, so its length is given explicitly instead of relying on a closing
    // zero.
    r._check(prompt_text(*p.get()) == PlayerLadder::HINT_UP,
             engine::format("invite « %.*s »", static_cast<int>(PlayerLadder::HINT_UP.size()), PlayerLadder::HINT_UP.data()));
    co_await r._capture("nage_5_pied_echelle");
    r._press_interact();
    const bool on = co_await r._wait_until([p] { return p && p->get_current_state() == "Ladder"; }, 1.0);
    if (!r._check(on, "E : il monte à l'échelle")) co_return false;
    co_await r._wait_sim(1.2);
    if (!p) co_return false;
    // The height is taken 1.2 s after he grips the ladder, so that the move onto it is over;
    // during the next half second with no key down it may change by less than 1 cm.
    const float before = p->global_position().y;
    co_await r._wait_sim(0.5);
    if (!p) co_return false;
    r._check(p->get_current_state() == "Ladder" && std::abs(p->global_position().y - before) < 0.01f,
             "sans touche, il reste sur l'échelle");
    Input::action_press("move_forward");
    co_await r._wait_sim(1.8);
    if (!p) co_return false;
    const PlayerPose* pose = p->pose();
    // Measured 1.8 s into the climb with the key still held. A missing pose counts as an infinite
    // gap and fails.
    const double gap = pose ? SwimScenario::hands_gap(*pose, p->global_transform(), site.ladder.top)
                            : std::numeric_limits<double>::infinity();
    r._check(gap <= SwimScenario::RUNG_BAND, engine::format("mains sur les barreaux (écart %.2f m au plus, un barreau à l'autre)", gap));
    co_await r._capture("nage_6_echelle");
    co_await r._wait_until([p] { return !p || p->get_current_state() != "Ladder"; }, 15.0);
    Input::action_release("move_forward");
    jumps->active = false;
    if (!p) co_return false;
    pivot_zero(*p.get());
    r._check(jumps->largest < SwimScenario::JUMP_MAX,
             engine::format("nage puis montée sans saut de position (%.2f m au plus par image)", jumps->largest));
    co_await r._wait_sim(0.6);
    co_await r._capture("nage_9_quai");
    if (!p) co_return false;
    const glm::vec3 at = p->global_position();
    // Positive on the land side: with the normal (0, 0, 1), a ladder at z = 5 and the player at z
    // = 4.3, he is 0.7 m behind the edge. Over the water it would be negative.
    const double behind = glm::dot(site.ladder.point - glm::dvec3(at), site.ladder.normal);
    const double ground = ScenarioLauncher::_drawn_ground(at);
    r._check(behind > 0.2 && std::abs(at.y - ground) <= 0.5 && p->is_on_floor(),
             engine::format("debout sur le quai (%.1f m derrière le bord, %.1f m, sol à %.1f m)", behind, at.y, ground));
    co_return true;
}

// Needs the player where climb_up() left him, at the top of the ladder. The wait for the "Ladder"
// state is not checked; the final test that he swims decides.
engine::Task<void> climb_down(ScenarioLauncher& r, PlayerRef p) {
    co_await r._wait_sim(0.4);
    if (!p) co_return;
    const std::string prompt = prompt_text(*p.get());
    r._check(prompt == PlayerLadder::HINT_DOWN, engine::format("en haut de l'échelle : « %s »", prompt.c_str()));
    r._press_interact();
    co_await r._wait_until([p] { return p && p->get_current_state() == "Ladder"; }, 1.0);
    Input::action_press("move_back");
    co_await r._wait_until([p] { return !p || swimming(p); }, 20.0);
    Input::action_release("move_back");
    r._check(swimming(p), "redescendu à l'eau par l'échelle, il nage");
}

}  // namespace

// Brings each hand's last tip from the player's frame into the world and keeps the larger gap, so
// one good hand cannot hide a bad one.
double SwimScenario::hands_gap(const PlayerPose& pose, const engine::Transform3D& player, double top) {
    double worst = 0.0;
    for (const Limb hand : {Limb::left_hand, Limb::right_hand}) {
        worst = std::max(worst, rung_gap(player.xform(pose.last_tip(hand)).y, top));
    }
    return worst;
}

// Rungs go down from the first at equal steps, and the nearest is found by rounding. With the
// first at 5.0 m, a step of 0.3 m and a hand at 4.35 m, the index is round(2.17) = 2, the rung is
// at 4.4 m and the gap 0.05 m. A hand above the first rung is measured against that rung, as the
// index stops at 0.
double SwimScenario::rung_gap(double y, double top) {
    const double step = QuayLadderView::RUNG_STEP;
    const double first = top + QuayLadderView::rung_height(0);
    const double i = std::max(0.0, std::round((first - y) / step));
    return std::abs(y - (first - i * step));
}

// Runs beside the steps without being awaited, so it shares ownership of the tracker and, after
// its first wait, reaches the player only through the ObjectRef. It ends when the flag drops or
// when the player or the tree is gone.
engine::Task<void> SwimScenario::track_jumps(ScenarioLauncher& r, Player& player, std::shared_ptr<JumpTracker> tracker) {
    const PlayerRef p(&player);
    glm::vec3 last = player.global_position();
    while (tracker->active && p && r.tree()) {
        co_await engine::physics_frame();
        if (!p) co_return;
        const glm::vec3 now = p->global_position();
        // The full 3D move in one physics frame: at 60 steps per second, 12 m/s gives 0.2 m, while
        // a teleport stands out clearly.
        tracker->largest = std::max(tracker->largest, glm::length(now - last));
        last = now;
    }
}

engine::Task<void> SwimScenario::run(ScenarioLauncher& r) {
    const PlayerRef p(r.tree()->first_in_group<Player>(Player::GROUP));
    // The ladder part is tested here because later steps use p->ladder() without testing it.
    if (!r._check(p && p->ladder(), "joueur présent")) co_return;
    co_await r._wait_sim(1.0);
    if (!p) co_return r._fail("joueur introuvable");
    Site site;
    // The player is tested again after each step, even a successful one, because he may have gone
    // during its last wait.
    if (!co_await find_site(r, *p.get(), site) || !p) co_return;
    auto jumps = std::make_shared<JumpTracker>();
    if (!co_await drop_and_float(r, p, site, jumps) || !p) co_return;
    co_await swim_forward(r, p);
    // swim_forward() returns nothing, so the player is tested before he is passed on; the order of
    // the operands matters, as water_views() dereferences him.
    if (!p || !co_await water_views(r, p, site.level) || !p) co_return;
    if (!co_await too_high_wall(r, p, site) || !p) co_return;
    if (!co_await swim_to_ladder(r, p, site, jumps) || !p) co_return;
    if (!co_await climb_up(r, p, site, jumps) || !p) co_return;
    co_await climb_down(r, p);
}

}  // namespace game
