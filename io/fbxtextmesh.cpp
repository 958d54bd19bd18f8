// Mesh blocks of text FBX files: positions, polygons, per-corner mapping and materials into an
// object of the FBX store. The polygon and mapping-index walks are the binary reader's
// (FBXBinary::SetFaces, SetUVIndex); the seam rule differs: a vertex gets one copy per distinct
// mapping index it is used with (at most FBX_TEXT_COPIES, further ones use its first copy).
#include "io/fbxtext.h"

#include "io/fbxbinary.h"
#include "mesh/object3d.h"
#include "script/reader_script.h"

#include <cctype>
#include <cstring>
#include <vector>

FBXBinary FBX;

namespace {

constexpr int FBX_TEXT_COPIES = 32;           // mapping copies of one file vertex
constexpr size_t FBX_TEXT_VALUES = 16777216;  // values one array may hold
constexpr size_t TOKEN = 4096;                // longer tokens are cut (no keyword or number is)

bool Has(const char* token, const char* key) { return std::strstr(token, key) != nullptr; }

// Reads an array of either generation; the token that ended it is left in buf. A newer array's
// own "}" is replaced by the token after it, so that it does not close the enclosing block.
template <class T>
void ReadArray(FILE* f, char* buf, std::vector<T>& out) {
    for (;;) {
        const bool number = std::is_integral<T>::value ? int_get(f, buf, TOKEN) : float_get(f, buf, TOKEN);
        if (!number) {
            if (buf[0] || std::feof(f)) break;
            continue;
        }
        T v{};
        if (std::sscanf(buf, std::is_integral<T>::value ? "%d" : "%f", &v) == 1 && out.size() < FBX_TEXT_VALUES)
            out.push_back(v);
    }
    if (version2013 && std::strchr(buf, '}')) FBXWord(f, buf, TOKEN);
}

// Reads up to the element's "{"; false at the end of the file.
bool OpenElement(FILE* f, char* buf) {
    while (FBXWord(f, buf, TOKEN))
        if (std::strchr(buf, '{')) return true;
    return false;
}

// Brace depth change of a token.
int Depth(const char* token) { return (std::strchr(token, '{') ? 1 : 0) - (std::strchr(token, '}') ? 1 : 0); }

struct MeshBlock {
    CVector translation, rotation, scaling;
    bool verticesRead = false, polygonsRead = false, byPolygonVertex = false;
    int materialFlag = 0;  // 0 none, 1 "AllSame" seen, m + 1 all faces take material m
    bool uvIndexRead = false;
};

// An element's tokens up to its closing brace; each goes to handle, which may read an array
// (leaving its end token to be examined next: it returns true then). Ends with the next token read.
template <class Handle>
void Element(FILE* f, char* buf, Handle handle) {
    if (!OpenElement(f, buf)) return;
    int depth = 1;
    bool have = FBXWord(f, buf, TOKEN);
    while (have && depth > 0) {
        depth += Depth(buf);
        if (depth <= 0) break;
        if (handle()) continue;
        have = FBXWord(f, buf, TOKEN);
    }
    if (have) FBXWord(f, buf, TOKEN);
}

// The copy layout of split mode: every file vertex keeps the mapping indices it is used with.
CObject3D* BuildSplit(const std::vector<float>& pos, const std::vector<float>& uv, const FBXBinary& s,
                      const std::vector<int>& materials, int materialFlag, const CVector& S) {
    const int nv = (int)(pos.size() / 3), nuv = (int)(uv.size() / 2), nt = (int)s.triangles.size();
    std::vector<std::vector<int>> copies((size_t)nv);  // mapping index per copy, -1 none
    std::vector<int> corner((size_t)nt * 3, 0);
    for (int t = 0; t < nt; t++)
        for (int c = 0; c < 3; c++) {
            const int v = s.triangles[t].v[c], u = s.triangles[t].uv[c];
            if (v < 0 || v >= nv) continue;  // the triangle is dropped below
            std::vector<int>& list = copies[v];
            int k = 0;
            if (u >= 0 && u < nuv) {
                while (k < (int)list.size() && list[k] != u) k++;
                if (k == (int)list.size()) {
                    if (k < FBX_TEXT_COPIES) list.push_back(u);
                    else k = 0;
                }
            } else if (list.empty()) {
                list.push_back(-1);
            }
            corner[3 * t + c] = k;
        }
    std::vector<int> first((size_t)nv + 1, 0);
    for (int v = 0; v < nv; v++) first[v + 1] = first[v] + (int)copies[v].size();
    CObject3D* o = new CObject3D;
    o->Init(first[nv] > 0 ? first[nv] : 1, nt > 0 ? nt : 1);
    o->nVertices = first[nv];
    for (int v = 0; v < nv; v++)
        for (size_t k = 0; k < copies[v].size(); k++) {
            CVertex& x = o->Vertices[first[v] + k];
            std::memset(static_cast<void*>(&x), 0, sizeof x);
            x.Stok.Init(pos[3 * v] * S.x, pos[3 * v + 1] * S.y, pos[3 * v + 2] * S.z);
            const int u = copies[v][k];
            if (u >= 0) x.Map.Init(uv[2 * u], uv[2 * u + 1]);
            x.tag2 = v;
        }
    int faces = 0;
    size_t polygon = 0;
    for (int t = 0; t < nt; t++) {
        const FBXTriangle& tr = s.triangles[t];
        bool inside = true;
        for (int c = 0; c < 3; c++) inside = inside && tr.v[c] >= 0 && tr.v[c] < nv;
        if (inside) {
            CFace& f = o->Faces[faces++];
            std::memset(static_cast<void*>(&f), 0, sizeof f);
            f.Init(first[tr.v[0]] + corner[3 * t], first[tr.v[1]] + corner[3 * t + 1],
                   first[tr.v[2]] + corner[3 * t + 2]);
            if (!materials.empty())
                f.nT = (short)materials[polygon < materials.size() ? polygon : materials.size() - 1];
            else
                f.nT = (short)(materialFlag > 0 ? materialFlag - 1 : -1);
        }
        if ((size_t)t < s.polygonEnds.size() && s.polygonEnds[t] == 1) polygon++;
    }
    o->nFaces = faces;
    return o;
}

CObject3D* BuildPlain(const std::vector<float>& pos, const FBXBinary& s, const std::vector<int>& materials,
                      const CVector& S) {
    const int nv = (int)(pos.size() / 3), nt = (int)s.triangles.size();
    CObject3D* o = new CObject3D;
    o->Init(nv > 0 ? nv : 1, nt > 0 ? nt : 1);
    o->nVertices = nv;
    for (int v = 0; v < nv; v++) {
        CVertex& x = o->Vertices[v];
        std::memset(static_cast<void*>(&x), 0, sizeof x);
        x.Stok.Init(pos[3 * v] * S.x, pos[3 * v + 1] * S.y, pos[3 * v + 2] * S.z);
        x.tag2 = v;
    }
    int faces = 0;
    for (int t = 0; t < nt; t++) {
        const FBXTriangle& tr = s.triangles[t];
        bool inside = true;
        for (int c = 0; c < 3; c++) inside = inside && tr.v[c] >= 0 && tr.v[c] < nv;
        if (!inside) continue;
        CFace& f = o->Faces[faces++];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(tr.v[0], tr.v[1], tr.v[2]);
        if (materials.size() == 1) f.nT = (short)materials[0];
        else if (!materials.empty()) f.nT = (short)materials[(size_t)t < materials.size() ? t : materials.size() - 1];
    }
    o->nFaces = faces;
    return o;
}

// The text between the last space or tab before the line's first comma and that comma.
void IdText(const char* line, char* out) {
    out[0] = 0;
    const char* comma = std::strchr(line, ',');
    if (!comma) return;
    const char* start = comma;
    while (start > line && start[-1] != ' ' && start[-1] != '\t') --start;
    size_t n = (size_t)(comma - start);
    if (n > FBX_NAME - 1) n = FBX_NAME - 1;
    std::memcpy(out, start, n);
    out[n] = 0;
}

}  // namespace

