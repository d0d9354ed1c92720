#include "tools/citygen/transit_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "tools/citygen/model_mesh.h"
#include "tools/citygen/transit_bus_body.h"

namespace citygen {

namespace {

enum Surface : unsigned { BODY, GLASS, INSIDE, LIGHTS, SIGN, TYRE, PARTS };
using Parts = std::array<MeshBuild, PARTS>;

constexpr float WALL = 0.12f;
constexpr float DOOR_WIDTH = 1.3f;
constexpr float PANTOGRAPH = 0.35f;  // m: the depth of a train cab's roof well

// The triangles of `from` added to `into`.
void append(MeshBuild& into, const MeshBuild& from) {
    const auto base = static_cast<unsigned>(into.positions.size());
    into.positions.insert(into.positions.end(), from.positions.begin(), from.positions.end());
    into.normals.insert(into.normals.end(), from.normals.begin(), from.normals.end());
    for (const unsigned k : from.indices) into.indices.push_back(base + k);
}

// A section's meshes, and the part each vertex of its body names.
struct SectionBuild {
    Parts p;
    std::vector<float> body_parts;

    void body(glm::vec3 lo, glm::vec3 hi, TrainBodyPart part) {
        p[BODY].box(lo, hi);
        body_parts.resize(p[BODY].positions.size(), static_cast<float>(part));
    }
    // A length of body over the eaves from z0 to z1, its top's edges rounded: `half` wide and
    // `high` at each end.
    void shell(float z0, float z1, float eaves, std::array<float, 2> half, std::array<float, 2> high, TrainBodyPart part) {
        const auto profile = [&](float hw, float top) { return roof_section(hw, eaves, top, std::min(0.45f, (top - eaves) * 0.8f), 3); };
        Part piece;
        loft(piece, {{z0, profile(half[0], high[0])}, {z1, profile(half[1], high[1])}}, true, glm::vec4(1.0f));
        append(p[BODY], piece.mesh);
        body_parts.resize(p[BODY].positions.size(), static_cast<float>(part));
    }
};

// The body of a train's section: skirt, sills with their stripe, window band, roof, doors cut
// through the sides, a nose at a driving end, its bogies and its cab's pantograph.
// `detail` 0 adds the floor and the seats, 2 is a plain box with a window band.
void add_section(SectionBuild& b, const VehicleModelPlan& v, const VehicleSectionPlan& s, int detail) {
    Parts& p = b.p;
    const float hw = v.width * 0.5f, hz = s.length * 0.5f;
    const float floor = v.floor, top = v.height;
    const float belt = floor + 0.9f, window_top = std::min(top - 0.35f, floor + 2.05f);
    const float stripe = floor + 0.35f;  // the livery's stripe along the foot of the sides
    if (detail == 2) {
        b.body({-hw, 0.3f, -hz}, {hw, belt, hz}, TRAIN_PAINT);
        p[GLASS].box({-hw, belt, -hz}, {hw, window_top, hz});
        b.body({-hw, window_top, -hz}, {hw, top, hz}, TRAIN_ROOF);
        return;
    }
    const float in = hw - WALL;
    const float eaves = window_top + 0.25f;
    // A cab's roof falls toward its nose in steps, over the cab's first metres.
    const float nose = s.cab ? 2.4f : 0.0f;
    // The skirt under the floor at full width, a narrower frame between the bogies, which
    // stand clear under it.
    b.body({-hw, floor - 0.25f, -hz}, {hw, floor, hz}, TRAIN_SKIRT);
    b.body({-hw + 0.7f, 0.5f, -hz + 1.0f}, {hw - 0.7f, floor - 0.25f, hz - 1.0f}, TRAIN_SKIRT);
    // The roof; a train cab's holds a well behind the nose, where its pantograph lies folded.
    const float well = -hz + nose + 1.6f;
    if (nose > 0.0f) {
        b.shell(-hz + nose, well - 1.1f, eaves, {hw, hw}, {top, top}, TRAIN_ROOF);
        b.body({-hw, eaves, well - 1.1f}, {hw, top - PANTOGRAPH, well + 1.1f}, TRAIN_ROOF);
        b.shell(well + 1.1f, hz, eaves, {hw, hw}, {top, top}, TRAIN_ROOF);
    } else {
        b.shell(-hz, hz, eaves, {hw, hw}, {top, top}, TRAIN_ROOF);
    }
    // The nose rises from the windscreen's head to the roof, steeply at first, and narrows
    // toward the front.
    constexpr int NOSE_STEPS = 6;
    for (int k = 0; nose > 0.0f && k < NOSE_STEPS; ++k) {
        const auto at = [&](int i) { return static_cast<float>(i) / NOSE_STEPS; };
        const auto rise = [&](int i) { return eaves + 0.02f + (top - eaves - 0.02f) * std::sin(1.5707963f * at(i)); };
        const auto narrow = [&](int i) { return hw - 0.2f * (1.0f - at(i)) * (1.0f - at(i)); };
        b.shell(-hz + nose * at(k), -hz + nose * at(k + 1), eaves, {narrow(k), narrow(k + 1)}, {rise(k), rise(k + 1)}, TRAIN_PAINT);
    }
    for (const float side : {-1.0f, 1.0f}) {
        const float x0 = side > 0 ? in : -hw, x1 = side > 0 ? hw : -in;
        std::vector<float> cuts = v.doors_right_only && side < 0 ? std::vector<float>{} : s.doors;
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(hz + DOOR_WIDTH * 0.5f);
        float z = -hz;
        for (const float door : cuts) {
            const float z_end = std::min(hz, door - DOOR_WIDTH * 0.5f);
            if (z_end > z) {
                if (v.livery != Livery::none) {
                    b.body({x0, floor, z}, {x1, stripe, z_end}, TRAIN_STRIPE);
                    b.body({x0, stripe, z}, {x1, belt, z_end}, TRAIN_PAINT);
                } else {
                    b.body({x0, floor, z}, {x1, belt, z_end}, TRAIN_PAINT);
                }
                p[GLASS].box({x0 + 0.02f, belt, z}, {x1 - 0.02f, window_top, z_end});
                b.body({x0, window_top, z}, {x1, window_top + 0.25f, z_end}, TRAIN_BAND);
            }
            if (door < hz) {
                const float d0 = door - DOOR_WIDTH * 0.5f, d1 = door + DOOR_WIDTH * 0.5f;
                p[GLASS].box({x0 + 0.03f, floor + 0.9f, d0}, {x1 - 0.03f, window_top, d1});  // door glazing
                b.body({x0 + 0.03f, floor, d0}, {x1 - 0.03f, floor + 0.9f, d1}, TRAIN_DOOR);
                b.body({x0, window_top, d0}, {x1, window_top + 0.25f, d1}, TRAIN_DOOR);
            }
            z = door + DOOR_WIDTH * 0.5f;
        }
    }
    if (s.cab) {
        // A train front: the buffer beam low, the windscreen wide over it, the lamps either
        // side under it; a pantograph folded on the roof behind the nose, its head at the roof's
        // height.
        b.body({-hw, floor - 0.25f, -hz - 0.15f}, {hw, belt, -hz}, TRAIN_FRONT);
        p[GLASS].box({-in, belt, -hz - 0.12f}, {in, window_top, -hz});
        for (const float x : {-hw + 0.35f, hw - 0.35f}) p[LIGHTS].box({x - 0.15f, floor + 0.2f, -hz - 0.17f}, {x + 0.15f, floor + 0.35f, -hz - 0.15f});
        if (detail == 0) {
            for (const float x : {-0.35f, 0.35f}) p[TYRE].box({x - 0.04f, top - PANTOGRAPH, well - 0.9f}, {x + 0.04f, top - PANTOGRAPH + 0.08f, well + 0.9f});
            p[TYRE].box({-0.1f, top - PANTOGRAPH, well - 0.1f}, {0.1f, top - 0.08f, well + 0.1f});   // the mast
            p[TYRE].box({-0.55f, top - 0.08f, well - 0.12f}, {0.55f, top, well + 0.12f});          // the head
        }
    }
    if (detail < 2) {
        // Two bogies a section, two axles each: the frame and the wheels standing on the rail.
        Part wheels;
        constexpr float R = 0.45f;
        for (const float bogie : {-hz + 2.6f, hz - 2.6f}) {
            b.body({-hw + 0.55f, 0.35f, bogie - 1.5f}, {hw - 0.55f, 0.75f, bogie + 1.5f}, TRAIN_SKIRT);
            for (const float axle : {bogie - 1.1f, bogie + 1.1f}) {
                for (const float x : {-hw + 0.62f, hw - 0.62f}) {
                    tyre(wheels, {x, R, axle}, R, 0.07f, x > 0.0f ? 1.0f : -1.0f, detail == 0 ? 16 : 8, glm::vec4(1.0f), glm::vec4(1.0f));
                }
            }
        }
        append(p[TYRE], wheels.mesh);
    }
    if (detail > 0) return;
    // Inside: the floor, seat rows on both sides between the doors, the ceiling lamps.
    p[INSIDE].box({-in, floor - 0.02f, -hz}, {in, floor, hz});
    for (float z = -hz + (s.cab ? 2.6f : 0.8f); z < hz - 0.6f; z += 0.9f) {
        const bool at_door = std::any_of(s.doors.begin(), s.doors.end(), [&](float d) { return std::abs(z - d) < DOOR_WIDTH * 0.5f + 0.4f; });
        if (at_door) continue;
        for (const float side : {-1.0f, 1.0f}) {
            const float x0 = side > 0 ? 0.3f : -in, x1 = side > 0 ? in : -0.3f;
            p[INSIDE].box({x0, floor, z - 0.25f}, {x1, floor + 0.45f, z + 0.25f});
            p[INSIDE].box({x0, floor + 0.45f, z + 0.2f}, {x1, floor + 1.05f, z + 0.27f});
        }
    }
    p[LIGHTS].box({-0.2f, window_top + 0.2f, -hz + 0.4f}, {0.2f, window_top + 0.25f, hz - 0.4f});
}

// The tones (sRGB) of a livery's parts, in `TrainBodyPart` order: paint, window band, doors,
// roof, skirt and bogies, cab front, stripe.
using LiveryTones = std::array<glm::vec4, 7>;

const LiveryTones& tones_of(Livery livery) {
    // The TER Pays de la Loire units: pale grey bodies over a deep blue stripe, sky-blue doors,
    // the windows in a black band.
    static const LiveryTones TER = {{{0.90f, 0.91f, 0.92f, 1}, {0.07f, 0.08f, 0.09f, 1}, {0.0f, 0.55f, 0.80f, 1},
                                     {0.52f, 0.54f, 0.57f, 1}, {0.13f, 0.14f, 0.15f, 1}, {0.0f, 0.30f, 0.58f, 1},
                                     {0.0f, 0.30f, 0.58f, 1}}};
    // The TGV: silver over a slate stripe, plum doors.
    static const LiveryTones TGV = {{{0.84f, 0.85f, 0.87f, 1}, {0.10f, 0.10f, 0.12f, 1}, {0.42f, 0.12f, 0.32f, 1},
                                     {0.60f, 0.61f, 0.63f, 1}, {0.14f, 0.14f, 0.16f, 1}, {0.30f, 0.32f, 0.36f, 1},
                                     {0.30f, 0.32f, 0.36f, 1}}};
    // The freight train: the engine's and the wagons' green over a pale stripe.
    static const LiveryTones FRET = {{{0.16f, 0.36f, 0.26f, 1}, {0.08f, 0.09f, 0.09f, 1}, {0.16f, 0.36f, 0.26f, 1},
                                      {0.40f, 0.41f, 0.42f, 1}, {0.12f, 0.12f, 0.12f, 1}, {0.80f, 0.81f, 0.78f, 1},
                                      {0.80f, 0.81f, 0.78f, 1}}};
    return livery == Livery::tgv ? TGV : livery == Livery::fret ? FRET : TER;
}

// A section's body mesh, in its livery's colours and naming its parts when it has one.
unsigned body_mesh(SceneBuild& scene, const VehicleModelPlan& v, const SectionBuild& b, const std::string& name) {
    if (v.livery == Livery::none) return scene.mesh(b.p[BODY], name, BODY);
    const LiveryTones& tones = tones_of(v.livery);
    std::vector<glm::vec4> colours;
    colours.reserve(b.body_parts.size());
    for (const float part : b.body_parts) colours.push_back(tones[static_cast<size_t>(part)]);
    const unsigned id = scene.mesh(b.p[BODY], name, BODY, colours);
    scene.set_part_numbers(id, b.body_parts);
    return id;
}

// A bus section's meshes at one level, each vertex in its tone and naming its part.
std::vector<unsigned> bus_meshes(SceneBuild& scene, const VehicleModelPlan& v, const VehicleSectionPlan& s, bool rear, int level) {
    BusSectionBuild parts;
    add_bus_section(parts, v, s, rear, level);
    const std::string name = std::string(s.name) + "_lod" + std::to_string(level);
    std::vector<unsigned> ids;
    for (unsigned m = 0; m < BUS_SURFACES; ++m) {
        if (parts.mesh[m].empty()) continue;
        const bool painted = parts.tones[m].size() == parts.mesh[m].positions.size();
        const unsigned id = scene.mesh(parts.mesh[m], name, m, painted ? std::span<const glm::vec4>(parts.tones[m]) : std::span<const glm::vec4>());
        if (painted) scene.set_image_uvs(id, parts.uvs[m]);  // read back as given
        ids.push_back(id);
    }
    return ids;
}

std::unique_ptr<aiScene> vehicle_scene(const VehicleModelPlan& v) {
    SceneBuild b({{v.body_material, {0.86f, 0.87f, 0.88f, 1}},
                  {v.glass_material, {0.12f, 0.16f, 0.2f, 0.45f}},
                  {"interieur", {0.35f, 0.36f, 0.4f, 1}},
                  {"feu", {1.0f, 0.96f, 0.85f, 1}},
                  {"bus_girouette", {0.02f, 0.02f, 0.025f, 1}},
                  {"pneu", {0.03f, 0.03f, 0.035f, 1}}});
    for (const VehicleSectionPlan& s : v.sections) {
        aiNode* holder = v.nested ? b.node(s.name, {0.0f, 0.0f, 0.0f}) : nullptr;
        for (int level = 0; level < 3; ++level) {
            if (v.wheel_radius > 0.0f) {
                b.node(std::string(s.name) + "_lod" + std::to_string(level), {0.0f, 0.0f, 0.0f},
                       bus_meshes(b, v, s, &s == &v.sections.back(), level), holder);
                continue;
            }
            SectionBuild parts;
            add_section(parts, v, s, level);
            const std::string name = std::string(s.name) + "_lod" + std::to_string(level);
            std::vector<unsigned> ids;
            for (unsigned m = 0; m < PARTS; ++m) {
                if (parts.p[m].empty()) continue;
                ids.push_back(m == BODY ? body_mesh(b, v, parts, name) : b.mesh(parts.p[m], name, m));
            }
            b.node(name, {0.0f, 0.0f, 0.0f}, ids, holder);
        }
        if (!v.nested) continue;
        SectionBuild shadow;
        add_section(shadow, v, s, 2);
        b.node(std::string(s.name) + "_shadow", {0.0f, 0.0f, 0.0f}, {b.mesh(shadow.p[BODY], std::string(s.name) + "_shadow", BODY)}, holder);
        if (v.seat_section != nullptr && std::string(v.seat_section) == s.name) {
            b.node(std::string(s.name) + "_seat", {TRAIN_WINDOW_SEAT[0], v.floor, TRAIN_WINDOW_SEAT[1]}, {}, holder);
        }
    }
    return b.finish();
}

// The TAN's boat colours, linear (the boat's materials take its vertex colours as they are):
// white topsides and cabin, the network's green along the sheer and on the wheelhouse, a dark
// blue bottom under the water line, pale grey roofs and rails.
glm::vec4 linear(float r, float g, float b) {
    const auto one = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return {one(r), one(g), one(b), 1.0f};
}
const glm::vec4 BOAT_WHITE = linear(0.94f, 0.95f, 0.96f);
const glm::vec4 TAN_GREEN = linear(0.0f, 0.58f, 0.34f);
const glm::vec4 BOAT_BOTTOM = linear(0.10f, 0.14f, 0.22f);
const glm::vec4 BOAT_GREY = linear(0.62f, 0.64f, 0.66f);
constexpr float SHEER_BAND = 0.5f;  // m: the green band's height under the deck's edge

// A piece of the hull from `lo` to `hi`, cut at the water line and under the sheer into its
// bottom, its white topside and its green band (`sheer` the height of the band's top).
void hull_box(Part& hull, glm::vec3 lo, glm::vec3 hi, float sheer) {
    const std::array<float, 4> cuts = {lo.y, std::clamp(0.0f, lo.y, hi.y), std::clamp(sheer - SHEER_BAND, lo.y, hi.y), hi.y};
    const std::array<glm::vec4, 3> tones = {BOAT_BOTTOM, BOAT_WHITE, TAN_GREEN};
    for (size_t k = 0; k < tones.size(); ++k) {
        if (cuts[k + 1] - cuts[k] > 1e-4f) hull.box({lo.x, cuts[k], lo.z}, {hi.x, cuts[k + 1], hi.z}, tones[k]);
    }
}

// A cross-section of the bow: where it stands, its half width, its keel and its sheer.
struct HullSection {
    float z, half, keel, sheer;
};

// The hull through its sections, cut like `hull_box` into its bottom, topside and green band.
void hull_loft(Part& hull, const std::vector<HullSection>& sections) {
    const std::array<glm::vec4, 3> tones = {BOAT_BOTTOM, BOAT_WHITE, TAN_GREEN};
    for (size_t band = 0; band < tones.size(); ++band) {
        std::vector<Section> rings;
        for (const HullSection& h : sections) {
            const std::array<float, 4> cuts = {h.keel, std::clamp(0.0f, h.keel, h.sheer), std::clamp(h.sheer - SHEER_BAND, h.keel, h.sheer), h.sheer};
            const float lo = cuts[band], hi = std::max(cuts[band + 1], lo + 1e-3f);
            rings.push_back({h.z, {{h.half, lo}, {h.half, hi}, {-h.half, hi}, {-h.half, lo}}});
        }
        loft(hull, rings, true, tones[band]);
    }
}

// The boat in hull coordinates: a hull down to 0.8 m under the water line narrowing to its stem
// at the bow, the deck at 1.0 m, a glazed saloon under a glazed wheelhouse at its fore end, the
// open stern railed, navigation and cabin lights.
std::unique_ptr<aiScene> navibus_scene() {
    SceneBuild b({{"coque", {1.0f, 1.0f, 1.0f, 1}},
                  {"vitrage", {0.12f, 0.16f, 0.2f, 0.45f}},
                  {"pont", {0.4f, 0.42f, 0.45f, 1}},
                  {"feu", {1.0f, 0.95f, 0.8f, 1}},
                  {"feu_babord", {0.9f, 0.1f, 0.1f, 1}},
                  {"feu_tribord", {0.1f, 0.8f, 0.2f, 1}}});
    constexpr float HW = 2.6f, HL = 10.0f, DECK = 1.0f, ROOF = 3.3f;
    for (int level = 0; level < 3; ++level) {
        Part hull;
        MeshBuild glass, deck;
        // The hull's top stays under the deck's planks, which would otherwise fight with it.
        hull_box(hull, {-HW, -0.8f, -HL + 3.0f}, {HW, DECK - 0.02f, HL}, DECK);
        // The bow narrows to its stem over 3 m in a curve, its keel and its sheer rising.
        std::vector<HullSection> bow;
        constexpr int BOW_STEPS = 6;
        for (int k = 0; k <= BOW_STEPS; ++k) {
            const float t = static_cast<float>(k) / BOW_STEPS, aft = (1.0f - t) * (1.0f - t);
            bow.push_back({-HL + 3.0f * t, HW * (1.0f - 0.7f * aft), -0.8f + 0.6f * aft, DECK + 0.4f * aft});
        }
        hull_loft(hull, bow);
        hull.box({-HW + 0.1f, ROOF - 0.15f, -7.6f}, {HW - 0.1f, ROOF, 6.5f}, BOAT_GREY);  // saloon roof
        if (level < 2) {
            // The wheelhouse over the saloon's fore end, glazed all round, and the stern's rails.
            hull.box({-1.2f, ROOF, -7.4f}, {1.2f, ROOF + 0.3f, -5.4f}, TAN_GREEN);
            glass.box({-1.15f, ROOF + 0.3f, -7.35f}, {1.15f, ROOF + 0.85f, -5.45f});
            hull.box({-1.25f, ROOF + 0.85f, -7.5f}, {1.25f, ROOF + 0.95f, -5.3f}, BOAT_WHITE);
            hull.box({-HW, DECK + 0.9f, 6.5f}, {-HW + 0.1f, DECK + 1.0f, HL}, BOAT_GREY);
            hull.box({HW - 0.1f, DECK + 0.9f, 6.5f}, {HW, DECK + 1.0f, HL}, BOAT_GREY);
            hull.box({-HW, DECK + 0.9f, HL - 0.1f}, {HW, DECK + 1.0f, HL}, BOAT_GREY);
        }
        if (level == 2) {
            glass.box({-HW + 0.1f, DECK, -7.6f}, {HW - 0.1f, ROOF - 0.15f, 6.5f});
        } else {
            for (const float side : {-1.0f, 1.0f}) {
                const float x0 = side > 0 ? HW - 0.2f : -HW + 0.1f, x1 = side > 0 ? HW - 0.1f : -HW + 0.2f;
                hull.box({x0, DECK, -7.6f}, {x1, DECK + 0.9f, 6.5f}, BOAT_WHITE);
                glass.box({x0, DECK + 0.9f, -7.6f}, {x1, ROOF - 0.15f, 6.5f});
                // The saloon's window pillars.
                for (float z = -7.6f; z <= 6.5f + 1e-3f; z += 1.41f) hull.box({x0 - 0.01f, DECK + 0.9f, z - 0.07f}, {x1 + 0.01f, ROOF - 0.15f, z + 0.07f}, BOAT_WHITE);
            }
            glass.box({-HW + 0.1f, DECK + 0.9f, -7.7f}, {HW - 0.1f, ROOF - 0.15f, -7.6f});
            deck.box({-HW + 0.2f, DECK - 0.02f, -7.6f}, {HW - 0.2f, DECK, HL});
            if (level == 0) {
                for (float z = -6.4f; z <= 8.4f; z += 1.0f) {
                    for (const float side : {-1.0f, 1.0f}) deck.box({side > 0 ? 1.15f : -2.4f, DECK, z - 0.25f}, {side > 0 ? 2.4f : -1.15f, DECK + 0.45f, z + 0.25f});
                }
            }
        }
        const std::string name = "Navibus_lod" + std::to_string(level);
        // Each tone's vertices numbered apart, so that the reader's welding of identical
        // vertices keeps the bands' corners each in its own colour.
        const std::array<glm::vec4, 4> boat_tones = {BOAT_BOTTOM, BOAT_WHITE, TAN_GREEN, BOAT_GREY};
        std::vector<float> numbers;
        for (const glm::vec4& c : hull.colors) numbers.push_back(static_cast<float>(std::find(boat_tones.begin(), boat_tones.end(), c) - boat_tones.begin()));
        const unsigned hull_mesh = b.mesh(hull.mesh, name, 0, hull.colors);
        b.set_part_numbers(hull_mesh, numbers);
        std::vector<unsigned> ids{hull_mesh, b.mesh(glass, name, 1)};
        if (!deck.empty()) ids.push_back(b.mesh(deck, name, 2));
        b.node(name, {0.0f, 0.0f, 0.0f}, ids);
    }
    MeshBuild cabin, port, starboard;
    cabin.box({-0.3f, ROOF - 0.2f, -6.0f}, {0.3f, ROOF - 0.15f, 5.0f});
    cabin.box({-0.1f, ROOF, 8.8f}, {0.1f, ROOF + 0.2f, 9.0f});  // stern light
    port.box({-HW - 0.05f, ROOF - 0.5f, -7.4f}, {-HW + 0.05f, ROOF - 0.3f, -7.2f});
    starboard.box({HW - 0.05f, ROOF - 0.5f, -7.4f}, {HW + 0.05f, ROOF - 0.3f, -7.2f});
    b.node("Navibus_lights", {0.0f, 0.0f, 0.0f},
           {b.mesh(cabin, "Navibus_lights", 3), b.mesh(port, "Navibus_lights", 4), b.mesh(starboard, "Navibus_lights", 5)});
    return b.finish();
}

std::vector<const char*> node_names(const VehicleModelPlan& v, std::vector<std::string>& keep) {
    for (const VehicleSectionPlan& s : v.sections) {
        for (int level = 0; level < 3; ++level) keep.push_back(std::string(s.name) + "_lod" + std::to_string(level));
    }
    std::vector<const char*> out;
    for (const std::string& n : keep) out.push_back(n.c_str());
    return out;
}

}  // namespace

const std::vector<VehicleModelPlan>& bus_model_plans() {
    static const std::vector<VehicleModelPlan> plans = {
        {"assets/models/bus/bus_standard.glb", 2.55f, 3.2f, 0.34f, "bus_body", "bus_glass", {{"Std", 12.0f, {-4.6f, 0.4f, 3.9f}, true, {2.7f, 8.6f}}},
         nullptr, false, true, 0.5f},
        {"assets/models/bus/bus_articule.glb", 2.55f, 3.2f, 0.34f, "bus_body", "bus_glass",
         {{"ArtFront", 11.6f, {-4.4f, 1.0f}, true, {2.7f, 8.5f}}, {"ArtRear", 6.4f, {-1.4f}, false, {4.3f}}}, nullptr, false, true, 0.5f},
        {"assets/models/bus/bus_busway.glb", 2.55f, 3.2f, 0.34f, "bus_body", "bus_glass",
         {{"BwFront", 9.6f, {-3.4f, 2.6f}, true, {2.6f, 7.8f}}, {"BwMid", 7.2f, {0.0f}, false, {4.9f}}, {"BwRear", 7.6f, {-1.6f}, false, {5.6f}}}, nullptr, false, true, 0.5f},
    };
    return plans;
}

const std::vector<VehicleModelPlan>& train_model_plans() {
    static const std::vector<VehicleModelPlan> plans = {
        {"assets/models/train/train_tgv.glb", 2.95f, 4.3f, 0.95f, "train_body", "train_glass",
         {{"TgvPower", 20.2f, {}, true, {}}, {"TgvEnd", 21.8f, {-9.7f}, false, {}}, {"TgvMid", 18.7f, {-8.3f}, false, {}}}, "TgvMid", true, false, 0.0f, Livery::tgv},
        {"assets/models/train/train_regiolis.glb", 2.95f, 4.3f, 0.6f, "train_body", "train_glass",
         {{"RegCab", 19.0f, {-5.6f, 6.6f}, true, {}}, {"RegMid", 17.0f, {-6.4f, 6.4f}, false, {}}}, "RegMid", true, false, 0.0f, Livery::ter},
        {"assets/models/train/train_agc.glb", 2.95f, 4.3f, 0.6f, "train_body", "train_glass",
         {{"AgcCab", 19.5f, {-6.0f}, true, {}}, {"AgcMid", 18.0f, {-7.9f}, false, {}}}, "AgcMid", true, false, 0.0f, Livery::ter},
        {"assets/models/train/train_fret.glb", 2.95f, 4.3f, 1.2f, "train_body", "train_glass",
         {{"FretLoco", 20.0f, {}, true, {}}, {"FretWagon", 16.0f, {}, false, {}}, {"FretFlat", 16.0f, {}, false, {}}}, "FretLoco", true, false, 0.0f, Livery::fret},
    };
    return plans;
}

bool write_transit_models(const std::filesystem::path& data_dir) {
    for (const auto* plans : {&bus_model_plans(), &train_model_plans()}) {
        for (const VehicleModelPlan& v : *plans) {
            std::vector<std::string> keep;
            const std::vector<const char*> nodes = node_names(v, keep);
            if (!export_glb(*vehicle_scene(v), data_dir, v.file) || !model_reads_back(data_dir, v.file, nodes)) return false;
        }
    }
    static constexpr std::array<const char*, 4> BOAT = {"Navibus_lod0", "Navibus_lod1", "Navibus_lod2", "Navibus_lights"};
    return export_glb(*navibus_scene(), data_dir, NAVIBUS_MODEL) && model_reads_back(data_dir, NAVIBUS_MODEL, BOAT);
}

}  // namespace citygen
