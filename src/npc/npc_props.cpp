/*
 * Builds a pedestrian's accessories as scene nodes and tells its arm pose where the hands go. The
 * accessories and dog models are loaded on first use into one process-wide cache, from which the
 * mesh, name and box queries also read. Sizes and distances come from the skeleton's rest pose, so
 * they do not depend on the animation playing. `attach` sorts each requested name into bone, hand,
 * pushed, bike, dog or leash handling, then joins leash and dog once both exist.
 */
#include "src/npc/npc_props.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animation_player.h"
#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/scene3d/bone_attachment3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/npc/npc_model_setup.h"
#include "src/services/instance_params.h"

namespace game {

namespace {

// The box is in the mesh's own frame. It stays at zero when no vertex positions were found for the
// accessory.
struct Accessory {
    std::shared_ptr<engine::Mesh> mesh;
    glm::vec3 lo{0.0f};
    glm::vec3 hi{0.0f};
};

// The two `read` flags record the attempt, not its success, so a model that fails to load is not
// requested again until `clear`. The transparent comparator lets `by_name` be searched with a
// string_view without building a string.
struct Meshes {
    bool read = false;
    std::map<std::string, Accessory, std::less<>> by_name;
    bool dog_read = false;
    std::shared_ptr<engine::assets::ModelScene> dog;  // the dog model, read once
};

Meshes& meshes() {
    static Meshes m;
    return m;
}

// Visits the descendants of `node`, not `node` itself. When two mesh nodes share a name, the one
// visited later replaces the earlier. The shared pointer keeps the mesh alive after the instanced
// tree is freed.
void collect(const engine::Node& node, Meshes& out) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        const engine::Node* c = node.child(i);
        if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(c); m && m->mesh()) out.by_name[m->name()].mesh = m->mesh();
        collect(*c, out);
    }
}

// The accessories model, instanced once to collect its meshes and their boxes, then freed.
const Meshes& accessories() {
    Meshes& m = meshes();
    if (m.read) return m;
    m.read = true;
    const auto scene = engine::assets::ModelLoader::load_now(NpcProps::ACCESSORIES);
    if (!scene) return m;
    if (const std::unique_ptr<engine::Node3D> tree = scene->instantiate()) collect(*tree, m);
    for (const engine::assets::ModelNode& n : scene->data().nodes) {
        const auto it = m.by_name.find(n.name);
        // Data nodes matter only if the instanced tree gave a mesh under the same name; the index
        // test also drops nodes without a mesh.
        if (it == m.by_name.end() || n.mesh < 0 || n.mesh >= static_cast<int>(scene->data().meshes.size())) continue;
        // `first` spans all surfaces of the mesh, so they merge into one box. It starts from a
        // real vertex: merging into the zero defaults would stretch the box of an off-centre mesh
        // to the origin.
        bool first = true;
        for (const engine::assets::ModelSurface& s : scene->data().meshes[static_cast<size_t>(n.mesh)].surfaces) {
            for (const glm::vec3 p : s.arrays.positions) {
                it->second.lo = first ? p : glm::min(it->second.lo, p);
                it->second.hi = first ? p : glm::max(it->second.hi, p);
                first = false;
            }
        }
    }
    return m;
}

glm::vec3 rest_at(const engine::Skeleton3D& s, int bone) { return s.bone_global_rest(bone).origin; }

// Adds the two segments instead of measuring straight from end to end, so an elbow bent in the
// rest pose does not shorten the arm: 0.30 m and 0.25 m give 0.55 m.
float reach_of(const engine::Skeleton3D& s, int upper, int lower, int end) {
    return glm::length(rest_at(s, lower) - rest_at(s, upper)) + glm::length(rest_at(s, end) - rest_at(s, lower));
}

glm::vec3 mirrored(glm::vec3 v) { return {-v.x, v.y, v.z}; }

// The accessories' shared material in the accessory's own colour; nullptr when unreadable.
std::shared_ptr<engine::Material> coloured(glm::vec4 colour) {
    if (!NpcModelSetup::material(NpcProps::MATERIAL)) return nullptr;
    engine::render::StandardMaterial s = NpcModelSetup::material_settings(NpcProps::MATERIAL);
    // The colour replaces the shared red, green and blue, but the alphas multiply: a shared alpha
    // of 0.5 with a colour alpha of 0.8 gives 0.4. Each call makes a new material, so one
    // pedestrian's colour does not reach another's.
    s.albedo_color = {colour.r, colour.g, colour.b, s.albedo_color.a * colour.a};
    return std::make_shared<engine::Material>(s);
}

