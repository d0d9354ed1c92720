#pragma once
// AnimationCallTarget: what a node offers to receive the method-call keys of a clip. A method
// track addressed to a node that does not offer it calls nothing.

#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::anim {

class AnimationCallTarget {
public:
    virtual ~AnimationCallTarget() = default;
    virtual void animation_call(std::string_view method, const nlohmann::ordered_json& args) = 0;
};

}  // namespace engine::anim
