/*
 * Mixes the sampled values of weighted clips into nodes and skeleton bones, then calls the methods
 * keyed in the time the clips passed. Each advance() gathers instances, binds their clips, sums
 * samples into slots, writes the slots out and makes the calls last. Bindings are cached per clip
 * and refer to targets and slots by index, so all three containers have to be cleared together.
 * Slot sums are back at zero after each write.
 */
#include "engine/anim/animation_mixer.h"

#include <glm/glm.hpp>

#include "engine/anim/animation_call_target.h"
#include "engine/core/log.h"
#include "engine/scene3d/skeleton3d.h"

namespace engine::anim {
namespace {

constexpr float kCallWeight = 1e-4f;  // instances lighter than this call no method keys

}  // namespace

// A node that some track resolved to, with its casts done once; a pointer is null when the node is
// not of that type. The pointers dangle once the node is freed, so later updates must check ref
// before following them.
struct AnimationMixer::Target {
    ObjectRef<Node> ref;
    Skeleton3D* skeleton = nullptr;
    Node3D* node3d = nullptr;
    AnimationCallTarget* caller = nullptr;
    uint32_t bones_revision = 0;
    bool alive = false;  // this update
};

// Weighted sums for one node or bone, shared by the value tracks of all bound clips that address
// it. Weights are kept per channel because a clip may animate rotation alone, and a channel
// without weight must not be written.
struct AnimationMixer::Slot {
    int target = -1;
    int bone = -1;  // -1: the node itself
    BonePose rest;
    glm::vec3 position{0.0f};
    glm::vec4 rotation{0.0f};
    glm::vec3 scale{0.0f};
    float position_weight = 0;
    float rotation_weight = 0;
    float scale_weight = 0;
};

struct AnimationMixer::Binding {
    uint32_t revision = 0;
    // Per track: the slot of a value track or the target of a method track, -1 for none.
    std::vector<int> links;
    // The value tracks that reach a slot, in track order.
    struct ValueLink {
        int track = 0;
        int slot = 0;
        TrackType type = TrackType::position;
    };
    std::vector<ValueLink> values;
    std::vector<int> method_tracks;  // the tracks whose keys call a target
};

namespace {

// The values of one clip instance, sampled then mixed at once: one buffer for every mixer
// stays in the nearest cache. Main thread only; grown when a longer clip is bound.
std::vector<glm::vec4>& sample_scratch() {
    static std::vector<glm::vec4> buffer;
    return buffer;
}

}  // namespace

AnimationMixer::AnimationMixer(std::string name) : Node(std::move(name)) {
    instances_.reserve(16);
    set_process_priority(PROCESS_PRIORITY);
    set_process(true);
}

// Defaulted here, where Binding is a complete type, as destroying a unique_ptr to it requires.
AnimationMixer::~AnimationMixer() = default;

bool AnimationMixer::add_animation_library(std::string_view name, std::shared_ptr<AnimationLibrary> library) {
    if (!library || name.find('/') != std::string_view::npos) return false;
    for (LibraryEntry& e : libraries_) {
        if (e.name == name) {
            e.library = std::move(library);
            return true;
        }
    }
    libraries_.push_back(LibraryEntry{std::string(name), std::move(library)});
    return true;
}

void AnimationMixer::remove_animation_library(std::string_view name) {
    std::erase_if(libraries_, [name](const LibraryEntry& e) { return e.name == name; });
}

std::shared_ptr<AnimationLibrary> AnimationMixer::animation_library(std::string_view name) const {
    for (const LibraryEntry& e : libraries_) {
        if (e.name == name) return e.library;
    }
    return nullptr;
}

std::vector<std::string> AnimationMixer::animation_library_names() const {
    std::vector<std::string> names;
    for (const LibraryEntry& e : libraries_) names.push_back(e.name);
    return names;
}

bool AnimationMixer::has_animation(std::string_view full_name) const { return find_animation(full_name) != nullptr; }

std::shared_ptr<Animation> AnimationMixer::animation(std::string_view full_name) const {
    // The first slash splits the name: "mixamo/walk" looks for "walk" in the library "mixamo",
    // while a name without a slash is looked up whole in the library with the empty name.
    const size_t slash = full_name.find('/');
    const std::string_view lib = slash == std::string_view::npos ? std::string_view{} : full_name.substr(0, slash);
    const std::string_view clip = slash == std::string_view::npos ? full_name : full_name.substr(slash + 1);
    for (const LibraryEntry& e : source().libraries_) {
        if (e.name == lib) return e.library->animation(clip);
    }
    return nullptr;
}

Animation* AnimationMixer::find_animation(std::string_view full_name) const {
    // AnimationLibrary::animation copies a shared pointer, which does not allocate.
    return animation(full_name).get();
}

std::vector<std::string> AnimationMixer::animation_names() const {
    std::vector<std::string> names;
    for (const LibraryEntry& e : source().libraries_) {
        for (const std::string& clip : e.library->animation_names()) {
            names.push_back(e.name.empty() ? clip : e.name + "/" + clip);
        }
    }
    return names;
}

void AnimationMixer::set_root_node(std::string path) {
    root_path_ = std::move(path);
    clear_caches();
}

// Drops every resolved index; the next apply() binds again. A node's slot then takes its rest from
// the transform the node has at that time, a bone's from the skeleton's rest.
void AnimationMixer::clear_caches() {
    bindings_.clear();
    targets_.clear();
    slots_.clear();
}

void AnimationMixer::_process(double delta) {
    if (active_) advance(delta);
}

void AnimationMixer::advance(double delta) {
    instances_.clear();
    _collect(delta);
    // A false result means that a called method freed this mixer, so no member may be touched
    // after it.
    if (apply()) _after_apply();
}

// Keeps the cursor's address, so the cursor must stay in place until apply() has finished. Cursors
// without a clip are dropped because apply() dereferences the clip of each instance.
void AnimationMixer::add_instance(const ClipCursor& cursor, float weight, bool calls) {
    if (!cursor.clip()) return;
    instances_.push_back(Instance{cursor.clip(), &cursor, weight, calls});
}

Node* AnimationMixer::resolve_root() const {
    const AnimationMixer& src = source();
    return src.get_node(src.root_path_);
}

int AnimationMixer::target_index(Node* node) {
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].ref.object_id() == node->instance_id()) return static_cast<int>(i);
    }
    Target t;
    t.ref = node;
    t.skeleton = dynamic_cast<Skeleton3D*>(node);
    t.node3d = dynamic_cast<Node3D*>(node);
    t.caller = dynamic_cast<AnimationCallTarget*>(node);
    t.bones_revision = t.skeleton ? t.skeleton->bones_revision() : 0;
    targets_.push_back(t);
    return static_cast<int>(targets_.size()) - 1;
}