// An accessory mesh node under `parent`, drawn with the shared material and its colour.
engine::MeshInstance3D* make_mesh(engine::Node3D& parent, std::string_view name, glm::vec4 colour, bool big) {
    auto* mi = parent.emplace_child<engine::MeshInstance3D>(std::string(name), NpcProps::mesh(name));
    if (const std::shared_ptr<engine::Material> material = coloured(colour)) mi->set_material_override(material);
    InstanceParams::set_param(*mi, "tint", colour);
    mi->set_visibility_range({0.0f, big ? NpcProps::BIG_RANGE : NpcProps::SMALL_RANGE, 0.0f, NpcProps::RANGE_MARGIN});
    mi->set_cast_shadows(big ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off);
    return mi;
}

const NpcProps::OnBone* on_bone(std::string_view name) {
    for (const NpcProps::OnBone& b : NpcProps::ON_BONE) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

std::optional<NpcArmPose::Side> hand_of(std::string_view name) {
    for (const auto& [n, side] : NpcProps::IN_HAND) {
        if (n == name) return side;
    }
    return std::nullopt;
}

// Any name other than "head" or "torso" falls through to the neck factor.
float fit_factor(const NpcProps::Fit& fit, std::string_view which) {
    if (which == "head") return fit.head;
    if (which == "torso") return fit.torso;
    return fit.neck;
}

// The dog beside the walker, in the model's frame so it turns and scales with the body.
engine::Node3D* make_dog(engine::Node3D& model, glm::vec4 colour) {
    Meshes& m = meshes();
    if (!m.dog_read) {
        m.dog_read = true;
        m.dog = engine::assets::ModelLoader::load_now(NpcProps::DOG_MODEL);
    }
    std::unique_ptr<engine::Node3D> dog;
    if (m.dog) dog = m.dog->instantiate();
    // Without a dog model an empty node stands in, so the caller still gets a node to return and
    // to put a collar on.
    if (!dog) dog = std::make_unique<engine::Node3D>();
    dog->set_name(std::string(NpcProps::DOG));
    dog->set_transform({glm::mat3(1.0f), NpcProps::DOG_OFFSET});
    // The model takes ownership; `d` is a plain pointer, valid as long as the model keeps the
    // node.
    engine::Node3D* d = model.add(std::move(dog));
    const std::shared_ptr<engine::Material> material = coloured(colour);
    NpcModelSetup::each_mesh(*d, [&](engine::MeshInstance3D& m) {
        if (material) m.set_material_override(material);
        InstanceParams::set_param(m, "tint", colour);
        m.set_visibility_range({0.0f, NpcProps::BIG_RANGE, 0.0f, NpcProps::RANGE_MARGIN});
        m.set_meta(NpcProps::MARK, true);
    });
    if (engine::anim::AnimationPlayer* player = NpcModelSetup::first_player(*d)) {
        for (const char* clip : {"walk", "idle"}) {
            if (const std::shared_ptr<engine::anim::Animation> a = player->animation(clip)) a->set_loop_mode(engine::anim::LoopMode::linear);
        }
    }
    return d;
}

// The collar marker: on the dog's head bone, or where a dog's neck would be.
engine::Node3D* make_collar(engine::Node3D& dog) {
    if (engine::Skeleton3D* s = NpcModelSetup::first_skeleton(dog); s && s->find_bone("head") >= 0) {
        return s->emplace_child<engine::BoneAttachment3D>(std::string(NpcProps::COLLAR), "head");
    }
    auto* marker = dog.emplace_child<engine::Node3D>(std::string(NpcProps::COLLAR));
    marker->set_position(NpcProps::COLLAR_AT);
    return marker;
}

}  // namespace

std::shared_ptr<engine::Mesh> NpcProps::mesh(std::string_view name) {
    const Meshes& m = accessories();
    const auto it = m.by_name.find(name);
    return it == m.by_name.end() ? nullptr : it->second.mesh;
}

std::vector<std::string> NpcProps::names() {
    std::vector<std::string> out;
    for (const auto& [name, a] : accessories().by_name) out.push_back(name);
    return out;
}

