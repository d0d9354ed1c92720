// What "bus_c4" writes when its bus never reaches the next stop: the cars round the bus, the
// buses standing, and whatever stands within the bus's reach ahead.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_step_aside.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/scenarios/bus_c4_diagnosis.h"
#include "src/bus/scenarios/bus_c4_scenario.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/systems/surface_height.h"
#include "src/traffic/traffic_body.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_jam.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

constexpr float OBSTACLE_MARGIN = 8.0f;  // m past a car's obstacle gap where obstacles are listed

const char* yes_no(bool b) { return b ? "oui" : "non"; }

std::string vec_text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

// Height is left out, so two points one above the other are 0 m apart.
float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A slot is a place in the simulation while an id names the car, so the id has to be searched for.
// Null when no listed car has it.
const TrafficSim::Car* car_by_id(const TrafficSim& sim, int id) {
    for (const int slot : sim.cars()) {
        if (sim.slot(slot).id == id) return &sim.slot(slot);
    }
    return nullptr;
}

std::string chain_text(const TrafficSim& sim, const TrafficSim::Car& car) {
    const TrafficJam::Head head = TrafficJam::head_of(sim, car);
    std::string ids;
    // Ids are joined with spaces, so cars 12, 7 and 3 give "file 12 7 3".
    for (const int slot : head.chain) ids += (ids.empty() ? "" : " ") + std::to_string(sim.slot(slot).id);
    // A negative head means no car could be named as the head; its fields become dashes, so the
    // line keeps its shape.
    if (head.head < 0) return engine::format("file %s ; tête - ; pourquoi - ; cause « », circulaire %s", ids.c_str(), yes_no(head.cycle));
    const TrafficSim::Car& h = sim.slot(head.head);
    return engine::format("file %s ; tête %s ; pourquoi %s ; cause « %s », circulaire %s", ids.c_str(), sim.describe(h).c_str(),
                          sim.why(h).c_str(), TrafficJam::legitimate_cause(sim, h), yes_no(head.cycle));
}

// What stands at an obstacle of the simulation: the name of its node, "tram" for a tram's section
// (it has none), "?" for a node gone since.
std::string obstacle_owner(const TrafficSim::Obstacle& o) {
    // Settled before the lookup: with no owner id, the priority flag is what tells a tram from an
    // unnamed obstacle.
    if (o.owner == 0) return o.priority ? "tram" : "-";
    const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(o.owner));
    return node ? std::string(node->name()) : std::string("?");
}

// The obstacle a car's probe met: "Name à (x, y, z)/half", "-" when none.
std::string met_text(const TrafficSim& sim, const TrafficSim::ObstacleGap& gap) {
    // The index is checked against the current count because obstacle() is then called with it; a
    // probe that met nothing ends here.
    if (gap.index < 0 || gap.index >= sim.obstacle_count()) return "-";
    const TrafficSim::Obstacle& o = sim.obstacle(gap.index);
    return engine::format("%s à %s/%.1f", obstacle_owner(o).c_str(), vec_text(o.pos).c_str(), o.half);
}

}  // namespace

std::string phase_name(const VehicleRider* rider) {
    if (!rider) return "aucune";
    // There is no default case, so a compiler that warns about unhandled values can point to a new
    // phase; the final return catches a value outside the list.
    switch (rider->phase()) {
        case VehicleRider::Phase::NONE: return "NONE";
        case VehicleRider::Phase::STEP_IN: return "STEP_IN";
        case VehicleRider::Phase::WALK: return "WALK";
        case VehicleRider::Phase::TO_DOOR: return "TO_DOOR";
        case VehicleRider::Phase::STEP_OUT: return "STEP_OUT";
        case VehicleRider::Phase::SIT_DOWN: return "SIT_DOWN";
        case VehicleRider::Phase::SEATED: return "SEATED";
        case VehicleRider::Phase::STAND_UP: return "STAND_UP";
    }
    return "?";
}

std::string prompt_of(const Player* player) {
    const CarTheft* theft = player ? player->theft() : nullptr;
    return theft ? theft->hint_text() : std::string();
}

