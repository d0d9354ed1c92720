/*
 * Builds each tree species as three models of falling detail and paints the texture atlas that
 * goes with them, all from the proportions in the species table. The near model keeps bark and
 * leaves as separate meshes, the far one merges them, and the last is a pair of crossed cards. The
 * cards' coordinates and the crown painted in the species' atlas cell follow the same proportions,
 * so a change to one side has to be made in the other. The models are exported and read back
 * before the atlas is written.
 */
#include "tools/citygen/tree_models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/io/image.h"
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"
#include "tools/citygen/texture_noise.h"

namespace citygen {

namespace {

using glm::vec3;
using glm::vec4;

// Shape proportions are fractions of this height: a crown radius of 0.3 becomes 3 m.
constexpr float HEIGHT = 10.0f;
constexpr vec4 BARK{0.32f, 0.3f, 0.28f, 1};
// Turning by this angle, about 137.5 degrees, keeps successive limbs and clumps from lining up
// above one another.
constexpr float GOLDEN = 2.3999632f;  // rad

// A shade of white for a leaf clump: the leaf shader tints it by the species and the season.
vec4 leaf_shade(int i) {
    // 37 leaves 4 modulo 11, so eleven neighbouring clumps get eleven different shades from 0.82
    // to 1; clump 1 gets 0.892.
    const float k = 0.82f + 0.18f * static_cast<float>((i * 37) % 11) / 10.0f;
    return {k, k, k, 1};
}

// Limbs leave the trunk at even steps between its bare part and the crown's centre. With no limbs
// the loop is skipped, and so is its division by their number.
void trunk_and_limbs(const TreeShape& s, int limbs, int sides, Part& bark) {
    const float r = s.trunk_r * HEIGHT * 1.25f;
    const float crown = s.center * HEIGHT;
    frustum(bark, {0, 0, 0}, r, r * 0.45f, crown + (s.clumps == 0 ? s.rv * HEIGHT * 0.6f : 0.0f), sides, BARK);
    for (int i = 0; i < limbs; ++i) {
        const float a = GOLDEN * static_cast<float>(i);
        const float y0 = s.trunk * HEIGHT + (crown - s.trunk * HEIGHT) * static_cast<float>(i) / static_cast<float>(limbs);
        // The tip lies at 0.6 of the crown's radius and 0.3 of its half-height, well within the
        // ellipsoid (0.36 + 0.09 = 0.45, under 1), so the foliage can cover it.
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
            // Each cone starts higher and narrower than the last, yet all end at the tree's top.
            // With two tiers, the second starts a third of the way up the crown at 0.6 of its
            // radius.
            const float base = c.y - rv + 2.0f * rv * static_cast<float>(t) / static_cast<float>(tiers + 1);
            const float r = rh * (1.0f - 0.8f * static_cast<float>(t) / static_cast<float>(tiers));
            frustum(leaves, {0, base, 0}, r, 0.0f, HEIGHT - base, sides, leaf_shade(t));
        }
        return;
    }
    // Fewer clumps are made larger so that they still fill the crown.
    const float clump = std::max(rh, rv) * (clumps > 8 ? 0.42f : 0.75f);
    for (int i = 0; i < clumps; ++i) {
        // Even steps in y cut a sphere into bands of equal area, which spreads the clumps evenly.
        // Of seven, the first sits at y = 0.857 with ring 0.515, the fourth at y = 0 with ring 1.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(clumps);
        const float y = 1.0f - 2.0f * t;
        const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = GOLDEN * static_cast<float>(i);
        const vec3 at = c + vec3(std::cos(a) * ring * (rh - clump * 0.5f), y * (rv - clump * 0.5f), std::sin(a) * ring * (rh - clump * 0.5f));
        blob(leaves, at, {clump, clump * 0.8f, clump}, clumps > 8 ? 3 : 4, sides, leaf_shade(i));
    }
}

// The grid must divide the atlas size exactly: pixels are placed by this whole number but looked
// up by the fraction CELL, and a remainder would shift the two apart.
constexpr int CELL_PIXELS = ATLAS_SIZE / ATLAS_GRID;
constexpr float CELL = 1.0f / static_cast<float>(ATLAS_GRID);
constexpr float INSET = 1.5f / static_cast<float>(ATLAS_SIZE);  // keeps the filter inside a cell

// Clamping comes before the conversion, so 1.2 gives 255 instead of wrapping round.
std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Overwrites the pixel without blending, so the last write wins. x and y must lie in 0 to
// CELL_PIXELS - 1, since nothing here keeps them inside the cell.
void put(engine::io::Image& img, int cell, int x, int y, float shade, float alpha) {
    const int px = (cell % ATLAS_GRID) * CELL_PIXELS + x, py = (cell / ATLAS_GRID) * CELL_PIXELS + y;
    std::uint8_t* p = &img.bytes[(static_cast<std::size_t>(py) * ATLAS_SIZE + static_cast<std::size_t>(px)) * 4];
    p[0] = p[1] = p[2] = byte_of(shade);
    p[3] = byte_of(alpha);
}

// A species' crown as its cards show it: x across the card (-1 to 1 of the crown radius), y up
// the 10 m model from the cell's bottom row.
void paint_crown(engine::io::Image& img, int cell, const TreeShape& s) {
    // Seeds step by 31 per cell and the crown uses seed to seed + 2, so no two species share a
    // noise seed.
    const auto seed = static_cast<std::uint32_t>(7100 + cell * 31);
    for (int y = 0; y < CELL_PIXELS; ++y) {
        for (int x = 0; x < CELL_PIXELS; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / CELL_PIXELS, v = (static_cast<float>(y) + 0.5f) / CELL_PIXELS;
            const float across = 2.0f * u - 1.0f;          // of the crown radius
            const float up = (1.0f - v) * HEIGHT;           // m
            const float rough = tile_noise(u, v, 12, seed) - 0.5f;
            float inside;
            if (s.clumps == 0) {
                const float base = (s.center - s.rv) * HEIGHT;
                // Falls from 1 at the crown's base to 0 at the treetop, giving a triangle; the 0
                // below the base lets no pixel pass the test.
                const float reach = up < base ? 0.0f : 1.0f - (up - base) / (HEIGHT - base);
                inside = std::abs(across) < reach * (0.95f + 0.2f * rough) ? 1.0f : 0.0f;
            } else {
                const float dy = (up - s.center * HEIGHT) / (s.rv * HEIGHT);
                inside = across * across + dy * dy < 0.8f + 0.45f * rough ? 1.0f : 0.0f;
            }
            // Gaps between the leaves toward the outline.
            if (inside > 0.0f && tile_noise(u, v, 32, seed + 1) > 0.78f) inside = 0.0f;
            // Multiplying by the crown's radius turns across into a fraction of the tree's height,
            // the unit of the trunk's radius. Foliage is tested first, so the trunk shows below
            // the crown and through its gaps.
            const float trunk = std::abs(across) * s.rh < s.trunk_r * 1.6f && up < s.center * HEIGHT ? 1.0f : 0.0f;
            if (inside > 0.0f) put(img, cell, x, y, 0.72f + 0.28f * tile_noise(u, v, 24, seed + 2), 1.0f);
            else if (trunk > 0.0f) put(img, cell, x, y, 0.3f, 1.0f);
        }
    }
}

// Leaves drawn one over the other, wrapping at the cell's edges: broad, needles or large.
void paint_leaves(engine::io::Image& img, int kind) {
    const int cell = LEAF_CELL + kind;
    const int count = kind == 1 ? 900 : kind == 2 ? 70 : 320;
    // A half-length in pixels, as a runs from -1 to 1 along the leaf: a size of 22 at scale 1
    // draws a leaf 44 pixels long.
    const float size = kind == 1 ? 11.0f : kind == 2 ? 22.0f : 12.0f;
    const float thin = kind == 1 ? 0.09f : 0.5f;
    for (int i = 0; i < count; ++i) {
        const auto r = [i, kind](int k) { return lattice(i, k, static_cast<std::uint32_t>(7300 + kind)); };
        const float cx = r(0) * CELL_PIXELS, cy = r(1) * CELL_PIXELS;
        const float length = size * (0.7f + 0.6f * r(2)), width = length * thin * (0.8f + 0.4f * r(3));
        const float angle = r(4) * 2.0f * std::numbers::pi_v<float>;
        const float tone = 0.6f + 0.4f * r(5);
        const float ca = std::cos(angle), sa = std::sin(angle);
        const int reach = static_cast<int>(std::ceil(length)) + 1;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const float px = static_cast<float>(dx) + 0.5f - (cx - std::floor(cx));
                const float py = static_cast<float>(dy) + 0.5f - (cy - std::floor(cy));
                // Turns the pixel's offset into the leaf's own axes. The 0.8 pixel floor keeps
                // thin needles from slipping between pixel centres: 7.7 long at 0.09 and 0.8 is
                // only 0.55 wide.
                const float a = (px * ca + py * sa) / length, b = (-px * sa + py * ca) / std::max(width, 0.8f);
                // Narrows the front half toward a point: 0.7 of the width at a = 0.5, 0.4 at the
                // tip. The floor of 0.05 in the test avoids dividing by zero where the taper
                // reaches 0 beyond the tip.
                const float taper = a > 0.0f ? 1.0f - 0.6f * a : 1.0f;
                if (a * a + (b * b) / std::max(taper * taper, 0.05f) > 1.0f) continue;
                // C++ keeps the sign in a remainder, hence the added cell size: -3 becomes
                // CELL_PIXELS - 3. Leaves cut at one edge continue at the opposite one, so the
                // cell tiles without a seam.
                const int x = ((static_cast<int>(std::floor(cx)) + dx) % CELL_PIXELS + CELL_PIXELS) % CELL_PIXELS;
                const int y = ((static_cast<int>(std::floor(cy)) + dy) % CELL_PIXELS + CELL_PIXELS) % CELL_PIXELS;
                const float vein = std::abs(b) < 0.1f && kind != 1 ? 0.85f : 1.0f;
                put(img, cell, x, y, tone * vein, 1.0f);
            }
        }
    }
}

