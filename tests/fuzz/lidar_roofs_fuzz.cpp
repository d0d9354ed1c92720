// The lidar roof file: any "lidar/roofs.json.gz" loads without a fault; a roof found lies
// strictly within 25 m, holds whole triangles, and its mesh faces up.

#include <cstdint>

#include <glm/geometric.hpp>

#include "src/systems/lidar_roofs.h"
#include "tests/fuzz/building_data_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_building_data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::LidarRoofs;
    fuzz::write_gz_input(LidarRoofs::FILE, fuzz::bytes_of(data, size));
    LidarRoofs::clear();
    (void)LidarRoofs::count();
    for (const glm::dvec2 p : {glm::dvec2(0.0), glm::dvec2(30.0, -40.0), glm::dvec2(-120.0, 75.0)}) {
        const game::LidarRoof* r = LidarRoofs::lookup(p);
        if (r == nullptr) continue;
        if (!(glm::length(r->reference - p) < LidarRoofs::MATCH_DIST)) fuzz::broken("toit trop loin");
        if (r->tris.size() % 3 != 0) fuzz::broken("triangle incomplet");
        game::MeshArrays out;
        LidarRoofs::add_roof_mesh(out, r->tris, glm::vec4(1.0F));
        for (const glm::vec3& n : out.normals) {
            if (n.y < 0.0F) fuzz::broken("toit tourné vers le bas");
        }
    }
    return 0;
}