// For a slot that exists already, `rest` is ignored. A node thus keeps the transform it had when
// first bound, even though a clip bound later passes in the node's current, already animated
// transform.
int AnimationMixer::slot_index(int target, int bone, const BonePose& rest) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].target == target && slots_[i].bone == bone) return static_cast<int>(i);
    }
    Slot s;
    s.target = target;
    s.bone = bone;
    s.rest = rest;
    slots_.push_back(s);
    return static_cast<int>(slots_.size()) - 1;
}

AnimationMixer::Binding& AnimationMixer::binding_for(const Animation& clip) {
    // Keyed by serial, not address, so a new clip at a freed clip's address cannot pick up old
    // links.
    auto& entry = bindings_[clip.serial()];
    if (entry && entry->revision == clip.revision()) return *entry;
    if (!entry) entry = std::make_unique<Binding>();
    Binding& b = *entry;
    b.revision = clip.revision();
    b.links.assign(static_cast<size_t>(clip.track_count()), -1);
    b.values.clear();
    // accumulate() indexes this buffer by track number, so it needs an entry for every track of
    // the longest bound clip.
    if (sample_scratch().size() < static_cast<size_t>(clip.track_count())) {
        sample_scratch().resize(static_cast<size_t>(clip.track_count()));
    }
    b.method_tracks.clear();
    Node* root = resolve_root();
    // The revision is already stored, so tracks left at -1 here or below are not looked up again
    // until it changes or the caches are cleared.
    if (!root) return b;
    for (int i = 0; i < clip.track_count(); ++i) {
        const TrackPath& path = clip.track_path(i);
        Node* node = root->get_node(path.node);
        if (!node) continue;
        const int target = target_index(node);
        // Taken after target_index(), whose push_back may move the targets; slot_index() below
        // grows only slots_.
        const Target& t = targets_[static_cast<size_t>(target)];
        if (clip.track_type(i) == TrackType::method) {
            if (t.caller) {
                b.links[static_cast<size_t>(i)] = target;
                b.method_tracks.push_back(i);
            }
            continue;
        }
        if (!path.bone.empty()) {
            const int bone = t.skeleton ? t.skeleton->find_bone(path.bone) : -1;
            if (bone >= 0) b.links[static_cast<size_t>(i)] = slot_index(target, bone, t.skeleton->bone_rest(bone));
        } else if (t.node3d) {
            b.links[static_cast<size_t>(i)] = slot_index(target, -1, BonePose::from_transform(t.node3d->transform()));
        }
        if (const int slot = b.links[static_cast<size_t>(i)]; slot >= 0) b.values.push_back({i, slot, clip.track_type(i)});
    }
    return b;
}

