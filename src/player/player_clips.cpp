#include "src/player/player_clips.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/systems/skin_binding.h"

namespace game {

using engine::anim::Animation;
using engine::anim::AnimationLibrary;
using engine::anim::AnimationPlayer;
using engine::anim::LoopMode;
using engine::anim::TrackType;

const std::array<PlayerClipFile, 12> PlayerClips::TABLE{{
    {"idle", "idle.fbx", true, false},
    {"walk", "walk.fbx", true, false},
    {"run", "run.fbx", true, false},
    {"jump", "jump.fbx", true, false},
    {"swim", "swimming.fbx", true, false},
    {"swim_exit", "swimming-to-edge.fbx", true, false},
    {"step_up", "step_up.fbx", false, true},
    {"step_down", "step_down.fbx", false, true},
    {"stand_to_sit", "stand_to_sit.fbx", false, true},
    {"sit_to_stand", "sit_to_stand.fbx", false, true},
    {"sitting_idle", "sitting_idle.fbx", false, false},
    {"sprint", "sprint.fbx", false, false},
}};

namespace {

template <class T>
T* first_of(engine::Node& n) {
    if (auto* t = dynamic_cast<T*>(&n)) return t;
    for (const auto& c : n.get_children()) {
        if (T* t = first_of<T>(*c)) return t;
    }
    return nullptr;
}

// Cameras depth first; a camera's own children are not searched.
void collect_cameras(engine::Node& n, std::vector<engine::Node*>& out) {
    for (const auto& c : n.get_children()) {
        if (dynamic_cast<engine::Camera3D*>(c.get())) {
            out.push_back(c.get());
        } else {
            collect_cameras(*c, out);
        }
    }
}

// Every key of the position track at the first one's place.
bool still(const Animation& clip, int t) {
    for (int k = 1; k < clip.key_count(t); ++k) {
        if (glm::distance(clip.vector_key(t, k), clip.vector_key(t, 0)) > 1e-6f) return false;
    }
    return true;
}

bool is_hips_track(const Animation& clip, int t) {
    return clip.track_type(t) == TrackType::position && clip.track_path(t).bone == PlayerClips::HIPS_BONE;
}

std::string path_to(const engine::Node& from, const engine::Node& to) {
    std::vector<const engine::Node*> chain;
    for (const engine::Node* n = &to; n && n != &from; n = n->parent()) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path.empty() ? "." : path;
}

}  // namespace

PlayerClipSetup PlayerClips::set_up(engine::Node3D& model, const PlayerModelSource& source) {
    PlayerClipSetup out;
    std::vector<engine::Node*> cameras;
    collect_cameras(model, cameras);
    for (engine::Node* c : cameras) {
        if (engine::Node* parent = c->parent()) (void)parent->remove_child(c);
    }
    out.model_base = model.transform();
    engine::Skeleton3D* skeleton = first_of<engine::Skeleton3D>(model);
    out.skeleton = skeleton;
    if (skeleton) {
        (void)SkinBinding::bind(model);
        const int hips = skeleton->find_bone("Hips");
        out.root_bone_idx = hips >= 0 ? hips : (skeleton->bone_count() > 0 ? 0 : -1);
    }
    AnimationPlayer* player = first_of<AnimationPlayer>(model);
    if (!player) {
        player = model.emplace_child<AnimationPlayer>("AnimationPlayer");
        player->set_root_node("..");
    }
    out.anim_player = player;
    engine::Node* root = player->get_node(player->root_node());
    if (!root) root = &model;
    const std::string skeleton_path = skeleton ? path_to(*root, *skeleton) : std::string();
    player->set_default_blend_time(DEFAULT_BLEND);
    std::shared_ptr<AnimationLibrary> library = load_library(source, skeleton, skeleton_path);
    if (!library) return out;
    player->add_animation_library(LIBRARY, library);
    out.animations_loaded = true;
    if (!skeleton) return out;
    if (library->has_animation("idle")) (void)ground_clips(*player, *skeleton);
    // The calls go to the body, the model's parent.
    const engine::Node* body = model.parent();
    const char* body_path = root == &model ? ".." : (root == body ? "." : nullptr);
    out.footsteps_from_animation = body && body_path && add_contact_events(*player, *skeleton, body_path);
    return out;
}

std::shared_ptr<AnimationLibrary> PlayerClips::load_library(const PlayerModelSource& source,
                                                            const engine::Skeleton3D* skeleton,
                                                            std::string_view skeleton_path) {
    auto library = std::make_shared<AnimationLibrary>();
    for (const PlayerClipFile& row : TABLE) {
        const std::string path = std::string(FOLDER) + std::string(row.file);
        std::unique_ptr<engine::Node3D> scene = source.clip_file ? source.clip_file(row.file) : nullptr;
        if (!scene) {
            if (row.base) engine::log::warning_line(engine::format("Animation non trouvée: %s", path.c_str()));
            continue;
        }
        AnimationPlayer* player = first_of<AnimationPlayer>(*scene);
        if (!player) continue;
        const std::vector<std::string> names = player->animation_names();
        if (names.empty()) continue;
        std::shared_ptr<Animation> clip = clean_copy(*player->animation(names.front()), row.one_shot);
        if (skeleton) {
            remap_skeleton_tracks(*clip, skeleton_path, *skeleton);
            if (const auto* own = first_of<engine::Skeleton3D>(*scene)) {
                scale_hips_height(*clip, hips_height_ratio(own, skeleton));
            }
        }
        library->add_animation(row.name, std::move(clip));
    }
    return library->size() > 0 ? library : nullptr;
}

std::shared_ptr<Animation> PlayerClips::clean_copy(const Animation& clip, bool one_shot) {
    auto copy = std::make_shared<Animation>(clip);
    copy->set_loop_mode(one_shot ? LoopMode::none : LoopMode::linear);
    for (int t = copy->track_count() - 1; t >= 0; --t) {
        if (copy->track_type(t) != TrackType::position) continue;
        // A bone other than the hips that holds one offset through the clip only turns: its
        // track goes, so that its offset stays (dropping its x and z would fold the limbs in).
        if (copy->track_path(t).bone != HIPS_BONE && still(*copy, t)) {
            copy->remove_track(t);
            continue;
        }
        for (int k = 0; k < copy->key_count(t); ++k) copy->set_vector_key(t, k, {0.0f, copy->vector_key(t, k).y, 0.0f});
    }
    return copy;
}

void PlayerClips::remap_skeleton_tracks(Animation& clip, std::string_view skeleton_path, const engine::Skeleton3D& target) {
    for (int t = clip.track_count() - 1; t >= 0; --t) {
        const engine::anim::TrackPath& path = clip.track_path(t);
        if (path.node != IMPORTED_SKELETON || path.bone.empty()) continue;
        if (target.find_bone(path.bone) < 0) {
            clip.remove_track(t);
        } else if (skeleton_path != IMPORTED_SKELETON) {
            clip.set_track_path(t, engine::anim::TrackPath{std::string(skeleton_path), path.bone});
        }
    }
}

float PlayerClips::lowest_foot(const engine::Skeleton3D& skeleton) {
    float lowest = std::numeric_limits<float>::infinity();
    for (std::string_view bone : FOOT_BONES) {
        const int b = skeleton.find_bone(bone);
        if (b >= 0) lowest = std::min(lowest, skeleton.bone_global_pose(b).origin.y);
    }
    return lowest;
}

std::vector<double> PlayerClips::foot_contact_times(std::span<const float> heights, double dt, double threshold,
                                                    double rearm) {
    std::vector<double> times;
    const size_t n = heights.size();
    if (n < 3) return times;
    const float lo = *std::min_element(heights.begin(), heights.end());
    const size_t top = static_cast<size_t>(std::max_element(heights.begin(), heights.end()) - heights.begin());
    const float hi = heights[top];
    if (hi - lo < 0.02f) return times;
    const double level = lo + threshold * (hi - lo);
    const double high = lo + rearm * (hi - lo);
    bool armed = true;
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = (top + k) % n;
        if (armed && heights[i] <= level) {
            times.push_back(static_cast<double>(i) * dt);
            armed = false;
        } else if (heights[i] >= high) {
            armed = true;
        }
    }
    return times;
}