// Describes one pedestrian on one line. The second argument is its position noted earlier, or null
// if none was noted; jam_findings() takes it from its map.
std::string BusC4Scenario::_npc_detail(const NPCBase& npc, const glm::vec3* before) {
    const glm::vec3 at = npc.global_position();
    const std::string state = npc.state_machine() ? std::string(npc.current_state()) : std::string("?");
    // -1 marks an unknown movement, as a measured one cannot be negative. From (0, 0, 0) to (3, 0,
    // 4) gives 5.00 m; height counts here, unlike in flat_distance().
    const double moved = before ? static_cast<double>(glm::length(at - *before)) : -1.0;
    // A crossing is written when both of its ends are set; with one alone the text is "non".
    const std::string crossing = npc.route.cross_from && npc.route.cross_to
                                     ? engine::format("%s → %s", vec_text(*npc.route.cross_from).c_str(), vec_text(*npc.route.cross_to).c_str())
                                     : std::string("non");
    const std::string progress = npc.route.pts.empty() ? std::string("aucun")
                                                       : engine::format("i %d/%d dir %d", npc.route.i, static_cast<int>(npc.route.pts.size()),
                                                                        npc.route.dir);
    const NpcAvoidanceAgent* a = npc.avoidance;
    const std::string avoidance = a ? engine::format("allure %.2f/%.2f bloqué %d depuis %.1f s, décalage %.2f", a->pace, a->pace_goal, a->_block,
                                                     a->stuck, a->off)
                                    : std::string("-");
    const std::string body = npc.visual ? npc.visual->debug_state() : std::string("-");
    const std::string leash = npc.visual ? engine::format("%.2f", npc.visual->gait().leash()) : std::string("-");
    // The temporary strings live until the end of this full expression, so their c_str() pointers
    // hold while format() reads them. Arguments must keep the order and kinds of the format's
    // fields.
    return engine::format("passant %s à %s : état %s, attente « %s », %.2f m en 3 s, traversée %s, trajet %s, palier %d, physique %s, "
                          "évitement %s, corps %s, laisse %s, sol %.2f",
                          std::string(npc.name()).c_str(), vec_text(at).c_str(), state.c_str(), std::string(npc.wait_reason()).c_str(), moved,
                          crossing.c_str(), progress.c_str(), npc.tier(), yes_no(npc.is_physics_processing()), avoidance.c_str(),
                          body.c_str(), leash.c_str(), SurfaceHeight::at(at.x, at.z));
}

std::string BusC4Scenario::_boarding_state(engine::SceneTree& tree, const Player* player, const BusVehicle& bus) {
    const glm::vec3 door = bus.front_door_position();
    // Counts over the whole npc group on each call, by ground distance and strictly under
    // DOOR_CROWD. The "2,5 m" in the text below is written out and does not follow that constant.
    int near_door = 0;
    tree.for_each_in_group<NPCBase>("npc", [&](NPCBase& npc) {
        if (flat_distance(npc.global_position(), door) < DOOR_CROWD) ++near_door;
    });
    // The origin is a filler for a missing player: the two distances then print as -1.
    const glm::vec3 at = player ? player->global_position() : glm::vec3(0.0f);
    const engine::Node3D* ridden = player ? player->riding_tram() : nullptr;
    return engine::format("joueur à %.1f m de la caisse et %.1f m de la porte avant, phase %s, invite « %s », à bord de %s ; bus %s, "
                          "portes %.2f, arrêt restant %.1f s ; %d passant(s) à moins de 2,5 m de la porte",
                          player ? bus.distance_to_body(at) : -1.0f, player ? flat_distance(at, door) : -1.0f,
                          phase_name(player ? player->rider() : nullptr).c_str(), prompt_of(player).c_str(),
                          ridden ? std::string(ridden->name()).c_str() : "rien", std::string(bus.motion_state_name()).c_str(), bus.door_open(),
                          bus.dwell_left(), near_door);
}

