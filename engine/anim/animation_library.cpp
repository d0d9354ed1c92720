/*
 * Keeps shared clips in a vector under unique names and finds them by linear search, so names come
 * back in insertion order. No stored name is empty or holds '/', which lets a mixer split a full
 * name at its slash.
 */
#include "engine/anim/animation_library.h"

#include <algorithm>

namespace engine::anim {

bool AnimationLibrary::add_animation(std::string_view name, std::shared_ptr<Animation> clip) {
    if (name.empty() || name.find('/') != std::string_view::npos || !clip) return false;
    for (Entry& e : entries_) {
        if (e.name == name) {
            // Replacing keeps the entry's place in the order; other holders of the old clip keep
            // it alive through their own pointers.
            e.clip = std::move(clip);
            return true;
        }
    }
    entries_.push_back(Entry{std::string(name), std::move(clip)});
    return true;
}

void AnimationLibrary::remove_animation(std::string_view name) {
    std::erase_if(entries_, [name](const Entry& e) { return e.name == name; });
}

void AnimationLibrary::rename_animation(std::string_view name, std::string_view new_name) {
    // A name already in use is refused, the clip's own included, so names stay unique.
    if (new_name.empty() || new_name.find('/') != std::string_view::npos || has_animation(new_name)) return;
    for (Entry& e : entries_) {
        if (e.name == name) e.name = std::string(new_name);
    }
}

bool AnimationLibrary::has_animation(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [name](const Entry& e) { return e.name == name; });
}

std::shared_ptr<Animation> AnimationLibrary::animation(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.name == name) return e.clip;
    }
    return nullptr;
}

std::vector<std::string> AnimationLibrary::animation_names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

}  // namespace engine::anim
