#include "src/essais/scenarios/voiture_essai.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/player/contracts/player_character.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

struct Place {
    glm::vec2 xz{0.0f};
    glm::vec2 dir{0.0f, -1.0f};  // north
};

// The middle of the right-hand half of the road nearest `from`, or `from` itself heading north.
Place on_nearest_road(const std::shared_ptr<const RoadGraph>& graph, glm::vec2 from) {
    Place place{from, {0.0f, -1.0f}};
    const RideRouter router(graph);
    const std::optional<EdgeHit> hit = router.nearest_edge(from, VoitureEssai::RECHERCHE_M);
    if (!hit) return place;
    const glm::vec2 d = graph->e_direction(hit->edge, hit->s);
    place.dir = d;
    place.xz = hit->point + glm::vec2(-d.y, d.x) * (graph->e_half_width(hit->edge) * 0.5f);
    return place;
}

engine::Node* find_named(engine::Node& node, std::string_view name) {
    if (node.name() == name) return &node;
    for (const auto& child : node.get_children()) {
        if (engine::Node* found = find_named(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::string VoitureEssai::name_for(std::string_view kind) { return engine::format(NOM, std::string(kind).c_str()); }

engine::Task<VehicleBase*> VoitureEssai::citadine(engine::SceneTree& tree, std::string kind) {
    const std::string name = name_for(kind);
    if (engine::Node* existing = find_named(*tree.root(), name)) co_return dynamic_cast<VehicleBase*>(existing);
    auto* player = tree.first_in_group<engine::Node3D>(PlayerCharacter::GROUP);
    engine::Node* main = tree.current_scene();
    if (!player || !main) co_return nullptr;
    const engine::ObjectRef<engine::Node3D> player_ref(player);
    const engine::ObjectRef<engine::Node> main_ref(main);
    // The graph is read on a worker in wall time: the guard against a stalled read is the clock's.
    const int64_t since = engine::os::Clock::msec_since_launch();
    std::shared_ptr<const RoadGraph> graph = RideRouter::graph_in(tree);
    while (!graph && engine::os::Clock::msec_since_launch() - since < static_cast<int64_t>(ATTENTE_RUES * 1000.0)) {
        co_await engine::next_frame();
        graph = RideRouter::graph_in(tree);
    }
    if (!player_ref || !main_ref) co_return nullptr;
    const glm::vec3 at = player_ref->global_position();
    Place place{{at.x + EAST_FALLBACK, at.z}, {0.0f, -1.0f}};
    if (graph) place = on_nearest_road(graph, {at.x, at.z});
    std::unique_ptr<VehicleBase> made = VehicleFactory::create(kind);
    made->set_name(name);
    engine::Node* parent = main_ref->find_child("VehicleSpawner");
    VehicleBase* car = made.get();
    (parent ? parent : main_ref.get())->add_child(std::move(made));
    poser(*car, place.xz, place.dir);
    car->set_spawn(car->global_position(), car->global_transform().yaw());
    co_return car;
}

void VoitureEssai::poser(VehicleBase& car, glm::vec2 xz, glm::vec2 dir) {
    const float len = glm::length(dir);
    const glm::vec2 d = len > 1e-6f ? dir / len : glm::vec2(0.0f, -1.0f);
    const double y = SurfaceHeight::at(xz.x, xz.y) + DROP_HEIGHT;
    // place_at sets the body in the physics world at once and stills it.
    car.place_at({xz.x, y, xz.y}, std::atan2(d.x, d.y));
}

}  // namespace game
