/*
 * Computes the demo city's ground textures from seeded noise and writes them as PNG files. Eight
 * ground layers are drawn once at full size by one texel function per surface, each giving a
 * height and a colour. The colour field becomes the stacked detail image and the height field the
 * stacked normal maps, both averaged down when a smaller size is asked for. Fallen leaves and road
 * wear are drawn straight at their own size, apart from that shared field. The writer runs all of
 * them and stops at the first failed file.
 */
#include "tools/citygen/ground_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/citygen/texture_noise.h"

namespace citygen {
namespace {

constexpr int FULL = 1024;  // the size every texture is drawn at; smaller ones are halved from it

// A few octaves of wrapping noise from `period` cells up.
float octaves(float u, float v, int period, int count, std::uint32_t seed) {
    // Each octave doubles the cell count, takes the next seed and weighs 0.55 of the one before.
    // Dividing by the summed weights (0.5 + 0.275 + 0.15125 = 0.92625 for three octaves) keeps the
    // result in the range of a single noise, so thresholds on it hold for any `count`.
    float sum = 0.0F, amplitude = 0.5F, total = 0.0F;
    for (int o = 0; o < count; ++o) {
        sum += amplitude * tile_noise(u, v, period << o, seed + static_cast<std::uint32_t>(o));
        total += amplitude;
        amplitude *= 0.55F;
    }
    return sum / total;
}

// One sampled point of a layer. Values may leave [0, 1] here, as full_layers clamps both before
// storing them.
struct Texel {
    float height = 0.5F;  // [0, 1]
    glm::vec3 colour{0.5F};
};

// Blocks of a grid of `n` × `n` across the repeat, every other row shifted by `shift` of a
// block: the block's own number, and how far the point lies inside it (0 on a joint).
struct Block {
    int id = 0;
    float inset = 0.0F;  // in blocks
};
// Works in block units. With n = 5, shift = 0.5, u = 0.95 and v = 0.3, y is 1.5, so row 1 is
// shifted: x = 4.75 + 0.5 = 5.25 wraps to 0.25, giving id 5 and inset 0.25.
Block block_at(float u, float v, int n, float shift) {
    const float y = v * static_cast<float>(n);
    const int row = static_cast<int>(std::floor(y));
    float x = u * static_cast<float>(n) + ((row & 1) != 0 ? shift : 0.0F);
    // Wrapping lets a block cut by the right edge go on at the left under the same number, hence
    // the same tone. Using floor also handles a slightly negative u, which the wobble of the
    // granite setts can produce.
    x -= static_cast<float>(n) * std::floor(x / static_cast<float>(n));
    const int col = static_cast<int>(std::floor(x));
    const float fx = x - static_cast<float>(col), fy = y - static_cast<float>(row);
    return {row * n + col, std::min({fx, 1.0F - fx, fy, 1.0F - fy})};
}

// Unit blocks with a joint `joint` blocks wide: the block's height (1 inside, 0 in the joint).
float joint_profile(float inset, float joint) { return std::clamp((inset - 0.5F * joint) / (0.5F * joint), 0.0F, 1.0F); }

// The height weights add up to 1. Stones are the peaks of a noise above 0.7, stretched back to [0,
// 1]: 0.85 gives 0.5. A larger `grain_scale` means more cells and so finer grain. The seed offsets
// of 10 and 20 stay clear of the three seeds used by the octaves.
Texel asphalt(float u, float v, glm::vec3 base, float grain_scale, std::uint32_t seed) {
    const float broad = octaves(u, v, 4, 3, seed);
    const float grit = tile_noise(u, v, static_cast<int>(256 * grain_scale), seed + 10);
    const float stone = std::max(tile_noise(u, v, static_cast<int>(128 * grain_scale), seed + 20) - 0.7F, 0.0F) / 0.3F;
    const float h = 0.35F * broad + 0.35F * grit + 0.3F * stone;
    return {h, base * (0.8F + 0.3F * broad + 0.15F * grit) + glm::vec3(0.18F * stone)};
}

// The tone is looked up by block number, so it is constant over one block: a lattice value of 1
// with a spread of 0.35 brightens that block by 17.5 %. The joint profile then drives both
// outputs, lowering the height to 0 and darkening the colour to 0.45 of the base. With a joint of
// 0.1 it is 0 up to an inset of 0.05 and 1 from 0.1, which bevels the edges.
Texel pavers(float u, float v, int n, float shift, float joint, glm::vec3 base, float spread, std::uint32_t seed) {
    const Block b = block_at(u, v, n, shift);
    const float tone = lattice(b.id, 0, seed) - 0.5F;
    const float grain = octaves(u, v, 32, 3, seed + 5);
    const float top = joint_profile(b.inset, joint);
    const glm::vec3 stone = base * (1.0F + spread * tone) * (0.9F + 0.2F * grain);
    const glm::vec3 gap = base * 0.45F;
    return {top * (0.75F + 0.25F * grain), glm::mix(gap, stone, top)};
}

// The case numbers are the stacking order of the layers in the images, so reordering them changes
// which surface each tile shows. Seeds are a hundred apart to keep the layers' patterns unrelated.
// The last layer, 7, is reached through the default.
Texel layer_texel(int layer, float u, float v) {
    switch (layer) {
        case 0: return asphalt(u, v, {0.22F, 0.22F, 0.23F}, 1.0F, 100U);  // enrobe
        case 1: return asphalt(u, v, {0.34F, 0.33F, 0.32F}, 2.0F, 200U);  // enrobe fin
        case 2: return pavers(u, v, 5, 0.5F, 0.05F, {0.62F, 0.6F, 0.57F}, 0.12F, 300U);  // pavés béton
        case 3: {  // pavés de granit: small irregular setts
            // A noise of 1 moves u by 0.005, which is 0.04 of a block with 8 blocks across: enough
            // to bend the joints without breaking them.
            const float wobble = 0.01F * (tile_noise(u, v, 8, 410U) - 0.5F);
            return pavers(u + wobble, v, 8, 0.37F, 0.1F, {0.52F, 0.5F, 0.49F}, 0.35F, 400U);
        }
        case 4: return pavers(u, v, 5, 0.0F, 0.02F, {0.74F, 0.71F, 0.66F}, 0.1F, 500U);  // dalles
        case 5: {  // béton désactivé: pebbles in a pale cement
            const float pebble = std::max(tile_noise(u, v, 160, 600U) - 0.45F, 0.0F) / 0.55F;
            const float tint = tile_noise(u, v, 96, 610U);
            const glm::vec3 cement{0.7F, 0.66F, 0.58F}, stone = glm::mix(glm::vec3(0.55F, 0.45F, 0.36F), glm::vec3(0.82F, 0.78F, 0.7F), tint);
            // The colour is fully stone from a pebble value of 0.5, while the height goes on
            // rising to 1. Pebbles thus keep a rounded relief with only a narrow rim blending into
            // the cement.
            return {0.3F + 0.7F * pebble, glm::mix(cement, stone, std::min(pebble * 2.0F, 1.0F))};
        }
        case 6: {  // stabilisé: compacted sand and fine gravel
            const float broad = octaves(u, v, 4, 3, 700U);
            const float gravel = std::max(tile_noise(u, v, 200, 710U) - 0.6F, 0.0F) / 0.4F;
            return {0.5F * broad + 0.5F * gravel, glm::vec3(0.72F, 0.62F, 0.46F) * (0.85F + 0.25F * broad) + glm::vec3(0.1F * gravel)};
        }
        default: {  // pelouse
            const float patches = octaves(u, v, 4, 3, 800U);
            const float blades = tile_noise(u, v, 320, 810U);
            const glm::vec3 green = glm::mix(glm::vec3(0.2F, 0.36F, 0.12F), glm::vec3(0.34F, 0.5F, 0.18F), patches);
            return {0.4F * patches + 0.6F * blades, green * (0.8F + 0.35F * blades)};
        }
    }
}

// The eight layers at the full size: colours and heights, layer after layer.
struct Layers {
    std::vector<glm::vec3> colour;
    std::vector<float> height;
};

// Filled on the first call and kept until the program ends, so all sizes and both image kinds
// share one computation. It holds about 8.4 million texels, roughly 96 MiB of colours and 32 MiB
// of heights.
const Layers& full_layers() {
    static const Layers layers = [] {
        Layers out;
        const std::size_t per = static_cast<std::size_t>(FULL) * FULL;
        out.colour.resize(per * GROUND_LAYER_COUNT);
        out.height.resize(per * GROUND_LAYER_COUNT);
        const float step = 1.0F / FULL;
        for (int layer = 0; layer < GROUND_LAYER_COUNT; ++layer) {
            for (int y = 0; y < FULL; ++y) {
                for (int x = 0; x < FULL; ++x) {
                    // Sampling at texel centres keeps u and v strictly between 0 and 1 (0.0005 to
                    // 0.9995), so block rows stay below `n` and no column repeats across the seam.
                    const Texel t = layer_texel(layer, (static_cast<float>(x) + 0.5F) * step, (static_cast<float>(y) + 0.5F) * step);
                    const std::size_t i = per * static_cast<std::size_t>(layer) + static_cast<std::size_t>(y) * FULL + static_cast<std::size_t>(x);
                    out.colour[i] = glm::clamp(t.colour, 0.0F, 1.0F);
                    out.height[i] = std::clamp(t.height, 0.0F, 1.0F);
                }
            }
        }
        return out;
    }();
    return layers;
}

// Clamping comes before the cast, as a value outside [0, 255] would not fit the byte. Rounding
// sends 0.5 to 128.
std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); }

