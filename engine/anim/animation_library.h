#pragma once
// AnimationLibrary: clips by name, in the order they were added. A player holds libraries by
// name and plays a clip as "library/clip" ("mixamo/walk"); the library named "" plays its
// clips by their bare names.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation.h"

namespace engine::anim {

class AnimationLibrary {
public:
    // Adds or replaces the clip under `name`; false (nothing added) for an empty name, a name
    // holding '/', or no clip.
    bool add_animation(std::string_view name, std::shared_ptr<Animation> clip);
    void remove_animation(std::string_view name);
    void rename_animation(std::string_view name, std::string_view new_name);
    [[nodiscard]] bool has_animation(std::string_view name) const;
    [[nodiscard]] std::shared_ptr<Animation> animation(std::string_view name) const;  // null if absent
    [[nodiscard]] std::vector<std::string> animation_names() const;
    [[nodiscard]] size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::shared_ptr<Animation> clip;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine::anim
