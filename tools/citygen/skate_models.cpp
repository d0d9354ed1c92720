#include "tools/citygen/skate_models.h"

#include <array>
#include <string>
#include <vector>

#include "tools/citygen/model_mesh.h"

namespace citygen {
namespace {

const glm::vec4 WHITE{1.0F};

// A solid of four corners at the bottom and four on top (each counter-clockwise from above).
void solid(Part& p, const std::array<glm::vec3, 4>& bottom, const std::array<glm::vec3, 4>& top) {
    glm::vec3 inside(0.0F);
    for (int i = 0; i < 4; ++i) inside += bottom[i] + top[i];
    inside /= 8.0F;
    p.quad(bottom[0], bottom[1], bottom[2], bottom[3], inside, WHITE);
    p.quad(top[0], top[1], top[2], top[3], inside, WHITE);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        p.quad(bottom[i], bottom[j], top[j], top[i], inside, WHITE);
    }
}

// A box whose top may slope: heights h0 at x = x0 and h1 at x = x1, across z0..z1.
void ramp(Part& p, float x0, float x1, float z0, float z1, float h0, float h1) {
    const float b = 0.0F;
    solid(p, {{{x0, b, z0}, {x1, b, z0}, {x1, b, z1}, {x0, b, z1}}},
          {{{x0, std::max(h0, 0.02F), z0}, {x1, std::max(h1, 0.02F), z0}, {x1, std::max(h1, 0.02F), z1},
            {x0, std::max(h0, 0.02F), z1}}});
}

void block(Part& p, glm::vec3 lo, glm::vec3 hi) { ramp(p, lo.x, hi.x, lo.z, hi.z, hi.y, hi.y); }

// A frustum: the bottom ±half, the top ±top_half at height h.
void frustum(Part& p, glm::vec2 half, glm::vec2 top_half, float h) {
    solid(p, {{{-half.x, 0, -half.y}, {half.x, 0, -half.y}, {half.x, 0, half.y}, {-half.x, 0, half.y}}},
          {{{-top_half.x, h, -top_half.y}, {top_half.x, h, -top_half.y}, {top_half.x, h, top_half.y},
            {-top_half.x, h, top_half.y}}});
}

struct Module {
    const char* name;
    void (*build)(Part&);
};

const Module MODULES[] = {
    // Footprint 2.7 × 4 centred 0.1 m behind the origin; it climbs toward −x.
    {"skate_quarter", [](Part& p) { ramp(p, -1.45F, 1.25F, -2.0F, 2.0F, 1.2F, 0.0F); }},
    {"skate_bank", [](Part& p) { ramp(p, -1.5F, 1.5F, -2.0F, 2.0F, 0.8F, 0.0F); }},
    {"skate_funbox", [](Part& p) {
         ramp(p, -3.0F, -1.5F, -1.5F, 1.5F, 0.0F, 0.6F);
         block(p, {-1.5F, 0.0F, -1.5F}, {1.5F, 0.6F, 1.5F});
         ramp(p, 1.5F, 3.0F, -1.5F, 1.5F, 0.6F, 0.0F);
     }},
    {"skate_pyramid", [](Part& p) { frustum(p, {2.5F, 2.5F}, {0.9F, 0.9F}, 0.8F); }},
    {"skate_minirampe", [](Part& p) {
         ramp(p, -3.7F, -1.7F, -2.0F, 2.0F, 1.5F, 0.0F);
         ramp(p, 1.7F, 3.7F, -2.0F, 2.0F, 0.0F, 1.5F);
     }},
    // The bowl's rim: a low coping wall round its 9 × 7 m footprint.
    {"skate_bowl", [](Part& p) {
         block(p, {-4.5F, 0.0F, -3.5F}, {4.5F, 0.3F, -3.1F});
         block(p, {-4.5F, 0.0F, 3.1F}, {4.5F, 0.3F, 3.5F});
         block(p, {-4.5F, 0.0F, -3.1F}, {-4.1F, 0.3F, 3.1F});
         block(p, {4.1F, 0.0F, -3.1F}, {4.5F, 0.3F, 3.1F});
     }},
    {"skate_ledge", [](Part& p) { block(p, {-2.0F, 0.0F, -0.275F}, {2.0F, 0.45F, 0.275F}); }},
    {"skate_rail", [](Part& p) {
         block(p, {-2.0F, 0.3F, -0.05F}, {2.0F, 0.35F, 0.05F});
         block(p, {-1.8F, 0.0F, -0.03F}, {-1.74F, 0.3F, 0.03F});
         block(p, {1.74F, 0.0F, -0.03F}, {1.8F, 0.3F, 0.03F});
     }},
    {"skate_curb", [](Part& p) { block(p, {-1.5F, 0.0F, -0.2F}, {1.5F, 0.3F, 0.2F}); }},
};

}  // namespace

bool write_skate_models(const std::filesystem::path& data_dir) {
    for (const Module& m : MODULES) {
        Part part;
        m.build(part);
        SceneBuild scene({{"skate", aiColor4D(0.6F, 0.59F, 0.56F, 1.0F)}});
        const std::string name = m.name;
        const std::array<std::string, 3> nodes{name + "_lod0", name + "_lod1", name + "_collision"};
        for (const std::string& n : nodes) scene.node(n, glm::vec3(0.0F), {scene.mesh(part.mesh, n, 0)});
        const std::string relative = std::string(PITCH_MODEL_DIR) + "/" + name + ".glb";
        if (!export_glb(*scene.finish(), data_dir, relative)) return false;
        const std::array<const char*, 3> names{nodes[0].c_str(), nodes[1].c_str(), nodes[2].c_str()};
        if (!model_reads_back(data_dir, relative, names)) return false;
    }
    return true;
}

}  // namespace citygen