// A stacked field of `FULL`-sized layers averaged down to `size`.
template <class T>
std::vector<T> halved_to(const std::vector<T>& full, int size) {
    // `size` must be a positive divisor of FULL. 512 gives k = 2, so each result is the mean of 4
    // texels; anything above 512 gives k = 1 and returns the full field as it is.
    const int k = FULL / size;
    if (k <= 1) return full;
    std::vector<T> out(static_cast<std::size_t>(size) * size * GROUND_LAYER_COUNT);
    const std::size_t per_full = static_cast<std::size_t>(FULL) * FULL, per = static_cast<std::size_t>(size) * size;
    for (int layer = 0; layer < GROUND_LAYER_COUNT; ++layer) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                T sum{};
                for (int dy = 0; dy < k; ++dy) {
                    for (int dx = 0; dx < k; ++dx) {
                        sum += full[per_full * static_cast<std::size_t>(layer) + static_cast<std::size_t>(y * k + dy) * FULL +
                                    static_cast<std::size_t>(x * k + dx)];
                    }
                }
                out[per * static_cast<std::size_t>(layer) + static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)] =
                    sum / static_cast<float>(k * k);
            }
        }
    }
    return out;
}

}  // namespace

// The field is already stored layer after layer in rows of `size`, so writing it in order gives
// the vertical stack: 512 wide and 4096 high for size 512.
engine::io::Image ground_detail(int size) {
    const std::vector<glm::vec3> colour = halved_to(full_layers().colour, size);
    engine::io::Image image;
    image.width = size;
    image.height = size * GROUND_LAYER_COUNT;
    image.channels = 3;
    image.bytes.reserve(colour.size() * 3);
    for (const glm::vec3& c : colour) {
        for (int k = 0; k < 3; ++k) image.bytes.push_back(byte_of(c[k]));
    }
    return image;
}

