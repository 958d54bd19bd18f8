// Morph keys hold one record (position, normal) per vertex: every operation that changes the
// vertex set, in place or in the object it returns, must leave key blocks of the new count.
// Each operation runs on an object with two keys: key 0 holds the vertices' own positions, so
// where the operation only copies, reorders or interpolates vertices, key 0 still equals the
// positions afterwards (key 1 holds the positions doubled).
// Reading past a block shows under ASan; the key readers TesselateLength2,
// CylindricalMappingCenter and CalculateNormals then run on every object with keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

// A sphere whose two halves carry face tags 0 and 1, with two keys.
CObject3D* keyed()
{
    CObject3D* o = new CObject3D;
    o->Sphere(1, 20);  // 382 vertices: enough for the spatial reorderings to act
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        o->Faces[j].tag = o->Vertices[f.v0].Stok.x > 0 ? 1 : 0;
        o->Faces[j].mp0.Init(0, 0);
        o->Faces[j].mp1.Init(j % 2 ? 1.0f : 0.5f, 0);
        o->Faces[j].mp2.Init(0, 1);
    }
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[6 * (size_t)o->nVertices];
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            float s = k == 0 ? 1.0f : 2.0f;
            float rec[6] = {s * v.Stok.x, s * v.Stok.y, s * v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z};
            std::memcpy(o->Keys[k] + 6 * (size_t)i, rec, sizeof rec);
        }
    }
    o->nKeys = 2;
    o->KeyNames = static_cast<char*>(std::calloc(8, 1));
    std::memcpy(o->KeyNames, "k0\0k1", 6);
    return o;
}

// Every key block readable for every vertex; with aligned, key 0 is the positions.
void checkKeys(CObject3D* o, bool aligned, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_GE(o->nKeys, 0);
    double sum = 0;
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        if (!o->Keys[k]) continue;
        for (int i = 0; i < 6 * o->nVertices; i++) sum += o->Keys[k][i];
    }
    volatile double sink = sum;  // the reads must happen
    (void)sink;
    if (aligned && o->nKeys >= 1 && o->Keys[0]) {
        int bad = 0;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            const float* r0 = o->Keys[0] + 6 * (size_t)i;
            if (std::fabs(r0[0] - p.x) + std::fabs(r0[1] - p.y) + std::fabs(r0[2] - p.z) > 1e-4f) bad++;
        }
        EXPECT_EQ(bad, 0) << "vertices whose key records are not theirs, of " << o->nVertices;
    }
    if (o->nKeys > 0 && o->nFaces > 0) {
        // The readers of the keys, on a copy of their own so the object stays as it is.
        CObject3D* t = o->TesselateLength2(0.5f);
        if (t) {
            t->CylindricalMappingCenter();
            t->CalculateNormals(-1);
            t->Free();
            delete t;
        }
        CObject3D* d = o->Duplicate2();
        d->CylindricalMappingCenter();
        d->CalculateNormals(-1);
        d->Free();
        delete d;
    }
}

struct Op {
    const char* name;
    // Runs on the keyed object; returns a new object or null.
    std::function<CObject3D*(CObject3D*)> run;
    bool sourceAligned;  // the source's positions are only copied or reordered
    bool resultAligned;  // the result's vertices and key records are copies or like blends
};

CObject3D* triangleObject()
{
    return fixtures::make({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}, {{0, 1, 2}});
}

void dropArrays(CObject3D* o)
{
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = nullptr;
    o->Faces = nullptr;
    o->nVertices = o->nFaces = 0;
}

}  // namespace