void AnimationMixer::accumulate(const Instance& inst, const Binding& binding) {
    const Animation& clip = *inst.clip;
    std::vector<glm::vec4>& samples = sample_scratch();
    // Rotations are summed and normalised once per bone: each need not be a unit on its own.
    clip.sample_all(inst.cursor->time(), samples, false);
    const float w = inst.weight;
    for (const Binding::ValueLink& link : binding.values) {
        Slot& s = slots_[static_cast<size_t>(link.slot)];
        if (!all_alive_ && !targets_[static_cast<size_t>(s.target)].alive) continue;
        const glm::vec4 v = samples[static_cast<size_t>(link.track)];
        switch (link.type) {
        case TrackType::position:
            s.position += w * glm::vec3(v);
            s.position_weight += w;
            break;
        case TrackType::scale:
            s.scale += w * glm::vec3(v);
            s.scale_weight += w;
            break;
        case TrackType::rotation: {
            // Same hemisphere as the rest, so that opposite signs do not cancel.
            const glm::quat r = s.rest.rotation;
            // q and -q are the same rotation, so only the sample's sign is flipped and the weight
            // still grows by w. With a rest of (0, 0, 0, 1), samples (0, 0, 0, 1) and (0, 0, 0,
            // -1) at 0.5 each sum to (0, 0, 0, 1) instead of zero.
            const float side = v.x * r.x + v.y * r.y + v.z * r.z + v.w * r.w < 0.0f ? -w : w;
            s.rotation += side * v;
            s.rotation_weight += w;
            break;
        }
        case TrackType::method:
            break;
        }
    }
}

void AnimationMixer::write_slots() {
    for (Slot& s : slots_) {
        const bool any = s.position_weight > 0 || s.rotation_weight > 0 || s.scale_weight > 0;
        if (any && targets_[static_cast<size_t>(s.target)].alive) {
            const Target& t = targets_[static_cast<size_t>(s.target)];
            // Starts from the current pose, so channels that received no weight keep their values.
            BonePose pose = s.bone >= 0 ? t.skeleton->bone_pose(s.bone) : BonePose::from_transform(t.node3d->transform());
            // Weight short of 1 is made up by the rest; more than 1 is normalised.
            if (s.position_weight > 0) {
                // Weights 0.25 and 0.5 with x of 4 and 2 sum to 2 at weight 0.75; a rest x of 8
                // adds 0.25 * 8, giving 4. Two weights of 1 with the same values sum to 6 and are
                // divided by 2, giving 3.
                pose.position = s.position_weight >= 1 ? s.position / s.position_weight
                                                       : s.position + (1 - s.position_weight) * s.rest.position;
            }
            if (s.scale_weight > 0) {
                pose.scale = s.scale_weight >= 1 ? s.scale / s.scale_weight : s.scale + (1 - s.scale_weight) * s.rest.scale;
            }
            if (s.rotation_weight > 0) {
                glm::vec4 q = s.rotation;
                if (s.rotation_weight < 1) {
                    const glm::quat r = s.rest.rotation;
                    // The rest needs no sign check of its own, since accumulate() turned each
                    // sample to its side.
                    q += (1 - s.rotation_weight) * glm::vec4(r.x, r.y, r.z, r.w);
                }
                const float len = glm::length(q);
                // The quat constructor takes w first, unlike the vec4. A sum too short to
                // normalise leaves the current rotation in place.
                if (len > 1e-8f) pose.rotation = glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
            }
            if (s.bone >= 0) t.skeleton->set_bone_pose(s.bone, pose);
            else t.node3d->set_transform(pose.to_transform());
        }
        s.position = glm::vec3(0.0f);
        s.rotation = glm::vec4(0.0f);
        s.scale = glm::vec3(0.0f);
        s.position_weight = s.rotation_weight = s.scale_weight = 0;
    }
}