// Heights are averaged first and the normals derived from the result, rather than averaging
// normals. Each layer is cut out on its own so that slopes at its top and bottom rows don't pick
// up the neighbouring layer.
engine::io::Image ground_normal(int size) {
    const std::vector<float> heights = halved_to(full_layers().height, size);
    engine::io::Image image;
    image.width = size;
    image.height = size * GROUND_LAYER_COUNT;
    image.channels = 3;
    const std::size_t per = static_cast<std::size_t>(size) * size;
    for (int layer = 0; layer < GROUND_LAYER_COUNT; ++layer) {
        const std::vector<float> one(heights.begin() + static_cast<std::ptrdiff_t>(per * layer),
                                     heights.begin() + static_cast<std::ptrdiff_t>(per * (layer + 1)));
        // A relief of 6 mm over a repeat of about a metre and a half, whatever the size.
        const engine::io::Image n = normal_map(one, size, 0.006F, 1.5F / static_cast<float>(size));
        image.bytes.insert(image.bytes.end(), n.bytes.begin(), n.bytes.end());
    }
    return image;
}

engine::io::Image leaf_tiles() {
    const int size = LEAF_TILES_SIZE;
    engine::io::Image image;
    image.width = size;
    image.height = size;
    image.channels = 4;
    image.bytes.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // Leaves drawn one over the other, each an ellipse with a pointed tip, wrapping at the edges.
    constexpr int LEAVES = 260;
    const glm::vec3 tones[] = {{0.62F, 0.32F, 0.08F}, {0.74F, 0.52F, 0.12F}, {0.5F, 0.22F, 0.08F}, {0.56F, 0.46F, 0.2F}, {0.4F, 0.3F, 0.14F}};
    for (int i = 0; i < LEAVES; ++i) {
        // Every property of a leaf comes from its index and a slot number under a fixed seed, so a
        // new property needs an unused slot to stay independent.
        const auto r = [i](int k) { return lattice(i, k, 9100U); };
        const float cx = r(0) * size, cy = r(1) * size;
        const float length = 10.0F + 14.0F * r(2), width = length * (0.35F + 0.2F * r(3));
        const float angle = r(4) * 2.0F * std::numbers::pi_v<float>;
        // The factor 4.999 keeps the index at 4 or below even when the lattice value is 1.
        const glm::vec3 tone = tones[static_cast<int>(r(5) * 4.999F)] * (0.85F + 0.3F * r(6));
        const float ca = std::cos(angle), sa = std::sin(angle);
        // `length` is half the leaf's long axis and exceeds `width`, so the leaf fits in this box
        // at any angle; the extra texel covers the fractional part of the centre.
        const int reach = static_cast<int>(std::ceil(length)) + 1;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                // Offset from the leaf's centre to the texel's: with cx = 10.3 and dx = 0 the
                // texel centre is 10.5, so px = 0.2.
                const float px = static_cast<float>(dx) + 0.5F - (cx - std::floor(cx));
                const float py = static_cast<float>(dy) + 0.5F - (cy - std::floor(cy));
                const float a = (px * ca + py * sa) / length, b = (-px * sa + py * ca) / width;
                // Narrower toward the tip (a > 0) than at the stalk.
                const float taper = a > 0.0F ? 1.0F - 0.6F * a : 1.0F;
                // At a = 0.5 the taper is 0.7, which cuts the half width from 0.87 to 0.61. The
                // floor of 0.05 acts only beyond the tip, where the taper passes through 0 and
                // would divide by zero.
                const float d = a * a + (b * b) / std::max(taper * taper, 0.05F);
                if (d > 1.0F) continue;
                // The remainder of a negative number is negative in C++, so `size` is added before
                // the second one: -3 becomes 509.
                const int x = ((static_cast<int>(std::floor(cx)) + dx) % size + size) % size;
                const int y = ((static_cast<int>(std::floor(cy)) + dy) % size + size) % size;
                const float vein = std::abs(b) < 0.08F ? 0.8F : 1.0F;
                const float edge = std::clamp((1.0F - d) * 6.0F, 0.0F, 1.0F);
                std::uint8_t* p = &image.bytes[(static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4];
                for (int k = 0; k < 3; ++k) p[k] = byte_of(tone[k] * vein);
                // A later leaf replaces the colour but keeps the higher alpha, so its soft rim
                // doesn't cut a see-through line into the leaf beneath.
                p[3] = std::max(p[3], byte_of(edge));
            }
        }
    }
    return image;
}