TEST(MorphKeys, EveryOperationThatChangesTheVerticesKeepsOneRecordPerVertex)
{
    CVector A, B, C;
    A.Init(0, 0, 2);
    B.Init(1, 0, 2);
    C.Init(0, 1, 2);
    const Op ops[] = {
        {"ApplyBevel2", [](CObject3D* o) { return o->ApplyBevel2(0.05f); }, true, true},
        {"Minimal", [](CObject3D* o) { o->Faces[0].v0 = o->Faces[0].v1; o->Minimal(); return nullptr; }, true, false},
        {"Extend", [](CObject3D* o) { o->Extend(); return nullptr; }, true, false},
        {"SmoothingGroupFaces", [](CObject3D* o) { o->SmoothingGroupFaces(); return nullptr; }, true, false},
        {"SetMappingVerticesFromFaces", [](CObject3D* o) { o->SetMappingVerticesFromFaces(); return nullptr; }, true, false},
        {"ReorderY", [](CObject3D* o) { o->ReorderY(); return nullptr; }, true, false},
        {"ReorderYFaces", [](CObject3D* o) { o->ReorderYFaces(); return nullptr; }, true, false},
        {"Add", [](CObject3D* o) { CObject3D* t = triangleObject(); o->Add(t); fixtures::destroy(t); return nullptr; }, true, false},
        {"AddFirst", [](CObject3D* o) { CObject3D* t = triangleObject(); o->AddFirst(t); fixtures::destroy(t); return nullptr; }, true, false},
        {"AddSelected", [](CObject3D* o) { CObject3D* t = triangleObject(); o->AddSelected(t, 1); fixtures::destroy(t); return nullptr; }, true, false},
        {"AddOnSelected", [](CObject3D* o) { CObject3D* t = triangleObject(); o->AddOnSelected(t, 1); fixtures::destroy(t); return nullptr; }, true, false},
        {"AddTriV", [&](CObject3D* o) { o->AddTriV(A, B, C); return nullptr; }, true, false},
        // A builder over an object whose arrays (not keys) the caller released.
        {"Sphere over a keyed object", [](CObject3D* o) { dropArrays(o); o->Sphere(2, 6); return nullptr; }, true, false},
        {"Cube2 over a keyed object", [](CObject3D* o) { dropArrays(o); o->Cube2(1, 1, 1); return nullptr; }, true, false},
        {"Duplicate2", [](CObject3D* o) { return o->Duplicate2(); }, true, true},
        {"Inverse2", [](CObject3D* o) { return o->Inverse2(); }, true, true},
        {"InverseOrientation", [](CObject3D* o) { return o->InverseOrientation(1); }, true, true},
        {"DuplicateSelected2", [](CObject3D* o) { return o->DuplicateSelected2(1); }, true, true},
        {"DuplicateSelectedNot2", [](CObject3D* o) { return o->DuplicateSelectedNot2(1); }, true, true},
        {"DuplicateSelected_nT2", [](CObject3D* o) { return o->DuplicateSelected_nT2(0); }, true, true},
        {"DuplicateVerticesSelected", [](CObject3D* o) { return o->DuplicateVerticesSelected(0); }, true, true},
        {"ConvertLinear", [](CObject3D* o) { return o->ConvertLinear(1); }, true, true},
        {"ConvertLinearFull", [](CObject3D* o) { return o->ConvertLinearFull(0.01f, 100); }, true, true},
        {"Regroupe2", [](CObject3D* o) { return o->Regroupe2(); }, true, true},
        {"Dedouble2", [](CObject3D* o) { return o->Dedouble2(); }, true, true},
        {"Triangles", [](CObject3D* o) { return o->Triangles(); }, true, true},
        {"ReArr", [](CObject3D* o) { return o->ReArr(); }, true, true},
        {"PlanarOptimize", [](CObject3D* o) { return o->PlanarOptimize(); }, true, true},
        {"ReMeshByMapping", [](CObject3D* o) { return o->ReMeshByMapping(); }, true, true},
        {"Normalize2", [](CObject3D* o) { return o->Normalize2(); }, true, false},
        {"SphereDerivate2", [](CObject3D* o) { return o->SphereDerivate2(); }, true, false},
        {"Tesselate2", [](CObject3D* o) { return o->Tesselate2(); }, true, true},
        {"Tesselate2full", [](CObject3D* o) { return o->Tesselate2full(); }, true, true},
        {"TesselateSelected2", [](CObject3D* o) { return o->TesselateSelected2(1); }, true, true},
        {"SplitEdges2", [](CObject3D* o) { return o->SplitEdges2(); }, true, true},
        {"RTPatch2", [](CObject3D* o) { return o->RTPatch2(0.5f); }, true, false},
        {"RTPatchSelected2", [](CObject3D* o) { return o->RTPatchSelected2(1, 0.5f); }, true, false},
        {"RTPatchSelected2Basic", [](CObject3D* o) { return o->RTPatchSelected2Basic(1, 0.5f); }, true, false},
        // The length-driven midpoints take their lower end's key record, not a blend.
        {"TesselateLength2", [](CObject3D* o) { return o->TesselateLength2(0.2f); }, true, false},
        {"TesselateLength2Map2", [](CObject3D* o) { return o->TesselateLength2Map2(0.2f); }, true, false},
        {"TesselateLengthSelected2", [](CObject3D* o) { return o->TesselateLengthSelected2(1, 0.2f); }, true, false},
        {"TesselateLengthNb2", [](CObject3D* o) { return o->TesselateLengthNb2(0.2f, 2); }, true, true},
        {"TesselateLength42", [](CObject3D* o) { return o->TesselateLength42(0.2f); }, true, true},
        {"Tesselate3", [](CObject3D* o) { return o->Tesselate3(); }, true, true},
        {"TesselateSelected3", [](CObject3D* o) { return o->TesselateSelected3(1); }, true, true},
        {"TesselateLength32", [](CObject3D* o) { return o->TesselateLength32(0.2f); }, true, true},
        {"TesselateInf2", [](CObject3D* o) { return o->TesselateInf2(0.1f); }, true, false},
        {"TesselateInfSelected2", [](CObject3D* o) { return o->TesselateInfSelected2(0.1f); }, true, false},
        {"ConvertLinearMap2", [](CObject3D* o) { return o->ConvertLinearMap2(1); }, true, true},
        {"ConvertLinearNTLV", [](CObject3D* o) { return o->ConvertLinearNTLV(1); }, true, true},
        {"ConvertLinearSimple", [](CObject3D* o) { return o->ConvertLinearSimple(1); }, true, true},
        {"ConvertLinearSimple_m", [](CObject3D* o) { return o->ConvertLinearSimple_m(1, 1); }, true, true},
        {"ConvertLinearFullNorm", [](CObject3D* o) { return o->ConvertLinearFullNorm(0.01f, 100); }, true, true},
        {"OptimizeMeshBoolean", [](CObject3D* o) { return o->OptimizeMeshBoolean(); }, true, true},
        {"OptimizeMeshBooleanTag", [](CObject3D* o) { return o->OptimizeMeshBooleanTag(2, false); }, true, true},
        {"OptimizeMeshBooleanPreserveTag2", [](CObject3D* o) { return o->OptimizeMeshBooleanPreserveTag2(); }, true, true},
    };
    for (const Op& op : ops) {
        CObject3D* o = keyed();
        CObject3D* r = op.run(o);
        checkKeys(o, op.sourceAligned, std::string(op.name) + ": the source");
        if (r && r != o) {
            checkKeys(r, op.resultAligned, std::string(op.name) + ": the result");
            r->Free();
            delete r;
        }
        fixtures::destroy(o);
    }
}
