#pragma once
// What the nodes of a generated model draw, read back as the game reads the file.

#include <map>
#include <string>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/model_reader.h"

namespace citygen {

struct Bounds {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// What a section node draws, in its own frame, by material name.
inline std::map<std::string, Bounds> section_parts(const engine::assets::ModelData& model, int section) {
    std::map<std::string, Bounds> parts;
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        int up = static_cast<int>(n);
        while (up >= 0 && up != section) up = model.nodes[static_cast<std::size_t>(up)].parent;
        const int mesh = model.nodes[n].mesh;
        if (up != section || mesh < 0) continue;
        for (const engine::assets::ModelSurface& s : model.meshes[static_cast<std::size_t>(mesh)].surfaces) {
            const std::string material = s.material >= 0 ? model.materials[static_cast<std::size_t>(s.material)].name : "";
            for (const glm::vec3& p : s.arrays.positions) {
                parts[material].add(p);
                parts["*"].add(p);
            }
        }
    }
    return parts;
}

}  // namespace citygen
