/*
 * Builds a floating pontoon once from its plan, then only moves and refits it as the water and
 * quay heights change. The deck, its railings and furniture hang from one float node that rises
 * and falls, while the piles stay put and the gangways are laid again between quay and deck. setup
 * must come first, because it stores the plan and creates the parts that set_level and set_quay
 * act on. Gangway meshes are stretched to the new length, whereas their collision boxes are
 * remade.
 */
#include "src/navibus/ferry_pontoon.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/label3d.h"
#include "src/decor/furniture_models.h"
#include "src/navibus/ferry_font.h"
#include "src/navibus/ferry_mesher.h"
#include "src/systems/furniture_quality.h"

namespace game {

namespace {

constexpr float STRIP_SHORT = 0.6f;       // m shorter than the deck
constexpr float STRIP_WIDTH = 0.3f;       // m
constexpr float STRIP_THICK = 0.008f;     // m
constexpr float STRIP_INSET = 0.25f;      // m in from the water edge
// A height in the pontoon node's frame, like the quay height, not a depth below the water, since
// the piles do not move with the float.
constexpr float PILE_FOOT = -6.0f;        // m
constexpr float FLOOR_THICK = 0.12f;      // m
constexpr float CHORD = 0.07f;            // m
constexpr float DIAGONAL = 0.04f;         // m
constexpr float VERTICAL = 0.05f;         // m
constexpr float TRUSS_OUT = 0.03f;        // m beyond the floor's edge
constexpr float WALL_THICK = 0.06f;       // m
constexpr float LOD_NEAR = 30.0f;         // m, a furniture model without distances
constexpr float LOD_FAR = 150.0f;         // m
constexpr int LABEL_FONT = 64;            // px
// At 64 px this makes the lettering size 64 × 0.0035 = 0.224 m.
constexpr float LABEL_PIXEL = 0.0035f;    // m per pixel
constexpr glm::vec3 LABEL_AT{0.0f, 2.42f, 0.71f};
constexpr glm::vec4 LABEL_COLOUR{0.08f, 0.1f, 0.12f, 1.0f};

// A node name without the characters paths use.
std::string node_name(std::string_view text) {
    // Works on a copy, so the plan keeps the real name for the sign: "Quai 1.2" becomes "Quai 1_2"
    // in the tree only.
    std::string out(text);
    for (char& c : out) {
        if (c == '/' || c == ':' || c == '@' || c == '.' || c == '%' || c == '"') c = '_';
    }
    return out;
}

engine::render::VisibilityRange range(float begin, float end) { return {begin, end, 0.0f, 0.0f}; }

// The quality factor is read when a part is built, so a later change does not alter ranges already
// set.
float scaled(float metres) { return metres * static_cast<float>(FurnitureQuality::range_scale()); }

// The plan's second coordinate becomes z, as y is up.
glm::vec3 flat(glm::dvec2 p, float y) { return {static_cast<float>(p.x), y, static_cast<float>(p.y)}; }

}  // namespace

FerryPontoon::FerryPontoon() : engine::Node3D("Ponton") {}

// Returns the stretches of railing on the land side, as distances along the axis from the centre,
// leaving an opening at each gangway. If the half length were 10, RAIL_INSET 0.5, OPENING 1 and
// MIN_RAIL 0.5, a single gangway at 0 would give -9.5 to -1 and 1 to 9.5.
std::vector<std::pair<float, float>> FerryPontoon::land_railing(const FerryPontoonPlan& plan) {
    std::vector<float> gaps;
    for (const FerrySpan& s : plan.spans) {
        if (s.ta == 0.0) gaps.push_back(static_cast<float>(glm::dot(s.a - plan.center, plan.axis)));
    }
    // The sweep below goes from one end to the other and needs the gaps in order. Where two
    // openings overlap, no piece fits between them and they merge into one.
    std::sort(gaps.begin(), gaps.end());
    const float half = static_cast<float>(plan.half_length);
    std::vector<std::pair<float, float>> pieces;
    float from = -half + RAIL_INSET;
    for (const float g : gaps) {
        if (g - OPENING > from + MIN_RAIL) pieces.emplace_back(from, g - OPENING);
        // The maximum matters for a gap beyond the starting end, which would otherwise pull the
        // railing out past its inset.
        from = std::max(from, g + OPENING);
    }
    if (half - RAIL_INSET > from + MIN_RAIL) pieces.emplace_back(from, half - RAIL_INSET);
    return pieces;
}

void FerryPontoon::setup(FerryPontoonPlan plan, double water_level, double quay_height) {
    plan_ = std::move(plan);
    set_name("Ponton " + node_name(plan_.name));
    // Stored directly rather than through set_quay, and before build_piles, which takes the top of
    // the piles from it.
    quay_ = quay_height;
    build_float();
    build_piles();
    for (int i = 0; i < static_cast<int>(plan_.spans.size()); ++i) build_span(i);
    // Comes last because it places the float and the spans, which must exist by then. As no level
    // is stored yet, the small-change test cannot skip this first call.
    set_level(water_level);
}

void FerryPontoon::build_float() {
    float_ = emplace_child<engine::Node3D>(FLOAT_NAME);
    const float deck = static_cast<float>(FerryPontoonPlan::FREEBOARD);
    const glm::vec3 along = flat(plan_.axis, 0.0f);
    const glm::vec3 across = flat(plan_.out, 0.0f);
    const float half_l = static_cast<float>(plan_.half_length);
    const float half_w = static_cast<float>(plan_.half_width);

    // The slab is drawn around the plan's centre with y = 0 at the waterline, so following the
    // water only means moving the float node.
    FerryMeshBuilder slab = FerryMesher::begin();
    std::vector<glm::vec2> ring;
    ring.reserve(plan_.ring.size());
    for (const glm::dvec2 p : plan_.ring) ring.emplace_back(glm::vec2(p - plan_.center));
    FerryMesher::slab(slab, ring, static_cast<float>(-FerryPontoonPlan::DRAUGHT), deck, DECK, FLOAT);

    // The slab is copied so that strip and railings go into the visible mesh alone. The collision
    // shape below is made from the bare slab.
    FerryMeshBuilder all = slab;
    engine::Transform3D strip;
    // The columns send the box's x along the deck and its z out to the river, so sizes are given
    // as length, thickness and width. A half length of 10 m gives a strip of 19.4 m.
    strip.basis = glm::mat3(along, glm::vec3(0.0f, 1.0f, 0.0f), across);
    // Raised by half its thickness, so that its underside rests on the deck.
    strip.origin = across * (half_w - STRIP_INSET) + glm::vec3(0.0f, deck + STRIP_THICK / 2.0f, 0.0f);
    FerryMesher::box(all, strip, {2.0f * half_l - STRIP_SHORT, STRIP_THICK, STRIP_WIDTH}, EDGE);
    const glm::vec3 land = -across * (half_w - RAIL_INSET) + glm::vec3(0.0f, deck, 0.0f);
    for (const auto& [from, to] : land_railing(plan_)) {
        FerryMesher::railing(all, land + along * from, land + along * to, RAILING_HEIGHT, RAIL);
    }
    // The two ends get a rail from the land side to OPEN_END short of the water edge. The river
    // side itself has none.
    for (const float s : {-1.0f, 1.0f}) {
        const glm::vec3 end = along * (s * (half_l - RAIL_INSET)) + glm::vec3(0.0f, deck, 0.0f);
        FerryMesher::railing(all, end - across * (half_w - RAIL_INSET), end + across * (half_w - OPEN_END),
                             RAILING_HEIGHT, RAIL);
    }
    auto* mesh = float_->emplace_child<engine::MeshInstance3D>("Ponton", FerryMesher::commit(all));
    mesh->set_visibility_range(range(0.0f, scaled(VISIBLE_RANGE)));

    auto* body = float_->emplace_child<engine::StaticBody3D>("Plancher");
    // A slab with no triangles leaves the body without a shape.
    if (slab.triangle_count() > 0) {
        body->emplace_child<engine::CollisionShape3D>("Dalle",
                                                      engine::physics::Shape::triangle_mesh(FerryMesher::shape(slab)));
        body->rebuild();
    }
    build_furniture(*float_);
}

void FerryPontoon::build_furniture(engine::Node3D& holder) {
    const float deck = static_cast<float>(FerryPontoonPlan::FREEBOARD);
    const float yaw = static_cast<float>(plan_.facing_river());
    // Places one model at a plan position, relative to the centre and on the deck, turned to face
    // the river. The node is returned so that more can be attached to it.
    const auto furniture = [&](const char* name, std::string_view id, glm::dvec2 at) {
        auto* node = holder.emplace_child<engine::Node3D>(name);
        engine::Transform3D t;
        t.basis = engine::Transform3D::yaw_basis(yaw);
        t.origin = flat(at - plan_.center, deck);
        node->set_transform(t);
        const double near = FurnitureModels::distance(FurnitureModels::LOD_DISTANCE, id);
        const double far = FurnitureModels::distance(FurnitureModels::VISIBILITY, id);
        // A distance of zero or less counts as not given and falls back to 30 m or 150 m. Both
        // meshes share the lod value as a border, so the coarse one starts where the fine one
        // ends.
        const float lod = near > 0.0 ? static_cast<float>(near) : LOD_NEAR;
        const float end = far > 0.0 ? static_cast<float>(far) : LOD_FAR;
        node->emplace_child<engine::MeshInstance3D>("lod0", FurnitureModels::mesh(id, 0))->set_visibility_range(range(0.0f, lod));
        node->emplace_child<engine::MeshInstance3D>("lod1", FurnitureModels::mesh(id, 1))->set_visibility_range(range(lod, end));
        return node;
    };
    engine::Node3D* shelter = furniture("Abri", FurnitureModels::BUS_SHELTER, plan_.shelter_position());
    furniture("Poteau", FurnitureModels::BUS_STOP_POLE, plan_.pole_position());

    // Each ref brings its own leading space: "Gare" with lines A and B reads "Gare", three spaces,
    // then "A B".
    std::string text = plan_.name + "  ";
    for (const std::string& ref : plan_.lines) text += " " + ref;
    // A child of the shelter, so LABEL_AT is measured in the shelter's frame and the sign turns
    // and floats with it.
    auto* label = shelter->emplace_child<engine::Label3D>(
        "Nom", ferry_font(), engine::Label3DSettings{LABEL_FONT, LABEL_PIXEL, LABEL_COLOUR, 0.5f});
    label->set_text(text);
    label->set_position(LABEL_AT);
    label->set_visibility_range(range(0.0f, LABEL_RANGE));
}

void FerryPontoon::build_piles() {
    FerryMeshBuilder b = FerryMesher::begin();
    const float top = static_cast<float>(quay_ + FerryPontoonPlan::PILE_ABOVE);
    for (const glm::dvec2 p : plan_.piles) {
        FerryMesher::tube(b, glm::vec2(p), static_cast<float>(FerryPontoonPlan::PILE_RADIUS), PILE_FOOT, top, PILE);
    }
    auto* piles = emplace_child<engine::MeshInstance3D>(PILES_NAME, FerryMesher::commit(b));
    piles->set_visibility_range(range(0.0f, scaled(VISIBLE_RANGE)));
}

// Models the gangway in its own frame: it starts at the origin, runs towards -z for the plan
// length and has its floor's top at y = 0. place_span relies on this layout.
void FerryPontoon::build_span(int index) {
    const FerrySpan& s = plan_.spans[static_cast<size_t>(index)];
    const float run = static_cast<float>(glm::length(s.b - s.a));
    const float width = static_cast<float>(FerryPontoonPlan::GANGWAY_WIDTH);
    const float rail = static_cast<float>(FerryPontoonPlan::GANGWAY_RAIL);
    FerryMeshBuilder b = FerryMesher::begin();
    engine::Transform3D floor;
    floor.origin = {0.0f, -FLOOR_THICK / 2.0f, -run / 2.0f};
    FerryMesher::box(b, floor, {width, FLOOR_THICK, run}, DECK);
    // Bounded before the cast; the plan keeps a walkway to FerryPontoonPlan::MAX_SPAN.
    const float half_run = std::round(run / 2.0f);
    const int bays = half_run >= 1.0f ? static_cast<int>(std::min(half_run, 1000.0f)) : 1;
    const float bay = run / static_cast<float>(bays);
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side * (width / 2.0f + TRUSS_OUT);
        FerryMesher::bar(b, {x, rail, 0.0f}, {x, rail, -run}, CHORD, TRUSS);
        FerryMesher::bar(b, {x, 0.0f, 0.0f}, {x, 0.0f, -run}, CHORD, TRUSS);
        for (int k = 0; k < bays; ++k) {
            const float z0 = -bay * static_cast<float>(k);
            const float z1 = z0 - bay;
            // Even bays climb from the floor to the handrail and odd ones come down, so the
            // diagonals join into one zigzag.
            const bool rising = k % 2 == 0;
            FerryMesher::bar(b, {x, rising ? 0.0f : rail, z0}, {x, rising ? rail : 0.0f, z1}, DIAGONAL, TRUSS);
        }
        // One more post than bays, to close the far end.
        for (int k = 0; k <= bays; ++k) {
            const float z = -bay * static_cast<float>(k);
            FerryMesher::bar(b, {x, 0.0f, z}, {x, rail, z}, VERTICAL, TRUSS);
        }
    }
    Span span;
    span.run = run;
    span.mesh = emplace_child<engine::MeshInstance3D>(engine::format("Passerelle %d", index), FerryMesher::commit(b));
    span.mesh->set_visibility_range(range(0.0f, scaled(VISIBLE_RANGE)));
    span.body = emplace_child<engine::StaticBody3D>(engine::format("Passerelle %d (corps)", index));
    // Must be appended in plan order, because place_span uses the same index for spans_ and for
    // the plan.
    spans_.push_back(span);
}

