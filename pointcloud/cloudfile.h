// ASCII point-cloud files: ".xyz" or ".pwn" (one point a line: x y z, optionally followed by a normal
// nx ny nz; the same on every line) and ".off" (the vertex positions of an OFF, COFF, NOFF or
// CNOFF file; colours, normals and faces are not read). Blank lines are skipped, and a '#' starts
// a comment that runs to the end of its line.
//
// Every value must be a finite number that fits a float; a line with too few or unexpected
// values, a vertex count the file cannot hold, or a file past 1 GiB is refused with a message
// naming the line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// points: 3 floats a point; normals: 3 floats a point, or empty when the file has none.
bool ReadCloudFile(const char* path, std::vector<float>& points, std::vector<float>& normals, std::string& error);
// The vertices and faces of an OFF file (any extension), polygons cut into triangle fans, 3
// vertex indices a triangle wound the mesh code's way round; corners must index the vertices.
bool ReadOffMesh(const char* path, std::vector<float>& points, std::vector<int>& triangles, std::string& error);
// The same from text in memory; off selects the OFF layout, else the xyz one.
bool ReadCloudText(const char* text, size_t size, bool off, std::vector<float>& points, std::vector<float>& normals,
                   std::string& error);
