/*
 * Keeps the parked cars in one table by id, with two indexes over it: the owner's list, for
 * replacing a whole tile, and a ground grid, for searches by position. Adding and dropping a
 * record update them together, and the searches rely on that. A single live reference names the
 * current layer from construction until it leaves the tree, which also releases the bodies and
 * meshes while the records stay.
 */
#include "src/traffic/parked_cars.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/services/settings_manager.h"
#include "src/traffic/parking_places.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_visual.h"

namespace game {

namespace {

engine::ObjectRef<ParkedCars>& live() {
    static engine::ObjectRef<ParkedCars> ref;
    return ref;
}

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

glm::vec3 origin_of(const ParkedCar& car) { return glm::vec3(car.xform[3]); }

}  // namespace

ParkedCars::ParkedCars() : Node3D(NODE_NAME) {
    register_as(NODE_NAME);
    // Set here and not only on entering the tree, so that a second get_instance call before the
    // deferred add finds this layer instead of making another.
    live() = engine::ObjectRef<ParkedCars>(this);
    debug_ = engine::os::UserArgs::current().has_flag(FLAG_DEBUG);
}

// Covers a layer destroyed without leaving the tree; after _exit_tree the map is already empty and
// this does nothing.
ParkedCars::~ParkedCars() { free_bodies(); }

void ParkedCars::free_bodies() {
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    for (const auto& [id, body] : bodies_) {
        // The physics world may be gone or may have dropped the body already, so both are checked;
        // the pedestrians' obstacle is reset either way.
        if (world && world->is_valid(body)) world->remove_body(body);
        NpcAvoidance::set_fixed(avoid_owner(id), {}, {});
    }
    bodies_.clear();
}

ParkedCars& ParkedCars::get_instance(engine::SceneTree& tree) {
    if (ParkedCars* layer = current()) return *layer;
    // The shared holder owns the layer until the deferred call moves it under the root, so the
    // reference returned here stays usable in the meantime.
    auto holder = std::make_shared<std::unique_ptr<ParkedCars>>(std::make_unique<ParkedCars>());
    ParkedCars& layer = **holder;
    tree.call_deferred([&tree, holder] {
        if (*holder) tree.root()->add_child(std::move(*holder));
    });
    return layer;
}

ParkedCars* ParkedCars::current() { return live().get(); }

// Each trait uses its own draw number (2 to 5) at the same spot, so changing how one is chosen
// leaves the others as they were.
ParkedLook ParkedCars::pick(glm::vec2 p) {
    ParkedLook look;
    const double r_model = ParkingPlaces::chance(p, 2);
    // The last model is the fallback in case the rounded shares add up to slightly less than the
    // draw. A draw of 0.5 passes 0.25 and 0.47 and stops at 0.62, which is model 2.
    look.model = static_cast<int>(MODELS.size()) - 1;
    double sum = 0.0;
    for (int i = 0; i < static_cast<int>(MODEL_SHARE.size()); ++i) {
        sum += MODEL_SHARE[i];
        if (sum > r_model) {
            look.model = i;
            break;
        }
    }
    const double r_colour = ParkingPlaces::chance(p, 3);
    glm::vec3 rgb = PALETTE[0].rgb;
    sum = 0.0;
    for (const PaletteColour& c : PALETTE) {
        sum += c.share;
        if (sum > r_colour) {
            rgb = c.rgb;
            break;
        }
    }
    // Varies the brightness a little between cars of one colour: a draw of 0.5 multiplies the
    // paint by 0.98.
    const float v = 0.94F + static_cast<float>(ParkingPlaces::chance(p, 4)) * 0.08F;
    const bool open = ParkingPlaces::chance(p, 5) < OPEN_WINDOW_SHARE;
    look.color = glm::vec4(rgb * v, open ? 0.0F : 1.0F);
    return look;
}

bool ParkedCars::can_repark(glm::vec3 /*p*/) {
    // The tram tracks' index comes with the tram network; without it no track stands in the way.
    return true;
}

ParkedCars::Ranges ParkedCars::ranges_of(const std::string& preset) {
    for (const PresetRanges& r : RANGES) {
        if (preset == r.preset) return r.ranges;
    }
    // An unknown preset name gets the "moyen" ranges, so that entry must stay at index 3.
    return RANGES[3].ranges;
}

void ParkedCars::apply_quality(const std::string& preset) {
    ranges_ = ranges_of(preset);
    dirty_ = true;
}

glm::vec3 ParkedCars::box_size(int model) const {
    // A model outside the table gets an ordinary car's size. Valid models read sizes_, which
    // set_up fills, so their sizes are meaningful only after it.
    if (model < 0 || model >= static_cast<int>(sizes_.size())) return {1.8F, 1.5F, 4.2F};
    return sizes_[model];
}

// --- set-up

void ParkedCars::_enter_tree() {
    Node3D::_enter_tree();
    // Needed again here because _exit_tree clears the reference, and a layer put back in the tree
    // is not constructed anew.
    live() = engine::ObjectRef<ParkedCars>(this);
}

void ParkedCars::_ready() {
    add_to_group("graphics_quality");
    const SettingsManager* settings = SettingsManager::instance();
    apply_quality(settings ? settings->graphics_quality : std::string("moyen"));
    set_up();
    // The soft shadows under the cars, trees, lamps, furniture and pedestrians near the camera.
    if (!contact_) contact_ = engine::ObjectRef<ContactShadows>(emplace_child<ContactShadows>());
    set_process(true);
}

void ParkedCars::set_up() {
    if (set_up_) return;
    set_up_ = true;
    const std::string dir = MODEL_DIR;
    // The order of these pushes fixes the mesh indexes: near meshes at 0 to 5, mid at 6 to 11, far
    // at 12.
    for (int i = 0; i < static_cast<int>(MODELS.size()); ++i) {
        meshes_.push_back(std::make_unique<CarInstances>(engine::format("near%d", i), CarVisual::first_mesh(dir + MODELS[i] + ".glb"),
                                                         CarLook::parked(true), true, RoomGrowth::half_again));
    }
    for (int i = 0; i < static_cast<int>(MODELS.size()); ++i) {
        meshes_.push_back(std::make_unique<CarInstances>(engine::format("mid%d", i), CarVisual::first_mesh(dir + MODELS[i] + "_lod1.glb"),
                                                         CarLook::parked(false), false, RoomGrowth::half_again));
    }
    meshes_.push_back(std::make_unique<CarInstances>("far", CarVisual::first_mesh(dir + "parked_far.glb"), CarLook::parked(false),
                                                     false, RoomGrowth::half_again));
    for (int i = 0; i < static_cast<int>(MODELS.size()); ++i) {
        sizes_[i] = CarLook::box_size(MODELS[i]);
        // The box shape is given half the car's size along each axis.
        shapes_[i] = engine::physics::Shape::box(sizes_[i] * 0.5F);
    }
    for (auto& m : meshes_) m->set_shown(is_visible_in_tree());
}

void ParkedCars::_exit_tree() {
    free_bodies();
    meshes_.clear();
    // Lets set_up build the meshes again if the layer returns to a tree.
    set_up_ = false;
    // Cleared only when it still names this layer, so that a newer one is not forgotten.
    if (live().get() == this) live() = {};
    Node3D::_exit_tree();
}

// --- records

int64_t ParkedCars::cell_key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); }