engine::io::Image wear_map() {
    const int size = WEAR_MAP_SIZE;
    engine::io::Image image;
    image.width = size;
    image.height = size;
    image.channels = 1;
    image.bytes.resize(static_cast<std::size_t>(size) * size);
    const float step = 1.0F / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5F) * step, v = (static_cast<float>(y) + 0.5F) * step;
            // Two tyre bands along v, wavering a little; oil stains between them; pale scuffs.
            const float waver = 0.03F * (tile_noise(u, v, 3, 9300U) - 0.5F);
            float tyres = 0.0F;
            for (const float centre : {0.28F, 0.72F}) {
                // Each band fades as a parabola to nothing 0.09 from its centre; halfway out it
                // still has 0.75 of its strength.
                const float d = std::abs(u + waver - centre) / 0.09F;
                tyres = std::max(tyres, std::clamp(1.0F - d * d, 0.0F, 1.0F));
            }
            const float stain = std::max(octaves(u, v, 6, 3, 9310U) - 0.62F, 0.0F) / 0.38F;
            const float scuff = std::max(tile_noise(u, v, 48, 9320U) - 0.8F, 0.0F) / 0.2F;
            const float grain = tile_noise(u, v, 128, 9330U) - 0.5F;
            // With no wear and neutral grain this stays at 0.5, byte 128. In the middle of a band
            // it falls to 0.5 - 0.22 × 0.8 = 0.324, byte 83. Stains and scuffs follow their noise
            // alone, so they can overlap the bands.
            const float value = 0.5F - 0.22F * tyres * (0.8F + 0.4F * grain) - 0.2F * stain + 0.15F * scuff + 0.03F * grain;
            image.bytes[static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)] = byte_of(value);
        }
    }
    return image;
}

bool write_ground_textures(const std::filesystem::path& dir) {
    const std::filesystem::path folder = dir / "assets" / "textures" / "ground";
    const bool layers = std::all_of(GROUND_TEXTURE_SIZES.begin(), GROUND_TEXTURE_SIZES.end(), [&folder](int size) {
        const std::string n = std::to_string(size);
        return engine::io::write_png(folder / ("ground_detail_" + n + ".png"), ground_detail(size), "CityGen") &&
               engine::io::write_png(folder / ("ground_normal_" + n + ".png"), ground_normal(size), "CityGen");
    });
    // A failure skips the files after it, while those already written stay on disk.
    return layers && engine::io::write_png(folder / "feuilles_sol.png", leaf_tiles(), "CityGen") &&
           engine::io::write_png(folder / "usure_sol.png", wear_map(), "CityGen");
}

}  // namespace citygen
