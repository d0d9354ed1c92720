#pragma once
// BlendSpace1D: clips placed along one axis; the blend position mixes the two points around
// it (the nearest end point beyond the ends). With phase sync the clips share one phase,
// a fraction of each clip's length that moves at the speed of the weighted mean length, so
// cycles of different lengths keep in step; without it each weighted clip runs on its own
// and clips without weight stand still.

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/blend_node.h"
#include "engine/anim/clip_cursor.h"

namespace engine::anim {

class BlendSpace1D : public BlendNode {
public:
    BlendSpace1D(double min_space = 0.0, double max_space = 1.0);

    // Adds a clip (full name) at `position`, under a point name; returns the point's index.
    int add_point(std::string clip, double position, std::string point_name = {});
    [[nodiscard]] int point_count() const { return static_cast<int>(points_.size()); }
    [[nodiscard]] const std::string& point_name(int i) const { return points_[static_cast<size_t>(i)].name; }
    void set_blend_position(double position) { blend_position_ = position; }
    [[nodiscard]] double blend_position() const { return blend_position_; }
    void set_sync(bool sync) { sync_ = sync; }
    [[nodiscard]] bool sync() const { return sync_; }
    // This update's weight of each point (they sum to 1) and its clip time.
    [[nodiscard]] float point_weight(int i) const { return points_[static_cast<size_t>(i)].weight; }
    [[nodiscard]] double point_time(int i) const { return points_[static_cast<size_t>(i)].cursor.time(); }
    [[nodiscard]] double phase() const { return phase_; }  // 0 to 1, with sync

protected:
    double process(AnimationTree& tree, double delta, float weight) override;
    void restart() override;

private:
    struct Point {
        std::string clip;
        std::string name;
        double position = 0;
        ClipCursor cursor;
        float weight = 0;
        bool started = false;
        bool found = false;  // its clip was in the library this update
    };
    void weigh_points();

    std::vector<Point> points_;
    double min_ = 0;
    double max_ = 1;
    double blend_position_ = 0;
    double phase_ = 0;
    bool sync_ = false;
};

}  // namespace engine::anim
