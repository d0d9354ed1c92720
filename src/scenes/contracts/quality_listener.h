#pragma once
// QualityListener: what the main scene asks of the nodes of group "graphics_quality" when the
// player picks a quality preset.

#include <string>

namespace game {

// Nodes of group "graphics_quality" follow the quality preset the player picks.
class QualityListener {
public:
    virtual ~QualityListener() = default;
    virtual void apply_quality(const std::string& preset) = 0;
};

}  // namespace game
