/*
 * Keeps a bone hierarchy in parallel vectors indexed by bone and turns local poses into
 * skeleton-space globals, final poses and skin matrices. Setters write the local pose and lower
 * `dirty_from_`; globals are brought up to date from that bone on when read. Once a frame
 * `run_pose_pass` lets the active stages edit the pose, stores the outcome as the final pose, then
 * restores what animation had set. All of it relies on a parent's index being lower than its
 * children's.
 */
#include "engine/scene3d/skeleton3d.h"

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene3d/bone_attachment3d.h"
#include "engine/scene3d/skeleton_modifier3d.h"

namespace engine {
namespace {

// Returned by reference for a bad index, so they need static lifetime: a temporary would dangle in
// the caller.
const std::string kNoName;
const BonePose kNoPose;
const Transform3D kNoTransform;

}  // namespace

Skeleton3D::Skeleton3D(std::string name) : Node3D(std::move(name)) {
    set_process_priority(POSE_PASS_PRIORITY);
    set_process(true);
}

Skeleton3D::~Skeleton3D() = default;

// Requiring an existing parent is what keeps parents ahead of children, since the new bone always
// gets the highest index. A refused bone leaves the vectors untouched; an accepted one must grow
// all nine, as they share the index.
int Skeleton3D::add_bone(std::string_view name, int parent, const BonePose& rest) {
    if (name.empty() || find_bone(name) >= 0) return -1;
    if (parent < -1 || parent >= bone_count()) return -1;
    names_.emplace_back(name);
    parents_.push_back(parent);
    rest_.push_back(rest);
    pose_.push_back(rest);
    pass_backup_.push_back(rest);
    global_.emplace_back();
    final_.emplace_back();
    inverse_rest_.emplace_back();
    // Identity, so skin matrices read before the first pass leave vertices where they were bound.
    skin_.emplace_back(1.0f);
    const int index = bone_count() - 1;
    mark_dirty(index);
    rest_dirty_ = true;
    // `final_` now holds an entry no pass has filled, so `bone_final_pose` falls back to the
    // current pose until the next one.
    final_valid_ = false;
    ++bones_revision_;
    return index;
}

int Skeleton3D::find_bone(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& Skeleton3D::bone_name(int bone) const {
    return has_bone(bone) ? names_[static_cast<size_t>(bone)] : kNoName;
}

int Skeleton3D::bone_parent(int bone) const {
    return has_bone(bone) ? parents_[static_cast<size_t>(bone)] : -1;
}

void Skeleton3D::clear_bones() {
    names_.clear();
    parents_.clear();
    rest_.clear();
    pose_.clear();
    pass_backup_.clear();
    global_.clear();
    final_.clear();
    inverse_rest_.clear();
    skin_.clear();
    dirty_from_ = 0;
    final_valid_ = false;
    ++bones_revision_;
}

const BonePose& Skeleton3D::bone_rest(int bone) const {
    return has_bone(bone) ? rest_[static_cast<size_t>(bone)] : kNoPose;
}

// Leaves the current pose alone. The rest only enters the skin matrices, and `rest_dirty_` keeps
// the next pass from taking its early exit.
void Skeleton3D::set_bone_rest(int bone, const BonePose& rest) {
    if (!has_bone(bone)) return;
    rest_[static_cast<size_t>(bone)] = rest;
    rest_dirty_ = true;
}

Transform3D Skeleton3D::bone_global_rest(int bone) const {
    if (!has_bone(bone)) return kNoTransform;
    Transform3D t = rest_[static_cast<size_t>(bone)].to_transform();
    // Climbs to the root, putting each ancestor on the left. Nothing is cached, so the cost grows
    // with the bone's depth.
    for (int p = parents_[static_cast<size_t>(bone)]; p >= 0; p = parents_[static_cast<size_t>(p)]) {
        t = rest_[static_cast<size_t>(p)].to_transform() * t;
    }
    return t;
}

const BonePose& Skeleton3D::bone_pose(int bone) const {
    return has_bone(bone) ? pose_[static_cast<size_t>(bone)] : kNoPose;
}

void Skeleton3D::set_bone_pose(int bone, const BonePose& pose) {
    if (!has_bone(bone)) return;
    pose_[static_cast<size_t>(bone)] = pose;
    mark_dirty(bone);
}

void Skeleton3D::set_bone_pose_position(int bone, glm::vec3 position) {
    if (!has_bone(bone)) return;
    pose_[static_cast<size_t>(bone)].position = position;
    mark_dirty(bone);
}

void Skeleton3D::set_bone_pose_rotation(int bone, glm::quat rotation) {
    if (!has_bone(bone)) return;
    pose_[static_cast<size_t>(bone)].rotation = rotation;
    mark_dirty(bone);
}

void Skeleton3D::set_bone_pose_scale(int bone, glm::vec3 scale) {
    if (!has_bone(bone)) return;
    pose_[static_cast<size_t>(bone)].scale = scale;
    mark_dirty(bone);
}

void Skeleton3D::reset_bone_pose(int bone) {
    if (!has_bone(bone)) return;
    set_bone_pose(bone, rest_[static_cast<size_t>(bone)]);
}

void Skeleton3D::reset_bone_poses() {
    pose_ = rest_;
    dirty_from_ = 0;
    pose_edited_ = true;
}

// The reference points into `global_`, which later pose changes and passes rewrite; copy the value
// to keep it.
const Transform3D& Skeleton3D::bone_global_pose(int bone) const {
    if (!has_bone(bone)) return kNoTransform;
    if (dirty_from_ <= bone) update_globals(bone);
    return global_[static_cast<size_t>(bone)];
}

void Skeleton3D::set_bone_global_pose(int bone, const Transform3D& global) {
    if (!has_bone(bone)) return;
    const int parent = parents_[static_cast<size_t>(bone)];
    // Takes the parent's global out of the target. With an unrotated, unscaled parent at x = 2 and
    // a target at x = 5, the local position becomes x = 3.
    const Transform3D local = parent >= 0 ? bone_global_pose(parent).inverse() * global : global;
    set_bone_pose(bone, BonePose::from_transform(local));
}

const Transform3D& Skeleton3D::bone_final_pose(int bone) const {
    if (!has_bone(bone)) return kNoTransform;
    return final_valid_ ? final_[static_cast<size_t>(bone)] : bone_global_pose(bone);
}

std::vector<int> Skeleton3D::bind_skin(const Skin& skin) const {
    std::vector<int> joints;
    joints.reserve(skin.binds.size());
    for (const SkinBind& b : skin.binds) joints.push_back(find_bone(b.bone));
    return joints;
}

void Skeleton3D::skin_palette(const Skin& skin, std::span<const int> joint_bones,
                              std::span<glm::mat4> out) const {
    // The shortest of the three bounds the loop, so matrices in `out` beyond it keep their old
    // contents.
    const size_t n = std::min({out.size(), joint_bones.size(), skin.binds.size()});
    for (size_t j = 0; j < n; ++j) {
        const int bone = joint_bones[j];
        out[j] = has_bone(bone) ? bone_final_pose(bone).to_mat4() * skin.binds[j].inverse_bind
                                : glm::mat4(1.0f);
    }
}

void Skeleton3D::find_children() {
    // The cached raw pointers are only good for the child list they were taken from, so this must
    // run before either list is used.
    if (found_at_ == children_revision()) return;
    stages_.clear();
    attachments_.clear();
    for (const auto& child : get_children()) {
        if (auto* stage = dynamic_cast<SkeletonModifier3D*>(child.get())) stages_.push_back(stage);
        if (auto* attachment = dynamic_cast<BoneAttachment3D*>(child.get())) attachments_.push_back(attachment);
    }
    found_at_ = children_revision();
}

// Order matters: stages edit `pose_` and read globals, the result is saved with its skin matrices,
// and only then do attachments and listeners run, so that they see this pass's final pose.
void Skeleton3D::run_pose_pass(double delta) {
    find_children();
    const bool stages = std::any_of(stages_.begin(), stages_.end(), [](const auto* s) { return s->is_active(); });
    if (!stages && final_valid_ && !pose_edited_ && !rest_dirty_) {
        // Nothing set a pose since the last pass (a pedestrian standing, a clip sampled every
        // other frame): its final pose stands. Attachments added since are still placed.
        for (BoneAttachment3D* attachment : attachments_) attachment->follow(*this);
        pose_updated.emit();
        return;
    }
    // Without stages this does the whole job and the second call below finds nothing stale. With
    // stages, the second call redoes only the bones from the lowest one they touched.
    update_globals();
    bool staged = false;
    for (SkeletonModifier3D* stage : stages_) {
        // Asked again here, so a stage switched off by an earlier one in this pass is skipped;
        // `staged` records whether one really ran.
        if (!stage->is_active()) continue;
        if (!staged) {
            // Equal sizes: the copy reuses the vector's storage.
            pass_backup_ = pose_;
            staged = true;
        }
        stage->_process_modification(*this, delta);
    }
    update_globals();
    if (staged) {
        // The staged globals become the final pose; the animated pose comes back, its globals
        // worked out again only if asked for.
        final_.swap(global_);
        pose_.swap(pass_backup_);
        // After the swap `global_` holds the previous final poses, which match nothing in `pose_`,
        // so every global counts as stale.
        dirty_from_ = 0;
    } else {
        final_ = global_;
    }
    keep_final_pose();
    // A final pose with stages in it is not the pose: the next pass works it out again.
    pose_edited_ = staged;
    // Steps from UINT32_MAX - 1 to 0, so UINT32_MAX is never left as a revision.
    if (++pose_revision_ == UINT32_MAX) pose_revision_ = 0;
    for (BoneAttachment3D* attachment : attachments_) attachment->follow(*this);
    pose_updated.emit();
}

// One watermark instead of a flag per bone: changing bone 3 also makes unrelated later bones
// stale, but no child can be missed.
void Skeleton3D::mark_dirty(int bone) const {
    dirty_from_ = std::min(dirty_from_, bone);
    pose_edited_ = true;
}

void Skeleton3D::update_globals(int last) const {
    // Parents come first, so the bones up to `last` need nothing beyond them.
    const int count = last < 0 ? bone_count() : std::min(last + 1, bone_count());
    // With `dirty_from_` at 3 and `last` at 5, bones 3 to 5 are worked out and the mark moves to
    // 6. With `last` at 1 the loop does nothing and the `max` below keeps the mark at 3.
    for (int i = dirty_from_; i < count; ++i) {
        const size_t b = static_cast<size_t>(i);
        const BonePose& p = pose_[b];
        glm::mat3 basis = glm::mat3_cast(p.rotation);
        // Scaling the columns applies scale before rotation, along the bone's own axes.
        basis[0] *= p.scale.x;
        basis[1] *= p.scale.y;
        basis[2] *= p.scale.z;
        const int parent = parents_[b];
        if (parent < 0) {
            global_[b] = Transform3D{basis, p.position};
        } else {
            // The parent's transform times this one, written out so that it inlines.
            const Transform3D& g = global_[static_cast<size_t>(parent)];
            global_[b] = Transform3D{g.basis * basis, g.basis * p.position + g.origin};
        }
    }
    dirty_from_ = std::max(dirty_from_, count);
}

void Skeleton3D::keep_final_pose() {
    if (rest_dirty_) {
        for (int i = 0; i < bone_count(); ++i) {
            // Walks to the root for each bone, hence done only after a rest changed or a bone was
            // added.
            inverse_rest_[static_cast<size_t>(i)] = bone_global_rest(i).inverse();
        }
        rest_dirty_ = false;
    }
    for (size_t i = 0; i < final_.size(); ++i) {
        // Both are rigid-with-scale transforms: a 3x3 product and a moved origin suffice.
        const Transform3D& f = final_[i];
        const Transform3D& r = inverse_rest_[i];
        glm::mat4& out = skin_[i];
        out = glm::mat4(f.basis * r.basis);
        // A bone resting at x = 2 and now at x = 5, unrotated, has r.origin.x = -2, so its
        // vertices move by -2 + 5 = 3. A bone at its rest gives identity.
        out[3] = glm::vec4(f.basis * r.origin + f.origin, 1.0f);
    }
    final_valid_ = true;
}

}  // namespace engine
