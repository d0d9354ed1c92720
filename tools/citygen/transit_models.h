#pragma once
// The demo city's models of the buses, trains and the Navibus: bodies with their windows, doors
// and seats (the buses' in transit_bus_body.h: their doors on their right, a rounded roof, a
// windscreen, a sign face above it ("bus_girouette") and their wheels ("pneu")), one model file per kind, each section in its own frame (origin on the
// road or the rail top at the section's centre, front toward -z, right side +x), with the node
// names the vehicles look for: "<section>_lod0" to "<section>_lod2" (the buses' meshes; under a
// node "<section>" for the trains, with "<section>_shadow" and, in the seat section,
// "<section>_seat"), glazing in the material "bus_glass" or "train_glass", and the boat's
// "Navibus_lod0" to "Navibus_lod2" and "Navibus_lights" in hull coordinates (origin on the water
// line). A train's "train_body" surfaces carry their livery in their vertex colours (sRGB) and
// name each vertex's part in their first texture coordinate's u, as the game's train body
// shader reads them (`TrainBodyPart`); the boat's hull ("coque") carries its colours likewise.
// The vehicle interior files data/vehicles/interieurs_bus.json, interieurs_train.json and
// interieurs_navibus.json describe the same rooms. Each file is read back before it counts as
// written.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace citygen {

// The parts of a train body its vertices name (u of their first texture coordinate).
enum TrainBodyPart { TRAIN_PAINT = 0, TRAIN_BAND = 1, TRAIN_DOOR = 2, TRAIN_ROOF = 3, TRAIN_SKIRT = 4, TRAIN_FRONT = 5, TRAIN_STRIPE = 6 };

// The colours a train wears: the TER Pays de la Loire units, the TGV, the freight train.
enum class Livery { none, ter, tgv, fret };

struct VehicleSectionPlan {
    const char* name;
    float length;             // m
    std::vector<float> doors;  // door centres along z
    bool cab = false;          // a driving end at -z
    std::vector<float> axles;  // a bus's axles, m back from the section's front end
};

struct VehicleModelPlan {
    const char* file;  // under the data folder
    float width, height, floor;
    const char* body_material;
    const char* glass_material;
    std::vector<VehicleSectionPlan> sections;
    const char* seat_section = nullptr;  // holds the rider's window seat
    bool nested = false;                 // level nodes under a node named after the section (trains)
    bool doors_right_only = false;       // doors on the right side alone (+x; the buses)
    float wheel_radius = 0.0f;           // m; 0: no wheels drawn
    Livery livery = Livery::none;        // none: the body keeps its material's one colour
};

// The bus kinds and the train kinds as the vehicles assemble them.
[[nodiscard]] const std::vector<VehicleModelPlan>& bus_model_plans();
[[nodiscard]] const std::vector<VehicleModelPlan>& train_model_plans();
inline constexpr const char* NAVIBUS_MODEL = "assets/models/navibus/navibus.glb";

// Where the rider's window seat stands in the seat section of a train (x, z).
inline constexpr std::array<float, 2> TRAIN_WINDOW_SEAT = {-0.95f, 1.0f};

[[nodiscard]] bool write_transit_models(const std::filesystem::path& data_dir);

}  // namespace citygen
