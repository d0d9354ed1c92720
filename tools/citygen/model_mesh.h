#pragma once
// The generator's models as assimp scenes: triangle lists built box by box, named nodes under
// the root, named materials, and the glTF binary file written and read back as the game reads
// it.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace citygen {

// A new mesh holding the positions, normals and triangles given (three indices each); the
// scene it joins owns it.
[[nodiscard]] aiMesh* triangle_mesh(const std::string& name, std::span<const glm::vec3> positions,
                                    std::span<const glm::vec3> normals, std::span<const unsigned> indices,
                                    unsigned material = 0);

// Triangles of one material, built face by face.
struct MeshBuild {
    std::vector<glm::vec3> positions, normals;
    std::vector<unsigned> indices;

    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n);
    // An axis-aligned box, faces outward.
    void box(glm::vec3 lo, glm::vec3 hi);
    [[nodiscard]] bool empty() const { return positions.empty(); }
};

// Triangles of one material with a colour per vertex, built face by face; each face turns away
// from the point given as inside it.
struct Part {
    MeshBuild mesh;
    std::vector<glm::vec4> colors;

    void paint(glm::vec4 c) { colors.resize(mesh.positions.size(), c); }
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, glm::vec4 colour);
    void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, glm::vec4 colour);
    void box(glm::vec3 lo, glm::vec3 hi, glm::vec4 colour);
};

// One cross-section of a lofted piece: points in x and y at one z.
struct Section {
    float z;
    std::vector<glm::vec2> points;
};

// The skin through the sections, flat-faced; `ring` joins the last point to the first and
// closes both ends.
void loft(Part& part, const std::vector<Section>& sections, bool ring, glm::vec4 colour);

// A wheel's tyre along x around `at`, `half_width` either side, in `sides` facets, its hub in
// `hub` on the face toward `outward` (±1 along x).
void tyre(Part& part, glm::vec3 at, float radius, float half_width, float outward, int sides, glm::vec4 rubber, glm::vec4 hub);

// A rounded rectangle from `bottom` to `top`, `half` wide, its corners of radius `r` in `steps`
// (1: chamfered), counter-clockwise from the bottom right.
[[nodiscard]] std::vector<glm::vec2> rounded(float half, float bottom, float top, float r, int steps);

// A vehicle roof's cross-section: from the eaves at `half` either side up to `top`, its two upper
// edges rounded by `r` in `steps`, from the right eave over to the left one.
[[nodiscard]] std::vector<glm::vec2> roof_section(float half, float eaves, float top, float r, int steps);

struct NamedMaterial {
    std::string name;
    aiColor4D colour;
};

// A scene whose nodes all hang under the root, in the order they are made.
class SceneBuild {
public:
    explicit SceneBuild(std::vector<NamedMaterial> materials) : materials_(std::move(materials)) {}

    // A node translated to `at`, drawing the meshes given; under the root, or under `parent`.
    aiNode* node(const std::string& name, glm::vec3 at, const std::vector<unsigned>& mesh_ids = {}, aiNode* parent = nullptr);
    // A mesh of the material at that index, with one vertex colour per vertex when given; its
    // index in the scene.
    unsigned mesh(const MeshBuild& b, const std::string& name, unsigned material, std::span<const glm::vec4> colors = {});
    // Gives the mesh's vertices a first texture coordinate whose u is the number given for each
    // (the part a game shader reads there); nothing when the counts differ.
    void set_part_numbers(unsigned mesh, std::span<const float> numbers);
    // Gives the mesh's vertices their first texture coordinates, as the file stores them;
    // nothing when the counts differ.
    void set_uvs(unsigned mesh, std::span<const glm::vec2> uvs);
    // The same from coordinates as the game samples a texture with them (v down the image from
    // its top row): the file's v runs up the image.
    void set_image_uvs(unsigned mesh, std::span<const glm::vec2> uvs);
    // The second texture coordinates, stored as given; nothing when the counts differ.
    void set_uv2s(unsigned mesh, std::span<const glm::vec2> uvs);
    [[nodiscard]] std::unique_ptr<aiScene> finish();

private:
    std::vector<NamedMaterial> materials_;
    std::vector<aiMesh*> meshes_;
    std::vector<aiNode*> nodes_;
};

// Writes the scene as a glTF binary file at `dir` / `relative`; false with a warning.
[[nodiscard]] bool export_glb(const aiScene& scene, const std::filesystem::path& dir, const std::string& relative);
// Reads the file back as the game reads it: false with a warning when it does not read, has no
// mesh, or lacks one of the nodes named.
[[nodiscard]] bool model_reads_back(const std::filesystem::path& dir, const std::string& relative,
                                    std::span<const char* const> nodes = {});

}  // namespace citygen
