#pragma once
// Superettes: the shop fronts of the city's convenience stores, a node of the main scene. Each
// store of "buildings/superettes.json" gets a glazed front under a fascia board, an instance of
// one unit mesh (1 m wide, stretched to the store's width) drawn by the "superette" shader, which
// picks the sign row of the atlas and the fascia colour from the instance's custom data. Stores
// are grouped into one instanced draw "Superettes_<cx>_<cz>" per 400 m cell, drawn to 260 m
// times the world-content range scale. Built once, on the first frame with a world reference
// and the terrain loaded, so that no front stands at height 0.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
}

namespace game {

class InstancedMeshSet;

struct StoreRecord {
    std::string id;
    glm::dvec2 gps{0.0};     // longitude, latitude: the middle of the front at street level
    glm::dvec2 normal{0.0};  // unit, (east, north), toward the street
    double width = 0.0;      // m
    int sign = 0;            // row of the sign atlas
    int colour = 0;          // fascia colour
    std::string kind;
};

struct StorePlacement {
    std::string id;
    glm::mat4 transform{1.0F};
    glm::vec4 custom{0.0F};  // (sign / 8, colour / 8, seed, width / 16)
    glm::ivec2 chunk{0};
};

class Superettes : public engine::Node3D {
public:
    static constexpr const char* NAME = "Superettes";
    static constexpr const char* DATA_PATH = "buildings/superettes.json";  // in the data folder
    static constexpr const char* ATLAS = "assets/textures/superette_enseignes.png";
    static constexpr double CHUNK = 400.0;       // m
    static constexpr double VISIBILITY = 260.0;  // m before the range scale
    static constexpr double FADE_MARGIN = 20.0;  // m
    static constexpr float GLASS_TOP = 2.9F;     // m
    static constexpr float FASCIA_BOTTOM = 3.0F;
    static constexpr float FASCIA_TOP = 3.7F;
    static constexpr float FASCIA_DEPTH = 0.24F;
    static constexpr float OUT = 0.06F;  // m of the glazing in front of the facade line
    static constexpr int SIGN_ROWS = 8;
    static constexpr int COLOURS = 6;
    static constexpr double GROUND_PROBE = 1.5;  // m out from the front where the ground is read

    Superettes();
    ~Superettes() override;
    Superettes(const Superettes&) = delete;
    Superettes& operator=(const Superettes&) = delete;

    // The stores of the file; with a missing or unreadable file, a warning and none. A store
    // lacking a key or with a zero normal is left out.
    [[nodiscard]] static std::vector<StoreRecord> load_records(std::string_view path = DATA_PATH);
    // The 400 m cell of a world point.
    [[nodiscard]] static glm::ivec2 cell_of(glm::dvec2 xz);
    // One placement per record, in order, on the terrain's heights.
    [[nodiscard]] static std::vector<StorePlacement> placements(const std::vector<StoreRecord>& records);
    // The unit front: x from −0.5 to 0.5, y up in metres, z out of the facade line; colour red
    // 0 glass, 0.5 sign face, 1 frame; uv (x + 0.5, y).
    [[nodiscard]] static engine::render::SurfaceArrays build_mesh();

    void set_records(std::vector<StoreRecord> records);
    [[nodiscard]] const std::vector<StoreRecord>& records() const { return records_; }
    // (Re)builds the cells from the records, freeing the earlier ones.
    void build();
    [[nodiscard]] bool built() const { return built_; }
    [[nodiscard]] const std::vector<InstancedMeshSet*>& chunks() const { return chunks_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void make_material();

    std::vector<StoreRecord> records_;
    std::vector<InstancedMeshSet*> chunks_;
    std::shared_ptr<engine::Mesh> mesh_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::TextureId atlas_;
    bool built_ = false;
};

}  // namespace game
