#pragma once
// FerryPontoon: the floating pontoon of a ferry stop, a node under the ferry network standing at
// the world origin. Its floating part ("Flotteur": the deck slab and its collider, the water-edge
// strip, the railings, the shelter with the stop's name and lines, the stop pole) rides the
// water level with a fixed freeboard; the piles stand still; each walkway span is re-aimed
// between the deck and the quay whenever either moves by a centimetre or more. Everything is
// built once; afterwards it only moves.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/navibus/ferry_pontoon_plan.h"

namespace game {

class FerryPontoon : public engine::Node3D {
public:
    static constexpr glm::vec3 DECK{0.52f, 0.54f, 0.55f};
    static constexpr glm::vec3 FLOAT{0.33f, 0.35f, 0.37f};
    static constexpr glm::vec3 RAIL{0.86f, 0.87f, 0.86f};
    static constexpr glm::vec3 PILE{0.42f, 0.33f, 0.27f};
    static constexpr glm::vec3 TRUSS{0.72f, 0.74f, 0.75f};
    static constexpr glm::vec3 EDGE{0.92f, 0.78f, 0.16f};
    static constexpr float VISIBLE_RANGE = 500.0f;  // m, times the world-content range scale
    static constexpr double LEVEL_STEP = 0.01;      // m, smaller changes move nothing
    static constexpr float RAILING_HEIGHT = 1.05f;  // m
    static constexpr float RAIL_INSET = 0.08f;      // m in from the deck's edges
    static constexpr float OPEN_END = 1.6f;         // m left open at each end towards the water
    static constexpr float OPENING = 1.0f;          // m each side of a walkway's start
    static constexpr float MIN_RAIL = 0.3f;         // m, shorter railing stubs are left out
    static constexpr float LABEL_RANGE = 45.0f;     // m
    static constexpr const char* FLOAT_NAME = "Flotteur";
    static constexpr const char* PILES_NAME = "Pieux";

    // One walkway span as built.
    struct Span {
        engine::MeshInstance3D* mesh = nullptr;
        engine::StaticBody3D* body = nullptr;
        double run = 0.0;  // m, its horizontal length when built
    };

    FerryPontoon();

    // Builds everything once and places it.
    void setup(FerryPontoonPlan plan, double water_level, double quay_height);
    // Moves the floating part and re-aims the walkways (under 1 cm ignored once a level is set).
    void set_level(double water_level);
    // Re-aims the walkways (under 1 cm ignored).
    void set_quay(double height);
    // The middle of the deck surface.
    [[nodiscard]] glm::dvec3 deck_point() const;

    [[nodiscard]] const FerryPontoonPlan& plan() const { return plan_; }
    [[nodiscard]] std::optional<double> level() const { return level_; }
    [[nodiscard]] double quay() const { return quay_; }
    [[nodiscard]] engine::Node3D* floating_part() const { return float_; }
    [[nodiscard]] const std::vector<Span>& spans() const { return spans_; }
    // Along-axis pieces (from, to), relative to the centre, of the land railing.
    [[nodiscard]] static std::vector<std::pair<float, float>> land_railing(const FerryPontoonPlan& plan);

private:
    void build_float();
    void build_furniture(engine::Node3D& holder);
    void build_piles();
    void build_span(int index);
    void place_spans();
    void place_span(int index);

    FerryPontoonPlan plan_;
    std::optional<double> level_;
    double quay_ = 0.0;
    engine::Node3D* float_ = nullptr;
    std::vector<Span> spans_;
};

}  // namespace game
