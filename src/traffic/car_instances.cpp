/*
 * Draws many cars of one mesh through a single multimesh and one scene instance that shows it. The
 * constructor creates both, write replaces the whole set of cars and enlarges the buffer when
 * needed, and set_shown switches the group on or off. Both end in apply_visible, which shows the
 * instance only when it is wanted and has cars.
 */
#include "src/traffic/car_instances.h"

#include <algorithm>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/vehicles/car_look.h"

namespace game {

namespace {
engine::render::RenderServer* rs() { return engine::World3D::current().render; }
}  // namespace

CarInstances::CarInstances(std::string key, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material,
                           bool shadows, RoomGrowth growth, int room)
    : key_(std::move(key)), mesh_(std::move(mesh)), material_(std::move(material)), growth_(growth), room_(std::max(room, 0)) {
    engine::render::RenderServer* server = rs();
    // The test reads the member because the parameter has been moved from. Without a renderer or
    // mesh the handles are never created, and later methods check them before use.
    if (!server || !mesh_) return;
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_->id());
    server->multimesh_allocate(multimesh_, static_cast<uint32_t>(room_));
    server->multimesh_set_visible_instances(multimesh_, 0);
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    // A body level is one surface of the body shader; a model still in parts keeps a material
    // of its own on every part but its paint.
    for (int i = 0; i < mesh_->surface_count(); ++i) {
        if (const auto m = CarLook::surface(mesh_->surface_name(i), material_)) {
            // The server is given only an id, so this shared pointer keeps the material alive as
            // long as the instance uses it.
            parts_.push_back(m);
            server->instance_set_surface_override_material(instance_, i, m->id());
        }
    }
    server->instance_set_cast_shadows(instance_, shadows ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off);
    server->instance_set_visible(instance_, false);
}

CarInstances::~CarInstances() {
    engine::render::RenderServer* server = rs();
    if (!server) return;
    // The instance refers to the multimesh, so it goes first.
    if (instance_.is_valid()) server->free(instance_);
    if (multimesh_.is_valid()) server->free(multimesh_);
}

int CarInstances::grown_room(int room, int n, RoomGrowth growth) {
    if (room >= n) return room;
    // The proportional growth overtakes the fixed 16 above 32 cars: 20 cars get room for 36, and
    // 100 get 150.
    return growth == RoomGrowth::plus_16 ? n + 16 : std::max(n + 16, n * 3 / 2);
}

void CarInstances::write(std::span<const CarInstance> cars) {
    const int n = static_cast<int>(cars.size());
    count_ = n;
    engine::render::RenderServer* server = rs();
    // Room never shrinks, so a fluctuating number of cars does not reallocate each time. Every car
    // is written again below, so nothing in the old buffer needs to survive.
    if (n > room_) {
        room_ = grown_room(room_, n, growth_);
        if (server && multimesh_.is_valid()) server->multimesh_allocate(multimesh_, static_cast<uint32_t>(room_));
    }
    if (server && multimesh_.is_valid()) {
        for (int i = 0; i < n; ++i) {
            server->multimesh_instance_set_transform(multimesh_, static_cast<uint32_t>(i), cars[i].xform);
            server->multimesh_instance_set_custom_data(multimesh_, static_cast<uint32_t>(i), cars[i].custom);
            // The body shader takes the paint from the custom colour; the vertex colours stay the parts' own.
            server->multimesh_instance_set_color(multimesh_, static_cast<uint32_t>(i), glm::vec4(1.0F));
        }
        // Slots past n may hold cars of an earlier, longer write; this count keeps them from being
        // drawn.
        server->multimesh_set_visible_instances(multimesh_, n);
    }
    apply_visible();
}

void CarInstances::set_shown(bool shown) {
    shown_ = shown;
    apply_visible();
}

void CarInstances::apply_visible() {
    const bool v = shown_ && count_ > 0;
    // Skips the server call when nothing changes, as write comes through here each time.
    if (v == visible_) return;
    visible_ = v;
    if (engine::render::RenderServer* server = rs(); server && instance_.is_valid()) server->instance_set_visible(instance_, v);
}

}  // namespace game
