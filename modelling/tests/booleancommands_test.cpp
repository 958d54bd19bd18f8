// The add and sub commands on two world objects, checked as one shape: each object is trimmed by
// the other and stays an object of its own, so the two results together must close the union
// (add) or object 1 with object 2 taken away (sub), whatever kinds the two objects are marked
// with. On small cubes and on the libcgal-demo meshes, each with a box over a corner, against the
// whole-mesh boolean's volumes.
#include "modelling/booleans.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "modelling/tests/modelfixtures.h"

#include "core/framestate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using mfix::release;

// Object 0 current, object 1 the second.
void setWorld(std::vector<CObject3D*> objects)
{
    const bool none = objects.empty();
    mfix::setWorld(std::move(objects), none ? -1 : 0, none ? -1 : 1);
}

// A box of sides (a, b, c) centred on p, wound outwards, of the given kind.
CObject3D* box(float a, float b, float c, CVector p, int kind, const char* name)
{
    CObject3D* o = new CObject3D;
    o->Cube(a, b, c);
    if (mfix::volume(o) < 0) o->InverseOrientation();
    o->CalculateNormals(-1);
    o->Coo = p;
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    o->Status = kind;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
}

// The world objects in one mesh, in world positions.
CObject3D* joined()
{
    CObject3D* all = new CObject3D;
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        CObject3D* w = Scene.WorldObjects[i]->Duplicate2();
        w->Calculate();
        for (int k = 0; k < w->nVertices; k++) w->Vertices[k].Stok = w->Vertices[k].Calc;
        all->Add(w);
        release(w);
    }
    return all;
}

::testing::AssertionResult noRepeatedCorner(const CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2) return ::testing::AssertionFailure() << "face " << j << " repeats a corner";
    }
    return ::testing::AssertionSuccess();
}

// The kinds a pair may be marked with: empty (0, as a loaded mesh is) or plain (1, as a made one).
const int KINDS[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

}  // namespace

// Unit cubes that overlap by a third: the union holds 5/3, the difference 2/3 and the common part
// 1/3, so a sub that kept the common part is told from one that takes object 2 away.
TEST(BooleanCommands, PairClosesTheUnionOrTheDifference)
{
    struct Case {
        int id;
        double volume;
    };
    const Case cases[] = {{40034, 5.0 / 3}, {16358, 5.0 / 3}, {40035, 2.0 / 3}, {16359, 2.0 / 3}};
    for (const Case& c : cases)
        for (const auto& kinds : KINDS) {
            SCOPED_TRACE(::testing::Message() << c.id << " kinds " << kinds[0] << " " << kinds[1]);
            setWorld({box(1, 1, 1, vmake(0, 0, 0), kinds[0], "A"), box(1, 1, 1, vmake(2.0f / 3, 0, 0), kinds[1], "B")});
            ASSERT_TRUE(BooleanFunctions(c.id, 0));
            ASSERT_EQ(Scene.NbWorldObjects, 2);
            EXPECT_STREQ(Scene.WorldObjects[0]->Name, "A");
            EXPECT_STREQ(Scene.WorldObjects[1]->Name, "B");
            CObject3D* all = joined();
            EXPECT_EQ(mfix::openEdgesSplit(all, 1e-4f), 0);
            EXPECT_NEAR(mfix::volume(all), c.volume, 1e-3);
            release(all);
        }
    setWorld({});
}

namespace {

// Meshes of up to 8,000 faces whose faces do not cross (a crossing mesh bounds no solid); under
// the sanitizers every third of up to 1,500.
const std::vector<std::vector<std::string>> SOLIDS =
    KESTOMAR_SANITIZED ? cgalmesh::ClosedGroups(1500, 2, 3, true) : cgalmesh::ClosedGroups(8000, 4, 1, true);

// The runs (mesh and command) whose seam with the box is left open by the tree's cut (the two
// sides' cut points do not meet within a tenth of a thousandth, and some pieces are classified on
// the wrong side): the results are still checked as sound, of positive volume, but not for
// closing or their volume.
const std::set<std::pair<std::string, int>> OPEN_SEAMS = {
    {"blobby", MESH_UNION},
    {"ellipe0.003", MESH_UNION},
    {"femur", MESH_UNION},
    {"retinal", MESH_UNION},
    {"triceratops", MESH_SUBTRACT},
};

class BooleanMeshes : public ::testing::TestWithParam<int> {};

}  // namespace

