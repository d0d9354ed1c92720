#pragma once
// Fixture guided lines for the junction tests: polylines in the horizontal plane (x, z), cut
// into 1 m segments so that curves read as curves.

#include <cmath>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "src/systems/tram_line.h"

namespace game::test {

inline std::shared_ptr<TramLine> line_through(const std::vector<glm::dvec2>& corners, double piece = 1.0) {
    auto line = std::make_shared<TramLine>();
    double along = 0.0;
    for (size_t k = 0; k < corners.size(); ++k) {
        if (k == 0) {
            line->points.emplace_back(corners[0].x, 0.0, corners[0].y);
            line->distances.push_back(0.0f);
            continue;
        }
        const glm::dvec2 a = corners[k - 1], b = corners[k];
        const double len = glm::length(b - a);
        const int n = std::max(1, static_cast<int>(std::ceil(len / piece - 1e-9)));
        for (int i = 1; i <= n; ++i) {
            const glm::dvec2 p = a + (b - a) * (static_cast<double>(i) / n);
            line->points.emplace_back(p.x, 0.0, p.y);
            line->distances.push_back(static_cast<float>(along + len * i / n));
        }
        along += len;
    }
    return line;
}

// An arc of `radius` around `centre` from angle a0 to a1 (rad), as corners 1 m or less apart.
inline std::vector<glm::dvec2> arc(glm::dvec2 centre, double radius, double a0, double a1) {
    const int n = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) * radius)));
    std::vector<glm::dvec2> out;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return out;
}

}  // namespace game::test
