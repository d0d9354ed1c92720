#pragma once
// The driving score of a run with a client aboard: the game gives the ride-hailing score, the
// stand-alone world NullScore.

#include <algorithm>

namespace game::missions {

class DrivingScore {
public:
    virtual ~DrivingScore() = default;
    virtual void reset() = 0;
    // 1 to 5.
    [[nodiscard]] virtual int rating() const = 0;
    virtual void on_npc_hit() = 0;
};

// Starts at 5; each pedestrian hit takes one star, never below 1.
class NullScore final : public DrivingScore {
public:
    void reset() override { value_ = 5; }
    [[nodiscard]] int rating() const override { return value_; }
    void on_npc_hit() override { value_ = std::max(1, value_ - 1); }

private:
    int value_ = 5;
};

}  // namespace game::missions
