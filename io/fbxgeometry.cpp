// FBX geometry: polygons into triangle fans, texture coordinates per polygon corner split into
// seam vertices, and skin cluster weights into the compiled vertices.
//
// In a compiled object, a vertex's tag2 holds its control point (its index in the file's
// "Vertices"), its four diffuse floats the skin weights and its four shorts the cluster numbers;
// a face's nT holds its material slot and nT2 its texture id.
#include "io/fbxbinary.h"

#include "mesh/facerecord.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

void FBXBinary::FreeTemp() {
    polygonVertices.clear();
    materialList.clear();
    textureList.clear();
    polygonEnds.clear();
    triangles.clear();
    vertices.clear();
    coords.clear();
    leadingPolygons = 0;
    verticesRead = false;
}

void FBXBinary::SetFaces(const std::vector<int>& values) {
    polygonVertices.insert(polygonVertices.end(), values.begin(), values.end());
    triangles.clear();
    triangles.reserve(polygonVertices.size());
    // A polygon runs to its first negative value, which stands for vertex -v - 1; trailing values
    // without that end make no polygon.
    size_t start = 0;
    for (size_t k = 0; k < polygonVertices.size(); k++) {
        if (polygonVertices[k] >= 0) continue;
        const size_t n = k - start + 1;
        auto corner = [&](size_t c) { return c + 1 == n ? ~polygonVertices[start + c] : polygonVertices[start + c]; };
        for (size_t i = 1; n >= 3 && i + 1 < n; i++) {
            // Written in place: a triangle made aside and copied is read back before its stores
            // have landed.
            FBXTriangle& t = triangles.emplace_back();
            t.v[0] = corner(0);
            t.v[1] = corner(i);
            t.v[2] = corner(i + 1);
            t.uv[0] = t.uv[1] = t.uv[2] = -1;
        }
        start = k + 1;
    }
}

void FBXBinary::SetUVIndex(const std::vector<int>& values) {
    size_t start = 0, tri = 0;
    const size_t corners = std::min(values.size(), polygonVertices.size());  // the shorter list
    for (size_t k = 0; k < corners; k++) {
        if (polygonVertices[k] >= 0) continue;
        const size_t n = k - start + 1;
        if (n >= 3) {
            for (size_t i = 1; i + 1 < n; i++, tri++) {
                if (tri < triangles.size()) {
                    triangles[tri].uv[0] = values[start];
                    triangles[tri].uv[1] = values[start + i];
                    triangles[tri].uv[2] = values[start + i + 1];
                }
                polygonEnds.push_back(i + 2 == n ? 1 : 0);
            }
        } else if (!polygonEnds.empty()) {
            polygonEnds.back()++;  // a polygon without triangles still takes a polygon number
        } else {
            leadingPolygons++;
        }
        start = k + 1;
    }
}

// Value k of a per-polygon (or per-triangle) list: one value applies to all; out of range 0.
static int ListValue(const std::vector<int>& list, size_t k) {
    if (list.empty()) return 0;
    if (list.size() == 1) return list[0];
    return k < list.size() ? list[k] : 0;
}

