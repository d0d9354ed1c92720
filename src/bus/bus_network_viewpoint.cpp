// Capture placements: before a screenshot whose viewpoint has a "bus" entry, the chosen buses
// stand at a stop (or some way before it), the network is frozen, and the capture camera may be
// aimed from the first bus placed.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"

namespace game {

namespace {

using engine::io::Json;

// A value of the wrong type is treated like a missing one, here and in the two readers below:
// "back": "5" is a string, so number_of returns its fallback.
std::string text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number_of(const Json& o, const char* key, double fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : fallback;
}

bool flag_of(const Json& o, const char* key, bool fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Returns a view into the caller's text, which must outlive it. Only spaces are removed, not tabs.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string vec_text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

}  // namespace

// Places the buses named in a viewpoint's "bus" entry. The tests come before any change, so a
// viewpoint without such an entry leaves the network running as it was.
void BusNetwork::apply_viewpoint(const Json& vp) {
    if (routes.empty() || !ready_ || !vp.is_object()) return;
    const auto entry = vp.find("bus");
    if (entry == vp.end() || !entry->is_object()) return;
    // place_viewpoint_ref picks from the parked buses, so parking them all first makes the whole
    // fleet available.
    park_all();
    int placed = 0;
    bool aimed = false;
    const std::string refs = text_of(*entry, "ref");
    // `rest` and each `ref` point into `refs`, which must stay unchanged until the loop ends.
    std::string_view rest = refs;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view ref = trimmed(rest.substr(0, comma));
        // "12, 14" gives "12" and leaves " 14", which is trimmed on the next turn; with no comma
        // left, `rest` becomes empty and the loop ends. An empty piece, as in "12,,14", is
        // skipped.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (!ref.empty()) place_viewpoint_ref(ref, *entry, placed, aimed);
    }
    _freeze_all();
    const std::string id = text_of(vp, "id");
    engine::log::info(engine::format("BusNetwork: point de vue %s, %d bus posés", id.empty() ? "?" : id.c_str(), placed));
}

// Puts a bus on the first route with this ref that serves the stop, or on every such route when
// "both" is set. `placed` and `aimed` carry over from one ref to the next.
void BusNetwork::place_viewpoint_ref(std::string_view ref, const Json& entry, int& placed, bool& aimed) {
    const std::string stop = text_of(entry, "stop");
    const double back = number_of(entry, "back", 0.0);
    const bool dwell = flag_of(entry, "dwell", true);
    const bool both = flag_of(entry, "both", false);
    const auto view = entry.find("view");
    for (size_t r = 0; r < routes.size(); ++r) {
        const BusRoute& route = *routes[r];
        if (route.ref != ref) continue;
        const TramStop* at = nullptr;
        for (const TramStop& s : route.stops) {
            if (s.name == stop) at = &s;  // the last of two of that name
        }
        // Another route with the same ref may still serve the stop, so the search goes on.
        if (!at) continue;
        BusVehicle* bus = nullptr;
        for (BusVehicle* b : buses) {
            // The body must suit the route, so only a parked bus of the same kind is reused;
            // failing that, a new one is made.
            if (b->parked() && b->kind() == bus_kind(route.vehicle).name) {
                bus = b;
                break;
            }
        }
        if (!bus) bus = _new_bus(static_cast<int>(r));
        // A placed bus must not keep an entry in the waiting list as well.
        std::erase_if(waiting, [bus](const Waiting& w) { return w.bus == bus; });
        // With the stop at 340 m and "back" at 25, the bus starts at 315 m.
        start_bus(*bus, static_cast<int>(r), at->distance - back);
        // Doors open only at the stop itself; a bus placed short of it is shown on its way.
        if (dwell && back == 0.0) {
            bus->motion.state = TramMotionState::DWELLING;
            // Long enough that the dwell does not run out during a capture.
            bus->motion.dwell_left = 1e9;
            bus->set_door_open(1.0);
        }
        bus->place();
        bus->set_passengers(true);
        // Only the first bus of the whole entry aims the camera; later ones leave it alone.
        if (!aimed && placed == 0 && view != entry.end() && view->is_object()) {
            aim_capture_camera(*bus, *view);
            aimed = true;
        }
        ++placed;
        if (!both) return;
    }
}

// Sets the current camera ahead of the bus and turns it back towards the front. Without a camera,
// a route or a section, nothing changes.
void BusNetwork::aim_capture_camera(const BusVehicle& bus, const Json& view) const {
    engine::Camera3D* camera = engine::Camera3D::current();
    const BusRoute* route = bus.route().get();
    if (!camera || !route || bus.part_count() == 0) return;
    const double h = bus.head_distance();
    const glm::dvec3 f = route->position_at(h);
    const glm::dvec3 d = route->direction_at(h);
    const glm::dvec3 up(0.0, 1.0, 0.0);
    glm::dvec3 right = glm::cross(d, up);
    // A vertical direction gives a zero cross product, which cannot be normalized, hence the fixed
    // axis; the two tests below serve the same purpose.
    right = glm::length(right) > 1e-9 ? glm::normalize(right) : glm::dvec3(1.0, 0.0, 0.0);
    // With the defaults the eye is 20 m ahead of the front, 4 m to the right and 1.7 m above the
    // route.
    const glm::dvec3 eye = glm::dvec3(f.x, route->height_at(h), f.z) + d * number_of(view, "ahead", 20.0) +
                           right * number_of(view, "side", 4.0) + up * number_of(view, "alt", 1.7);
    // The target lies on the route behind the front: at 100 m with the default of 6, the camera
    // looks at 94 m, 1.6 m up.
    const double back = h - number_of(view, "look", 6.0);
    glm::dvec3 target = route->position_at(back);
    target.y = route->height_at(back) + 1.6;
    glm::dvec3 fwd = target - eye;
    fwd = glm::length(fwd) > 1e-9 ? glm::normalize(fwd) : glm::dvec3(0.0, 0.0, -1.0);
    glm::dvec3 side = glm::cross(fwd, up);
    side = glm::length(side) > 1e-9 ? glm::normalize(side) : glm::dvec3(1.0, 0.0, 0.0);
    engine::Transform3D t;
    // The columns are right, up and backward, since a camera looks along its own -Z. Up is
    // computed again from side and fwd so that the three stay perpendicular when the view tilts.
    t.basis = glm::mat3(glm::vec3(side), glm::vec3(glm::cross(side, fwd)), glm::vec3(-fwd));
    t.origin = glm::vec3(eye);
    camera->set_global_transform(t);
    if (const auto fov = view.find("fov"); fov != view.end() && fov->is_number()) {
        engine::render::CameraSettings s = camera->settings();
        s.fov = fov->get<float>();
        camera->set_settings(s);
    }
    engine::log::info(engine::format("BusNetwork: caméra de capture en %s, visée %s, caisse avant en %s (avant à %.0f m, %s)",
                                     vec_text(glm::vec3(eye)).c_str(), vec_text(glm::vec3(target)).c_str(),
                                     vec_text(bus.part_transform(0).origin).c_str(), h, route->name.c_str()));
}

}  // namespace game
