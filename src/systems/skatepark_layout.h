#pragma once
// SkateparkLayout: how a skateboard pitch is laid out. The table of surveyed skateparks,
// data/skateparks.json, is keyed by the pitch id in decimal: a surveyed park is framed by its
// recorded bearing and gets the one model made for it, its riding surfaces listed module by
// module; any other skateboard pitch gets a generic set of ramps, ledges, rails and curbs chosen
// by its size. The walkable-surface warm-up reads the table on the main thread before any tile
// worker runs; afterwards it is only read, and every other operation is a pure function.
//
// Park coordinates (u, v): metres along the frame's axis and side (the axis turned +90° in the
// tile plane of x east and y south), from the corner of the outline's bounding rectangle in that
// frame with the smallest u and v.
//
// A missing or malformed file, or one that is not a JSON object, gives an empty table without a
// message (every skatepark is then generic), and is not read again. An entry that is not an
// object, or lacks a numeric "axis_bearing" or a "modules" array, is left out with a warning.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/systems/pitch_layout.h"

namespace game {

struct SkateFrame {
    glm::dvec2 origin{0.0};  // tile point of park (0, 0)
    glm::dvec2 axis{0.0};
    glm::dvec2 side{0.0};
    double length = 0.0;  // u extent
    double width = 0.0;   // v extent
    bool valid = false;
};

// A model of the pitch model folder with its origin at park point `uv`, its x axis turned
// `angle` radians from +u toward +v.
struct SkatePlacement {
    std::string model;
    glm::dvec2 uv{0.0};
    double angle = 0.0;
};

struct SkateLayout {
    SkateFrame frame;
    bool surveyed = false;
    std::string name;                                 // surveyed parks only
    engine::io::Json modules = engine::io::Json::array();  // the entry's modules, or empty
    std::vector<SkatePlacement> placements;
};

class SkateparkLayout {
public:
    static constexpr std::string_view FILE = "skateparks.json";

    // A generic module: half size along u × v at angle 0, the room kept around it and the
    // offset of its footprint's centre from its origin.
    struct Module {
        std::string_view model;
        glm::dvec2 half;
        double room = 0.0;
        glm::dvec2 center{0.0};
    };
    static constexpr double RIDE_IN_ROOM = 1.2;
    static constexpr double ROOM = 0.6;
    static constexpr std::array<Module, 9> MODULES{{
        {"skate_quarter", {1.35, 2.0}, RIDE_IN_ROOM, {-0.1, 0.0}},
        {"skate_bank", {1.5, 2.0}, RIDE_IN_ROOM, {0.0, 0.0}},
        {"skate_funbox", {3.0, 1.5}, RIDE_IN_ROOM, {0.0, 0.0}},
        {"skate_pyramid", {2.5, 2.5}, RIDE_IN_ROOM, {0.0, 0.0}},
        {"skate_minirampe", {3.7, 2.0}, RIDE_IN_ROOM, {0.0, 0.0}},
        {"skate_bowl", {4.5, 3.5}, RIDE_IN_ROOM, {0.0, 0.0}},
        {"skate_ledge", {2.0, 0.275}, ROOM, {0.0, 0.0}},
        {"skate_rail", {2.0, 0.05}, ROOM, {0.0, 0.0}},
        {"skate_curb", {1.5, 0.2}, ROOM, {0.0, 0.0}},
    }};
    // The table's entry of a model, nullptr for a model not in it.
    [[nodiscard]] static const Module* module(std::string_view model);

    // The parsed file, read on the first call.
    [[nodiscard]] static const engine::io::Json& data();
    // Forgets the table so that the next call reads the file again (tests).
    static void clear();

    // The surveyed layout of the pitch's entry, else the generic one; empty (no valid frame) for
    // a degenerate outline without an entry.
    [[nodiscard]] static SkateLayout layout(const PitchOutline& pitch);
    // The frame whose axis has the compass bearing (degrees clockwise from north).
    [[nodiscard]] static SkateFrame frame_from_bearing(std::span<const glm::dvec2> points, double bearing);
    // The frame along the outline's smallest enclosing rectangle.
    [[nodiscard]] static SkateFrame generic_frame(std::span<const glm::dvec2> points);
    [[nodiscard]] static glm::dvec2 to_tile(const SkateFrame& frame, glm::dvec2 uv);
    // The corners of [u_min, v_min, u_max, v_max] in tile metres.
    [[nodiscard]] static std::vector<glm::dvec2> rect_poly(const SkateFrame& frame, std::array<double, 4> r);
    // A module's "rect", else its "poly", in tile metres; empty for a rail.
    [[nodiscard]] static std::vector<glm::dvec2> footprint(const SkateFrame& frame, const engine::io::Json& module);
    [[nodiscard]] static std::array<glm::dvec2, 4> placement_footprint(const SkateFrame& frame, const SkatePlacement& pl);
    [[nodiscard]] static glm::dvec2 placement_dir(const SkateFrame& frame, const SkatePlacement& pl);
    [[nodiscard]] static std::vector<SkatePlacement> generic_placements(const PitchOutline& pitch, const SkateFrame& frame);
};

}  // namespace game
