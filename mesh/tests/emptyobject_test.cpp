// Operations on an object with no vertices and no faces give a defined result (an empty object,
// or null where the operation's contract says so), never a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mesh/object3d.h"

// Runs each operation on a newly constructed object, so one that changes its input can't affect
// the next.
TEST(EmptyObject, RebuildingOperationsGiveDefinedResults)
{
    // Wrapping the calls in lambdas gives methods with different arguments one signature; the name
    // beside each appears in the failure trace. A new rebuilding operation is covered by adding a
    // row here.
    const std::pair<const char*, std::function<CObject3D*(CObject3D*)>> ops[] = {
        {"ApplyBevel2", [](CObject3D* o) { return o->ApplyBevel2(0.1f); }},
        {"OptimizeMeshBoolean", [](CObject3D* o) { return o->OptimizeMeshBoolean(); }},
        {"OptimizeMeshBoolean_simple", [](CObject3D* o) { return o->OptimizeMeshBoolean_simple(); }},
        {"OptimizeMeshBooleanTag", [](CObject3D* o) { return o->OptimizeMeshBooleanTag(1, false); }},
        {"OptimizeMeshBooleanPreserveTag2", [](CObject3D* o) { return o->OptimizeMeshBooleanPreserveTag2(); }},
        {"RTPatch2", [](CObject3D* o) { return o->RTPatch2(0.5f); }},
        {"RTPatchSelected2", [](CObject3D* o) { return o->RTPatchSelected2(0, 0.5f); }},
        {"ConvertLinear", [](CObject3D* o) { return o->ConvertLinear(1); }},
        {"ConvertLinearFull", [](CObject3D* o) { return o->ConvertLinearFull(0.01f, 1); }},
        {"Regroupe2", [](CObject3D* o) { return o->Regroupe2(); }},
        {"PlanarOptimize", [](CObject3D* o) { return o->PlanarOptimize(); }},
        {"ReMeshByMapping", [](CObject3D* o) { return o->ReMeshByMapping(); }},
        {"Tesselate2", [](CObject3D* o) { return o->Tesselate2(); }},
        {"TesselateLength2", [](CObject3D* o) { return o->TesselateLength2(1); }},
        {"Tesselate3", [](CObject3D* o) { return o->Tesselate3(); }},
        {"TesselateInf2", [](CObject3D* o) { return o->TesselateInf2(0.1f); }},
        {"SphereDerivate2", [](CObject3D* o) { return o->SphereDerivate2(); }},
        {"Duplicate2", [](CObject3D* o) { return o->Duplicate2(); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        CObject3D* o = new CObject3D;
        CObject3D* r = op.second(o);
        // Null is accepted from any row, so this test doesn't tell which operations promise an
        // object.
        if (r) {
            EXPECT_EQ(r->nFaces, 0);
            // An operation may hand back the object it was given. That one is released after the
            // check, and freeing it here too would release it twice.
            if (r != o) {
                r->Free();
                delete r;
            }
        }
        // Free releases the object's contents and delete the object itself, so this order matters.
        o->Free();
        delete o;
    }
}
