#pragma once
// The records a pedestrian keeps and is given: its sidewalk walk, its escape path, its profile
// and its look.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "src/npc/contracts/fleeing_pedestrian.h"

namespace game {

// The sidewalk walk followed in "Stroll".
struct NpcRoute {
    std::vector<glm::vec3> pts;            // the polyline, points on the ground
    int i = 0;                             // index of the point walked to
    int dir = 1;                           // +1 towards later points, -1 towards earlier ones
    bool plaza = false;                    // the polyline is closed: a loop
    std::optional<glm::vec3> cross_from;   // the two kerb points while crossing a road
    std::optional<glm::vec3> cross_to;
    std::optional<glm::vec3> kerb;         // the spot along the kerb walked to before the crossing wait
    std::optional<int> line_id;            // the sidewalk line's id, when the spawner gave one

    [[nodiscard]] bool empty() const { return pts.empty(); }
    void clear() { *this = NpcRoute{}; }
    // The segment walked, as indices of its two points (clamped to the polyline, which is not
    // empty): from the point before the one walked to. Heading for a line's first point (a line
    // just joined from another one), the line's first segment: from that point on to the next.
    [[nodiscard]] std::pair<int, int> walked_segment() const {
        const int last = static_cast<int>(pts.size()) - 1;
        const int to = std::clamp(i, 0, last);
        const int from = std::clamp(i - dir, 0, last);
        const glm::vec3 d = pts[static_cast<size_t>(to)] - pts[static_cast<size_t>(from)];
        if (d.x * d.x + d.z * d.z >= 1e-8f) return {from, to};
        return {to, std::clamp(i + dir, 0, last)};
    }
};

// The path followed in "Escape".
struct NpcEscape {
    std::vector<glm::vec3> pts;
    int i = 0;                                   // index of the next point
    std::optional<EscapeContinuation> then;      // the walk to resume afterwards
    std::optional<EscapeGuard> guard;            // the ground the run keeps out of
    std::optional<double> speed;                 // m/s; none means 4.0
    std::string anim;                            // "walking" or "fleeing"; "" means "fleeing"
    double stuck = 0.0;                          // s held back

    [[nodiscard]] bool empty() const { return pts.empty(); }
    void clear() { *this = NpcEscape{}; }
};

// A look: how a pedestrian is dressed. The body reads the region tints ("haut", "bas",
// "chaussures", "cheveux") and the proportions; the rest says what the look generator chose.
struct LookRecord {
    std::vector<std::pair<std::string, glm::vec4>> tints;   // only the silhouette's tintable regions
    std::optional<double> width;    // factor; none means 1.0
    std::optional<double> height;   // factor; none means 1.0
    uint64_t seed = 0;
    std::string silhouette;
    std::string age;
    // "haut", "bas", "chaussures", "cheveux" → clothing category; "taille", "carrure" → classes.
    std::vector<std::pair<std::string, std::string>> categories;
    std::string headwear;           // "" for none
    glm::vec4 headwear_tint{1.0f};
    bool scarf = false;
    glm::vec4 scarf_tint{1.0f};
    std::string bag;                // "" for none
    glm::vec4 bag_tint{1.0f};
    bool bike = false;
    glm::vec4 bike_tint{1.0f};

    // The category chosen for `key`; "" when none.
    [[nodiscard]] std::string_view category(std::string_view key) const {
        for (const auto& [k, v] : categories) {
            if (k == key) return v;
        }
        return {};
    }
    // The tint of a region, or none when the region is not tinted.
    [[nodiscard]] std::optional<glm::vec4> tint(std::string_view region) const {
        for (const auto& [k, v] : tints) {
            if (k == region) return v;
        }
        return std::nullopt;
    }
    bool operator==(const LookRecord&) const = default;
};

// A pedestrian profile, as the population picks it and `configure` reads it.
struct PedestrianProfile {
    std::string id;
    std::string scene;
    std::optional<std::string> behaviour;               // none means "marche"
    std::vector<std::pair<std::string, glm::vec4>> props;  // accessory name to colour
    bool umbrella = false;
    std::optional<glm::vec4> umbrella_tint;             // none means black
    std::optional<double> speed;                        // factor; none means 1.0
    std::optional<LookRecord> look;

    // A profile never given: `configure` was not called.
    [[nodiscard]] bool empty() const {
        return id.empty() && scene.empty() && !behaviour && props.empty() && !umbrella && !speed && !look;
    }
};

}  // namespace game
