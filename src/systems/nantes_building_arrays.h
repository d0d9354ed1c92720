#pragma once
// BuildingArrays: the mesh-arrays record of buildings, six parallel arrays that the building
// builders (NantesBuildingWalls, NantesBuildingRoofs, LidarRoofs::add_roof_mesh) append to and
// the façade and roof materials read. A record holds walls or roofs, never both.
//
// Positions are in the frame of the tile being built (x east, y up, z south, metres). Every
// triangle is wound clockwise seen from the side its normal points to; `to_surface` turns them
// to the renderer's counter-clockwise fronts.
//
// What each array holds, per vertex:
//   walls (all six arrays):
//     "uvs"    (metres along the façade edge from the edge's start, metres above the building's
//              base; negative down the foundation)
//     "uv2s"   (the edge length in metres, or 1 for a plain wall such as a post or a passage
//              side; the wall height in metres, the whole building's for façade pieces)
//     "colors" the wall colour, sRGB components in 0..1, alpha 1
//     "custom" four reals, NantesBuildings::facade_custom's packing: (style + 16 × shop kind,
//              ground dm × 100 + upper floor dm, shop front start, shop front end), the shop
//              front in metres along the edge as "uvs" measures it; start > end: no shop front
//   roofs and ceilings ("vertices", "normals", "uvs", "colors" only):
//     "uvs"    (x, z) of the vertex in metres
//     "colors" the roof colour, sRGB components in 0..1, alpha = roof code / 8 (slate 0,
//              tiles 0.125, zinc 0.25, flat 0.375)

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "src/systems/ribbon_mesher.h"

namespace engine {
class Mesh;
}

namespace game {

struct BuildingArrays : MeshArrays {
    std::vector<float> custom;  // four per vertex, walls only
};

class NantesBuildingArrays {
public:
    [[nodiscard]] static BuildingArrays new_arrays() { return {}; }
    // Appends another roof record's vertices, normals, UVs and colours.
    static void append_roof_mesh(BuildingArrays& out, const BuildingArrays& roofs);
    // The triangle list with counter-clockwise fronts: positions, normals and UVs, and the
    // second UVs, the colours and the custom values each only when the record has one per vertex
    // (four reals per vertex for custom), so a record that mixes walls and roofs keeps none of
    // them.
    [[nodiscard]] static engine::render::SurfaceArrays to_surface(const BuildingArrays& arrays);
    // Adds the record as one triangle surface of the mesh, with the material; nothing for a
    // record without vertices.
    static void to_mesh_surface(engine::Mesh& mesh, const BuildingArrays& arrays, engine::render::MaterialId material);
};

}  // namespace game
