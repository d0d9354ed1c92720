// The runner's check that a character is animated: skeleton, skins, limbs, the clip in play
// and the limbs' motion over a quarter of a second.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/anim/animation_player.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/essais/contracts/animated_character.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/surface_height.h"

namespace game {

namespace {

// Degrees in one radian, 180 / π.
constexpr double DEGREES = 57.29577951308232;

// The first bone named `suffix` or ending with it right after '_' or ':'.
int find_bone_suffix(const engine::Skeleton3D& sk, std::string_view suffix) {
    for (int b = 0; b < sk.bone_count(); ++b) {
        const std::string& n = sk.bone_name(b);
        if (n == suffix) return b;
        // The name must be strictly longer than the suffix, so there is a character before it to
        // read. With "LeftArm", "rig_LeftArm" matches and "rigLeftArm" does not.
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const char before = n[n.size() - suffix.size() - 1];
            if (before == '_' || before == ':') return b;
        }
    }
    return -1;
}

// Adds to the caller's two counters over the whole subtree, so they must start at zero. A mesh
// marked as an accessory is left out, but its children are still visited.
void count_skins(const engine::Node& n, const engine::Skeleton3D* sk, int& skinned, int& bound) {
    if (const auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(&n);
        mesh && mesh->skin() && !n.has_meta("pnj_accessoire")) {
        ++skinned;
        if (mesh->skeleton() == sk) ++bound;
    }
    for (const auto& c : n.get_children()) count_skins(*c, sk, skinned, bound);
}

// The first skinned mesh under `n` (itself included) bound to `sk`, accessories aside.
const engine::MeshInstance3D* skinned_mesh(const engine::Node& n, const engine::Skeleton3D* sk) {
    // The search is depth first and a node comes before its children. An accessory is passed over
    // itself, yet a mesh below it can still be returned.
    if (const auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(&n);
        mesh && mesh->skin() && mesh->skeleton() == sk && !n.has_meta("pnj_accessoire")) {
        return mesh;
    }
    for (const auto& c : n.get_children()) {
        if (const engine::MeshInstance3D* found = skinned_mesh(*c, sk)) return found;
    }
    return nullptr;
}

// The joint of `skin` that follows the bone named `suffix` (as find_bone_suffix); -1 for none.
int joint_of(const engine::Skin& skin, std::string_view suffix) {
    // The result is a position in the skin's own list of binds, which is also the index into the
    // bone palette. It is not the skeleton's bone number, so the two must not be mixed.
    for (size_t j = 0; j < skin.binds.size(); ++j) {
        const std::string& n = skin.binds[j].bone;
        if (n == suffix) return static_cast<int>(j);
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const char before = n[n.size() - suffix.size() - 1];
            if (before == '_' || before == ':') return static_cast<int>(j);
        }
    }
    return -1;
}

// Where joint j's bone stood in the mesh's space when the mesh was bound.
glm::vec3 bind_origin(const engine::Skin& skin, int j) {
    // The inverse bind matrix goes from mesh space to the bone's space. Inverting it goes back,
    // and its last column is then the bone's origin in the mesh.
    return glm::vec3(glm::inverse(skin.binds[static_cast<size_t>(j)].inverse_bind)[3]);
}

double angle_between(glm::quat a, glm::quat b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
    // matters because rounding could push the product just above it and make the arc cosine NaN. A
    // product of 0.7071 gives 45°, doubled to 90°.
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return 2.0 * std::acos(d) * DEGREES;
}

}  // namespace

