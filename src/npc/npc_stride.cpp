/*
 * Works out how fast a clip's planted foot moves by posing the skeleton through the clip, and
 * keeps the results in one shared map. A caller builds a key, has the rig measured under it once,
 * then asks for speeds by that key. A failed measurement is stored as 0, which the lookup turns
 * into a fixed default, so callers get a positive speed either way.
 */
#include "src/npc/npc_stride.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/anim/animation_player.h"
#include "engine/core/format.h"
#include "engine/scene3d/skeleton3d.h"

namespace game {

namespace {

// The transparent comparator lets a string_view be looked up without building a string.
std::map<std::string, NpcStride::Speeds, std::less<>>& speeds() {
    static std::map<std::string, NpcStride::Speeds, std::less<>> s;
    return s;
}

}  // namespace

std::string NpcStride::key(std::string_view animation_set, const engine::Skeleton3D& skeleton, std::string_view hips_bone) {
    const int hips = skeleton.find_bone(hips_bone);
    const double h = hips >= 0 ? skeleton.bone_global_rest(hips).origin.y : 1.0;
    // A string_view need not end in a null, so its length is passed along: "city" with hips at
    // 0.98 gives "city|0.980".
    return engine::format("%.*s|%.3f", static_cast<int>(animation_set.size()), animation_set.data(), h);
}

void NpcStride::ensure(const std::string& key, engine::anim::AnimationPlayer* player, engine::Skeleton3D* skeleton, double scale) {
    auto& s = speeds();
    if (s.contains(key)) return;
    // Stored even when both are 0, so a rig that fails is not measured again until clear(). The
    // first caller's scale stays with the key.
    s.emplace(key, Speeds{measure(player, skeleton, "npc/walking", scale), measure(player, skeleton, "npc/fleeing", scale)});
}

double NpcStride::speed(std::string_view key, std::string_view clip) {
    const auto& s = speeds();
    const bool fleeing = clip == "fleeing";
    if (const auto it = s.find(key); it != s.end()) {
        // A clip other than the two known ones yields 0 here and ends up with the WALKING default.
        const double v = fleeing ? it->second.fleeing : clip == "walking" ? it->second.walking : 0.0;
        if (v > 0.0) return v;
    }
    return fleeing ? FLEEING : WALKING;
}

const std::map<std::string, NpcStride::Speeds, std::less<>>& NpcStride::all() { return speeds(); }

void NpcStride::clear() { speeds().clear(); }

double NpcStride::measure(engine::anim::AnimationPlayer* player, engine::Skeleton3D* skeleton, std::string_view clip, double scale) {
    if (!player || !skeleton || !player->has_animation(clip)) return 0.0;
    const int feet[2] = {skeleton->find_bone(LEFT_FOOT), skeleton->find_bone(RIGHT_FOOT)};
    if (feet[0] < 0 || feet[1] < 0) return 0.0;
    const std::string before = player->current_animation();
    // 1. Both feet at 41 instants over one cycle, in skeleton space.
    player->play(clip, 0.0);
    const double length = player->current_animation_length();
    // Each return after play() has to give the player its former clip back, this early one
    // included.
    if (length <= 0.0) {
        player->stop();
        if (!before.empty()) player->play(before, 0.0);
        return 0.0;
    }
    std::array<std::array<glm::vec3, SAMPLES>, 2> at{};
    for (int i = 0; i < SAMPLES; ++i) {
        // The last sample, i = 40, lands on the full length, which fmod wraps to 0: it repeats the
        // first pose and closes the cycle.
        player->seek(std::fmod(i * length / (SAMPLES - 1), length), true);
        for (int f = 0; f < 2; ++f) at[static_cast<size_t>(f)][static_cast<size_t>(i)] = skeleton->bone_global_pose(feet[f]).origin;
    }
    player->stop();
    if (!before.empty()) player->play(before, 0.0);
    // 2. The ground: the lowest any foot comes.
    float low = at[0][0].y;
    for (const auto& foot : at) {
        for (const glm::vec3& p : foot) low = std::min(low, p.y);
    }
    // PLANTED is in metres and the poses are in skeleton units: at scale 0.01 the margin is 1.5
    // units. The floor on scale avoids a division by zero.
    const float top = low + static_cast<float>(PLANTED / std::max(scale, 0.001));
    // 3. The planted foot's moves, interval by interval.
    std::array<glm::vec2, SAMPLES - 1> moves{};
    int kept = 0;
    glm::vec2 sum(0.0f);
    for (int i = 0; i + 1 < SAMPLES; ++i) {
        // The lower foot at the interval's start is taken as the planted one; on a tie it is the
        // left.
        const auto& foot = at[at[1][static_cast<size_t>(i)].y < at[0][static_cast<size_t>(i)].y ? 1 : 0];
        const glm::vec3 a = foot[static_cast<size_t>(i)];
        const glm::vec3 b = foot[static_cast<size_t>(i + 1)];
        // Both ends must be near the ground, otherwise part of a swing would count as sliding.
        if (a.y > top || b.y > top) continue;
        const glm::vec2 m(b.x - a.x, b.z - a.z);
        moves[static_cast<size_t>(kept++)] = m;
        sum += m;
    }
    // 4. The slide axis.
    if (glm::dot(sum, sum) < 1e-10f) return 0.0;
    // The length test above keeps a zero vector, which has no direction, from being normalised.
    const glm::vec2 axis = glm::normalize(sum);
    // 5. Speeds along it.
    const double dt = length / (SAMPLES - 1);
    std::vector<double> v;
    v.reserve(static_cast<size_t>(kept));
    for (int i = 0; i < kept; ++i) {
        // Moves against the common direction come out negative and are dropped by the next test.
        const double s = glm::dot(moves[static_cast<size_t>(i)], axis) / dt;
        if (s > 0.05) v.push_back(s);
    }
    // 6. The median.
    if (static_cast<int>(v.size()) < LEAST) return 0.0;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper middle value: of 4 speeds, the third smallest. Scale
    // turns it into metres per second.
    return v[v.size() / 2] * scale;
}

}  // namespace game