void AnimationMixer::call_methods(const Instance& inst, const Binding& binding) {
    const Animation& clip = *inst.clip;
    const ClipCursor& cursor = *inst.cursor;
    // Held in a local so that the check after a call reads nothing from a mixer that may be gone;
    // calls_stale_ is a member and must be tested second.
    const ObjectId self = instance_id();
    for (const int i : binding.method_tracks) {
        const int link = binding.links[static_cast<size_t>(i)];
        for (int s = 0; s < cursor.span_count(); ++s) {
            const TimeSpan span = cursor.span(s);
            const int keys = clip.key_count(i);
            if (span.from <= span.to) {
                // Forward: the key at `from` counts, the one at `to` only with include_end. With
                // keys at 0, 0.5 and 1, a span from 0.5 to 1 without include_end calls just the
                // key at 0.5, leaving 1 to a span that starts there.
                for (int k = clip.first_key_at_or_after(i, span.from); k < keys; ++k) {
                    const double t = clip.key_time(i, k);
                    if (t > span.to || (t == span.to && !span.include_end)) break;
                    Target& target = targets_[static_cast<size_t>(link)];
                    // Checked before each call, since an earlier one may have freed the node that
                    // caller points into.
                    if (!target.ref.alive()) break;
                    target.caller->animation_call(clip.method_key(i, k).method, clip.method_key(i, k).args);
                    // A call may free this mixer or change what it plays: stop there.
                    if (!Object::from_id(self) || calls_stale_) return;
                }
            } else {
                // Backward: the search gives the first key at or after `from`, so one less starts
                // strictly before it. With keys at 0, 0.5 and 1, a span from 1 to 0.5 with
                // include_end starts at index 1 and calls only the key at 0.5.
                for (int k = clip.first_key_at_or_after(i, span.from) - 1; k >= 0; --k) {
                    const double t = clip.key_time(i, k);
                    if (t < span.to || (t == span.to && !span.include_end)) break;
                    Target& target = targets_[static_cast<size_t>(link)];
                    if (!target.ref.alive()) break;
                    target.caller->animation_call(clip.method_key(i, k).method, clip.method_key(i, k).args);
                    if (!Object::from_id(self) || calls_stale_) return;
                }
            }
        }
    }
}

bool AnimationMixer::apply() {
    if (instances_.empty()) return true;
    // A skeleton whose bones changed invalidates every bone index bound.
    for (const Target& t : targets_) {
        if (t.skeleton && t.ref.alive() && t.skeleton->bones_revision() != t.bones_revision) {
            clear_caches();
            // Needed: clear_caches() has just emptied the vector this loop walks.
            break;
        }
    }
    // All clips are bound before anything is summed, because binding can add targets and slots.
    // The alive flags come after it, as a new target starts with its flag false and would be
    // skipped.
    for (const Instance& inst : instances_) binding_for(*inst.clip);
    all_alive_ = true;
    for (Target& t : targets_) {
        t.alive = t.ref.alive();
        all_alive_ = all_alive_ && t.alive;
    }
    for (const Instance& inst : instances_) {
        if (inst.weight > 0) accumulate(inst, *bindings_[inst.clip->serial()]);
    }
    // Written before the calls, so that called methods find the nodes in their new pose.
    write_slots();
    calls_stale_ = false;
    const ObjectId self = instance_id();
    for (size_t i = 0; i < instances_.size(); ++i) {
        // A copy, so that inst itself stays valid if a called method changes instances_.
        const Instance inst = instances_[i];
        if (!inst.calls || inst.weight <= kCallWeight || inst.cursor->span_count() == 0) continue;
        const Binding& binding = *bindings_[inst.clip->serial()];
        if (binding.method_tracks.empty()) continue;
        call_methods(inst, binding);
        if (!Object::from_id(self)) return false;
        if (calls_stale_) break;
    }
    // The instances point at cursors owned elsewhere, so they are not kept past the update.
    instances_.clear();
    return true;
}

}  // namespace engine::anim