engine::Task<void> ScenarioLauncher::_check_animated(engine::Node& character, engine::Node* model_root,
                                                     std::vector<std::string> expected, std::string who,
                                                     double min_motion) {
    // Taken before the wait below, during which the character can be freed; the raw pointers must
    // not be used after it.
    const engine::ObjectRef<engine::Node> ref(&character);
    const engine::ObjectRef<engine::Node> model_ref(model_root);
    const auto* animated = dynamic_cast<const AnimatedCharacter*>(&character);
    engine::Skeleton3D* sk = animated ? animated->skeleton() : nullptr;
    engine::anim::AnimationPlayer* player = animated ? animated->anim_player() : nullptr;
    const char* w = who.c_str();
    // Everything further down dereferences both, so a failure here ends the check.
    if (!_check(sk && player, engine::format("%ssquelette et lecteur d'animation présents", w))) co_return;
    int skinned = 0;
    int bound = 0;
    if (model_root) count_skins(*model_root, sk, skinned, bound);
    // Without a model root both counts stay at zero and this fails. With 3 skinned meshes and 2
    // bound it fails too, since one would not follow the animated skeleton. The later checks run
    // either way.
    _check(skinned > 0 && bound == skinned, engine::format("%smaillages reliés au squelette animé (%d sur %d)", w, bound, skinned));
    const int arm = find_bone_suffix(*sk, "LeftArm");
    const int leg = find_bone_suffix(*sk, "LeftUpLeg");
    if (!_check(arm >= 0 && leg >= 0, engine::format("%sos du bras et de la jambe trouvés", w))) co_return;
    const engine::ObjectRef<engine::Skeleton3D> sk_ref(sk);
    const engine::ObjectRef<engine::anim::AnimationPlayer> player_ref(player);
    const glm::quat rest = sk->bone_rest(arm).rotation;
    const glm::quat arm0 = sk->bone_pose(arm).rotation;
    const glm::quat leg0 = sk->bone_pose(leg).rotation;
    // The poses on either side of this wait are all that is compared: a limb that swings out and
    // returns to the same angle within it shows no motion.
    co_await _wait_sim(0.25);
    if (!ref || !sk_ref || !player_ref) {
        _fail(engine::format("%spersonnage disparu pendant la mesure", w));
        co_return;
    }
    const glm::quat arm1 = sk_ref->bone_pose(arm).rotation;
    const glm::quat leg1 = sk_ref->bone_pose(leg).rotation;
    const double from_rest = angle_between(arm1, rest);
    // The larger of the two counts, so a clip that moves just one limb still passes: 4° for the
    // arm and 12° for the leg give 12°.
    const double motion = std::max(angle_between(arm0, arm1), angle_between(leg0, leg1));
    const std::string& current = player_ref->current_animation();
    _waiting_for(engine::format("%sanimation %s (lecture %s), bras à %.0f° du repos, %.1f° de mouvement en 0,25 s", w,
                                current.c_str(), player_ref->is_playing() ? "true" : "false", from_rest, motion));
    std::vector<std::string> playing;
    // A character that gives its own list of clips is judged by that list alone, even an empty
    // one. The player's current clip is used when there is no such list, and then only if it is
    // playing.
    if (auto own = dynamic_cast<const AnimatedCharacter*>(ref.get())->playing_clips()) {
        playing = std::move(*own);
    } else if (player_ref->is_playing()) {
        playing.push_back(current);
    }
    // One clip in common is enough; the other expected names are alternatives.
    const bool expected_plays = std::any_of(playing.begin(), playing.end(), [&](const std::string& c) {
        return std::find(expected.begin(), expected.end(), c) != expected.end();
    });
    _check(expected_plays, engine::format("%sanimation en cours : %s (attendu %s)", w, engine::join(playing, ", ").c_str(),
                                          engine::join(expected, "/").c_str()));
    // Taken from the second pose, against the skeleton's rest rotation of the same bone. A
    // character left in its rest pose measures 0° here even if a clip is reported as playing.
    _check(from_rest > 10.0, engine::format("%sbras hors de la pose de repos (%.0f°) : personnage pas en T", w, from_rest));
    // A caller that passes zero or less skips the motion test, which suits a clip that holds
    // still.
    if (min_motion > 0.0) {
        _check(motion > min_motion, engine::format("%sles membres bougent (%.1f° en 0,25 s)", w, motion));
    }
}

bool ScenarioLauncher::_check_posed(const engine::Node& character, std::string_view label) {
    const std::string l(label);
    const auto* animated = dynamic_cast<const AnimatedCharacter*>(&character);
    const engine::Skeleton3D* sk = animated ? animated->skeleton() : nullptr;
    const engine::MeshInstance3D* mesh = sk ? skinned_mesh(character, sk) : nullptr;
    const int arm = mesh ? joint_of(*mesh->skin(), "LeftArm") : -1;
    const int fore = mesh ? joint_of(*mesh->skin(), "LeftForeArm") : -1;
    const std::span<const glm::mat4> palette = mesh ? mesh->bone_palette() : std::span<const glm::mat4>{};
    // Any missing link ends here: no skeleton or mesh leaves both joints at -1 and the palette
    // empty. The sign is tested before the cast to an unsigned size, and the larger index covers
    // both palette reads below.
    if (arm < 0 || fore < 0 || static_cast<size_t>(std::max(arm, fore)) >= palette.size()) {
        return _check(false, engine::format("%s : maillage relié au squelette, avec le bras", l.c_str()));
    }
    // The palette is what the renderer deforms the mesh with: it takes each joint from where
    // the mesh was bound (the rest pose) to where this frame draws it.
    const glm::vec3 bound_arm = bind_origin(*mesh->skin(), arm);
    const glm::vec3 bound_fore = bind_origin(*mesh->skin(), fore);
    // Subtracting the two drawn joints leaves the direction from arm to forearm, so a shift common
    // to both cancels out and only the turn away from the bound direction counts.
    const glm::vec3 drawn = glm::vec3(palette[static_cast<size_t>(fore)] * glm::vec4(bound_fore, 1.0F)) -
                            glm::vec3(palette[static_cast<size_t>(arm)] * glm::vec4(bound_arm, 1.0F));
    const glm::vec3 rest = bound_fore - bound_arm;
    const float lengths = glm::length(drawn) * glm::length(rest);
    // A bound arm along (1, 0, 0) drawn along (0, -1, 0) has a product of 0, so 90°, and passes.
    // If either length is close to zero there is no direction to compare; the angle is set to 0
    // and the check fails instead of dividing by zero. The clamp keeps rounding from taking the
    // cosine out of range.
    const double off = lengths > 1e-8F ? std::acos(std::clamp(glm::dot(drawn, rest) / lengths, -1.0F, 1.0F)) * DEGREES : 0.0;
    return _check(off > 20.0, engine::format("%s : bras dessiné à %.0f° de la pose de repos", l.c_str(), off));
}

double ScenarioLauncher::_drawn_ground(glm::vec3 p) {
    // The plan position is (x, z), as y is the height, and y is passed as the level to look from.
    return SurfaceHeight::at_or_below(glm::dvec2(p.x, p.z), p.y);
}

}  // namespace game
