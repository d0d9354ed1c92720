#pragma once
// BlendClip: a blend-tree leaf that plays one clip by its full name, following its loop mode.

#include <string>
#include <string_view>

#include "engine/anim/blend_node.h"
#include "engine/anim/clip_cursor.h"

namespace engine::anim {

class BlendClip : public BlendNode {
public:
    explicit BlendClip(std::string clip = {}) : BlendNode(0), clip_name_(std::move(clip)) {}

    // Takes another clip, played from its start.
    void set_animation(std::string_view clip);
    [[nodiscard]] const std::string& animation() const { return clip_name_; }
    [[nodiscard]] double time() const { return cursor_.time(); }  // s

protected:
    double process(AnimationTree& tree, double delta, float weight) override;
    void restart() override;

private:
    std::string clip_name_;
    ClipCursor cursor_;
    bool restart_ = true;  // start the cursor afresh on the next update
};

}  // namespace engine::anim
