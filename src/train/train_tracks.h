#pragma once
// TrainTracks: the railway as world geometry. From the track and platform records of the train
// network file it cuts each track to the area around the map window, finds its tunnel and
// electrified stretches as distance spans, lifts it so that it never dips under open ground, and
// fills the mesh arrays of the ballast, the rails, the embankment walls, the overhead wire, the
// masts and the platforms (with the platforms' collision faces).
//
// Stateless and touching no scene node: everything but `mast_mesh` runs on the train network's
// worker task; the network turns the arrays into meshes on the main thread. The rail top and the
// platform tops fixed here are where trains run and where passengers stand.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/ribbon_mesher.h"

namespace engine {
class Mesh;
}

namespace game {

class TramLine;

// A stretch of a line, in m along it, ends included.
struct DistanceSpan {
    double from = 0.0;
    double to = 0.0;
};

// One track of the network: its line at the running level (the formation the ballast sits on,
// not raised to the rail top), the record's "service" ("" when absent), and its spans.
struct TrainTrack {
    std::shared_ptr<TramLine> line;
    std::string service;
    std::vector<DistanceSpan> tunnels;
    std::vector<DistanceSpan> electrified;
};

// What the network turns into meshes and collisions.
struct TrackMeshArrays {
    MeshArrays ballast;
    MeshArrays rails;
    MeshArrays sides;  // embankment walls
    MeshArrays wires;
    std::vector<engine::Transform3D> masts;  // x toward the track, y up
    MeshArrays platforms;                    // the draped platform tops
    MeshArrays platform_sides;
    std::vector<glm::vec3> platform_faces;   // collision triangles, three corners each
};

class TrainTracks {
public:
    // Cross-section, m above the running level.
    static constexpr double RAIL_TOP = 0.38;
    static constexpr double BALLAST_TOP = 0.24;
    static constexpr double BALLAST_WIDTH = 3.0;
    static constexpr double BALLAST_FOOT = 4.4;
    static constexpr double GAUGE = 1.435;
    static constexpr double RAIL_WIDTH = 0.072;
    static constexpr double WIRE_HEIGHT = 5.5;       // above the rail top
    static constexpr double MAST_SPACING = 55.0;
    static constexpr double MAST_OFFSET = 2.6;       // to the right of the line's direction
    static constexpr double PLATFORM_HEIGHT = 0.55;  // above the rail top
    static constexpr double PLATFORM_FOOT = 0.5;     // below the lowest ground under the outline
    static constexpr double EMBANKMENT_TOP = 0.09;   // wall top above the running level

    static constexpr double MARGIN = 300.0;         // m the keep area grows past the world area
    static constexpr double SIMPLIFY_XZ = 0.08;
    static constexpr double SIMPLIFY_Y = 0.04;
    static constexpr double LIFT_GRADE = 0.05;
    static constexpr double MODELLED_RADIUS = 500.0;  // m round a station modelled apart: no platform
    static constexpr double PLATFORM_REACH = 25.0;    // m from a platform's centre to its track
    static constexpr double PLATFORM_GRID = 4.0;      // m cells of the draped platform top

    // The world area grown by MARGIN on every side; an empty area stays empty.
    [[nodiscard]] static engine::geom::Rect2 keep_area(const engine::geom::Rect2& world);
    // World ground points of [lon, lat] pairs (entries of another form are skipped).
    [[nodiscard]] static std::vector<glm::dvec2> to_world(const engine::io::Json& points);
    // The record limited to its longest run of points inside `keep` (runs apart by less than
    // `gap` m joined), its segment runs re-indexed; an empty object when under 2 points remain.
    [[nodiscard]] static engine::io::Json cut(const engine::io::Json& record, const engine::geom::Rect2& keep,
                                              double gap = 0.0);
    // The distance spans on `line` of the runs whose "kind" is `kind` (every run for ""), `src`
    // being the world points of the record the runs index.
    [[nodiscard]] static std::vector<DistanceSpan> spans(const TramLine& line, std::span<const glm::dvec2> src,
                                                         const engine::io::Json& runs, std::string_view kind = "");
    // The spans of the line's segments not wholly inside the world area.
    [[nodiscard]] static std::vector<DistanceSpan> outside_spans(const TramLine& line, const engine::geom::Rect2& world);
    [[nodiscard]] static bool in_spans(double distance, std::span<const DistanceSpan> spans);