int64_t ParkedCars::cell_of(glm::vec3 p) {
    // Floor, not truncation, keeps cells even across zero: x = -10 falls in cell -1, x = 10 in
    // cell 0.
    return cell_key(static_cast<int>(std::floor(p.x / CELL)), static_cast<int>(std::floor(p.z / CELL)));
}

int64_t ParkedCars::spot_key(glm::vec3 origin) {
    const auto kx = static_cast<int64_t>(std::lround(origin.x * 10.0F));
    const auto kz = static_cast<int64_t>(std::lround(origin.z * 10.0F));
    // The cast to 32 bits stops a negative z from spreading its sign over the x half of the key.
    return (kx << 32) ^ static_cast<uint32_t>(kz);
}

bool ParkedCars::is_taken(glm::vec3 origin) const { return taken_.count(spot_key(origin)) != 0; }

void ParkedCars::add_record(ParkedCar car, int owner) {
    // Ids only go up, so an id held by a caller never comes to mean another car.
    car.id = next_id_++;
    const int64_t cell = cell_of(origin_of(car));
    grid_[cell].push_back(car.id);
    tiles_[owner].push_back(car.id);
    records_.emplace(car.id, Held{car, owner, cell});
    dirty_ = true;
}

// Takes the car out of its grid cell, its owner's list, the loose list and the bodies before
// erasing the record, because those steps still read the record. An unknown id is ignored.
void ParkedCars::drop_record(int id) {
    const auto it = records_.find(id);
    if (it == records_.end()) return;
    if (auto g = grid_.find(it->second.cell); g != grid_.end()) {
        std::erase(g->second, id);
        if (g->second.empty()) grid_.erase(g);
    }
    if (auto t = tiles_.find(it->second.owner); t != tiles_.end()) std::erase(t->second, id);
    if (it->second.owner == LOOSE_OWNER) std::erase(loose_, id);
    free_body(id);
    records_.erase(it);
    dirty_ = true;
}

