/*
 * Reads files through Assimp to count their faces, or to hold a scene for timed exports. The
 * counting functions each use an importer of their own on the stack, which takes the scene with it
 * on return. For exports the importer lives on the heap and its address is the opaque handle:
 * AssimpHold makes it, AssimpExport may use it several times, and AssimpRelease must end it.
 */
#include "peer_assimp.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

size_t AssimpReadTriangles(const char* path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) return 0;
    size_t triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) triangles += scene->mMeshes[m]->mNumFaces;
    return triangles;
}

size_t AssimpReadFaces(const char* path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) return 0;
    size_t faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) faces += scene->mMeshes[m]->mNumFaces;
    return faces;
}

namespace {
// Walks the node tree depth first and adds the faces of the meshes each node refers to: a mesh of
// 12 faces under two nodes gives 24 here, 12 in AssimpReadFaces.
size_t PlacedFaces(const aiScene* scene, const aiNode* node) {
    size_t faces = 0;
    for (unsigned i = 0; i < node->mNumMeshes; i++)
        if (node->mMeshes[i] < scene->mNumMeshes) faces += scene->mMeshes[node->mMeshes[i]]->mNumFaces;
    for (unsigned c = 0; c < node->mNumChildren; c++) faces += PlacedFaces(scene, node->mChildren[c]);
    return faces;
}
}  // namespace

size_t AssimpReadPlacedFaces(const char* path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    return scene && scene->mRootNode ? PlacedFaces(scene, scene->mRootNode) : 0;
}

void* AssimpHold(const char* path) {
    auto* importer = new Assimp::Importer;
    // The importer owns the scene, so it is kept whole on success and deleted here on failure.
    if (!importer->ReadFile(path, aiProcess_Triangulate)) {
        delete importer;
        return nullptr;
    }
    return importer;
}

// held must be a non-null handle from AssimpHold; the scene stays with its importer.
bool AssimpExport(void* held, const char* format, const char* path) {
    Assimp::Exporter exporter;
    return exporter.Export(static_cast<Assimp::Importer*>(held)->GetScene(), format, path) == AI_SUCCESS;
}

void AssimpRelease(void* held) { delete static_cast<Assimp::Importer*>(held); }