// The impostor card's coordinates over its species' cell; the near leaves' kind cell and place.
std::vector<glm::vec2> card_uvs(const MeshBuild& m, const TreeShape& s, int cell) {
    const float w = s.rh * HEIGHT;
    std::vector<glm::vec2> uvs;
    for (const vec3& p : m.positions) {
        // On either card x or z is 0, so their sum is the place along it: with w = 3, -3 gives 0
        // and 3 gives 1. v is flipped because image rows run downward.
        const float u = std::clamp((p.x + p.z + w) / (2.0f * w), 0.0f, 1.0f), v = 1.0f - std::clamp(p.y / HEIGHT, 0.0f, 1.0f);
        uvs.push_back(atlas_cell(cell) + glm::vec2(INSET) + glm::vec2(u, v) * (CELL - 2.0f * INSET));
    }
    return uvs;
}

std::vector<glm::vec2> leaf_places(const MeshBuild& m) {
    std::vector<glm::vec2> uvs;
    // Mixing x and z lets faces along either axis vary in u. These values run past 1, so they
    // can't address an atlas cell by themselves.
    for (const vec3& p : m.positions) uvs.emplace_back((0.8f * p.x + 0.6f * p.z) / LEAF_REPEAT, p.y / LEAF_REPEAT);
    return uvs;
}

}  // namespace