double PlayerClips::hips_height_ratio(const engine::Skeleton3D* source, const engine::Skeleton3D* target) {
    if (!source || !target) return 1.0;
    const int s = source->find_bone(HIPS_BONE);
    const int t = target->find_bone(HIPS_BONE);
    if (s < 0 || t < 0) return 1.0;
    const double from = source->bone_global_rest(s).origin.y;
    if (!(from > 0.0)) return 1.0;
    return target->bone_global_rest(t).origin.y / from;
}

void PlayerClips::scale_hips_height(Animation& clip, double ratio) {
    for (int t = 0; t < clip.track_count(); ++t) {
        if (!is_hips_track(clip, t)) continue;
        for (int k = 0; k < clip.key_count(t); ++k) {
            glm::vec3 v = clip.vector_key(t, k);
            v.y = static_cast<float>(v.y * ratio);
            clip.set_vector_key(t, k, v);
        }
    }
}

float PlayerClips::ground_clips(AnimationPlayer& player, engine::Skeleton3D& skeleton) {
    skeleton.reset_bone_poses();
    const float rest = lowest_foot(skeleton);
    const std::string idle = std::string(LIBRARY) + "/idle";
    player.play(idle, 0.0);
    player.seek(0.0, true);
    const float offset = rest - lowest_foot(skeleton);
    player.stop();
    if (!std::isfinite(offset) || std::abs(offset) < 0.005f) return 0.0f;
    const std::shared_ptr<AnimationLibrary> library = player.animation_library(LIBRARY);
    for (const std::string& name : library->animation_names()) {
        Animation& clip = *library->animation(name);
        for (int t = 0; t < clip.track_count(); ++t) {
            if (!is_hips_track(clip, t)) continue;
            for (int k = 0; k < clip.key_count(t); ++k) clip.set_vector_key(t, k, clip.vector_key(t, k) + glm::vec3(0, offset, 0));
        }
    }
    return offset;
}