    // The tracks of the file's "tracks", cut to the area round `world`.
    [[nodiscard]] static std::vector<TrainTrack> build_tracks(const engine::io::Json& data,
                                                              const engine::geom::Rect2& world);
    // Raises the line's points so that it never lies under open ground, and falls from it at no
    // more than LIFT_GRADE into bridges, cuttings and tunnels. `ground` replaces the terrain.
    static void lift_to_ground(TramLine& line, std::span<const DistanceSpan> tunnels,
                               const GroundFunction* ground = nullptr);

    // The mesh arrays of the tracks; platforms only when `data` (the network file) is given.
    [[nodiscard]] static TrackMeshArrays track_arrays(std::span<const TrainTrack> tracks,
                                                      const engine::io::Json& data = engine::io::Json());
    static void add_track(TrackMeshArrays& out, const TrainTrack& track);
    // Runs of points (x, height, z) drawn outside the tunnels: each reaches the first point inside
    // a mouth and starts again at the first point out of the far one.
    [[nodiscard]] static std::vector<std::vector<glm::dvec3>> visible_runs(const TramLine& line,
                                                                           std::span<const DistanceSpan> tunnels);
    // The points that keep the run within SIMPLIFY_XZ across and SIMPLIFY_Y in height.
    [[nodiscard]] static std::vector<glm::dvec3> simplify(std::span<const glm::dvec3> pts);
    // Quads between two polylines of equal length at heights `ah` + `aoff` and `bh` + `boff`,
    // facing left × `facing`, or (facing 0) from a toward b and up.
    static void add_band(MeshArrays& out, std::span<const glm::dvec2> a, std::span<const double> ah, double aoff,
                         std::span<const glm::dvec2> b, std::span<const double> bh, double boff, int facing = 0);
    static void add_catenary(TrackMeshArrays& out, const TrainTrack& track);

    // "gares_modelisees" of the place's "transports.json" "train": stations built apart.
    [[nodiscard]] static std::vector<std::string> modelled_stations();
    static void add_platforms(MeshArrays& generator, const engine::io::Json& data, std::span<const TrainTrack> tracks,
                              MeshArrays* sides = nullptr, std::vector<glm::vec3>* faces = nullptr);
    // The platform's walls and collision: top at `top`, foot PLATFORM_FOOT below the lowest
    // ground under the outline (first point not repeated).
    static void platform_prism(std::span<const glm::dvec2> outline, double top, MeshArrays* sides = nullptr,
                               std::vector<glm::vec3>* faces = nullptr);

    // An axis-aligned box between two corners, every face outward.
    static void add_box(MeshArrays& out, glm::dvec3 lo, glm::dvec3 hi);
    // The mast: pole, two arms and the wire's hanger. Main thread.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mast_mesh(engine::render::MaterialId material = {});

    // One quad (p1, p2, p3, p4) as two triangles front-facing toward `facing`; nothing when both
    // diagonals are degenerate.
    static void _quad(MeshArrays& out, glm::dvec3 p1, glm::dvec3 p2, glm::dvec3 p3, glm::dvec3 p4, glm::dvec3 facing);
    // The walls under one side of the line's edge: from the ground (the deck on bridges) up to the
    // running level + EMBANKMENT_TOP, none where the line runs below ground.
    static void _add_embankment(MeshArrays& out, const TramLine& line, std::span<const glm::dvec2> edge, int side);
};

}  // namespace game
