#include "tools/citygen/pitch_equipment_models.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "tools/citygen/model_mesh.h"

namespace citygen {
namespace {

constexpr int CELL = 64;
constexpr int GRID = 4;

// The atlas cells.
enum Cell : int {
    WHITE_PAINT,
    STEEL,
    RING_ORANGE,
    BACKBOARD,
    TABLE_TOP,
    BLACK,
    GREEN_PAINT,
    WOOD,
    CONCRETE,
    MAST_GREY,
};

constexpr std::array<std::array<std::uint8_t, 3>, 10> CELL_COLOURS{{
    {236, 236, 230},  // white paint
    {158, 163, 168},  // galvanised steel
    {230, 102, 26},   // hoop ring
    {240, 240, 236},  // backboard ground
    {26, 69, 115},    // table top
    {20, 20, 22},     // black
    {31, 77, 46},     // fence green
    {140, 102, 64},   // boules board
    {150, 148, 142},  // table concrete
    {115, 117, 122},  // mast
}};

glm::vec2 cell_origin(int cell) {
    return {static_cast<float>(cell % GRID) / GRID, static_cast<float>(cell / GRID) / GRID};
}

glm::vec2 cell_centre(int cell) { return cell_origin(cell) + glm::vec2(0.5F / GRID); }

// The cell's inner rectangle (two pixels in from its edges), u0 v0 u1 v1.
glm::vec4 cell_inner(int cell) {
    const glm::vec2 o = cell_origin(cell);
    const float inset = 2.0F / (CELL * GRID);
    return {o.x + inset, o.y + inset, o.x + 1.0F / GRID - inset, o.y + 1.0F / GRID - inset};
}

// Triangles in "pitch_atlas", each vertex with its atlas coordinate.
struct Painted {
    MeshBuild mesh;
    std::vector<glm::vec2> uv;

    void box(glm::vec3 lo, glm::vec3 hi, int cell) {
        mesh.box(lo, hi);
        uv.resize(mesh.positions.size(), cell_centre(cell));
    }
    // A quad counter-clockwise seen from its front, the cell drawn across it: a at (u0, v1),
    // b at (u1, v1), c at (u1, v0), d at (u0, v0) of the cell's inner rectangle.
    void face(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, int cell) {
        mesh.quad(a, b, c, d, glm::normalize(glm::cross(b - a, c - a)));
        const glm::vec4 r = cell_inner(cell);
        for (const glm::vec2 t : {glm::vec2(r.x, r.w), glm::vec2(r.z, r.w), glm::vec2(r.z, r.y), glm::vec2(r.x, r.y)}) {
            uv.push_back(t);
        }
    }
};

// A quad facing the side its corners turn counter-clockwise to (the net materials draw both).
void sheet(MeshBuild& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    m.quad(a, b, c, d, glm::normalize(glm::cross(b - a, c - a)));
}

struct Build {
    Painted paint;
    MeshBuild net, dark_net, lamp, collision;
    bool detail = true;