bool PlayerClips::add_contact_events(AnimationPlayer& player, engine::Skeleton3D& skeleton, std::string_view body_path) {
    const int feet[2] = {skeleton.find_bone(LEFT_FOOT), skeleton.find_bone(RIGHT_FOOT)};
    if (feet[0] < 0 || feet[1] < 0 || !player.get_node(player.root_node())) return false;
    const std::shared_ptr<AnimationLibrary> library = player.animation_library(LIBRARY);
    bool added = false;
    for (std::string_view gait : {std::string_view("walk"), std::string_view("run"), std::string_view("sprint")}) {
        const std::shared_ptr<Animation> clip = library ? library->animation(gait) : nullptr;
        if (!clip) continue;
        const int count = std::max(3, static_cast<int>(std::floor(clip->length() / CONTACT_SAMPLE)));
        const double step = clip->length() / count;
        std::vector<float> heights[2];
        player.play(std::string(LIBRARY) + "/" + std::string(gait), 0.0);
        for (int i = 0; i < count; ++i) {
            player.seek(i * step, true);
            for (int f = 0; f < 2; ++f) heights[f].push_back(skeleton.bone_global_pose(feet[f]).origin.y);
        }
        int track = -1;
        for (int f = 0; f < 2; ++f) {
            for (double t : foot_contact_times(heights[f], step)) {
                if (track < 0) track = clip->add_track(TrackType::method, body_path);
                clip->insert_method_key(track, t, {std::string(CONTACT_METHOD), nlohmann::ordered_json::array({f})});
                added = true;
            }
        }
    }
    player.stop();
    return added;
}

}  // namespace game
