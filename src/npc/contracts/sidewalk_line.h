#pragma once
// The records the sidewalk network exchanges with its callers: a registered sidewalk line, a
// walking spot on one, and where a walker goes on at a line's end.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace game {

// One indexed sidewalk line. The network shares it with every caller that receives it; callers
// only read it.
struct SidewalkLine {
    std::vector<glm::vec3> pts;   // the polyline as registered (walking heights), at least 2 points
    float len = 0.0f;             // m, planar length
    int id = -1;                  // never reused for the whole run
    // Kept by the network: the place in its flat list, the grid cells it is filed in, and the
    // stamp of the last query that met it.
    int at = -1;
    std::vector<int64_t> cells;
    uint32_t seen = 0;
};

// A point on a sidewalk line: the segment from `index` to `index + 1` holds it.
struct SidewalkSpot {
    std::shared_ptr<const SidewalkLine> line;   // none: no spot
    int index = 0;
    glm::vec3 point{0.0f};
    bool open = false;                          // on an open walk (a square, a pedestrian street)

    [[nodiscard]] bool empty() const { return !line; }
    [[nodiscard]] const std::vector<glm::vec3>& pts() const { return line->pts; }
    [[nodiscard]] int id() const { return line->id; }
    [[nodiscard]] float len() const { return line->len; }
};

// Where a walker goes on at the end of its line.
struct SidewalkContinuation {
    std::shared_ptr<const SidewalkLine> line;   // none: it turns back
    bool forward = true;                        // entered at its first point, walked toward higher indices
    bool crossing = false;                      // across a street

    [[nodiscard]] bool empty() const { return !line; }
    [[nodiscard]] const std::vector<glm::vec3>& pts() const { return line->pts; }
};

}  // namespace game
