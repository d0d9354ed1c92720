#include "tools/citygen/tree_models.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"

namespace citygen {

namespace {

using glm::vec3;
using glm::vec4;

constexpr float HEIGHT = 10.0f;
constexpr vec4 BARK{0.32f, 0.3f, 0.28f, 1};
constexpr float GOLDEN = 2.3999632f;  // rad

// A shade of white for a leaf clump: the leaf shader tints it by the species and the season.
vec4 leaf_shade(int i) {
    const float k = 0.82f + 0.18f * static_cast<float>((i * 37) % 11) / 10.0f;
    return {k, k, k, 1};
}

void trunk_and_limbs(const TreeShape& s, int limbs, int sides, Part& bark) {
    const float r = s.trunk_r * HEIGHT * 1.25f;
    const float crown = s.center * HEIGHT;
    frustum(bark, {0, 0, 0}, r, r * 0.45f, crown + (s.clumps == 0 ? s.rv * HEIGHT * 0.6f : 0.0f), sides, BARK);
    for (int i = 0; i < limbs; ++i) {
        const float a = GOLDEN * static_cast<float>(i);
        const float y0 = s.trunk * HEIGHT + (crown - s.trunk * HEIGHT) * static_cast<float>(i) / static_cast<float>(limbs);
        const vec3 to{std::cos(a) * s.rh * HEIGHT * 0.6f, crown + s.rv * HEIGHT * 0.3f, std::sin(a) * s.rh * HEIGHT * 0.6f};
        strut(bark, {0, y0, 0}, to, r * 0.45f, r * 0.15f, 5, BARK);
    }
}

// Clumps spread over the crown's ellipsoid by the golden angle; a conifer's tiers of cones.
void crown(const TreeShape& s, int clumps, int sides, Part& leaves) {
    const vec3 c{0, s.center * HEIGHT, 0};
    const float rh = s.rh * HEIGHT, rv = s.rv * HEIGHT;
    if (s.clumps == 0) {
        const int tiers = clumps > 8 ? 4 : 2;
        for (int t = 0; t < tiers; ++t) {
            const float base = c.y - rv + 2.0f * rv * static_cast<float>(t) / static_cast<float>(tiers + 1);
            const float r = rh * (1.0f - 0.8f * static_cast<float>(t) / static_cast<float>(tiers));
            frustum(leaves, {0, base, 0}, r, 0.0f, HEIGHT - base, sides, leaf_shade(t));
        }
        return;
    }
    const float clump = std::max(rh, rv) * (clumps > 8 ? 0.42f : 0.75f);
    for (int i = 0; i < clumps; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(clumps);
        const float y = 1.0f - 2.0f * t;
        const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = GOLDEN * static_cast<float>(i);
        const vec3 at = c + vec3(std::cos(a) * ring * (rh - clump * 0.5f), y * (rv - clump * 0.5f), std::sin(a) * ring * (rh - clump * 0.5f));
        blob(leaves, at, {clump, clump * 0.8f, clump}, clumps > 8 ? 3 : 4, sides, leaf_shade(i));
    }
}

}  // namespace

bool write_tree_models(const std::filesystem::path& data_dir) {
    SceneBuild b({{"ecorce", {0.32f, 0.3f, 0.28f, 1}}, {"feuillage", {0.35f, 0.45f, 0.2f, 1}}});
    std::vector<std::string> names;
    for (const TreeShape& s : TREE_SPECIES) {
        // Near: bark and leaves apart.
        {
            Part bark, leaves;
            trunk_and_limbs(s, s.limbs, 8, bark);
            crown(s, s.clumps, 6, leaves);
            const std::string name = std::string(s.name) + "_lod0";
            b.node(name, {0, 0, 0}, {b.mesh(bark.mesh, name, 0, bark.colors), b.mesh(leaves.mesh, name, 1, leaves.colors)});
            names.push_back(name);
        }
        // Far: a few clumps on the trunk, one surface.
        {
            Part all;
            trunk_and_limbs(s, 0, 5, all);
            crown(s, s.clumps == 0 ? 2 : 7, 5, all);
            const std::string name = std::string(s.name) + "_lod1";
            b.node(name, {0, 0, 0}, {b.mesh(all.mesh, name, 1, all.colors)});
            names.push_back(name);
        }
        // Impostor: two cards crossed on the trunk, as wide as the crown.
        {
            Part cards;
            const float w = s.rh * HEIGHT;
            card(cards, {-w, 0, 0}, {w, 0, 0}, HEIGHT, {1, 1, 1, 1});
            card(cards, {0, 0, -w}, {0, 0, w}, HEIGHT, {1, 1, 1, 1});
            const std::string name = std::string(s.name) + "_lod2";
            b.node(name, {0, 0, 0}, {b.mesh(cards.mesh, name, 1, cards.colors)});
            names.push_back(name);
        }
    }
    std::vector<const char*> nodes;
    for (const std::string& n : names) nodes.push_back(n.c_str());
    return export_glb(*b.finish(), data_dir, TREE_MODEL) && model_reads_back(data_dir, TREE_MODEL, nodes);
}

}  // namespace citygen
