#pragma once
// FurnitureModels: the catalogue of the city's 23 street-furniture models: ids, distances of
// detail and visibility, footprints and ground contacts, placement priorities, collision shapes,
// and the meshes of the model file with their shared materials ("fm_matte", "fm_metal",
// "fm_bag", "fm_glow"). Footprints and contacts are half-extents along the model's x (length)
// and z (depth); collisions stand in the model's frame, y up.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/mesh.h"

namespace game {

// A model id with a distance, metres.
struct FurnitureDistance {
    std::string_view id;
    double metres = 0.0;
};
// A model id with half-extents, metres.
struct FurnitureExtent {
    std::string_view id;
    glm::dvec2 half{0.0};
};
struct FurniturePriority {
    std::string_view id;
    int priority = 0;
};

struct FurnitureCollision {
    enum class Type { none, box, cylinder };
    Type type = Type::none;
    glm::dvec3 size{0.0};  // box: full size
    double radius = 0.0;   // cylinder
    double height = 0.0;   // cylinder
    glm::dvec3 center{0.0};

    [[nodiscard]] bool empty() const { return type == Type::none; }
};

class FurnitureModels {
public:
    static constexpr std::string_view BENCH_GRANITE_CURVED = "bench_granite_curved";
    static constexpr std::string_view BENCH_STEEL_BARS = "bench_steel_bars";
    static constexpr std::string_view BENCH_GRANITE_BLOCK = "bench_granite_block";
    static constexpr std::string_view BENCH_CONCRETE_BLOCK = "bench_concrete_block";
    static constexpr std::string_view BENCH_WOOD_BACKREST = "bench_wood_backrest";
    static constexpr std::string_view BASKET_CYLINDER = "basket_cylinder";
    static constexpr std::string_view BASKET_BAG = "basket_bag";
    static constexpr std::string_view BIKE_HALF_MOON = "bike_half_moon";
    static constexpr std::string_view BIKE_TRIANGLE = "bike_triangle";
    static constexpr std::string_view BOLLARD_THIN = "bollard_thin";
    static constexpr std::string_view BOLLARD_BROWN = "bollard_brown";
    static constexpr std::string_view BOLLARD_BEVEL = "bollard_bevel";
    static constexpr std::string_view BOLLARD_FLUTED = "bollard_fluted";
    static constexpr std::string_view BOLLARD_RISING = "bollard_rising";
    static constexpr std::string_view FIRE_HYDRANT = "fire_hydrant";
    static constexpr std::string_view CABINET_GREEN = "cabinet_green";
    static constexpr std::string_view CABINET_GREY = "cabinet_grey";
    static constexpr std::string_view MORRIS_COLUMN = "morris_column";
    static constexpr std::string_view POSTER_PANEL = "poster_panel";
    static constexpr std::string_view CLOCK_POLE = "clock_pole";
    static constexpr std::string_view CLOCK_WALL = "clock_wall";
    static constexpr std::string_view BUS_SHELTER = "bus_shelter";
    static constexpr std::string_view BUS_STOP_POLE = "bus_stop_pole";

    static constexpr std::array<std::string_view, 23> ALL = {
        BENCH_GRANITE_CURVED, BENCH_STEEL_BARS, BENCH_GRANITE_BLOCK, BENCH_CONCRETE_BLOCK, BENCH_WOOD_BACKREST,
        BASKET_CYLINDER, BASKET_BAG, BIKE_HALF_MOON, BIKE_TRIANGLE, BOLLARD_THIN, BOLLARD_BROWN, BOLLARD_BEVEL,
        BOLLARD_FLUTED, BOLLARD_RISING, FIRE_HYDRANT, CABINET_GREEN, CABINET_GREY, MORRIS_COLUMN, POSTER_PANEL,
        CLOCK_POLE, CLOCK_WALL, BUS_SHELTER, BUS_STOP_POLE};

