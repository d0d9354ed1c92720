/*
 * Places a bus through the network's viewpoint mechanism, turns the views of the table into world
 * positions round its front section, and hands them to AbMeasure twice. The first pass switches
 * the interiors across the scene tree, the second the passengers of the one measured bus. Both
 * share the same views, so the bus has to stay where it stood when they were worked out.
 */
#include "src/bus/scenarios/bus_interior_ab.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"

namespace game {

engine::Task<void> BusInteriorAb::perf_ab(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport) {
    engine::ObjectRef<engine::Camera3D> cam(&camera);
    const engine::ObjectRef<BusNetwork> net(dynamic_cast<BusNetwork*>(r.tree()->root()->find_child(BusNetwork::NODE_NAME, true)));
    if (!r._check(static_cast<bool>(net), "réseau de bus")) co_return;
    // A lost network also ends the wait, so the line after it reports the loss at once instead of
    // after the full delay.
    const auto ready = [net] { return !net || net->ready_all(); };
    co_await r._wait_until(ready, READY_WAIT);
    if (!net) co_return r._fail("réseau de bus disparu");

    engine::io::Json vp = {{"id", VIEWPOINT}, {"bus", {{"ref", REF}, {"stop", STOP}}}};
    net->apply_viewpoint(vp);
    BusVehicle* measured = nullptr;
    // With several buses not parked, the last one in the list is measured.
    for (BusVehicle* bus : net->buses) {
        if (!bus->parked()) measured = bus;
    }
    if (!r._check(measured != nullptr && measured->part_count() > 0, "C4 posé à Pirmil")) co_return;
    const engine::ObjectRef<BusVehicle> bus(measured);

    const engine::Transform3D front = bus->part_transform(0);
    if (Player* player = r.tree()->first_in_group<Player>(Player::GROUP)) {
        player->set_global_position(front.xform(PLAYER_AWAY));
        player->set_velocity(glm::vec3(0.0f));
    }
    std::vector<AbView> views;
    for (const View& v : VIEWS) views.push_back(AbView::looking(v.name, front.xform(v.eye), front.xform(v.target)));
    co_await r._wait_sim(SETTLE);
    if (!cam || !bus) co_return r._fail("caméra ou bus disparu");

    engine::SceneTree* tree = r.tree();
    const std::function<void(bool)> interiors = [tree](bool on) { BusVehicle::set_interiors(*tree, on); };
    co_await AbMeasure::measure(r, *cam.get(), viewport, views, AB_NAME, interiors);
    if (!cam || !bus) co_return r._fail("caméra ou bus disparu");
    // Called from within the measure, possibly after the bus has gone, hence the test inside.
    const std::function<void(bool)> passengers = [bus](bool on) {
        if (bus) bus->set_passengers(on);
    };
    co_await AbMeasure::measure(r, *cam.get(), viewport, views, PASSENGERS_LABEL, passengers);
}

}  // namespace game
