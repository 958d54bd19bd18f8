#include "peer_assimp.h"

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
