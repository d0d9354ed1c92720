#pragma once
// RiverFerries: what other areas ask of the river ferries' network node (group
// "ferry_network"): where swimmers are, so that the ferries can keep clear of them.

#include <span>

#include <glm/vec3.hpp>

namespace game {

class RiverFerries {
public:
    static constexpr const char* GROUP = "ferry_network";

    virtual ~RiverFerries() = default;

    // The swimmers' world positions (m), given every physics tick; empty when there are none.
    virtual void set_swimmers(std::span<const glm::vec3> points) = 0;
};

}  // namespace game
