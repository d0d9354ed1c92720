#include "bench/render/bench_scene.h"

#include "tests/render/test_scene.h"

namespace engine::render::bench {
namespace {

using testing::at;
using testing::box_arrays;
using testing::looking_at;

constexpr int CHUNKS = 16;           // per side
constexpr int BUILDINGS = 16;        // per chunk, merged into the chunk's mesh
constexpr float CHUNK_SIZE = 80.0f;  // metres
constexpr uint32_t BOXES = 10000;

// A fixed sequence, so every run draws the same city.
float next_unit(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

void append(SurfaceArrays& into, const SurfaceArrays& box, glm::vec3 offset) {
    const uint32_t base = static_cast<uint32_t>(into.positions.size());
    for (size_t i = 0; i < box.positions.size(); ++i) {
        into.positions.push_back(box.positions[i] + offset);
        into.normals.push_back(box.normals[i]);
    }
    for (const uint32_t i : box.indices) into.indices.push_back(base + i);
}

}  // namespace

BenchScene city_scene() {
    BenchScene scene;
    uint32_t seed = 20240611u;
    for (int cz = 0; cz < CHUNKS; ++cz) {
        for (int cx = 0; cx < CHUNKS; ++cx) {
            BenchObject chunk;
            for (int b = 0; b < BUILDINGS; ++b) {
                const float height = 8.0f + next_unit(seed) * 22.0f;
                const glm::vec3 half{5.0f + next_unit(seed) * 3.0f, height * 0.5f, 5.0f + next_unit(seed) * 3.0f};
                append(chunk.arrays, box_arrays(half),
                       {float(b % 4) * 20.0f - 30.0f, height * 0.5f, float(b / 4) * 20.0f - 30.0f});
            }
            chunk.transform = at({(float(cx) - CHUNKS / 2) * CHUNK_SIZE, 0, (float(cz) - CHUNKS / 2) * CHUNK_SIZE});
            chunk.color = {0.75f, 0.72f, 0.66f, 1.0f};
            chunk.visible_end = 900.0f;
            scene.objects.push_back(std::move(chunk));
        }
    }
    BenchObject ground;
    ground.arrays = box_arrays({CHUNKS * CHUNK_SIZE * 0.5f, 0.5f, CHUNKS * CHUNK_SIZE * 0.5f});
    ground.arrays.uvs.clear();
    ground.transform = at({-CHUNK_SIZE * 0.5f, -0.5f, -CHUNK_SIZE * 0.5f});
    ground.color = {0.3f, 0.3f, 0.32f, 1.0f};
    scene.objects.push_back(std::move(ground));
    for (BenchObject& o : scene.objects) o.arrays.uvs.clear();
    scene.camera = looking_at({0, 1.7f, 5}, {0, 6, -200});
    return scene;
}

BenchScene boxes_scene() {
    BenchScene scene;
    scene.instances.arrays = box_arrays(glm::vec3(0.4f));
    scene.instances.arrays.uvs.clear();
    for (uint32_t i = 0; i < BOXES; ++i) {
        scene.instances.transforms.push_back(at({float(i % 100) - 50.0f, 0.4f, -float(i / 100) - 5.0f}));
        scene.instances.colors.push_back({float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.6f, 1.0f});
    }
    scene.camera = looking_at({0, 20, 10}, {0, 0, -50});
    return scene;
}

}  // namespace engine::render::bench