    // A painted box that also collides.
    void solid(glm::vec3 lo, glm::vec3 hi, int cell) {
        paint.box(lo, hi, cell);
        collision.box(lo, hi);
    }
};

void hoop(Build& b) {
    b.solid({-0.08F, 0.0F, -0.08F}, {0.08F, 3.45F, 0.08F}, STEEL);
    b.paint.box({0.0F, 3.2F, -0.05F}, {2.18F, 3.3F, 0.05F}, STEEL);
    if (b.detail) b.paint.box({0.08F, 2.6F, -0.04F}, {1.2F, 2.68F, 0.04F}, STEEL);
    b.solid({2.18F, 2.9F, -0.9F}, {2.22F, 3.95F, 0.9F}, WHITE_PAINT);
    const float x = 2.2205F;
    b.paint.face({x, 2.9F, 0.9F}, {x, 2.9F, -0.9F}, {x, 3.95F, -0.9F}, {x, 3.95F, 0.9F}, BACKBOARD);
    // The ring 3.05 m up, 0.45 m across, in short straight pieces, and its bracket.
    const glm::vec2 centre{2.22F + 0.15F + 0.225F, 0.0F};
    const int pieces = b.detail ? 12 : 6;
    for (int i = 0; i < pieces; ++i) {
        const float a = 6.2831853F * static_cast<float>(i) / static_cast<float>(pieces);
        const glm::vec2 p = centre + 0.225F * glm::vec2(std::cos(a), std::sin(a));
        b.paint.box({p.x - 0.02F, 3.04F, p.y - 0.02F}, {p.x + 0.02F, 3.06F, p.y + 0.02F}, RING_ORANGE);
    }
    b.paint.box({2.22F, 3.04F, -0.02F}, {2.39F, 3.06F, 0.02F}, RING_ORANGE);
    if (!b.detail) return;
    // The net hanging under the ring, narrowing.
    const int sides = 8;
    for (int i = 0; i < sides; ++i) {
        const float a0 = 6.2831853F * static_cast<float>(i) / sides;
        const float a1 = 6.2831853F * static_cast<float>(i + 1) / sides;
        const auto at = [&](float a, float r, float y) {
            return glm::vec3(centre.x + r * std::cos(a), y, centre.y + r * std::sin(a));
        };
        sheet(b.net, at(a0, 0.22F, 3.04F), at(a1, 0.22F, 3.04F), at(a1, 0.14F, 2.64F), at(a0, 0.14F, 2.64F));
    }
}

// A goal's net, 1 m wide and high, behind a mouth on x = 0: a roof going back 0.8 m, a back
// falling to 1 m behind at the ground, and two sides.
void goal(Build& b) {
    const float h = 1.0F, w = 0.5F, top_back = -0.8F, foot_back = -1.0F;
    sheet(b.net, {0.0F, h, -w}, {0.0F, h, w}, {top_back, h, w}, {top_back, h, -w});
    sheet(b.net, {top_back, h, -w}, {top_back, h, w}, {foot_back, 0.0F, w}, {foot_back, 0.0F, -w});
    for (const float z : {-w, w}) sheet(b.net, {0.0F, 0.0F, z}, {0.0F, h, z}, {top_back, h, z}, {foot_back, 0.0F, z});
    // The ground bar behind, which keeps the goal standing.
    b.paint.box({foot_back - 0.03F, 0.0F, -w}, {foot_back + 0.03F, 0.04F, w}, WHITE_PAINT);
}

void post(Build& b) { b.solid({-0.05F, 0.0F, -0.05F}, {0.05F, 1.0F, 0.05F}, WHITE_PAINT); }

void bar(Build& b) { b.paint.box({0.0F, -0.05F, -0.05F}, {1.0F, 0.05F, 0.05F}, WHITE_PAINT); }

void net_panel(Build& b) {
    sheet(b.dark_net, {-0.5F, -1.0F, 0.0F}, {0.5F, -1.0F, 0.0F}, {0.5F, -0.06F, 0.0F}, {-0.5F, -0.06F, 0.0F});
    b.paint.box({-0.5F, -0.06F, -0.01F}, {0.5F, 0.0F, 0.01F}, WHITE_PAINT);
}

void fence(Build& b) {
    sheet(b.dark_net, {0.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}, {1.0F, 2.95F, 0.0F}, {0.0F, 2.95F, 0.0F});
    b.paint.box({0.0F, 2.95F, -0.025F}, {1.0F, 3.0F, 0.025F}, GREEN_PAINT);
    if (b.detail) b.paint.box({0.0F, 0.0F, -0.02F}, {1.0F, 0.1F, 0.02F}, GREEN_PAINT);
    // A thin wall for the wire, so that a player or a ball meets it.
    b.collision.box({0.0F, 0.0F, -0.03F}, {1.0F, 3.0F, 0.03F});
}

void border(Build& b) { b.solid({0.0F, 0.0F, -0.04F}, {1.0F, 0.2F, 0.04F}, WOOD); }

void pingpong(Build& b) {
    const float hx = 1.37F, hz = 0.7625F, top = 0.76F, thick = 0.06F;
    b.solid({-hx, top - thick, -hz}, {hx, top, hz}, CONCRETE);
    const float y = top + 0.0005F;
    b.paint.face({-hx, y, -hz}, {-hx, y, hz}, {hx, y, hz}, {hx, y, -hz}, TABLE_TOP);
    for (const float s : {-1.0F, 1.0F}) b.solid({s * 0.95F - 0.15F, 0.0F, -0.5F}, {s * 0.95F + 0.15F, top - thick, 0.5F}, CONCRETE);
    b.solid({-0.01F, top, -hz - 0.02F}, {0.01F, top + 0.15F, hz + 0.02F}, BLACK);
}

void mast(Build& b) { b.solid({-0.12F, 0.0F, -0.12F}, {0.12F, 1.0F, 0.12F}, MAST_GREY); }

// Two lamps side by side on a cross bar, their faces toward +x, tilted down a little.
void floodlight(Build& b) {
    b.paint.box({-0.1F, -0.05F, -0.9F}, {0.0F, 0.05F, 0.9F}, MAST_GREY);
    for (const float z : {-0.5F, 0.5F}) {
        b.paint.box({0.0F, -0.3F, z - 0.35F}, {0.25F, 0.3F, z + 0.35F}, MAST_GREY);
        const float x0 = 0.251F, x1 = 0.32F;  // the face leans forward at its top
        sheet(b.lamp, {x0, -0.27F, z + 0.32F}, {x0, -0.27F, z - 0.32F}, {x1, 0.27F, z - 0.32F}, {x1, 0.27F, z + 0.32F});
    }
}

struct Model {
    std::string_view name;
    void (*build)(Build&);
};

constexpr std::array<Model, std::size(PITCH_EQUIPMENT)> MODELS{{
    {"pitch_hoop", hoop},
    {"pitch_goal", goal},
    {"pitch_post", post},
    {"pitch_bar", bar},
    {"pitch_net_panel", net_panel},
    {"pitch_fence", fence},
    {"pitch_border", border},
    {"pitch_pingpong", pingpong},
    {"pitch_mast", mast},
    {"pitch_floodlight", floodlight},
}};

// The meshes of one level, a mesh per material used.
std::vector<unsigned> meshes_of(SceneBuild& scene, const Build& b, const std::string& node) {
    std::vector<unsigned> ids;
    if (!b.paint.mesh.empty()) {
        ids.push_back(scene.mesh(b.paint.mesh, node, 0));
        scene.set_image_uvs(ids.back(), b.paint.uv);
    }
    if (!b.net.empty()) ids.push_back(scene.mesh(b.net, node + "_filet", 1));
    if (!b.dark_net.empty()) ids.push_back(scene.mesh(b.dark_net, node + "_grillage", 2));
    if (!b.lamp.empty()) ids.push_back(scene.mesh(b.lamp, node + "_lampe", 3));
    return ids;
}

void fill(engine::io::Image& img, int cell, std::array<std::uint8_t, 3> c) {
    const int x0 = (cell % GRID) * CELL, y0 = (cell / GRID) * CELL;
    for (int y = y0; y < y0 + CELL; ++y) {
        for (int x = x0; x < x0 + CELL; ++x) {
            std::uint8_t* p = &img.bytes[(static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    }
}

// Paints the cell's pixels (local x, y in 0..63) where `inside` holds.
template <typename F>
void draw(engine::io::Image& img, int cell, std::array<std::uint8_t, 3> c, F inside) {
    const int x0 = (cell % GRID) * CELL, y0 = (cell / GRID) * CELL;
    for (int y = 0; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) {
            if (!inside(x, y)) continue;
            std::uint8_t* p = &img.bytes[(static_cast<std::size_t>(y0 + y) * img.width + static_cast<std::size_t>(x0 + x)) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }
}

}  // namespace

engine::io::Image pitch_atlas() {
    engine::io::Image img;
    img.width = img.height = CELL * GRID;
    img.channels = 4;
    img.bytes.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
    for (int cell = 0; cell < GRID * GRID; ++cell) {
        fill(img, cell, cell < static_cast<int>(CELL_COLOURS.size()) ? CELL_COLOURS[static_cast<std::size_t>(cell)]
                                                                      : std::array<std::uint8_t, 3>{128, 128, 128});
    }
    const std::array<std::uint8_t, 3> black{20, 20, 22}, red{200, 36, 30}, white{240, 240, 236};
    // The backboard: a black edge and the red shooting square over the ring.
    draw(img, BACKBOARD, black, [](int x, int y) { return x < 4 || y < 4 || x >= CELL - 4 || y >= CELL - 4; });
    draw(img, BACKBOARD, red, [](int x, int y) {
        const bool in = x >= 21 && x <= 42 && y >= 28 && y <= 55;
        const bool hole = x >= 24 && x <= 39 && y >= 31 && y <= 55;
        return in && !hole;
    });
    // The table: a white edge and the centre line along its length.
    draw(img, TABLE_TOP, white, [](int x, int y) {
        return x < 4 || y < 4 || x >= CELL - 4 || y >= CELL - 4 || y == CELL / 2 || y == CELL / 2 - 1;
    });
    return img;
}

bool write_pitch_equipment_models(const std::filesystem::path& data_dir) {
    if (!engine::io::write_png(data_dir / PITCH_ATLAS_FILE, pitch_atlas(), "CityGen")) return false;
    for (const Model& m : MODELS) {
        Build near, far;
        m.build(near);
        far.detail = false;
        m.build(far);
        SceneBuild scene({{"pitch_atlas", aiColor4D(1.0F, 1.0F, 1.0F, 1.0F)},
                          {"pitch_net", aiColor4D(0.92F, 0.92F, 0.92F, 0.35F)},
                          {"pitch_net_dark", aiColor4D(0.06F, 0.07F, 0.06F, 0.7F)},
                          {"pitch_lamp", aiColor4D(0.95F, 0.93F, 0.85F, 1.0F)}});
        const std::string name(m.name);
        std::vector<std::string> nodes{name + "_lod0", name + "_lod1"};
        scene.node(nodes[0], glm::vec3(0.0F), meshes_of(scene, near, nodes[0]));
        scene.node(nodes[1], glm::vec3(0.0F), meshes_of(scene, far, nodes[1]));
        if (!near.collision.empty()) {
            nodes.push_back(name + "_collision");
            scene.node(nodes.back(), glm::vec3(0.0F), {scene.mesh(near.collision, nodes.back(), 0)});
        }
        const std::string relative = std::string("assets/models/pitches/") + name + ".glb";
        if (!export_glb(*scene.finish(), data_dir, relative)) return false;
        std::vector<const char*> names;
        for (const std::string& n : nodes) names.push_back(n.c_str());
        if (!model_reads_back(data_dir, relative, names)) return false;
    }
    return true;
}

}  // namespace citygen
