// libcgal-demo's OFF meshes for the benchmarks: data/meshes/NAME read from Debian's data archive
// into a mesh object placed at the origin (world positions calculated), the OFF corners turned to
// the engine's winding.
#pragma once

#include "mesh/object3d.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchmesh {

// Coo and Rot are zeroed before Calculate runs, so the calculated world positions are those of the
// mesh itself. The pointer passed in comes back, for use as a loader's last step.
inline CObject3D* placed(CObject3D* o)
{
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// Null when the pipe does not open, when the first word is not OFF, or when there are fewer than 3
// vertices or no face. A tar that finds nothing still opens a pipe: the text is then empty and the
// OFF test turns it away.
inline CObject3D* cgalMesh(const char* name)
{
    const std::string cmd = std::string("tar -xzOf /usr/share/doc/libcgal-demo/data.tar.gz --occurrence data/meshes/") + name;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return nullptr;
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    char* s = &text[0];
    char* end = s + text.size();
    // Cuts the text in place by writing a zero over the separator after each word; the last word
    // ends at the string's own terminator. Past the end it returns an empty word, which atoi and
    // atof read as 0.
    auto word = [&]() -> const char* {
        while (s < end && (*s == ' ' || *s == '\n' || *s == '\r' || *s == '\t')) s++;
        const char* w = s;
        while (s < end && !(*s == ' ' || *s == '\n' || *s == '\r' || *s == '\t')) s++;
        if (s < end) *s++ = 0;
        return w;
    };
    if (std::strcmp(word(), "OFF") != 0) return nullptr;
    const int nv = std::atoi(word()), np = std::atoi(word());
    // The header's third number, the edge count, is not used but must be consumed, or it would be
    // read as the first x.
    word();
    if (nv < 3 || np < 1) return nullptr;
    std::vector<float> xyz((size_t)nv * 3);
    for (float& v : xyz) v = (float)std::atof(word());
    std::vector<int> tri;
    for (int k = 0; k < np; k++) {
        const int n = std::atoi(word());
        std::vector<int> c((size_t)n);
        for (int& v : c) v = std::atoi(word());
        // Cuts the polygon into a fan around its first corner, the other two corners swapped to
        // turn the winding: corners 0 1 2 3 give 0 2 1 and 0 3 2. Fewer than 3 corners give no
        // triangle.
        for (int j = 1; j + 1 < n; j++) tri.insert(tri.end(), {c[0], c[(size_t)j + 1], c[(size_t)j]});
    }
    CObject3D* o = new CObject3D;
    o->Init(nv, (int)tri.size() / 3);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i < nv; i++) o->Vertices[i].Stok.Init(xyz[3 * (size_t)i], xyz[3 * (size_t)i + 1], xyz[3 * (size_t)i + 2]);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(tri[3 * (size_t)j], tri[3 * (size_t)j + 1], tri[3 * (size_t)j + 2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

}  // namespace benchmesh
