/*
 * Photographs car models one after another on a real parking place, under each chosen mood. The
 * run empties the place nearest the player or the asked point, holds the traffic, hides the HUD
 * and finds the open side of the street, on which the cameras are then put. For each mood and
 * model it creates a car, lets it settle, checks that it stands upright and captures the views;
 * parked models can also have their drawing levels shot. The previous camera, the HUD and the
 * traffic are given back at the end.
 */
#include "src/vehicles/scenarios/car_gallery_scenario.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/day_night_cycle.h"
#include "src/traffic/car_instances.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/scenarios/car_gallery_options.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "src/vehicles/vehicle_lights.h"

namespace game {

namespace {

// The slot's transform made orthonormal, heading kept.
engine::Transform3D slot_of(const glm::mat4& m) {
    engine::Transform3D t;
    const glm::vec3 z = glm::normalize(glm::vec3(m[2]));
    // Takes the part along z out of the up column; if nothing is left, world up stands in. With
    // unit axes, offsets along the slot's basis are in metres whatever scale the matrix carried.
    glm::vec3 y = glm::vec3(m[1]) - glm::dot(glm::vec3(m[1]), z) * z;
    y = glm::length(y) > 1e-6f ? glm::normalize(y) : glm::vec3(0.0f, 1.0f, 0.0f);
    // The order y × z gives a right-handed x: up (0,1,0) and front (0,0,1) give (1,0,0).
    t.basis = glm::mat3(glm::cross(y, z), y, z);
    t.origin = glm::vec3(m[3]);
    return t;
}

float free_distance(const engine::physics::PhysicsWorld* world, glm::vec3 from, glm::vec3 to) {
    // Without a physics world both sides measure the full length, and the tie goes to the left.
    if (!world) return glm::distance(from, to);
    engine::physics::RayQuery q;
    q.from = from;
    q.to = to;
    q.filter.mask = 1;
    const auto hit = world->cast_ray(q);
    return hit ? glm::distance(from, hit->point) : glm::distance(from, to);
}

// `name` is what the command line and the labels use, `base` what the factory takes. `base` views
// the text of the static model tables, so it stays valid across the waits.
struct Model {
    std::string name;  // a factory kind, or "parked/" and a parked model
    bool parked = false;
    std::string_view base;
};

// The camera at a view of the table, in the frame `xf` of a car on the street side `side`.
void aim(engine::Camera3D& cam, const engine::Transform3D& xf, const CarGalleryScenario::View& view, float side) {
    // A side of -1 mirrors the view across the car's length: an eye at x = 2.5 goes to -2.5, with
    // height and distance along the car unchanged.
    const glm::vec3 e(view.eye.x * side, view.eye.y, view.eye.z);
    const glm::vec3 a(view.aim.x * side, view.aim.y, view.aim.z);
    engine::render::CameraSettings settings = cam.settings();
    settings.fov = view.fov;
    cam.set_settings(settings);
    cam.set_global_transform(engine::Transform3D::looking_at(xf.xform(e), xf.xform(a)));
}

// The parked model's drawing levels as the parked-car layer draws them: each level's mesh as
// one instance at the slot, in the tint, window closed, seen from the levels' view. Returns
// the number of levels shot; a missing mesh is skipped.
engine::Task<int> shoot_levels(ScenarioLauncher& r, engine::ObjectRef<engine::Camera3D> cam, engine::Transform3D slot,
                               float side, std::string model, glm::vec3 tint, std::string label) {
    const std::string dir = ParkedCars::MODEL_DIR;
    struct Level {
        const char* name;
        std::string mesh;
        bool near;
    };
    // The farthest level is one mesh shared by all the parked models; the other two are the
    // model's own.
    const std::array<Level, 3> levels{{{"lod0", dir + model + ".glb", true},
                                       {"lod1", dir + model + "_lod1.glb", false},
                                       {"lod2", dir + "parked_far.glb", false}}};
    // LOD_VIEW has to name an entry of VIEWS, since the result is dereferenced below.
    const auto view = std::find_if(CarGalleryScenario::VIEWS.begin(), CarGalleryScenario::VIEWS.end(),
                                   [](const CarGalleryScenario::View& v) { return v.name == CarGalleryScenario::LOD_VIEW; });
    int shot = 0;
    for (const Level& level : levels) {
        std::shared_ptr<engine::Mesh> mesh = CarVisual::first_mesh(level.mesh);
        if (!mesh || !cam) continue;
        // Lives until the end of this pass, so it covers the wait for the capture and is gone
        // before the next level is drawn.
        CarInstances drawn(std::string("galerie_") + level.name, std::move(mesh), CarLook::parked(level.near), true,
                           RoomGrowth::plus_16);
        const CarInstance one{slot.to_mat4(), glm::vec4(tint, 1.0f)};
        drawn.write({&one, 1});
        aim(*cam.get(), slot, *view, side);
        co_await r._capture(label + "_" + level.name);
        ++shot;
    }
    co_return shot;
}

// Hides every HUD layer shown now; gives back those it hid.
std::vector<engine::ObjectRef<engine::CanvasItem>> hide_hud(engine::SceneTree& t) {
    std::vector<engine::ObjectRef<engine::CanvasItem>> hidden;
    t.for_each_in_group<engine::CanvasItem>(engine::CanvasItem::GROUP, [&](engine::CanvasItem& item) {
        // Layers already hidden are left out of the list, so that the restoring at the end does
        // not show them.
        if (!item.is_visible()) return;
        item.set_visible(false);
        hidden.emplace_back(&item);
    });
    return hidden;
}

// The order sets each model's number, and with it the tint of the parked ones: factory kinds come
// first, then parked models.
std::vector<Model> all_models() {
    std::vector<Model> out;
    for (const std::string_view k : VehicleFactory::KINDS) out.push_back({std::string(k), false, k});
    for (const char* m : ParkedCars::MODELS) out.push_back({std::string("parked/") + m, true, m});
    return out;
}

}  // namespace

bool CarGalleryScenario::pictures_taken() {
    // A run without a display or a GL renderer still creates and checks the cars; its final shot
    // count is then reported, not tested.
    const auto* rs = engine::World3D::current().render;
    return !engine::os::Machine::is_headless() && rs && rs->is_gl();
}

engine::Task<void> CarGalleryScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& t = *r.tree();
    const CarGalleryOptions opts = CarGalleryOptions::parse(engine::os::UserArgs::current().all());
    for (const std::string& w : opts.warnings) engine::log::warning("CarGalleryScenario", w);
    engine::ObjectRef<Player> player(t.first_in_group<Player>(Player::GROUP));
    if (!r._check(player.alive(), "joueur présent")) co_return;
    co_await r._wait_sim(1.0);
    // The player is tested again because it may have left during the wait.
    if (!player) co_return r._fail("joueur disparu");

