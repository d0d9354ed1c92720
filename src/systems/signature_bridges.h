#pragma once
// SignatureBridges: bridges drawn by a hand-modelled structure instead of the generic deck,
// parapets and piers. The model is stretched to the deck's length, laid along its axis and
// collides through its "_collision" meshes; "_lod0" and "_lod1" meshes are its near and far
// versions. The deck record keeps giving the running surface. "--sans-ouvrages" turns the
// structures off.
//
// Static class, main thread. Models are imported from the data folder (tests install a reader
// of their own).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/instance_settings.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/bridge_decks.h"

namespace engine {
class Mesh;
class StaticBody3D;
}  // namespace engine

namespace game {

// One row of the structures' table.
struct SignatureBridgeRow {
    std::string id;               // deck id
    std::string name;
    std::string model;            // model file, in the data folder
    std::string plan;             // plan file, in the data folder
    double lod_distance = 300.0;  // m where the far version takes over
};

// What a structure's plan gives, in model metres along the model's local x.
struct BridgePlan {
    double length = 0.0;           // m, the model's length
    std::vector<double> piers;     // m, pier positions
    double girders_centre = 0.0;   // m, sideways offset of the girders' centre line, + to the left
};

struct SignaturePier {
    glm::dvec2 centre{0.0};  // world x/z
    glm::dvec2 axis{0.0};    // unit direction of the deck's axis
    double along = 4.5;      // m, full extent along the axis
    double across = 14.0;    // m, full extent across it
};

// One mesh of a model file as the reader hands it over.
struct ModelMeshPart {
    std::string name;                      // the mesh node's name
    glm::mat4 transform{1.0f};             // relative to the model's root
    std::shared_ptr<engine::Mesh> mesh;    // drawn meshes; may be null for collision meshes
    std::vector<glm::vec3> triangles;      // the mesh's faces, three points each, in the node's frame
};

// How one drawn mesh of a structure is seen.
struct PartVisibility {
    engine::render::VisibilityRange range;
    bool shadows = true;
};

// Reads a model file (a path in the data folder) into its mesh parts; nullopt when it cannot be read.
using ModelReader = std::function<std::optional<std::vector<ModelMeshPart>>(std::string_view)>;

class SignatureBridges {
public:
    static constexpr double LOD_DISTANCE = 300.0;           // m, when a row gives none
    static constexpr double LOD_MARGIN = 10.0;              // m, fade margin at the level change
    static constexpr std::string_view COLLISION_SUFFIX = "_collision";
    static constexpr std::string_view NEAR_SUFFIX = "_lod0";
    static constexpr std::string_view FAR_SUFFIX = "_lod1";
    static constexpr std::string_view FLAG = "--sans-ouvrages";
    static constexpr double PIER_ALONG = 4.5;               // m
    static constexpr double PIER_ACROSS = 14.0;             // m

    [[nodiscard]] static std::span<const SignatureBridgeRow> table();
    // The deck's row, or nullopt when the structures are off, the table has no row for it or its
    // model file is missing.
    [[nodiscard]] static std::optional<SignatureBridgeRow> row_for(const DeckRecord& deck);
    // The row's plan, read once per run; a missing or unreadable plan gives the deck's own length.
    [[nodiscard]] static const BridgePlan& plan_of(const SignatureBridgeRow& row);
    // The body's place: local +x along the axis from a to b, y up, origin on the deck at a.
    [[nodiscard]] static engine::Transform3D placement(const DeckRecord& deck);
    [[nodiscard]] static double length_scale(const DeckRecord& deck, const BridgePlan& plan);
    // World x/z of model position x (stretched) and `left` m to the left of the axis (not).
    [[nodiscard]] static glm::dvec2 world_point(const DeckRecord& deck, const BridgePlan& plan, double x,
                                                double left = 0.0);
    // The plan's piers of a signature deck; none for any other deck.
    [[nodiscard]] static std::vector<SignaturePier> piers(const DeckRecord& deck);
    // The static body of a signature bridge; `range_end` m is its visibility distance. Null when
    // the model cannot be read.
    [[nodiscard]] static std::unique_ptr<engine::StaticBody3D> build(const DeckRecord& deck, const SignatureBridgeRow& row,
                                                                     double range_end);

    // A drawn mesh named `name`: near versions end at `lod` m, far versions begin there without
    // shadows, the others reach `range_end` m.
    [[nodiscard]] static PartVisibility part_visibility(std::string_view name, double lod, double range_end);

    // "--sans-ouvrages", read on first use; others may set it at any time.
    [[nodiscard]] static bool disabled();
    static void set_disabled(bool disabled);
    // Replaces the importer (tests); an empty reader puts the importer back.
    static void set_model_reader(ModelReader reader);
    // Forgets the plans, the flag and the reader (tests).
    static void clear();
};

}  // namespace game