// Writes three independent sets of lines: cars near the bus, trams near it, and standing buses of
// the network. Each has its own guards, so a missing car simulation still leaves the other two.
void print_jam_lines(const BusNetwork& net, const BusVehicle& bus) {
    const TrafficCars* cars = TrafficCars::instance();
    const TrafficRoutedSim* sim = cars ? cars->sim() : nullptr;
    if (sim && bus.part_count() > 0) {
        // The origin of section 0 is its middle, not the nose, so with a 12 m section the reach is
        // measured from 6 m behind the front.
        const glm::vec3 front = bus.part_transform(0).origin;
        for (const int slot : sim->cars()) {
            const TrafficSim::Car& car = sim->slot(slot);
            const float away = flat_distance(car.pos, front);
            if (away > BusC4Scenario::CAR_REACH) continue;
            const TrafficSim::ObstacleGap met = sim->_obstacle_gap(car);
            const float gap = met.gap;
            std::string near;
            // An infinite gap means nothing was met; without this test the comparison below would
            // let every obstacle through. With a gap of 5 m, obstacles up to 13 m from the car are
            // listed.
            if (std::isfinite(gap)) {
                for (int i = 0; i < sim->obstacle_count(); ++i) {
                    const TrafficSim::Obstacle& o = sim->obstacle(i);
                    if (flat_distance(o.pos, car.pos) > gap + OBSTACLE_MARGIN) continue;
                    // "prio" marks a priority obstacle and "rencontré" the one the probe met, so
                    // the listing shows which of the neighbours sets the gap.
                    near += engine::format(" %s/%.1f%s [%s%s]", vec_text(o.pos).c_str(), o.half, o.priority ? " prio" : "",
                                           obstacle_owner(o).c_str(), i == met.index ? ", rencontré" : "");
                }
            }
            engine::log::report(engine::format("Scenario: DIAG %s | %s | obstacle %.1f m (%s) | couloir %.1f | à %.0f m du bus",
                                               sim->describe(car).c_str(), sim->why(car).c_str(), gap, near.c_str(), sim->_corridor_gap(car), away));
        }
    }
    // The trams within reach: a tram standing across the bus's way holds it as surely as a car.
    if (engine::SceneTree* tree = bus.tree(); tree && bus.part_count() > 0) {
        const glm::vec3 front = bus.part_transform(0).origin;
        tree->for_each_in_group<TramVehicle>(TramVehicle::GROUP, [&](TramVehicle& tram) {
            if (tram.parked() || tram.part_count() == 0) return;
            float away = std::numeric_limits<float>::infinity();
            // The nearest section decides: a tram whose head is far past the bus is still listed
            // when its tail is within reach.
            for (int i = 0; i < tram.part_count(); ++i) away = std::min(away, flat_distance(tram.part_transform(i).origin, front));
            if (away > BusC4Scenario::CAR_REACH) return;
            const engine::ObjectRef<engine::Node> blocker = tram.blocker();
            std::string blocked_by = "rien";
            // The blocker is a reference to an object that may be gone, so it is tested first. Its
            // parent is named as well, and its position is given when it is a Node3D; failing
            // that, each reads "?".
            if (blocker) {
                const engine::Node* owner = blocker->parent();
                const auto* placed = dynamic_cast<const engine::Node3D*>(blocker.get());
                blocked_by = engine::format("%s de %s à %s", std::string(blocker->name()).c_str(),
                                            owner ? std::string(owner->name()).c_str() : "?",
                                            placed ? vec_text(placed->global_position()).c_str() : "?");
            }
            // obstacle_probe is an optional callback, and -1.0 stands for a tram that has none.
            // Head and tail come from the first and last sections, which are the same for a tram
            // of one section.
            engine::log::report(engine::format("Scenario: DIAG tram %s ligne %s à %.0f m, %s, v %.1f, arrêt restant %.1f s, signal %.1f m, "
                                               "libre devant %.1f m, bloqué par %s, tête à %s, queue à %s | à %.0f m du bus",
                                               std::string(tram.name()).c_str(), std::string(tram.line_ref()).c_str(), tram.head_distance(),
                                               std::string(tram.motion_state_name()).c_str(), tram.speed(), tram.dwell_left(),
                                               tram.signal_ahead(), tram.obstacle_probe ? tram.obstacle_probe(tram) : -1.0, blocked_by.c_str(),
                                               vec_text(tram.part_transform(0).origin).c_str(),
                                               vec_text(tram.part_transform(tram.part_count() - 1).origin).c_str(), away));
        });
    }
    const std::map<const GuidedVehicle*, std::string> causes = net.guard().causes();
    for (const BusVehicle* b : net.buses) {
        // The speed's absolute value is compared, so a bus rolling backwards counts as moving.
        if (b->parked() || std::abs(b->speed()) >= BusC4Scenario::STILL_SPEED) continue;
        const auto it = causes.find(b);
        const std::string ends = b->part_count() > 0 ? engine::format("tête à %s, queue à %s", vec_text(b->part_transform(0).origin).c_str(),
                                                                      vec_text(b->part_transform(b->part_count() - 1).origin).c_str())
                                                     : std::string("sans caisse");
        // A bus missing from the causes and one with an empty cause both read as a dash.
        engine::log::report(engine::format("Scenario: DIAG bus arrêté %s ; %s ; garde %s", net.wait_reason(*b).c_str(), ends.c_str(),
                                           it != causes.end() && !it->second.empty() ? it->second.c_str() : "-"));
    }
}

