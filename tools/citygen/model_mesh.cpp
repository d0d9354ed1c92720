#include "tools/citygen/model_mesh.h"

namespace citygen {

aiMesh* triangle_mesh(const std::string& name, std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                      std::span<const unsigned> indices, unsigned material) {
    auto* m = new aiMesh();
    m->mName = name;
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mMaterialIndex = material;
    m->mNumVertices = static_cast<unsigned>(positions.size());
    m->mVertices = new aiVector3D[m->mNumVertices];
    m->mNormals = new aiVector3D[m->mNumVertices];
    for (unsigned v = 0; v < m->mNumVertices; ++v) {
        m->mVertices[v] = {positions[v].x, positions[v].y, positions[v].z};
        m->mNormals[v] = {normals[v].x, normals[v].y, normals[v].z};
    }
    m->mNumFaces = static_cast<unsigned>(indices.size() / 3);
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        m->mFaces[f].mNumIndices = 3;
        m->mFaces[f].mIndices = new unsigned[3]{indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]};
    }
    return m;
}

}  // namespace citygen