CObject3D* FBXBinary::CompileMesh() {
    CObject3D* o = new CObject3D;
    const int nv = (int)(vertices.size() / 3);
    const int nt = (int)triangles.size();
    if (nv < 1) return o;
    const int nc = (int)(coords.size() / 2);
    auto inRange = [nv](const FBXTriangle& t) {
        return t.v[0] >= 0 && t.v[0] < nv && t.v[1] >= 0 && t.v[1] < nv && t.v[2] >= 0 && t.v[2] < nv;
    };
    // Records are cleared by copying cleared ones: a memset per record of this size is a string
    // store whose start-up costs more than the copy.
    CVertex blankVertex;
    std::memset(static_cast<void*>(&blankVertex), 0, sizeof blankVertex);
    auto initVertex = [&](CVertex& v, int i) {
        std::memcpy(static_cast<void*>(&v), &blankVertex, sizeof v);
        v.Stok.Init(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
        v.tag2 = i;
    };
    // The faces' corner pointers are set as each face is written (what SetFaces would set), and
    // each face's mark is 1 (the texture pass starts from it; FBXGeometry::facesMarked): the
    // records are written once, whole, every other byte 0. Every vertex starts cleared, so its
    // skin fields and mark are 0. A large face array is written past the caches:
    // its lines are not read from memory first only to be overwritten.
    int faces = 0;
    bool stream = false;
    const CVector none = vmake(0, 0, 0);  // the normals are made once the mesh is placed
    auto writeFace = [&](int a, int b, int c, size_t list) {
        CFace& f = o->Faces[faces++];
        const short texture = (short)ListValue(materialList, list), texture2 = (short)ListValue(textureList, list);
        if (stream) StreamFaceRecord(f, a, b, c, o->Vertices, none, texture, 1, texture2);
        else WriteFaceRecord(f, a, b, c, o->Vertices, none, texture, 1, texture2);
    };
    auto streams = [&] { return StreamsFaceRecords(o->Faces, (size_t)std::max(nt, 0)); };
    // Every vertex record made by make(record, i), a large array's past the caches as well.
    bool streamedVertices = false;
    auto writeVertices = [&](auto make) { streamedVertices = WriteVertexRecords(o->Vertices, (size_t)o->nVertices, make); };
    if (byPolygonVertex && nc > 0) {
        // Seam copies are appended as they are made (each a copy of its file vertex with its own
        // mapping), counted on a light record per vertex, and the vertex array is made once they
        // are known rather than at its bound of 3 x (triangles + vertices); the kept triangles'
        // corners wait in a compact list until then.
        struct Slot {
            float u = 0, v = 0;
            int uses = 0;
            int source;
        };
        std::vector<Slot> slots((size_t)nv);
        for (int i = 0; i < nv; i++) slots[(size_t)i].source = i;
        struct Kept {
            int corner[3];
            size_t polygon;
        };
        std::vector<Kept> kept;
        kept.reserve((size_t)nt);
        if (polygonEnds.empty())
            for (int t = 0; t < nt; t++)
                for (int c = 0; c < 3; c++) triangles[t].uv[c] = 3 * t + c;
        size_t polygon = leadingPolygons;
        for (int t = 0; t < nt; t++) {
            FBXTriangle& tr = triangles[t];
            for (int c = 0; c < 3; c++) {
                const int k = tr.uv[c];
                tr.map[c][0] = k >= 0 && k < nc ? coords[2 * k] : 0.0f;
                tr.map[c][1] = k >= 0 && k < nc ? coords[2 * k + 1] : 0.0f;
            }
            if (inRange(tr)) {
                Kept& kt = kept.emplace_back();
                for (int c = 0; c < 3; c++) {
                    int v = tr.v[c];
                    const float du = slots[(size_t)v].u - tr.map[c][0], dv = slots[(size_t)v].v - tr.map[c][1];
                    if (slots[(size_t)v].uses > 0 && du * du + dv * dv > SMALLF) {
                        slots.push_back(Slot{0, 0, 0, v});
                        v = (int)slots.size() - 1;
                    }
                    Slot& s = slots[(size_t)v];
                    s.u = tr.map[c][0];
                    s.v = tr.map[c][1];
                    s.uses++;
                    kt.corner[c] = v;
                }
                kt.polygon = polygon;
            }
            if ((size_t)t < polygonEnds.size()) polygon += polygonEnds[t];
        }
        o->InitUncleared((int)slots.size(), nt);  // every record kept is cleared whole below
        stream = streams();
        writeVertices([&](CVertex& v, size_t j) {
            initVertex(v, slots[j].source);
            v.Map.Init(slots[j].u, slots[j].v);
        });
        for (const Kept& kt : kept) writeFace(kt.corner[0], kt.corner[1], kt.corner[2], kt.polygon);
    } else {
        o->InitUncleared(nv, nt > 0 ? nt : 0);  // every record kept is cleared whole below
        stream = streams();
        writeVertices([&](CVertex& v, size_t j) {
            const int i = (int)j;
            initVertex(v, i);
            if (i < nc) v.Map.Init(coords[2 * i], coords[2 * i + 1]);
        });
        for (int t = 0; t < nt; t++) {
            const FBXTriangle& tr = triangles[t];
            if (inRange(tr)) writeFace(tr.v[0], tr.v[1], tr.v[2], (size_t)t);
        }
    }
    if (stream || streamedVertices) FaceRecordsStreamed();
    if (faces == 0) {  // Free releases the face array only for a positive count
        delete[] o->Faces;
        o->Faces = nullptr;
    }
    o->nFaces = faces;
    if (o->nFaces > 0 && !remakesNormals) o->CalculateNormals(-1);
    polygonEnds.clear();
    return o;
}

void FBXBinary::ClearSkinFields(CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        for (int k = 0; k < 4; k++) {
            v.Weights[k] = 0;
            v.Bones[k] = 0;
        }
        v.tag = 0;
    }
}