// Returns its lines instead of logging them, leaving their use to the caller. The map goes from
// instance ids to positions noted earlier.
std::vector<std::string> jam_findings(engine::SceneTree& tree, const BusVehicle& bus, const std::unordered_map<uint64_t, glm::vec3>& before) {
    std::vector<std::string> findings;
    const TrafficCars* cars = TrafficCars::instance();
    const TrafficRoutedSim* sim = cars ? cars->sim() : nullptr;
    // A node that belongs to two of these groups is reported once for each.
    for (const char* group : {"player", "vehicles", "npc"}) {
        tree.for_each_in_group<engine::Node3D>(group, [&](engine::Node3D& node) {
            const glm::vec3 at = node.global_position();
            // free_distance_to() returns INF for a node off the bus's path, so this one test drops
            // both those and the ones too far ahead.
            if (bus.free_distance_to(at, BusVehicle::NPC_CLEARANCE) >= BusC4Scenario::FINDING_REACH) return;
            findings.push_back(engine::format("%s %s à %s", group, std::string(node.name()).c_str(), vec_text(at).c_str()));
            if (const auto* npc = dynamic_cast<const NPCBase*>(&node)) {
                // BusStepAside::asked is a static, so this last number is not particular to the
                // pedestrian described.
                findings.push_back(engine::format("passant : attente « %s », cloué %s, vitesse %s, écart en cours %s, demandes d'écart %d",
                                                  std::string(npc->wait_reason()).c_str(), yes_no(npc->pinned()),
                                                  vec_text(npc->velocity()).c_str(), engine::format("%.1f s", npc->dodge_left()).c_str(),
                                                  BusStepAside::asked));
                const auto it = before.find(npc->instance_id());
                findings.push_back(BusC4Scenario::_npc_detail(*npc, it != before.end() ? &it->second : nullptr));
            }
            // The mark holds the car's id, which links this scene node to its simulated car. Nodes
            // without the mark end here.
            if (!sim || !node.has_meta(TrafficBody::MARK)) return;
            const TrafficSim::Car* car = car_by_id(*sim, static_cast<int>(node.get_meta(TrafficBody::MARK).get<int>()));
            if (!car) return;
            // People close to the car are described as well, since one of them may be what holds
            // it. A pedestrian who is also in the bus's way can appear twice.
            tree.for_each_in_group<NPCBase>("npc", [&](NPCBase& npc) {
                if (flat_distance(npc.global_position(), car->pos) >= BusC4Scenario::CAR_NPC_REACH) return;
                const auto it = before.find(npc.instance_id());
                findings.push_back(BusC4Scenario::_npc_detail(npc, it != before.end() ? &it->second : nullptr));
            });
            const TrafficSim::ObstacleGap gap = sim->_obstacle_gap(*car);
            findings.push_back(engine::format("v %.1f, attente %.0f s, bloquée %.0f s, au feu %s, engagée %s, obstacle %.1f m (%s)", car->v,
                                              car->wait, car->stuck, yes_no(car->stopped_at_sign), yes_no(car->committed), gap.gap,
                                              met_text(*sim, gap).c_str()));
            findings.push_back(engine::format("pourquoi : %s ; en travers %.0f s", sim->why(*car).c_str(), car->in_way));
            // The queue comes last: it leads from this car to the head and to what holds that one.
            findings.push_back(chain_text(*sim, *car));
        });
    }
    return findings;
}

}  // namespace game