void ParkedCars::set_tile(int owner_id, std::vector<ParkedCar> cars) {
    // Clearing the owner first makes a repeated call replace its cars rather than double them; the
    // new ones get new ids.
    remove_tile(owner_id);
    for (ParkedCar& car : cars) {
        // A stolen car's spot stays empty when its tile is built again.
        if (!taken_.empty() && is_taken(origin_of(car))) continue;
        add_record(car, owner_id);
    }
    dirty_ = true;
}

void ParkedCars::remove_tile(int owner_id) {
    const auto it = tiles_.find(owner_id);
    if (it == tiles_.end()) return;
    // The list is moved out and its entry erased before the loop, so that drop_record cannot alter
    // the ids being walked.
    const std::vector<int> ids = std::move(it->second);
    tiles_.erase(it);
    for (const int id : ids) {
        const auto r = records_.find(id);
        if (r == records_.end()) continue;
        r->second.owner = std::numeric_limits<int>::min();  // already out of its owner's list
        drop_record(id);
    }
    // The changed owner makes drop_record skip the loose list, so it is emptied here in one go.
    if (owner_id == LOOSE_OWNER) loose_.clear();
    dirty_ = true;
}

// Only the id counts, so an outdated copy of the car still removes the right record.
void ParkedCars::_remove_car(const ParkedCar& car) { drop_record(car.id); }

void ParkedCars::add_loose(ParkedCar car) {
    add_record(car, LOOSE_OWNER);
    // add_record has just used next_id_ - 1 for this car. Pushing at the back keeps the oldest in
    // front, so a 25th loose car pushes out the first.
    loose_.push_back(next_id_ - 1);
    while (static_cast<int>(loose_.size()) > MAX_LOOSE) drop_record(loose_.front());
}

std::vector<ParkedCar> ParkedCars::all_cars() const {
    std::vector<ParkedCar> out;
    out.reserve(records_.size());
    for (const auto& [owner, ids] : tiles_) {
        for (const int id : ids) out.push_back(records_.at(id).car);
    }
    // The owner map has no set order; sorting by id gives the order in which the cars were added.
    std::sort(out.begin(), out.end(), [](const ParkedCar& a, const ParkedCar& b) { return a.id < b.id; });
    return out;
}

std::optional<ParkedCar> ParkedCars::nearest(glm::vec3 pos, float radius) const {
    std::optional<ParkedCar> best;
    float best_d = radius;
    // The grid only narrows the search to whole 64 m cells, so height and true distance are still
    // tested here. A car exactly at the radius is not returned, unlike in cars_near.
    each_in_square(pos, radius, [&](const ParkedCar& car) {
        const glm::vec3 o = origin_of(car);
        if (std::abs(o.y - pos.y) > HEIGHT_REACH) return;
        const float d = ground_distance(o, pos);
        if (d < best_d) {
            best_d = d;
            best = car;
        }
    });
    return best;
}

// Returns copies in grid order, not by distance, so callers may drop cars while going through the
// result.
std::vector<ParkedCar> ParkedCars::cars_near(glm::vec3 pos, float radius) const {
    std::vector<ParkedCar> out;
    each_in_square(pos, radius, [&](const ParkedCar& car) {
        const glm::vec3 o = origin_of(car);
        if (std::abs(o.y - pos.y) <= HEIGHT_REACH && ground_distance(o, pos) <= radius) out.push_back(car);
    });
    return out;
}

}  // namespace game