void FBXBinary::InsertWeightIndex(CObject3D* object, int vertex, int bone, float weight) {
    CVertex& v = object->Vertices[vertex];
    int slot = 0;
    while (slot < 4 && v.Weights[slot] >= weight) slot++;
    if (slot == 4) return;  // not heavier than any of four influences
    for (int k = 3; k > slot; k--) {
        v.Weights[k] = v.Weights[k - 1];
        v.Bones[k] = v.Bones[k - 1];
    }
    v.Weights[slot] = weight;
    v.Bones[slot] = (unsigned short)bone;
    if (v.tag < 4) v.tag++;  // influences held
}

void FBXBinary::CompileCluster(FBXCluster& cluster, CObject3D* object, const std::vector<int>& first,
                               const std::vector<int>& last) {
    cluster.indexCount = (int)cluster.indexes.size();
    const size_t n = std::min(cluster.indexes.size(), cluster.weights.size());
    const int nv = object->nVertices;
    // The vertices of each control point inside its [first, last] range, ascending: a control
    // point's corners may lie far apart, so scanning the range itself costs a pass per index.
    const int points = (int)std::min({first.size(), last.size(), (size_t)std::max(nv, 0)});
    std::vector<int> start((size_t)points + 1, 0), order;
    auto inRange = [&](int j) {
        const int i = object->Vertices[j].tag2;
        if (i < 0 || i >= points) return -1;
        const int a = first[(size_t)i], b = last[(size_t)i];
        return a >= 0 && b < nv && a <= j && j <= b ? i : -1;
    };
    for (int j = 0; j < nv; j++) {
        const int i = inRange(j);
        if (i >= 0) start[(size_t)i + 1]++;
    }
    for (int i = 0; i < points; i++) start[(size_t)i + 1] += start[(size_t)i];
    order.resize((size_t)start[(size_t)points]);
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int j = 0; j < nv; j++) {
        const int i = inRange(j);
        if (i >= 0) order[(size_t)fill[(size_t)i]++] = j;
    }
    for (size_t k = 0; k < n; k++) {
        const int i = cluster.indexes[k];
        if (i < 0 || i >= points) continue;
        for (int at = start[(size_t)i]; at < start[(size_t)i + 1]; at++)
            InsertWeightIndex(object, order[(size_t)at], cluster.number, cluster.weights[k]);
    }
    cluster.indexes.clear();
    cluster.weights.clear();
}

void FBXBinary::ReplaceTextureObj(CObject3D* object, int a, int b) {
    for (int i = 0; i < object->nFaces; i++) {
        short& t = object->Faces[i].nT;
        if (t == a) t = (short)b;
        else if (t > a) t--;
    }
}
