// The 3D Studio ASCII reader (ASC_Load, io/readers.h): named tri-meshes with their vertex and
// face lists, or, in a file without any "Named object" line, a point cloud of one coloured point
// per line.
#include "io/add2basic3d.h"
#include "io/readers.h"
#include "mesh/object3d.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

// A mesh whose "Tri-mesh," line was read; complete once its last face line comes. Counts past
// what the file could hold (8 bytes a line) are refused: they never size anything by themselves.
struct Pending {
    // Indexed by the numbers on the Vertex lines; an entry whose line never comes stays all zero.
    std::vector<std::array<float, 5>> vertices;  // x, y, z, u, v
    // Corners in stored order, B and C already exchanged.
    std::vector<std::array<int, 3>> faces;
    // Parallel to faces: true once a line with valid corners filled that entry.
    std::vector<bool> faceSet;
};

// Builds a temporary object from p, passes it to ADD2BASIC3D under key and frees it here. When
// Init fails, nothing is added.
void Add(BASIC3D* model, int key, const std::string& name, const Pending& p) {
    int kept = 0;
    for (bool s : p.faceSet) kept += s;
    CObject3D* o = new CObject3D;
    if (!o->Init((int)p.vertices.size(), kept)) {
        delete o;
        return;
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        const auto& s = p.vertices[(size_t)i];
        v.Stok.Init(s[0], s[1], s[2]);
        v.Map.Init(s[3], s[4]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    // f walks the declared faces, d the kept ones: with faceSet {true, false, true}, faces 0 and 2
    // land in Faces[0] and Faces[1]. d stays below kept, the count Init was given.
    for (size_t f = 0, d = 0; f < p.faces.size(); f++) {
        if (!p.faceSet[f]) continue;
        CFace& face = o->Faces[d++];
        std::memset(static_cast<void*>(&face), 0, sizeof face);
        face.Init(p.faces[f][0], p.faces[f][1], p.faces[f][2]);
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetFaces();
    o->CalculateNormals(-1);
    ADD2BASIC3D(model, key, name.c_str(), o, Identity());
    o->Free();
    delete o;
}

}  // namespace

void ASC_Load(const char* path, BASIC3D* model) {
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::rewind(f);
    // A 4,000-byte file admits at most 500 vertices and 500 faces per mesh. If ftell fails, -1 / 8
    // gives 0 and no mesh opens.
    const long most = size / 8;
    char line[1024];
    std::string name;
    Pending mesh;
    bool named = false, open = false;
    int key = 0;
    while (std::fgets(line, sizeof line, f)) {
        // A new name also drops a mesh still waiting for its last face line.
        if (std::strstr(line, "Named object")) {
            named = true;
            open = false;
            const char* a = std::strchr(line, '"');
            const char* b = a ? std::strchr(a + 1, '"') : nullptr;
            name = a && b ? std::string(a + 1, (size_t)(b - a - 1)) : std::string();
        }
        int nv = 0, nf = 0;
        // sscanf matches from the first character, so the header must start its line. A header
        // with both counts replaces the mesh being read; if refused, the lines after it are
        // ignored until the next accepted one.
        if (std::strstr(line, "Tri-mesh,") &&
            std::sscanf(line, "Tri-mesh, Vertices: %d     Faces: %d", &nv, &nf) == 2) {
            open = nv >= 1 && nf >= 1 && nv <= most && nf <= most;
            if (open) {
                mesh.vertices.assign((size_t)nv, {0, 0, 0, 0, 0});
                mesh.faces.assign((size_t)nf, {0, 0, 0});
                mesh.faceSet.assign((size_t)nf, false);
            }
        }
        int n = 0;
        std::array<float, 5> v;
        // v is used only after all six conversions succeed, so it needs no initial value.
        if (std::strstr(line, "Vertex") && !std::strstr(line, "Vertex list") &&
            std::sscanf(line, "Vertex %d:  X:%f     Y:%f     Z:%f     U:%f     V:%f", &n, &v[0], &v[1], &v[2], &v[3],
                        &v[4]) == 6 &&
            open && n >= 0 && n < (int)mesh.vertices.size())
            mesh.vertices[(size_t)n] = v;
        int a = 0, b = 0, c = 0, ab = 0, bc = 0, ca = 0;
        // AB, BC and CA are read only to require a complete line.
        if (std::strstr(line, "Face") && !std::strstr(line, "Face list") &&
            std::sscanf(line, "Face %d:    A:%d B:%d C:%d AB:%d BC:%d CA:%d", &n, &a, &b, &c, &ab, &bc, &ca) == 7 &&
            open && n >= 0 && n < (int)mesh.faces.size()) {
            // Corners outside the vertex list leave the face out.
            const int count = (int)mesh.vertices.size();
            if (a >= 0 && a < count && b >= 0 && b < count && c >= 0 && c < count) {
                // "A:0 B:1 C:2" is stored as {0, 2, 1}, which reverses the winding.
                mesh.faces[(size_t)n] = {a, c, b};
                mesh.faceSet[(size_t)n] = true;
            }
            // The highest face number ends the mesh, not a count of lines: of 12 faces, "Face 11"
            // triggers Add even if its own corners were refused, and faces listed after it are
            // ignored.
            if (n == (int)mesh.faces.size() - 1) {
                Add(model, key++, name, mesh);
                open = false;
            }
        }
    }
    if (named) {
        std::fclose(f);
        return;
    }
    // rewind also clears the end-of-file state, so the same stream can be read again from the top.
    std::rewind(f);
    std::vector<std::array<float, 6>> points;
    while (std::fgets(line, sizeof line, f)) {
        float x, y, z;
        // Reset for each line, so missing colour values count as 255: "1 2 3" is white, and "1 2 3
        // 51" gives (0.2, 1, 1).
        int r = 255, g = 255, b = 255;
        if (std::sscanf(line, "%f %f %f %d %d %d", &x, &y, &z, &r, &g, &b) >= 3)
            points.push_back({x, y, z, (float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f});
    }
    std::fclose(f);
    CObject3D* o = new CObject3D;
    if (!o->Init((int)points.size(), 0)) {
        delete o;
        return;
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        const auto& p = points[(size_t)i];
        v.Stok.Init(p[0], p[1], p[2]);
        v.Diffuse.Init(p[3], p[4], p[5], 1);
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    ADD2BASIC3D(model, 0, "ASC Point Cloud", o, Identity());
    o->Free();
    delete o;
}
