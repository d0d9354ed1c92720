/*
 * Keeps one table of hashed bytes behind both the shader texture and the processor's noise.
 * table() fills it from node_value on first use; install uploads it, and noise blends four of its
 * entries. Both sides thus start from the same rounded values.
 */
#include "src/temps/wet_noise.h"

#include <array>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/render/render_server.h"
#include "engine/render/texture_data.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using Table = std::array<uint8_t, WetNoise::SIZE * WetNoise::SIZE>;

const Table& table() {
    static const Table built = [] {
        Table t{};
        for (int y = 0; y < WetNoise::SIZE; ++y) {
            // Adding 0.5 before the cast rounds to nearest; as the hash stays below 1, the result
            // cannot pass 255.
            for (int x = 0; x < WetNoise::SIZE; ++x)
                t[static_cast<size_t>(y * WetNoise::SIZE + x)] = static_cast<uint8_t>(WetNoise::node_value(x, y) * 255.0 + 0.5);
        }
        return t;
    }();
    return built;
}

double quantised(int x, int y) { return table()[static_cast<size_t>(y * WetNoise::SIZE + x)] / 255.0; }

int wrap(double i) {
    // fmod runs before the cast, so large coordinates are reduced before they must fit an int. -1
    // becomes 255.
    const int m = static_cast<int>(std::fmod(i, WetNoise::SIZE));
    return m < 0 ? m + WetNoise::SIZE : m;
}

// One texture per renderer: a test's renderer goes with its test.
engine::render::RenderServer* built_for = nullptr;
engine::render::TextureId texture;

}  // namespace

double WetNoise::node_value(int x, int y) {
    const double h = std::sin(127.1 * x + 311.7 * y) * 43758.5453;
    return h - std::floor(h);
}

std::span<const uint8_t> WetNoise::image() { return table(); }

engine::render::TextureId WetNoise::install() {
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (server == nullptr) return {};
    // Compares addresses only; the old renderer is never dereferenced.
    if (built_for != server) {
        engine::render::TextureData data;
        data.width = SIZE;
        data.height = SIZE;
        data.format = engine::render::TextureFormat::r8;
        data.pixels.assign(table().begin(), table().end());
        // The bytes are plain values, not colours, so no sRGB decoding may bend them.
        data.srgb = false;
        data.mipmaps = false;
        texture = server->texture_create(data);
        built_for = server;
    }
    server->global_shader_parameter_set("wet_noise_table", texture);
    return texture;
}

double WetNoise::noise(glm::dvec2 p) {
    const glm::dvec2 i{std::floor(p.x), std::floor(p.y)};
    const glm::dvec2 f = p - i;
    // This curve has zero slope at 0 and 1, hiding the lattice lines: f = 0.75 gives 0.84375.
    const glm::dvec2 u = f * f * (3.0 - 2.0 * f);
    const int x0 = wrap(i.x);
    const int y0 = wrap(i.y);
    const int x1 = (x0 + 1) % SIZE;
    const int y1 = (y0 + 1) % SIZE;
    return engine::lerp(engine::lerp(quantised(x0, y0), quantised(x1, y0), u.x),
                        engine::lerp(quantised(x0, y1), quantised(x1, y1), u.x), u.y);
}

}  // namespace game
