#include "src/decor/street_lights.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "src/decor/lamp_models.h"
#include "src/temps/night_ambiance.h"

namespace game {
namespace {

std::vector<LampRegistration>& groups() {
    static std::vector<LampRegistration> g;
    return g;
}

void drop_freed() {
    std::erase_if(groups(), [](const LampRegistration& r) { return !r.owner.alive(); });
}

glm::vec4 bounds_of(const std::vector<glm::vec3>& points) {
    if (points.empty()) return glm::vec4(0.0F);
    glm::vec4 b(points[0].x, points[0].z, points[0].x, points[0].z);
    for (const glm::vec3& p : points) {
        b = {std::min(b.x, p.x), std::min(b.y, p.z), std::max(b.z, p.x), std::max(b.w, p.z)};
    }
    return b;
}

}  // namespace

void StreetLights::register_lamps(const engine::Node3D* owner, std::vector<glm::vec3> points,
                                  std::vector<uint8_t> kinds) {
    if (owner == nullptr) return;
    // A kind for every point: missing ones are LED.
    kinds.resize(points.size(), static_cast<uint8_t>(LampModels::LED));
    LampGroup group{std::move(points), std::move(kinds), {}};
    group.bounds = bounds_of(group.points);
    const engine::ObjectRef<engine::Node3D> ref(owner);
    for (LampRegistration& r : groups()) {
        if (r.owner == ref) {
            r.group = std::move(group);
            return;
        }
    }
    groups().push_back({ref, std::move(group)});
}

void StreetLights::unregister_lamps(const engine::Node3D* owner) {
    const engine::ObjectRef<engine::Node3D> ref(owner);
    std::erase_if(groups(), [&ref](const LampRegistration& r) { return r.owner == ref; });
}

const std::vector<LampRegistration>& StreetLights::registry() {
    drop_freed();
    return groups();
}

std::vector<LightSource> StreetLights::nearby_sources(glm::vec3 center, int count, float radius, float ground_y,
                                                      float night_level) {
    std::vector<LightSource> out;
    nearby_sources(center, count, radius, out, ground_y, night_level);
    return out;
}

void StreetLights::nearby_sources(glm::vec3 center, int count, float radius, std::vector<LightSource>& out,
                                  float ground_y, float night_level) {
    drop_freed();
    struct Near {
        float distance;
        const LampGroup* group;
        size_t index;
    };
    static std::vector<Near> near;  // main thread only, kept from call to call
    near.clear();
    for (const LampRegistration& r : groups()) {
        const engine::Node3D* owner = r.owner.get();
        if (owner == nullptr || !owner->is_visible_in_tree()) continue;
        for (size_t i = 0; i < r.group.points.size(); ++i) {
            const float d = glm::distance(r.group.points[i], center);
            if (d <= radius) near.push_back({d, &r.group, i});
        }
    }
    // Nearest first, ties in registration order: the groups stand in one vector, in that order
    // (a library stable sort may take a buffer).
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.group != b.group) return std::less<>()(a.group, b.group);
        return a.index < b.index;
    });
    if (count >= 0 && near.size() > static_cast<size_t>(count)) near.resize(static_cast<size_t>(count));
    out.clear();
    const auto energy = static_cast<float>(NightAmbiance::lamp_energy(LIGHT_ENERGY)) * night_level;
    for (const Near& n : near) {
        const glm::vec3 p = n.group->points[n.index];
        out.push_back({p, p.y - ground_y, LampModels::light_color(n.group->sodium[n.index]), energy});
    }
}

void StreetLights::clear() { groups().clear(); }

}  // namespace game