glm::vec2 atlas_cell(int cell) {
    return {static_cast<float>(cell % ATLAS_GRID) * CELL, static_cast<float>(cell / ATLAS_GRID) * CELL};
}

engine::io::Image leaf_atlas() {
    engine::io::Image img;
    img.width = img.height = ATLAS_SIZE;
    img.channels = 4;
    // Zero alpha everywhere first: the painters write only covered pixels, and the rest stay
    // transparent.
    img.bytes.assign(static_cast<std::size_t>(ATLAS_SIZE) * ATLAS_SIZE * 4, 0);
    // A species' index is its cell, so LEAF_CELL must not be below the number of species, or the
    // leaves would be painted over crowns.
    for (std::size_t i = 0; i < TREE_SPECIES.size(); ++i) paint_crown(img, static_cast<int>(i), TREE_SPECIES[i]);
    for (int k = 0; k < LEAF_KINDS; ++k) paint_leaves(img, k);
    return img;
}

bool write_tree_models(const std::filesystem::path& data_dir) {
    // The meshes below refer to these by position: 0 for the near bark, 1 for leaves, the merged
    // far tree and the cards.
    SceneBuild b({{"ecorce", {0.32f, 0.3f, 0.28f, 1}}, {"feuillage", {0.35f, 0.45f, 0.2f, 1}}});
    std::vector<std::string> names;
    for (std::size_t i = 0; i < TREE_SPECIES.size(); ++i) {
        const TreeShape& s = TREE_SPECIES[i];
        // Near: bark and leaves apart.
        {
            Part bark, leaves;
            trunk_and_limbs(s, s.limbs, 8, bark);
            crown(s, s.clumps, 6, leaves);
            const std::string name = std::string(s.name) + "_lod0";
            const unsigned leaf_mesh = b.mesh(leaves.mesh, name, 1, leaves.colors);
            // Every vertex carries the same corner, so it stays constant across a triangle and
            // names the leaf cell, while the second set holds the repeating place.
            const std::vector<glm::vec2> corner(leaves.mesh.positions.size(), atlas_cell(LEAF_CELL + s.tex));
            b.set_image_uvs(leaf_mesh, corner);
            b.set_uv2s(leaf_mesh, leaf_places(leaves.mesh));
            b.node(name, {0, 0, 0}, {b.mesh(bark.mesh, name, 0, bark.colors), leaf_mesh});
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
            const unsigned card_mesh = b.mesh(cards.mesh, name, 1, cards.colors);
            b.set_image_uvs(card_mesh, card_uvs(cards.mesh, s, static_cast<int>(i)));
            b.node(name, {0, 0, 0}, {card_mesh});
            names.push_back(name);
        }
    }
    // Pointers are taken only once names is complete; a later push_back could move the strings and
    // leave them dangling.
    std::vector<const char*> nodes;
    for (const std::string& n : names) nodes.push_back(n.c_str());
    // Stops at the first failure, so the atlas is not written unless the model was exported and
    // read back with all its nodes.
    return export_glb(*b.finish(), data_dir, TREE_MODEL) && model_reads_back(data_dir, TREE_MODEL, nodes) &&
           engine::io::write_png(data_dir / LEAF_ATLAS, leaf_atlas(), "CityGen");
}

}  // namespace citygen
