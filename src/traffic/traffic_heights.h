#pragma once
// TrafficHeights: the road heights the traffic stands its cars on, cached per 2 m cell and per
// kind (road or bridge deck). A height measured where the walkable surface is not loaded yet is
// kept apart as provisional and measured again once its tile has arrived. Main thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include <glm/vec2.hpp>

namespace game {

class TrafficHeights {
public:
    static constexpr float CELL = 2.0F;    // m
    static constexpr size_t MAX = 40000;   // entries per map

    // What the cache measures: the top walkable height, the highest one at or below a height,
    // and whether the surface is loaded at a ground point.
    struct Source {
        std::function<double(glm::dvec2)> top;
        std::function<double(glm::dvec2, double)> at_or_below;
        std::function<bool(glm::dvec2)> loaded;
    };

    TrafficHeights();  // the game's walkable surface
    explicit TrafficHeights(Source source) : source_(std::move(source)) {}

    // m, the road height at ground point p (x, z); on a bridge the deck's.
    [[nodiscard]] float at(glm::vec2 p, bool bridge);
    [[nodiscard]] size_t exact_count() const { return exact_.size(); }
    [[nodiscard]] size_t provisional_count() const { return provisional_.size(); }
    void clear();

private:
    [[nodiscard]] static int64_t key(int cx, int cz, bool bridge);

    Source source_;
    std::unordered_map<int64_t, float> exact_;
    std::unordered_map<int64_t, float> provisional_;
};

}  // namespace game