void FBXReadMesh(BASIC3D*, FILE* f, const char* line) {
    version2013 = false;
    MeshBlock b;
    b.translation.Init(0, 0, 0);
    b.rotation.Init(0, 0, 0);
    b.scaling.Init(1, 1, 1);
    FBX.FreeTemp();
    std::vector<float> pos, uv;
    std::vector<int> materials;
    std::vector<char> token(TOKEN);
    char* buf = token.data();
    int depth = 1;
    bool have = FBXWord(f, buf, TOKEN);
    while (have && depth > 0) {
        if (Has(buf, "\"Lcl")) {
            char rest[1024] = {0};
            if (std::fgets(rest, sizeof rest, f)) {
                const CVector v = FBXExtractVector(rest);
                if (Has(rest, "Translation\"")) b.translation = v;
                else if (Has(rest, "Rotation\"")) b.rotation.Init(-v.x, -v.y, -v.z);
                else if (Has(rest, "Scaling\"")) b.scaling = v;
            }
        }
        depth += Depth(buf);
        if (depth <= 0) break;
        if (Has(buf, "Vertices:")) {
            pos.clear();
            ReadArray(f, buf, pos);
            pos.resize(pos.size() / 3 * 3);
            b.verticesRead = true;
        } else if (Has(buf, "PolygonVertexIndex:")) {
            std::vector<int> list;
            ReadArray(f, buf, list);
            FBX.polygonVertices.clear();
            FBX.polygonEnds.clear();
            FBX.leadingPolygons = 0;
            FBX.SetFaces(list);
            b.polygonsRead = true;
        } else if (Has(buf, "LayerElementTexture:")) {
            Element(f, buf, [&] {
                if (Has(buf, "AllSame")) b.materialFlag = 1;
                if (Has(buf, "TextureId:") && b.materialFlag != 0) int_get(f, buf, TOKEN);
                return false;
            });
        } else if (Has(buf, "LayerElementMaterial:")) {
            Element(f, buf, [&] {
                if (Has(buf, "AllSame")) b.materialFlag = 1;
                if (!Has(buf, "Materials:")) return false;
                std::vector<int> list;
                ReadArray(f, buf, list);
                if (b.materialFlag != 0) {
                    if (!list.empty()) b.materialFlag = list[0] + 1;
                } else {
                    materials = list;
                }
                return true;
            });
        } else if (Has(buf, "LayerElementUV:")) {
            Element(f, buf, [&] {
                if (Has(buf, "\"ByPolygonVertex\"")) b.byPolygonVertex = true;
                if (Has(buf, "UVIndex:")) {
                    std::vector<int> list;
                    ReadArray(f, buf, list);
                    if (b.polygonsRead) {
                        FBX.polygonEnds.clear();
                        FBX.SetUVIndex(list);
                        b.uvIndexRead = true;
                    }
                    return true;
                }
                if (Has(buf, "UV:")) {
                    uv.clear();
                    ReadArray(f, buf, uv);
                    uv.resize(uv.size() / 2 * 2);
                    return true;
                }
                return false;
            });
        } else {
            have = FBXWord(f, buf, TOKEN);
        }
    }
    CObject3D* o = nullptr;
    if (b.verticesRead && b.polygonsRead && !pos.empty()) {
        if (b.byPolygonVertex && uv.size() / 2 != pos.size() / 3) {
            if (!b.uvIndexRead)
                for (size_t t = 0; t < FBX.triangles.size(); t++)
                    for (int c = 0; c < 3; c++) FBX.triangles[t].uv[c] = (int)(3 * t + c);
            o = BuildSplit(pos, uv, FBX, materials, b.materialFlag, b.scaling);
        } else {
            o = BuildPlain(pos, FBX, materials, b.scaling);
        }
        // Free releases the arrays only for positive counts (a block of one or two coordinates
        // has no vertex).
        if (o->nFaces == 0) {
            delete[] o->Faces;
            o->Faces = nullptr;
        }
        if (o->nVertices == 0) {
            delete[] o->Vertices;
            o->Vertices = nullptr;
        }
        o->SetFaces();
        if (o->nFaces > 0) o->CalculateNormals(-1);
    } else {
        o = new CObject3D;
        o->Cube(1, 1, 1);
    }
    const bool placeholder = !(b.verticesRead && b.polygonsRead && !pos.empty());
    FBXBinary::ClearSkinFields(o);
    FBX.FreeTemp();

    FBXModel m;
    static RSScript names(true);  // its result buffer; one import at a time
    if (const char* name = names.rs_str_apostrophes_return_str(line)) {
        std::strncpy(m.name, name, FBX_NAME - 1);
    }
    IdText(line, m.idText);
    m.textGeometry = Has(line, "Geometry:");
    m.textPlaceholder = placeholder;
    m.LclTranslation = b.translation;
    m.LclRotation = b.rotation;
    m.LclScaling = b.scaling;
    m.mesh = (int)FBX.geometries.size();
    m.id = 0;
    FBXGeometry g;
    std::memcpy(g.name, m.name, FBX_NAME);
    g.object = o;
    FBX.geometries.push_back(g);
    FBX.models.push_back(m);
    FBX.meshCount++;
}
