/*
 * Builds a rail vehicle on top of the tram vehicle: a table row picked by kind text gives the
 * cars, model, floor height and seat car, and the base class does the driving and laying along the
 * line. Added here are cars hidden while their middle lies in a tunnel, a tunnel view for the car
 * being ridden, and passengers who come and go with distance and view. Both the physics step and
 * place() feed the passenger check, which is throttled by a shared time stamp. A line must be
 * given through start_on before place() does its per-car work.
 */
#include "src/train/train_vehicle.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_passengers.h"
#include "src/player/contracts/player_character.h"
#include "src/services/instance_params.h"

namespace game {

namespace {

struct Kind {
    std::string_view name;
    std::string_view model;
    std::span<const TramSection> layout;
    float floor;
    // Zero-based index into layout. It also stands in as the rider's car when no valid rider part
    // is known.
    int seat;
};

// Sections run from the head of the train backwards, lengths in m. These ten add up to 196.2.
constexpr std::array<TramSection, 10> TGV = {{{"TgvPower", 20.2f, false},
                                              {"TgvEnd", 21.8f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvMid", 18.7f, false},
                                              {"TgvEnd", 21.8f, true},
                                              {"TgvPower", 20.2f, true}}};
constexpr std::array<TramSection, 4> REGIOLIS = {{{"RegCab", 19.0f, false},
                                                  {"RegMid", 17.0f, false},
                                                  {"RegMid", 17.0f, true},
                                                  {"RegCab", 19.0f, true}}};
constexpr std::array<TramSection, 3> AGC = {{{"AgcCab", 19.5f, false}, {"AgcMid", 18.0f, false}, {"AgcCab", 19.5f, true}}};
constexpr std::array<TramSection, 9> FRET = {{{"FretLoco", 20.0f, false},
                                              {"FretWagon", 16.0f, false},
                                              {"FretFlat", 16.0f, false},
                                              {"FretWagon", 16.0f, false},
                                              {"FretWagon", 16.0f, false},
                                              {"FretFlat", 16.0f, false},
                                              {"FretFlat", 16.0f, false},
                                              {"FretWagon", 16.0f, false},
                                              {"FretFlat", 16.0f, false}}};

// Each row's span points into the arrays above, so those must keep static storage.
constexpr std::array<Kind, 4> TABLE = {{{"tgv", "train_tgv.glb", TGV, 0.95f, 2},
                                        {"regiolis", "train_regiolis.glb", REGIOLIS, 0.6f, 1},
                                        {"agc", "train_agc.glb", AGC, 0.6f, 1},
                                        {"fret", "train_fret.glb", FRET, 1.2f, 0}}};

// Unknown text falls back to TABLE[1], the "regiolis" row, so reordering the table changes the
// fallback. The reference and the views in it stay valid for the whole program.
const Kind& kind_row(std::string_view text) {
    const auto it = std::find_if(TABLE.begin(), TABLE.end(), [&](const Kind& k) { return k.name == text; });
    return it != TABLE.end() ? *it : TABLE[1];
}

}  // namespace

std::string_view TrainVehicle::kind_of(std::string_view text) { return kind_row(text).name; }
std::span<const TramSection> TrainVehicle::layout_of(std::string_view kind) { return kind_row(kind).layout; }
float TrainVehicle::floor_of(std::string_view kind) { return kind_row(kind).floor; }
int TrainVehicle::seat_of(std::string_view kind) { return kind_row(kind).seat; }

// Compares the text exactly, without the fallback of kind_row, so callers here pass a resolved
// table name.
bool TrainVehicle::has_interior(std::string_view kind) {
    return std::find(INTERIOR_KINDS.begin(), INTERIOR_KINDS.end(), kind) != INTERIOR_KINDS.end();
}

double TrainVehicle::length_of_kind(std::string_view kind) {
    double sum = 0.0;
    for (const TramSection& s : layout_of(kind)) sum += s.length;
    return sum;
}

// Static because the constructor calls it for the base class, before any member of the train
// exists.
TramBody TrainVehicle::body_of(std::string_view text) {
    const Kind& k = kind_row(text);
    TramBody b;
    b.layout.assign(k.layout.begin(), k.layout.end());
    b.model = std::string(MODELS) + "/" + std::string(k.model);
    b.width = WIDTH_TRAIN;
    b.body_height = HEIGHT_TRAIN;
    b.floor_height = k.floor;
    b.seat_part = k.seat;
    if (has_interior(k.name)) b.eye_height = SEATED_EYE;
    b.visible_range = TRAIN_VISIBLE_RANGE;
    b.destination_signs = false;
    b.horn_pitch = 1.0f;
    return b;
}

TramMotionSettings TrainVehicle::motion_of(std::string_view kind) {
    return kind_of(kind) == "fret" ? TramMotionSettings::freight_train() : TramMotionSettings::passenger_train();
}

TrainVehicle::TrainVehicle(std::string_view kind, std::string name)
    : TramVehicle(std::move(name), body_of(kind), motion_of(kind)), kind_(kind_of(kind)) {
    add_to_group(GROUP);
    // A freight train is no tram the player could board.
    if (kind_ == "fret") {
        remove_from_group(TramVehicle::GROUP);
        stops = false;
    }
}

// Clearing the time stamp makes the next passenger check due even for a train that is still
// peopled from an earlier run.
void TrainVehicle::start_on(std::shared_ptr<TramLine> line, double head) {
    // The seats are filled as the train is laid and shown, not up to a check later.
    passengers_checked_ = {};
    TramVehicle::start_on(std::move(line), head);
    // A train that makes stops keeps the motion the base has set up. Freight, or any train with
    // stops off, is set up again with no stops, to run to the end of the line.
    if (!guided_line() || (stops && kind_ != "fret")) return;
    motion.setup(no_stops_, guided_line()->length(), head);
    // Kept equal to the motion's state whenever that is set by hand, as in run_to and hold too.
    _set_last_state(motion.state);
}

void TrainVehicle::run_to(std::span<const TramStop> stops, double end) {
    motion.setup(stops, end, head_distance());
    _set_last_state(motion.state);
}

// Negative times count as 0.
void TrainVehicle::hold(double seconds) {
    motion.speed = 0.0;
    motion.state = TramMotionState::DWELLING;
    motion.dwell_left = std::max(seconds, 0.0);
    _set_last_state(TramMotionState::DWELLING);
}

// Seats and tunnel view are cleared here because the physics step skips the passenger check once
// parked.
void TrainVehicle::park() {
    set_passengers(false);
    _set_tunnel_view(tunnel_view_part_, false);
    TramVehicle::park();
}

// Clearing the list before forget_one keeps a second exit from giving the same train back twice.
void TrainVehicle::_exit_tree() {
    if (!passengers_.empty()) {
        passengers_.clear();
        BusPassengers::forget_one();
    }
    TramVehicle::_exit_tree();
}

void TrainVehicle::set_passengers(bool on) {
    // Equal values mean there is work: on with an empty list fills, off with a filled list
    // empties. On with a filled list returns here.
    if (on != passengers_.empty()) return;  // nothing would change
    const PeopledVehicle self{this, this, guided_line() ? std::string_view(guided_line()->relation) : std::string_view()};
    passengers_ = BusPassengers::update(self, on, passengers_);
}

bool TrainVehicle::passengers_due() const {
    return std::chrono::steady_clock::now() - passengers_checked_ >= std::chrono::duration<double>(PASSENGER_CHECK);
}

void TrainVehicle::_physics_process(double delta) {
    TramVehicle::_physics_process(delta);
    if (!parked()) update_passengers(ridden());
}

void TrainVehicle::update_passengers(bool riding) {
    // An empty train is looked at every step, so that it is never shown near and in view before
    // its seats are taken; a peopled one only every PASSENGER_CHECK.
    if (!passengers_due() && (!passengers_.empty() || !passengers_wanted(riding))) return;
    passengers_checked_ = std::chrono::steady_clock::now();
    set_passengers(passengers_wanted(riding));
}

// Riding skips the distance and view test, but not the need for an interior, lit windows and a
// visible train.
bool TrainVehicle::passengers_wanted(bool riding) {
    bool want = false;
    if (has_interior(kind_) && windows_on && is_visible_in_tree()) {
        double d2 = 0.0;  // no camera: near, the view test decides
        if (const engine::Camera3D* camera = engine::Camera3D::current()) {
            d2 = std::numeric_limits<double>::infinity();
            const glm::vec3 eye = camera->global_position();
            for (int i = 0; i < part_count(); ++i) {
                // Squared distance to the nearest car origin: offsets of 30 and 40 m give 2500,
                // not 50.
                const glm::vec3 d = eye - part_transform(i).origin;
                d2 = std::min(d2, static_cast<double>(glm::dot(d, d)));
            }
        }
        const PeopledVehicle self{this, this, guided_line() ? std::string_view(guided_line()->relation) : std::string_view()};
        want = riding || BusPassengers::wanted(self, d2, !passengers_.empty());
    }
    return want;
}

int TrainVehicle::rider_car() const {
    const int r = rider_part();
    return r >= 0 && r < part_count() ? r : seat_part();
}

// Tells whether the car is in a tunnel, which also holds for the ridden car that stays drawn. The
// bounds test covers calls made before place() has sized the list.
bool TrainVehicle::part_hidden(int i) const {
    return i >= 0 && i < static_cast<int>(hidden_.size()) && hidden_[static_cast<size_t>(i)];
}

bool TrainVehicle::ridden() const {
    const engine::SceneTree* t = tree();
    if (!t) return false;
    const auto* player = t->first_in_group<PlayerCharacter>("player");
    return player && player->riding_tram() == this;
}

void TrainVehicle::place() {
    TramVehicle::place();
    const int n = part_count();
    if (n == 0 || !guided_line()) return;
    // Resizing keeps the earlier flags, so the loop can spot a car entering or leaving a tunnel.
    hidden_.resize(static_cast<size_t>(n), false);
    const bool riding = ridden();
    const int car = rider_car();
    double cursor = head_distance();
    for (int i = 0; i < n; ++i) {
        const double length = part_length(i);
        // With the head at 1000 and "agc" lengths, the middles are 990.25, 971.5 and 952.75, so a
        // tunnel from 960 to 980 hides just the second car.
        const double middle = cursor - length / 2.0;
        const bool inside = std::any_of(tunnels.begin(), tunnels.end(),
                                        [middle](const DistanceSpan& s) { return middle > s.from && middle < s.to; });
        engine::Node3D* node = part_node(i);
        const bool shown = !inside || (riding && i == car);
        if (node && node->is_visible() != shown) node->set_visible(shown);
        // Collision follows the tunnel and not the visibility, so the ridden car loses it too. It
        // is switched only on a change.
        if (hidden_[static_cast<size_t>(i)] != inside) {
            hidden_[static_cast<size_t>(i)] = inside;
            set_part_collision(i, !inside);
        }
        if (i == car) _set_tunnel_view(i, riding && inside);
        cursor -= length;
    }
    // Runs after the cars are laid, so distances are measured from their new positions.
    update_passengers(riding);
    // Comes after the loop, so a view switched on in this call gets its distance at once.
    if (tunnel_view_on_) {
        const float travelled = static_cast<float>(head_distance());
        for (engine::MeshInstance3D* m : tunnel_meshes_) InstanceParams::set_param(*m, "travelled", travelled);
    }
}

}  // namespace game
