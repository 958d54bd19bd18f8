#include "modelling/cleanup.h"

#include "mesh/object3d.h"

#include <utility>
#include <vector>

namespace {

bool nan3(const CVector& v) { return __nanish(v.x) || __nanish(v.y) || __nanish(v.z); }

// The object takes R's vertices, faces and morph keys; R, holding the old ones, is released.
void takeArrays(CObject3D* o, CObject3D* R)
{
    std::swap(o->Vertices, R->Vertices);
    std::swap(o->nVertices, R->nVertices);
    std::swap(o->Faces, R->Faces);
    std::swap(o->nFaces, R->nFaces);
    const int keys = o->nKeys > R->nKeys ? o->nKeys : R->nKeys;
    for (int k = 0; k < keys && k < 1024; k++) std::swap(o->Keys[k], R->Keys[k]);
    std::swap(o->nKeys, R->nKeys);
    std::swap(o->KeyNames, R->KeyNames);
    o->FreeMCV();  // indexed by the old vertices
    o->NeighboursValid = 0;
    o->SetFaces();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
    R->Free();
    delete R;
}

}  // namespace

int CleanNaN(CObject3D* object) { return CleanNaN(object, nullptr); }

int CleanNaN(CObject3D* object, bool (*stop)())
{
    // Asked every STRIDE records of the scans (each a pass over hundreds of megabytes on a mesh
    // of millions of faces), before anything is extracted.
    constexpr int STRIDE = 65536;
    auto stopped = [stop](int i) { return stop && (i & (STRIDE - 1)) == 0 && stop(); };
    bool found = false;
    for (int i = 0; i < object->nVertices; i++) {
        if (stopped(i)) return -1;
        CVertex& v = object->Vertices[i];
        v.tag = 1;
        if (nan3(v.Stok)) {
            v.tag = 0;
            found = true;
        }
        if (__nanish(v.Map.x)) {
            v.Map.x = 0.0f;
            found = true;
        }
        if (__nanish(v.Map.y)) {
            v.Map.y = 0.0f;
            found = true;
        }
    }
    bool dropped = false;
    for (int i = 0; i < object->nFaces; i++) {
        if (stopped(i)) return -1;
        CFace& f = object->Faces[i];
        const bool keep = object->Vertices[f.v0].tag && object->Vertices[f.v1].tag && object->Vertices[f.v2].tag;
        f.tag = keep ? 1 : 0;
        dropped = dropped || !keep;
    }
    if (found || dropped) {
        // The extraction leaves the scalar slots as fresh records hold them (unset); the vertices
        // and faces it keeps stay in their relative order, so their own values are carried over.
        std::vector<char> used((size_t)object->nVertices, 0);
        std::vector<float> vcoef, fcoef;
        for (int i = 0; i < object->nFaces; i++) {
            const CFace& f = object->Faces[i];
            if (f.tag != 1) continue;
            used[(size_t)f.v0] = used[(size_t)f.v1] = used[(size_t)f.v2] = 1;
            fcoef.push_back(f.coef);
        }
        for (int i = 0; i < object->nVertices; i++)
            if (used[(size_t)i]) vcoef.push_back(object->Vertices[i].coef);
        CObject3D* R = object->DuplicateSelected2(1);
        if (R) {
            takeArrays(object, R);
            for (int i = 0; i < object->nFaces && i < (int)fcoef.size(); i++) object->Faces[i].coef = fcoef[(size_t)i];
            for (int i = 0; i < object->nVertices && i < (int)vcoef.size(); i++) object->Vertices[i].coef = vcoef[(size_t)i];
        }
    }
    CVector* parts[2] = {&object->Coo, &object->Rot};
    for (CVector* p : parts) {
        float* c[3] = {&p->x, &p->y, &p->z};
        for (float* x : c)
            if (__nanish(*x)) {
                *x = 0.0f;
                found = true;
            }
    }
    return found || dropped ? 1 : 0;
}

CObject3D* CleanVertices(CObject3D* object)
{
    // A point cloud's points are its data, not vertices that faces left unused.
    if (object->nFaces == 0) return object;
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].group = 0;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        object->Vertices[f.v0].group = object->Vertices[f.v1].group = object->Vertices[f.v2].group = 1;
    }
    std::vector<int> origin;
    origin.reserve((size_t)object->nVertices);
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        v.tag = v.group ? (int)origin.size() : -1;
        if (v.group) origin.push_back(i);
    }
    const int n = (int)origin.size();
    CVertex* kept = new CVertex[(size_t)(n > 0 ? n : 1)];
    for (int i = 0; i < n; i++) kept[i] = object->Vertices[origin[(size_t)i]];
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        f.v0 = object->Vertices[f.v0].tag;
        f.v1 = object->Vertices[f.v1].tag;
        f.v2 = object->Vertices[f.v2].tag;
    }
    delete[] object->Vertices;
    object->Vertices = kept;
    object->nVertices = n;
    RemapKeys(object, origin.data());
    object->FreeMCV();
    object->SetFaces();
    object->Modified = 1;
    return object;
}