    glm::vec3 search = player->global_position();
    // The asked place gives x and z; the height stays the player's.
    if (opts.place) search = {opts.place->x, search.y, opts.place->y};
    ParkedCars* parked = ParkedCars::current();
    const std::optional<ParkedCar> record = parked ? parked->nearest(search, PLACE_REACH) : std::nullopt;
    if (!r._check(record.has_value(), "une place de stationnement près du départ")) co_return;
    const engine::Transform3D slot = slot_of(record->xform);
    // Takes the parked car out of its layer and refreshes around the slot, so that the place is
    // empty for the models. A record implies that `parked` is not null.
    parked->_remove_car(*record);
    parked->refresh(slot.origin);

    // The early exits are all above: what is held or hidden from here on is given back at the end
    // of the run.
    r._hold_traffic(true);
    const std::vector<engine::ObjectRef<engine::CanvasItem>> hud = hide_hud(t);
    // 30 m from the slot along its -z, 1 m up, with the slot's heading.
    player->place_at(glm::dvec3(slot.xform({0.0f, 1.0f, -30.0f})), slot.yaw());

    // The street side: the side where the rays reach farther (the left on a tie).
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    // The rays start 1.2 m above the slot and go out along +x (left) and -x. With 3 m free on the
    // left and 9 m on the right, side is -1.
    const glm::vec3 eye = slot.origin + slot.basis[1] * 1.2f;
    const float left = free_distance(world, eye, eye + slot.basis[0] * SIDE_RAY);
    const float right = free_distance(world, eye, eye - slot.basis[0] * SIDE_RAY);
    const float side = right > left ? -1.0f : 1.0f;
    engine::log::report(engine::format("Scenario: galerie sur la place (%.1f, %.1f, %.1f), côté rue %+d", slot.origin.x, slot.origin.y,
                                       slot.origin.z, static_cast<int>(side)));

