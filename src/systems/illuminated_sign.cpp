#include "src/systems/illuminated_sign.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

struct Registered {
    engine::ObjectRef<engine::Object> owner;
    SignSource source;
};

struct Signs {
    std::vector<Registered> list;
    uint64_t version = 0;
};

Signs& signs() {
    static Signs s;
    return s;
}

SignSource source_of(const SignLight& light) {
    // The face looks along the heading: the pool stands a third of its reach in front of it.
    const glm::vec2 ahead(std::sin(light.heading), -std::cos(light.heading));
    SignSource s;
    s.pos = glm::vec2(light.position.x, light.position.z) + ahead * (0.35F * light.reach);
    s.color = light.color;
    s.intensity = light.intensity;
    s.reach = light.reach;
    s.half_length = light.half_length;
    s.yaw = light.heading + 1.5707963267948966F;
    return s;
}

}  // namespace

void IlluminatedSign::register_source(const engine::Object* owner, const SignLight& light) {
    if (owner == nullptr) return;
    Signs& s = signs();
    const engine::ObjectRef<engine::Object> ref(owner);
    ++s.version;
    for (Registered& r : s.list) {
        if (r.owner == ref) {
            r.source = source_of(light);
            return;
        }
    }
    s.list.push_back({ref, source_of(light)});
}

void IlluminatedSign::unregister_source(const engine::Object* owner) {
    Signs& s = signs();
    const engine::ObjectRef<engine::Object> ref(owner);
    if (std::erase_if(s.list, [&ref](const Registered& r) { return r.owner == ref; }) > 0) ++s.version;
}

void IlluminatedSign::sources_in(const glm::vec4& area, std::vector<SignSource>& out) {
    Signs& s = signs();
    if (std::erase_if(s.list, [](const Registered& r) { return !r.owner.alive(); }) > 0) ++s.version;
    out.clear();
    for (const Registered& r : s.list) {
        const SignSource& src = r.source;
        const float grow = src.reach + src.half_length;
        if (src.pos.x >= area.x - grow && src.pos.x <= area.z + grow && src.pos.y >= area.y - grow &&
            src.pos.y <= area.w + grow) {
            out.push_back(src);
        }
    }
}

uint64_t IlluminatedSign::version() { return signs().version; }

void IlluminatedSign::clear() {
    signs().list.clear();
    ++signs().version;
}

}  // namespace game