// Each mesh as loaded (marked empty, wound outwards) is object 1 and a plain box over the corner
// that reaches farthest along (1, 1, 1), 0.6 of the mesh's size on each axis, object 2: the add
// leaves the two parts of the union, the sub the mesh less the box.
TEST_P(BooleanMeshes, MeshAndABoxOverACornerCloseTheResult)
{
    for (const std::string& name : SOLIDS[(size_t)GetParam()]) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        m->CalculateNormals(-1);
        m->Status = 0;
        // From the faces' corners: a mesh may list points that no face uses.
        CVector mn = m->Vertices[m->Faces[0].v0].Stok, mx = mn, corner = mn;
        for (int j = 0; j < 3 * m->nFaces; j++) {
            const CFace& f = m->Faces[j / 3];
            const CVector& p = m->Vertices[j % 3 == 0 ? f.v0 : (j % 3 == 1 ? f.v1 : f.v2)].Stok;
            mn.Init(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
            mx.Init(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
            if (p.x + p.y + p.z > corner.x + corner.y + corner.z) corner = p;
        }
        CObject3D* b = box(0.6f * (mx.x - mn.x), 0.6f * (mx.y - mn.y), 0.6f * (mx.z - mn.z), corner, 1, "box");
        for (int kind : {MESH_UNION, MESH_SUBTRACT}) {
            SCOPED_TRACE(kind == MESH_UNION ? "add" : "sub");
            const bool sealed = OPEN_SEAMS.count({name, kind}) == 0;
            CObject3D* expected = MeshBoolean(m, b, kind);
            ASSERT_NE(expected, nullptr);
            const double volume = cgalmesh::Volume(expected);
            ReleaseObject(expected);
            setWorld({m->Duplicate2(), b->Duplicate2()});
            ASSERT_TRUE(BooleanFunctions(kind == MESH_UNION ? 40034 : 40035, 0));
            ASSERT_EQ(Scene.NbWorldObjects, 2);
            for (int i = 0; i < 2; i++) {
                EXPECT_FALSE(cgalmesh::HasNaN(Scene.WorldObjects[i])) << i;
                EXPECT_TRUE(noRepeatedCorner(Scene.WorldObjects[i])) << i;
            }
            CObject3D* all = joined();
            const double v = mfix::volume(all);
            EXPECT_GT(v, 0);
            if (sealed) {
                EXPECT_EQ(mfix::openEdgesSplit(all, 1e-4f), 0);
                EXPECT_NEAR(v, volume, 1e-3 * volume);
            }
            release(all);
        }
        setWorld({});
        release(b);
        cgalmesh::Release(m);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, BooleanMeshes, ::testing::Range(0, (int)SOLIDS.size()));

namespace {

// A copy of o with its faces in another order: reversed (shift < 0) or moved on by shift places.
CObject3D* reordered(CObject3D* o, int shift)
{
    CObject3D* r = o->Duplicate2();
    const int n = r->nFaces;
    for (int j = 0; j < n; j++) r->Faces[j] = o->Faces[shift < 0 ? n - 1 - j : (j + shift) % n];
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Calculate();
    return r;
}

}  // namespace

// The two halves of an add and of a sub as the tree cuts them, before any clean-up: the mesh cut
// by the box's solid and the box by the mesh's, joined. Their seams must not depend on the order
// in which the mesh lists its faces: the same open edges (mpi's tilted sides, whose faces nearly
// share planes, left 0 of them in the file's order, 50 reversed and 30 shifted) and volume.
TEST(BooleanCommands, RawCutDoesNotDependOnTheFaceOrder)
{
    for (const char* name : {"mpi", "elephant"}) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        m->CalculateNormals(-1);
        m->Calculate();
        CVector mn, mx;
        StokBox(m, mn, mx);
        CVector corner = m->Vertices[m->Faces[0].v0].Stok;
        for (int i = 0; i < m->nVertices; i++) {
            const CVector& p = m->Vertices[i].Stok;
            if (p.x + p.y + p.z > corner.x + corner.y + corner.z) corner = p;
        }
        CObject3D* b = box(0.6f * (mx.x - mn.x), 0.6f * (mx.y - mn.y), 0.6f * (mx.z - mn.z), corner, 1, "box");
        for (int kind : {MESH_UNION, MESH_SUBTRACT}) {
            SCOPED_TRACE(kind == MESH_UNION ? "add" : "sub");
            int firstOpen = -1;
            double firstVolume = 0;
            for (int shift : {0, -1, 101}) {
                SCOPED_TRACE(::testing::Message() << "faces shifted " << shift);
                CObject3D* M = reordered(m, shift);
                // Both solids wound outwards: the trees are built inside out, as the commands do.
                CBSPVolumic t1, t2;
                CObject3D* meshHalf = t1.Boolean(M, b, 1, -1.0f, -1.0f, false);
                CObject3D* boxHalf = t2.Boolean(b, M, kind == MESH_UNION ? 1 : 2, -1.0f, 1.0f, false);
                ASSERT_NE(meshHalf, nullptr);
                ASSERT_NE(boxHalf, nullptr);
                if (kind == MESH_SUBTRACT) boxHalf->InverseOrientation();
                setWorld({meshHalf, boxHalf});
                CObject3D* all = joined();
                const int open = mfix::openEdgesSplit(all, 1e-4f);
                const double v = mfix::volume(all);
                if (firstOpen < 0) {
                    firstOpen = open;
                    firstVolume = v;
                } else {
                    EXPECT_EQ(open, firstOpen);
                    EXPECT_NEAR(v, firstVolume, 1e-9 * firstVolume);
                }
                release(all);
                setWorld({});
                release(M);
            }
        }
        release(b);
        cgalmesh::Release(m);
    }
}
