#pragma once
// HelicoBody: the helicopter the player flies, as the vehicle other areas see: whether it
// stands on the ground.

namespace game {

class HelicoBody {
public:
    virtual ~HelicoBody() = default;
    [[nodiscard]] virtual bool landed() const = 0;
};

}  // namespace game
