// Assimp, the reference importer of bench_import (its own translation unit: the peer's headers
// stay out of ours).
#pragma once

#include <cstddef>

// Reads the file with a fresh Assimp::Importer (aiProcess_Triangulate) and returns the scene's
// triangle count, 0 when Assimp refuses the file; the importer is released before returning.
size_t AssimpReadTriangles(const char* path);

// The same without any post-processing step (the faces as the file holds them).
size_t AssimpReadFaces(const char* path);

// The same, each mesh's faces counted at every node that shows it (a mesh shown twice, twice).
size_t AssimpReadPlacedFaces(const char* path);

// A scene held by a fresh importer (aiProcess_Triangulate), for timing exports; null when Assimp
// refuses the file. AssimpExport writes it with Assimp::Exporter in the format ("fbx"...), true
// on success; AssimpRelease frees the importer and its scene.
void* AssimpHold(const char* path);
bool AssimpExport(void* held, const char* format, const char* path);
void AssimpRelease(void* held);