std::optional<std::pair<glm::vec3, glm::vec3>> NpcProps::bounds(std::string_view name) {
    const Meshes& m = accessories();
    const auto it = m.by_name.find(name);
    if (it == m.by_name.end()) return std::nullopt;
    // A known accessory without vertices still returns a box, of zero size; only an unknown name
    // gives none.
    return std::make_pair(it->second.lo, it->second.hi);
}

bool NpcProps::in_hand(std::string_view name) { return hand_of(name).has_value(); }

bool NpcProps::is_pushed(std::string_view name) { return name == BIKE || std::ranges::find(PUSHED, name) != PUSHED.end(); }

// A proportion whose bones are missing uses its reference length, hence a factor of 1. The clamps
// keep odd rigs from distorting accessories: a 0.25 m head gives 1.25, limited to 1.2, and with
// 0.34 m shoulders the neck factor is (1.2 + 1.0) / 2 = 1.1.
NpcProps::Fit NpcProps::fit(const engine::Skeleton3D& s) {
    const int head = RiderPose::bone(s, "Head");
    const int top = RiderPose::bone(s, "HeadTop_End");
    const int left = RiderPose::bone(s, "LeftArm");
    const int right = RiderPose::bone(s, "RightArm");
    const float h = head >= 0 && top >= 0 ? glm::length(rest_at(s, top) - rest_at(s, head)) : REF_HEAD;
    const float w = left >= 0 && right >= 0 ? glm::length(rest_at(s, right) - rest_at(s, left)) : REF_SHOULDERS;
    Fit f;
    f.head = std::clamp(h / REF_HEAD, 0.85f, 1.2f);
    f.torso = std::clamp(w / REF_SHOULDERS, 0.85f, 1.25f);
    f.neck = (f.head + f.torso) * 0.5f;
    return f;
}

float NpcProps::push_distance(const engine::Skeleton3D& s) {
    const int shoulder = RiderPose::bone(s, "RightArm");
    const int elbow = RiderPose::bone(s, "RightForeArm");
    const int hand = RiderPose::bone(s, "RightHand");
    if (shoulder < 0 || elbow < 0 || hand < 0) return PUSH_DEFAULT;
    const glm::vec3 a = rest_at(s, shoulder);
    const float reach = reach_of(s, shoulder, elbow, hand);
    const float drop = a.y - HANDLE.y;
    // Pythagoras with the arm at 88 % of its reach, which leaves the elbow bent. A shoulder at
    // height 1.4 and z 0 with a 0.6 m reach has a drop of 0.4, so flat = sqrt(0.528² - 0.4²),
    // about 0.34 m. The max avoids the root of a negative number when the grip is too far below.
    const float flat = std::sqrt(std::max(0.0f, 0.88f * reach * 0.88f * reach - drop * drop));
    return std::clamp(a.z + flat, 0.28f, 0.55f);
}

NpcProps::BikeFit NpcProps::bike_fit(const engine::Skeleton3D& s) {
    struct Arm {
        glm::vec3 shoulder;
        glm::vec3 grip;
    };
    std::array<Arm, 2> arms{};
    float reach = 0.0f;
    for (size_t i = 0; i < 2; ++i) {
        const bool left = i == 0;
        const int up = RiderPose::bone(s, left ? "LeftArm" : "RightArm");
        const int lo = RiderPose::bone(s, left ? "LeftForeArm" : "RightForeArm");
        const int end = RiderPose::bone(s, left ? "LeftHand" : "RightHand");
        // One missing arm bone on either side gives the default fit, scale 1 and z 0.4, with which
        // `attach` leaves the bike unshifted.
        if (up < 0 || lo < 0 || end < 0) return {};
        arms[i].shoulder = rest_at(s, up);
        reach = std::max(reach, reach_of(s, up, lo, end));
    }
    const float sy = (arms[0].shoulder.y + arms[1].shoulder.y) * 0.5f;
    // The grips come to 70 % of the arm's reach below the shoulders.
    const float k = std::clamp((sy - 0.7f * reach - 0.05f) / BIKE_LEFT.y, 0.8f, 1.15f);
    float z = 0.55f;
    for (size_t i = 0; i < 2; ++i) {
        const glm::vec3 grip = (i == 0 ? BIKE_LEFT : BIKE_RIGHT) * k + WRIST;
        const glm::vec3 sh = arms[i].shoulder;
        const float dy = sh.y - grip.y;
        const float dx = sh.x - grip.x;
        // The smaller distance wins so that both hands can reach. Both grips lie on the right
        // side, so the left arm also has to cross the body; its larger dx usually sets the limit.
        z = std::min(z, sh.z + std::sqrt(std::max(0.0f, 0.88f * reach * 0.88f * reach - dy * dy - dx * dx)));
    }
    return {k, std::clamp(z, 0.12f, 0.55f)};
}