    const bool pictures = pictures_taken();
    engine::Node* scene = t.current_scene();
    engine::ObjectRef<engine::Camera3D> previous(engine::Camera3D::current());
    engine::ObjectRef<engine::Camera3D> cam;
    if (scene) {
        cam = engine::ObjectRef<engine::Camera3D>(scene->add(std::make_unique<engine::Camera3D>("CameraGalerie")));
        cam->make_current();
    }
    WorldClock* clock = t.first_in_group<WorldClock>(WorldClock::GROUP);
    int shots = 0;
    const std::vector<Model> models = all_models();
    for (const std::string& mood_name : opts.moods) {
        const auto mood = std::find_if(MOODS.begin(), MOODS.end(), [&](const Mood& m) { return m.name == mood_name; });
        // A mood name missing from the table is passed over.
        if (mood == MOODS.end()) continue;
        // Without a clock only the day is shot, under the light there is.
        if (!clock && mood->name != MOODS[0].name) continue;
        if (clock) {
            clock->freeze();
            clock->set_time(mood->hour);
            clock->set_weather(mood->weather);
        }
        co_await r._wait_sim(MOOD_SETTLE);
        // The mood's own views come first, then those of the command line, and failing both the
        // whole table plus "lod". Empty names in the mood's list do not count.
        std::vector<std::string> views;
        for (const std::string_view v : mood->views) {
            if (!v.empty()) views.emplace_back(v);
        }
        if (views.empty() && !opts.views.empty()) views = opts.views;
        if (views.empty()) {
            for (const View& v : VIEWS) views.emplace_back(v.name);
            views.emplace_back("lod");
        }
        const std::string prefix = opts.name + "_" + std::string(mood->name);
        for (size_t i = 0; i < models.size(); ++i) {
            const Model& m = models[i];
            if (!opts.wants_model(m.name)) continue;
            // Taken from the full list, so a model keeps its tint when others are left out: index
            // 6 is number 7 and gets tint 7 % 6 = 1.
            const int number = static_cast<int>(i) + 1;
            std::unique_ptr<VehicleBase> made = m.parked ? VehicleFactory::create_parked(m.base, TINTS[number % 6], Glass::CLOSED)
                                                         : VehicleFactory::create(m.base);
            if (!made || !scene) {
                r._check(false, engine::format("%s : voiture créée", m.name.c_str()));
                continue;
            }
            engine::Transform3D place = slot;
            // Starts 5 cm above the slot and comes down onto its wheels during the SETTLE wait.
            place.origin += slot.basis[1] * 0.05f;
            made->set_transform(place);
            engine::ObjectRef<VehicleBase> car(scene->add(std::move(made)));
            co_await r._wait_sim(SETTLE);
            // The car belongs to the scene now and may be freed during a wait, hence the reference
            // and the tests after each one.
            if (!car) continue;
            // An up axis above 0.95 means a tilt of less than about 18°, so a slope passes and a
            // car on its side does not.
            r._check(glm::normalize(car->global_transform().basis[1]).y > 0.95f, engine::format("%s : posée sur ses roues", m.name.c_str()));
            if (DayNightCycle::street_lights_on() && car->lights()) {
                car->lights()->set_player(true);
                car->lights()->set_auto(true);
            }
            std::string label = prefix + "_" + m.name;
            // The label goes into the capture names, where the "/" of "parked/" would be a path
            // separator.
            std::replace(label.begin(), label.end(), '/', '_');
            for (const std::string& v : views) {
                const auto view = std::find_if(VIEWS.begin(), VIEWS.end(), [&](const View& x) { return x.name == v; });
                // Names without a table entry are skipped; "lod" is dealt with after the loop.
                if (view == VIEWS.end() || !cam || !car) continue;
                aim(*cam.get(), car->global_transform(), *view, side);
                co_await r._capture(label + "_" + std::string(view->name));
                ++shots;
            }
            // Freed before the drawing levels are shot, as they stand in the same slot. They take
            // the same tint, so the pictures can be compared with the real car's.
            if (car) car->queue_free();
            if (m.parked && std::find(views.begin(), views.end(), "lod") != views.end()) {
                const int levels = co_await shoot_levels(r, cam, slot, side, std::string(m.base), TINTS[number % 6], label);
                engine::log::report(engine::format("Scenario: galerie %s : niveaux de dessin %d/3", label.c_str(), levels));
                shots += levels;
            }
        }
    }
    if (cam) cam->queue_free();
    if (previous) previous->make_current();
    for (const engine::ObjectRef<engine::CanvasItem>& item : hud) {
        // A layer destroyed during the run leaves an empty reference and is skipped.
        if (item) item->set_visible(true);
    }
    r._hold_traffic(false);
    if (pictures) {
        r._check(shots > 0, engine::format("vues prises (%d)", shots));
    } else {
        // Here the count is of captures asked for, as no picture could be taken.
        engine::log::report(engine::format("  sauté : vues prises (%d demandées, pas d'affichage)", shots));
    }
}

}  // namespace game
