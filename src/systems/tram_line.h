#pragma once
// TramLine: the path a guided vehicle follows (trams, bus routes, trains, ferries), built from its
// record (the tram line file's form): world points with the track height at each, the distance
// along the path, per-segment structure, layer and track bed, the stops as distances along the
// line, the platform outlines, and the speed limit along it. Everything that moves on a line works
// in metres from its first point; the line turns distances into world points and back.
//
// A plain shared object: built on any thread (the decks it reads are built on the main thread
// first, see prepare_decks), never changed afterwards except by its owner (point heights, the
// speed fields). Queries only read.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

struct DeckRecord;

struct TramStop {
    std::string name;
    double distance = 0.0;  // m along the line
};

// A speed limit over a stretch of line: distances in m, speed in m/s.
struct SpeedZone {
    double from = 0.0;
    double to = 0.0;
    double speed = 0.0;
};

class TramLine : public std::enable_shared_from_this<TramLine> {
public:
    enum Structure : uint8_t { GROUND = 0, BRIDGE = 1, BELOW = 2 };
    enum Surface : uint8_t { CONCRETE = 0, ASPHALT = 1, PAVERS = 2, GRASS = 3, BALLAST = 4 };
    static constexpr Surface DEFAULT_SURFACE = CONCRETE;
    static constexpr std::array<std::string_view, 5> SURFACE_NAMES = {"concrete", "asphalt", "pavers", "grass",
                                                                      "ballast"};

    static constexpr double RESAMPLE_STEP = 5.0;      // m, longest segment after construction
    // Bounds of a record, one past them refused with a warning (points and stops must also lie
    // within the play zone's reach): its path's length (the demo's longest line runs 15 km), a
    // platform's area and its extent on each axis (the demo's largest is 150 m², some 60 m
    // long) and its platform count (32 at most).
    static constexpr double MAX_LENGTH = 100'000.0;        // m
    static constexpr double MAX_PLATFORM_AREA = 20'000.0;  // m²
    static constexpr double MAX_PLATFORM_SPAN = 1'000.0;   // m
    static constexpr size_t MAX_PLATFORMS = 1000;
    static constexpr double MIN_POINT_SPACING = 1.0;  // m, closer record points merge
    static constexpr double TERMINUS_GAP = 2.0;       // m: stops closer to an end are terminal stops
    static constexpr float DEFAULT_HALF_WIDTH = 0.7175f;  // m, half the track gauge

    // Height profile.
    static constexpr double MAX_GRADE = 0.06;
    static constexpr double MAX_DECK_GRADE = 0.09;
    static constexpr double DECK_BAND = 0.35;          // m the track may sit above a deck
    static constexpr double DECK_DIP = 8.0;            // m each side when filling a deck's dips
    static constexpr double DECK_END_REACH = 20.0;     // m of the ground's pull on deck points
    static constexpr double VERTICAL_RADIUS = 110.0;   // m
    static constexpr double SMOOTH_HALF = 6.0;         // m
    static constexpr int SMOOTH_PASSES = 6;
    static constexpr double UNDERPASS_CLEARANCE = 4.2;  // m kept under a deck crossing above
    static constexpr double UNDERPASS_MIN_RISE = 2.0;   // m a crossing deck stands above the terrain to count
    static constexpr int ANY_LEVEL = -1000;

    std::string relation;
    std::string ref;
    std::string name;
    glm::vec4 colour{1.0f};
    std::vector<glm::vec3> points;   // world x, track height, world z
    std::vector<float> distances;    // m, cumulative horizontal length
    std::vector<uint8_t> structures;
    std::vector<uint8_t> osm_structures;  // the record's codes, before the profile changed any
    std::vector<int32_t> layers;
    std::vector<uint8_t> surfaces;
    std::vector<float> bases;        // m, deck under the point, else the terrain
    float ground_half_width = DEFAULT_HALF_WIDTH;
    std::vector<TramStop> stops;           // intermediate stops, by distance
    std::vector<TramStop> terminal_stops;  // at exactly 0 or the length, record order
    std::vector<engine::geom::Ring> platforms;

    bool speed_profile_enabled = false;
    std::vector<SpeedZone> speed_zones;

    // The line of a record. `profile` is a stored profile (TramProfiles), used when its
    // fingerprint matches. A record of the wrong form is refused with a warning naming `file`,
    // the data file it came from: nullptr.
    [[nodiscard]] static std::shared_ptr<TramLine> from_dict(const engine::io::Json& record,
                                                             const engine::io::Json& profile = engine::io::Json(),
                                                             float half_width = DEFAULT_HALF_WIDTH,
                                                             std::string_view file = {});
    // A colour text "#rrggbb" or "#rrggbbaa"; grey for anything else.
    [[nodiscard]] static glm::vec4 colour_of(const engine::io::Json& value);
    // 32 hex digits over the record's path and runs and the world reference.
    [[nodiscard]] static std::string fingerprint(const engine::io::Json& record);
    // The stored form of this line, built from `record`.
    [[nodiscard]] engine::io::Json to_profile(const engine::io::Json& record) const;