std::vector<std::pair<std::string, engine::Node3D*>> NpcProps::attach(engine::Skeleton3D& skeleton, NpcArmPose* arm, engine::Node3D& model,
                                                                       const std::vector<std::pair<std::string, glm::vec4>>& props) {
    std::vector<std::pair<std::string, engine::Node3D*>> out;
    out.reserve(props.size() + 1);
    const Fit fits = fit(skeleton);
    engine::Node3D* leash = nullptr;
    engine::Node3D* dog = nullptr;
    for (const auto& [name, colour] : props) {
        engine::Node3D* node = nullptr;
        if (const OnBone* b = on_bone(name)) {
            const int bone = RiderPose::bone(skeleton, b->bone);
            // An accessory whose bone is missing is skipped and does not appear in the result.
            if (bone < 0) continue;
            auto* att = skeleton.emplace_child<engine::BoneAttachment3D>("att_" + name, std::string(PREFIX) + std::string(b->bone));
            auto* mi = make_mesh(*att, name, colour, false);
            // Upright and facing forward in the rest pose, then moving with the bone.
            const glm::mat3 unturn = glm::transpose(RiderPose::orthonormal(skeleton.bone_global_rest(bone).basis));
            mi->set_transform({unturn * fit_factor(fits, b->fit), glm::vec3(0.0f)});
            node = mi;
        } else if (const std::optional<NpcArmPose::Side> hand = hand_of(name)) {
            node = make_mesh(skeleton, name, colour, false);
            if (arm) arm->held.push_back({node, *hand, HELD_OFFSET, glm::mat3(1.0f)});
        } else if (std::ranges::find(PUSHED, name) != PUSHED.end()) {
            // Shifts the object so that its grip, at HANDLE.z in its own frame, lands at the push
            // distance. The default distance equals HANDLE.z, giving no shift.
            const float z = push_distance(skeleton) - HANDLE.z;
            node = make_mesh(skeleton, name, colour, true);
            node->set_position({0.0f, 0.0f, z});
            if (arm) {
                // The hands 2 cm inside the grip ends.
                arm->push_left = HANDLE + glm::vec3(-0.02f, 0.0f, z);
                arm->push_right = mirrored(HANDLE) + glm::vec3(0.02f, 0.0f, z);
                arm->mode = NpcArmPose::Mode::PUSH;
            }
        } else if (name == BIKE) {
            const BikeFit f = bike_fit(skeleton);
            // Scaling also moves the handlebar, from 0.4 to 0.4 * scale, so that amount is
            // subtracted to bring it to exactly f.z. The hand targets below use the same scale and
            // shift, and must change with them.
            const float at = f.z - 0.4f * f.scale;
            node = make_mesh(skeleton, name, colour, true);
            node->set_transform({glm::mat3(f.scale), {0.0f, 0.0f, at}});
            if (arm) {
                arm->push_left = BIKE_LEFT * f.scale + WRIST + glm::vec3(0.0f, 0.0f, at);
                arm->push_right = BIKE_RIGHT * f.scale + WRIST + glm::vec3(0.0f, 0.0f, at);
                arm->mode = NpcArmPose::Mode::PUSH;
            }
        } else if (name == DOG) {
            node = dog = make_dog(model, colour);
        } else if (name == LEASH) {
            node = leash = make_mesh(skeleton, name, colour, false);
            if (arm) arm->leash = leash;
        } else {
            continue;
        }
        out.emplace_back(name, node);
    }
    // Done after the loop because leash and dog may come in either order in `props`. Setting the
    // mode here also overrides a PUSH mode chosen in the loop.
    if (leash && dog && arm) {
        arm->leash_target = make_collar(*dog);
        arm->mode = NpcArmPose::Mode::LEASH;
    }
    return out;
}

// Also resets both read flags, so the next use loads the models again.
void NpcProps::clear() { meshes() = Meshes{}; }

}  // namespace game