void FerryPontoon::set_level(double water_level) {
    // Compared with the level last applied, not the last one asked for, so a slow drift still
    // shows once it adds up to LEVEL_STEP. Skipping smaller moves avoids remaking the collision
    // boxes for nothing.
    if (level_ && std::abs(water_level - *level_) < LEVEL_STEP) return;
    level_ = water_level;
    if (float_) float_->set_position(flat(plan_.center, static_cast<float>(water_level)));
    place_spans();
}

void FerryPontoon::set_quay(double height) {
    if (std::abs(height - quay_) < LEVEL_STEP) return;
    quay_ = height;
    place_spans();
}

glm::dvec3 FerryPontoon::deck_point() const {
    return {plan_.center.x, FerryPontoonPlan::deck_height(level_.value_or(0.0)), plan_.center.y};
}

void FerryPontoon::place_spans() {
    // A quay height can arrive before any water level. It is then only stored, and the first
    // set_level places the spans.
    if (!level_) return;
    for (int i = 0; i < static_cast<int>(spans_.size()); ++i) place_span(i);
}

void FerryPontoon::place_span(int index) {
    Span& span = spans_[static_cast<size_t>(index)];
    const auto [a, b] = plan_.span_ends(index, *level_, quay_);
    const glm::vec3 start(a);
    const glm::vec3 d = glm::vec3(b) - start;
    const float len = glm::length(d);
    // Two ends that coincide give no direction to look along, so the span keeps its former place
    // and boxes.
    if (len < 1e-4f) return;
    const engine::Transform3D look = engine::Transform3D::looking_at(start, start + d);
    engine::Transform3D stretched = look;
    // Only the z axis is stretched, so width and rail height stay true. A gangway modelled at 10 m
    // that now spans 10.05 m gets a factor of 1.005.
    stretched.basis[2] *= span.run > 1e-6 ? len / static_cast<float>(span.run) : 1.0f;
    span.mesh->set_transform(stretched);
    // The body takes the unstretched transform because its boxes are made at the real length;
    // using the stretched one would count the change twice.
    span.body->set_transform(look);
    // The boxes are remade at the new length: the floor and the two side walls.
    while (span.body->child_count() > 0) span.body->remove_child(span.body->child(0));
    const float width = static_cast<float>(FerryPontoonPlan::GANGWAY_WIDTH);
    const float rail = static_cast<float>(FerryPontoonPlan::GANGWAY_RAIL);
    // Box sizes are half extents. The centre sits half a length along -z and half a thickness
    // down, which puts the walking surface at y = 0 as in the mesh.
    auto* floor = span.body->emplace_child<engine::CollisionShape3D>(
        "Plancher", engine::physics::Shape::box({width / 2.0f, FLOOR_THICK / 2.0f, len / 2.0f}));
    floor->set_position({0.0f, -FLOOR_THICK / 2.0f, -len / 2.0f});
    // Each side is a solid wall from floor to handrail, standing in for the open truss, so nothing
    // passes between the bars.
    for (const float side : {-1.0f, 1.0f}) {
        auto* wall = span.body->emplace_child<engine::CollisionShape3D>(
            side < 0 ? "Garde-corps gauche" : "Garde-corps droit",
            engine::physics::Shape::box({WALL_THICK / 2.0f, rail / 2.0f, len / 2.0f}));
        wall->set_position({side * (width / 2.0f + TRUSS_OUT), rail / 2.0f, -len / 2.0f});
    }
    // Called once, after the floor and both walls are in place, so the body takes up the whole new
    // set together.
    span.body->rebuild();
}

}  // namespace game