    // A longitude/latitude rectangle (min = south-west corner, max - min = size) as world x/z.
    [[nodiscard]] static engine::geom::Rect2 world_area(const engine::geom::Rect2& gps_area);
    // First and last index of the longest run of points inside the area; (0, -1) when none.
    [[nodiscard]] static std::pair<int, int> longest_run(std::span<const glm::dvec2> flat,
                                                         const engine::geom::Rect2& area, double gap = 0.0);
    // The line restricted to its longest run inside a world rectangle (this very line when whole).
    [[nodiscard]] std::shared_ptr<const TramLine> clipped(const engine::geom::Rect2& area, double gap = 0.0) const;

    [[nodiscard]] double length() const { return distances.empty() ? 0.0 : distances.back(); }
    [[nodiscard]] glm::dvec3 position_at(double distance) const;
    [[nodiscard]] glm::dvec3 direction_at(double distance) const;
    // m along the line of the point nearest to the world x/z (the first of equally near segments).
    [[nodiscard]] double project(glm::dvec2 xz) const;
    // (distance clamped to the window, lateral distance) of the nearest point among the segments
    // spanning from … to.
    [[nodiscard]] std::pair<double, double> closest_between(glm::dvec2 xz, double from, double to) const;
    // m, the track height at the nearest point among the segments spanning from … to.
    [[nodiscard]] double height_near(glm::dvec2 xz, double from = 0.0,
                                     double to = std::numeric_limits<double>::infinity()) const;
    // The first intermediate stop more than 0.5 m ahead; nullptr when none.
    [[nodiscard]] const TramStop* next_stop_after(double distance) const;

    // Speed limits (set by the tram network; TramSpeed computes the profile).
    void add_speed_zone(double from, double to, double speed);
    void set_speed_profile(std::vector<SpeedZone> zones, std::vector<float> profile);
    // m/s; infinity while the profile is not enabled. Computes the profile when it is empty.
    [[nodiscard]] double speed_limit_at(double distance);
    [[nodiscard]] const std::vector<float>& speed_profile() const { return speed_profile_; }
    // How the profile is computed: installed by the speed rules' owner (TramSpeed::install).
    using SpeedProfiler = std::vector<float> (*)(const TramLine& line, std::span<const SpeedZone> zones);
    static void set_speed_profiler(SpeedProfiler profiler);
    static constexpr double SPEED_STEP = 2.5;         // m between the samples of a speed profile
    static constexpr double MAX_SPEED = 70.0 / 3.6;   // m/s, the limit of an empty profile
    // m/s at a distance: linear between samples, the end samples beyond the ends.
    [[nodiscard]] static double profile_at(std::span<const float> profile, double distance);

    // The decks of the point's 100 m cell. Builds the bridge tables for the current world
    // reference when needed: call prepare_decks on the main thread before any worker builds a line.
    [[nodiscard]] static std::vector<const DeckRecord*> _decks_at(glm::dvec2 p);
    static void prepare_decks();
    [[nodiscard]] int layer_at(int i) const;
    [[nodiscard]] bool deck_above(const DeckRecord& deck, int i) const;

    // Steps of the height profile (public for the track audit and the tests).
    [[nodiscard]] double _deck_height(std::span<const glm::dvec2> flat, int i, int level = ANY_LEVEL) const;
    [[nodiscard]] std::vector<double> _deck_heights(std::span<const glm::dvec2> flat);
    [[nodiscard]] static std::vector<double> fill_deck_dips(std::span<const double> decks,
                                                            std::span<const double> ground,
                                                            std::span<const float> dist);
    [[nodiscard]] std::vector<double> _fill_dips(std::span<const double> decks, std::span<const glm::dvec2> flat) const;
    [[nodiscard]] double _underpass_limit(std::span<const glm::dvec2> flat, int i) const;
    [[nodiscard]] double _ground_across(std::span<const glm::dvec2> flat, int i, glm::dvec2 at) const;
    [[nodiscard]] std::vector<double> _cone(std::span<const double> values, int sign, double grade) const;
    [[nodiscard]] std::vector<double> _round_corners(std::span<const double> values, std::span<const double> decks,
                                                     int sign) const;
    [[nodiscard]] std::vector<double> _smooth_bound(std::span<const double> bound, int sign) const;
    [[nodiscard]] std::vector<double> _profile(std::span<const glm::dvec2> flat, std::span<const double> decks);
    void _apply_profile(const engine::io::Json& profile);

    [[nodiscard]] int _segment_index(double distance) const;

private:
    void _set_path(std::span<const glm::dvec2> world, std::span<const uint8_t> kinds, std::span<const int32_t> lays,
                   std::span<const uint8_t> beds);
    void _compute_heights(std::span<const glm::dvec2> flat);

    std::vector<float> speed_profile_;
};

}  // namespace game