    // Placement priority, 0 first; "clock_wall" has none.
    static constexpr std::array<FurniturePriority, 22> PRIORITY = {{
        {BENCH_GRANITE_CURVED, 4}, {BENCH_STEEL_BARS, 4}, {BENCH_GRANITE_BLOCK, 4}, {BENCH_CONCRETE_BLOCK, 4},
        {BENCH_WOOD_BACKREST, 4}, {BASKET_CYLINDER, 5}, {BASKET_BAG, 5}, {BIKE_HALF_MOON, 7}, {BIKE_TRIANGLE, 7},
        {BOLLARD_THIN, 6}, {BOLLARD_BROWN, 6}, {BOLLARD_BEVEL, 6}, {BOLLARD_FLUTED, 6}, {BOLLARD_RISING, 6},
        {FIRE_HYDRANT, 3}, {CABINET_GREEN, 1}, {CABINET_GREY, 1}, {MORRIS_COLUMN, 0}, {POSTER_PANEL, 2},
        {CLOCK_POLE, 3}, {BUS_SHELTER, 0}, {BUS_STOP_POLE, 3}}};
    // Where the near mesh ("_lod0") gives way to the far one ("_lod1").
    static constexpr std::array<FurnitureDistance, 23> LOD_DISTANCE = {{
        {BENCH_GRANITE_CURVED, 40}, {BENCH_STEEL_BARS, 30}, {BENCH_GRANITE_BLOCK, 40}, {BENCH_CONCRETE_BLOCK, 40},
        {BENCH_WOOD_BACKREST, 30}, {BASKET_CYLINDER, 25}, {BASKET_BAG, 25}, {BIKE_HALF_MOON, 25}, {BIKE_TRIANGLE, 25},
        {BOLLARD_THIN, 20}, {BOLLARD_BROWN, 20}, {BOLLARD_BEVEL, 20}, {BOLLARD_FLUTED, 20}, {BOLLARD_RISING, 25},
        {FIRE_HYDRANT, 25}, {CABINET_GREEN, 35}, {CABINET_GREY, 35}, {MORRIS_COLUMN, 60}, {POSTER_PANEL, 50},
        {CLOCK_POLE, 40}, {CLOCK_WALL, 40}, {BUS_SHELTER, 40}, {BUS_STOP_POLE, 25}}};
    // Beyond which the model is not drawn.
    static constexpr std::array<FurnitureDistance, 23> VISIBILITY = {{
        {BENCH_GRANITE_CURVED, 140}, {BENCH_STEEL_BARS, 120}, {BENCH_GRANITE_BLOCK, 130}, {BENCH_CONCRETE_BLOCK, 130},
        {BENCH_WOOD_BACKREST, 120}, {BASKET_CYLINDER, 90}, {BASKET_BAG, 80}, {BIKE_HALF_MOON, 90}, {BIKE_TRIANGLE, 100},
        {BOLLARD_THIN, 90}, {BOLLARD_BROWN, 90}, {BOLLARD_BEVEL, 80}, {BOLLARD_FLUTED, 110}, {BOLLARD_RISING, 90},
        {FIRE_HYDRANT, 90}, {CABINET_GREEN, 160}, {CABINET_GREY, 150}, {MORRIS_COLUMN, 300}, {POSTER_PANEL, 220},
        {CLOCK_POLE, 200}, {CLOCK_WALL, 160}, {BUS_SHELTER, 160}, {BUS_STOP_POLE, 110}}};
    // The ground the model takes; "clock_wall" has none.
    static constexpr std::array<FurnitureExtent, 22> FOOTPRINT = {{
        {BENCH_GRANITE_CURVED, {1.5, 0.3}}, {BENCH_STEEL_BARS, {0.9, 0.3}}, {BENCH_GRANITE_BLOCK, {0.9, 0.25}},
        {BENCH_CONCRETE_BLOCK, {0.9, 0.25}}, {BENCH_WOOD_BACKREST, {0.9, 0.3}}, {BASKET_CYLINDER, {0.23, 0.23}},
        {BASKET_BAG, {0.21, 0.25}}, {BIKE_HALF_MOON, {0.04, 0.3}}, {BIKE_TRIANGLE, {0.03, 0.35}},
        {BOLLARD_THIN, {0.04, 0.04}}, {BOLLARD_BROWN, {0.05, 0.05}}, {BOLLARD_BEVEL, {0.08, 0.08}},
        {BOLLARD_FLUTED, {0.075, 0.075}}, {BOLLARD_RISING, {0.17, 0.17}}, {FIRE_HYDRANT, {0.2, 0.15}},
        {CABINET_GREEN, {0.45, 0.18}}, {CABINET_GREY, {0.4, 0.17}}, {MORRIS_COLUMN, {0.66, 0.66}},
        {POSTER_PANEL, {0.68, 0.09}}, {CLOCK_POLE, {0.12, 0.12}}, {BUS_SHELTER, {1.95, 0.75}},
        {BUS_STOP_POLE, {0.05, 0.05}}}};
    // The smaller part that stands on the ground, for the seven models that have one.
    static constexpr std::array<FurnitureExtent, 7> CONTACT = {{
        {BASKET_CYLINDER, {0.05, 0.05}}, {BASKET_BAG, {0.03, 0.25}}, {BIKE_HALF_MOON, {0.03, 0.03}},
        {BIKE_TRIANGLE, {0.01, 0.35}}, {FIRE_HYDRANT, {0.13, 0.13}}, {POSTER_PANEL, {0.11, 0.06}},
        {BUS_STOP_POLE, {0.04, 0.04}}}};
    // Between neighbouring stands of a row.
    static constexpr std::array<FurnitureDistance, 2> BIKE_STAND_SPACING = {{{BIKE_HALF_MOON, 1.0}, {BIKE_TRIANGLE, 1.1}}};
    static constexpr double SKIRT = 0.1;
    static constexpr std::string_view SOURCE = "assets/models/furniture/street_furniture.glb";
    static constexpr std::string_view DEFAULT_MATERIAL = "fm_matte";

    // The metres a table gives a model id, 0 for an id it does not hold.
    [[nodiscard]] static double distance(std::span<const FurnitureDistance> table, std::string_view id);
    [[nodiscard]] static std::optional<glm::dvec2> extent(std::span<const FurnitureExtent> table, std::string_view id);
    [[nodiscard]] static std::optional<int> priority(std::string_view id);
    // The model's collision shape; empty for the models without one and for unknown ids.
    [[nodiscard]] static FurnitureCollision collision(std::string_view id);

    // The shared material of that name, made once: vertex colours as albedo at roughness 0.8;
    // "fm_metal" metallic 0.4, roughness 0.45; "fm_bag" white at alpha 0.55, both faces drawn,
    // roughness 0.3; "fm_glow" glowing orange (255, 130, 30) at energy 1.5; any other name the
    // default look. Safe on any thread.
    [[nodiscard]] static std::shared_ptr<engine::Material> _material(std::string_view name);
    // Forgets the shared materials and meshes (tests, and before the renderer goes).
    static void clear_materials();
    // The mesh "<id>_lod<lod>" of the model file, its surfaces drawn with the shared materials;
    // null when the file has none. The file is loaded at the first call on the main thread;
    // workers see the meshes once it is.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh(std::string_view id, int lod = 0);
    // Loads the model file now (main thread), once.
    static void load();
};

}  // namespace game
