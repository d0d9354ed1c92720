#pragma once
// TramTrackAudit: the developers' check of a built guided line and of the track meshes built for
// it, against the terrain, the bridge decks, the water and the tram's own geometry. It lists
// every place where the track is broken, too steep, buried, floating, off its deck, too low
// under a crossing deck, or where a tram body would not sit on it. Nothing in the game calls it;
// it changes nothing and prints nothing (the caller prints the summary). Run it once the
// terrain and the bridge decks are loaded: terrain heights read 0 before.

#include <map>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

struct MeshArrays;
class TramLine;
class WaterMap;

// One place found: the line's name, m along it, where it lies and what was measured (signed,
// in the unit of its kind).
struct TrackIssue {
    std::string line;
    double distance = 0.0;  // m along the line
    double lon = 0.0;       // degrees
    double lat = 0.0;       // degrees
    double value = 0.0;
};

// Kind ("trou", "pente", "quai" …) → its issues, in the order found.
using TrackIssues = std::map<std::string, std::vector<TrackIssue>>;

class TramTrackAudit {
public:
    static constexpr double MAX_POINT_GAP = 5.05;            // m between consecutive points
    static constexpr double MAX_TURN = 45.0;                 // degrees over TURN_CHORD each side
    static constexpr double TURN_CHORD = 4.0;                // m
    static constexpr double MAX_GRADE = 0.07;                // mean over GRADE_WINDOW
    static constexpr double GRADE_WINDOW = 20.0;             // m
    static constexpr double MAX_STEP_GRADE = 0.15;           // between consecutive points
    static constexpr double TOLERANCE = 0.02;                // m, every height comparison
    static constexpr double MAX_ABOVE_GROUND = 1.2;          // m above the lowest ground: an embankment
    static constexpr double MAX_EMBANKMENT = 5.0;            // m a bridge may explain
    static constexpr double STEEP_SPAN = 20.0;               // m over which the terrain's slope is read
    static constexpr double PLATFORM_MIN_ABOVE_RAIL = 0.05;  // m
    static constexpr double PLATFORM_MAX_ABOVE_RAIL = 0.35;  // m
    static constexpr double PLATFORM_REACH = 6.0;            // m from the line
    static constexpr double MAX_TRAM_SAG = 0.1;              // m between a section's chord and the track
    static constexpr double MAX_GROUND_GAP = 0.05;           // m between an at-grade point and the terrain

    // The issues of one line; an empty mesh (no vertices) skips its check. `water` is the
    // city's water map (none: no water check).
    [[nodiscard]] static TrackIssues audit_line(const TramLine& line, const MeshArrays* slab = nullptr,
                                                const MeshArrays* rails = nullptr, const MeshArrays* platforms = nullptr,
                                                const WaterMap* water = nullptr);
    // Appends each kind's issues to the same kind in `into`.
    static void merge(TrackIssues& into, const TrackIssues& issues);
    // One line per kind with issues, sorted, "kind : count (pire …)"; "aucun problème" for none.
    [[nodiscard]] static std::string summary(const TrackIssues& issues);

private:
    struct Context;
    static void audit_path(Context& c);
    static void audit_profile(Context& c);
    static void audit_ground_and_water(Context& c);
    static void audit_bridges(Context& c);
    static void audit_underpasses(Context& c);
    static void audit_tram_bodies(Context& c);
    static void audit_ground_gap(Context& c);
    static void audit_track_mesh(Context& c, std::span<const glm::vec3> vertices, double height, const std::string& label);
    static void audit_platforms(Context& c, std::span<const glm::vec3> vertices);
};

}  // namespace game
