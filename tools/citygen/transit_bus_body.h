#pragma once
// The demo buses' bodies, section by section: the TAN's white over its green foot stripe, the
// black window band with its pillars, the rounded roof, the wheels in their arches, the doors on
// the right as pairs of leaves, and at the front the windscreen under the sign face. Every
// vertex carries its tone (sRGB) and names its part in its first texture coordinate's u, as the
// game's bus body shader reads them (`BusBodyPart`): a door leaf's (and its glazing's) v is the way it slides
// (-1 toward the front, +1 toward the rear), and across the sign face u runs from the part's
// number - 0.4 at its left to + 0.4 at its right and v from 0 at its foot to 1 at its head.

#include <array>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "tools/citygen/model_mesh.h"
#include "tools/citygen/transit_models.h"

namespace citygen {

enum BusBodyPart {
    BUS_PAINT = 0,
    BUS_BAND = 1,    // the window band's pillars and frames
    BUS_DOOR = 2,    // a door leaf
    BUS_ROOF = 3,
    BUS_SKIRT = 4,   // bumpers, arches' liners, underframe
    BUS_FRONT = 5,   // the dark surround of windscreen and sign
    BUS_STRIPE = 6,  // the network's green along the foot
    BUS_SIGN = 7,    // the destination sign's face
    BUS_LAMP = 8,    // headlights
    BUS_TAIL = 9,    // rear lamps
    BUS_TYRE = 10,
    BUS_HUB = 11,
    BUS_SEAT = 12,
    BUS_FLOOR = 13,
    BUS_DOOR_GLAZING = 14,  // the glazed upper part of a door leaf
    BUS_PARTS = 15,
};

// The surfaces of a bus section in the order of the bus model's materials: body, glass,
// interior, lights, sign face, tyres.
enum BusSurface : unsigned { BUS_BODY_SURFACE, BUS_GLASS_SURFACE, BUS_INSIDE_SURFACE, BUS_LIGHTS_SURFACE, BUS_SIGN_SURFACE, BUS_TYRE_SURFACE, BUS_SURFACES };

struct BusSectionBuild {
    std::array<MeshBuild, BUS_SURFACES> mesh;
    std::array<std::vector<glm::vec2>, BUS_SURFACES> uvs;    // (part, v) per vertex
    std::array<std::vector<glm::vec4>, BUS_SURFACES> tones;  // sRGB per vertex
};

// The tone (sRGB) a bus part wears.
[[nodiscard]] glm::vec4 bus_tone(BusBodyPart part);

// One section at a level of detail (0: with its interior, 1: without, 2: a plain box with its
// window band); `rear` when it ends the bus.
void add_bus_section(BusSectionBuild& b, const VehicleModelPlan& v, const VehicleSectionPlan& s, bool rear, int detail);

}  // namespace citygen
