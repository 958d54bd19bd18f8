#include "modelling/melt.h"

#include "modelling/booleans.h"
#include "modelling/welding.h"
#include "modelling/tests/modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using mfix::release;

std::vector<std::string> messages;
void keepMessage(const char* text) { messages.push_back(text); }

CObject3D* sphereAt(float r, float x, const char* name)
{
    CObject3D* o = mfix::sphere(r, 12);
    o->Coo.Init(x, 0, 0);
    o->Calculate();
    std::strcpy(o->Name, name);
    o->Status = 0;  // the primitive's winding classifies as kind 0
    return o;
}

void setPair(CObject3D* a, CObject3D* b)
{
    Scene.WorldObjects[0] = a;
    Scene.WorldObjects[1] = b;
    Scene.NbWorldObjects = 2;
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    FUSIONMERGE_OPTION = 0;
}

void clearWorld()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        release(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
    }
    Scene.NbWorldObjects = 0;
}

}  // namespace

TEST(Melt, Measures)
{
    CObject3D* c = mfix::cube(1);
    EXPECT_NEAR(MeltShortSize(c), 1.0f, 1e-6);
    EXPECT_NEAR(MeltLargeSize(c), std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(MeltAverageSize(c), (2 + std::sqrt(2.0f)) / 3, 1e-5);
    EXPECT_TRUE(MeltShort(c, 1.2f));
    EXPECT_FALSE(MeltShort(c, 1.5f));
    const CFace& f = c->Faces[0];
    EXPECT_EQ(MeltOther(c, 0, f.v1, f.v0), f.v2);
    EXPECT_EQ(MeltOther(c, 0, f.v0, f.v0), -1);
    c->SetF012();
    EXPECT_EQ(MeltOpen(c, 0), 0);
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = 5;
    EXPECT_EQ(MeltChiasseMolle(c, 0, 5), 3);
    EXPECT_EQ(MeltTag(c, 5), c->nFaces);
    // A segment through the middle of a face crosses it; one beside it does not.
    CFace* face = &c->Faces[0];
    CVector m = vscale(vadd(vadd(face->p0->Calc, face->p1->Calc), face->p2->Calc), 1.0f / 3);
    CVector p = vadd(m, vscale(face->NormCalc, 0.1f)), q = vsub(m, vscale(face->NormCalc, 0.1f));
    EXPECT_TRUE(MeltIntersectFace(p, q, face));
    CVector p2 = vadd(p, vmake(5, 5, 5)), q2 = vadd(q, vmake(5, 5, 5));
    EXPECT_FALSE(MeltIntersectFace(p2, q2, face));
    release(c);
    CObject3D* e = new CObject3D;
    EXPECT_EQ(MeltShortSize(e), 10000.0f);
    EXPECT_EQ(MeltAverageSize(e), 0.0f);
    EXPECT_EQ(MeltLargeSize(e), 0.0f);
    release(e);
}

TEST(Melt, FusionMergeJunctionOrRestore)
{
    void (*oldInfo)(const char*) = POK_INFO;
    POK_INFO = keepMessage;
    // Two overlapping spheres: both melted, the junction of their kept borders appended.
    CObject3D* a = sphereAt(1, 0, "A");
    CObject3D* b = sphereAt(1, 1.2f, "B");
    setPair(a, b);
    messages.clear();
    const int fa = a->nFaces;
    ClearEditorServiceLog();
    EXPECT_TRUE(BooleanFunctions(15806, 0));
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_LT(Scene.WorldObjects[0]->nFaces, fa);
    EXPECT_STREQ(Scene.WorldObjects[2]->Name, "JUNCTION");
    EXPECT_GT(Scene.WorldObjects[2]->nFaces, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(EditorServiceLog()[2], "undo 111777 0");
    for (int i = 0; i < 3; i++) mfix::valid(Scene.WorldObjects[i], false);
    clearWorld();
    // The sawtooth clean-up of the kept borders (left Shift).
    setPair(sphereAt(1, 0, "A"), sphereAt(1, 1.2f, "B"));
    FUSIONMERGE_OPTION = 1;
    BooleanFunctions(15806, 0);
    for (int i = 0; i < Scene.NbWorldObjects; i++) mfix::valid(Scene.WorldObjects[i], false);
    FUSIONMERGE_OPTION = 0;
    clearWorld();
    // Object 2 inside object 1: nothing of it is kept.
    setPair(sphereAt(2, 0, "OUTER"), sphereAt(0.5f, 0, "INNER"));
    messages.clear();
    EXPECT_FALSE(BooleanFunctions(15806, 0));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "The association is insufficient. Maybe you must tesselate relative meshes.");
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    clearWorld();
    POK_INFO = oldInfo;
}

namespace {

// Positions (world) of the vertices on open edges, edges matched by position.
std::vector<CVector> borderPoints(CObject3D* o)
{
    std::map<std::vector<float>, int> count;
    auto key = [&](int a, int b) {
        const CVector &p = o->Vertices[a].Calc, &q = o->Vertices[b].Calc;
        return std::vector<float>{p.x, p.y, p.z, q.x, q.y, q.z};
    };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) count[key(v[e], v[(e + 1) % 3])]++;
    }
    std::vector<CVector> out;
    for (auto& kv : count) {
        const std::vector<float>& k = kv.first;
        if (count.count({k[3], k[4], k[5], k[0], k[1], k[2]})) continue;
        CVector p;
        p.Init(k[0], k[1], k[2]);
        out.push_back(p);
    }
    return out;
}

}  // namespace

// The part of a sphere outside a cube (a cutter of few planes, used itself) and outside a sphere
// (many planes: the elliptic cylinder filling its box stands in), each cutter of both kinds with
// the winding of its kind: nothing left inside the inflated cutter, the seam vertices marked, and
// the same part whatever the kind.
TEST(Melt, PrepareForFusionMergeKeepsThePartOutside)
{
    struct Case {
        const char* name;
        bool sphere;
        float x;
        float half;  // half size of the inflated cutter (cube: half side, cylinder: radius)
    } cases[] = {
        {"cube", false, 0.0f, 0.4f},
        {"sphere proxy", true, 0.0f, 0.6f},
        {"inflated sphere proxy", true, 0.1f, 0.7f},
    };
    TabKeys[329] = 0;
    for (const Case& c : cases) {
        double areaOfKind[2] = {0, 0};
        int facesOfKind[2] = {0, 0};
        for (int kind = 0; kind < 2; kind++) {
            SCOPED_TRACE(std::string(c.name) + (kind ? " of kind 1" : " of kind 0"));
            CObject3D* A = sphereAt(1, 0, "A");
            CObject3D* B = c.sphere ? sphereAt(0.6f, 1, "B") : mfix::cube(0.8f);
            B->Coo.Init(1, 0, 0);
            if (kind) {
                B->InverseOrientation();
                B->Status = 1;
            }
            B->Calculate();
            // An inward cutter's normals look inwards: its inflation takes the opposite x.
            CObject3D* r = PrepareForFusionMerge(A, B, kind ? -c.x : c.x);
            ASSERT_NE(r, nullptr);
            mfix::valid(r, false);
            r->Calculate();
            areaOfKind[kind] = mfix::area(r);
            facesOfKind[kind] = r->nFaces;
            EXPECT_GT(areaOfKind[kind], 0.5 * mfix::area(A));
            EXPECT_LT(areaOfKind[kind], 0.97 * mfix::area(A));
            // Inside test of the cutter's solid (the proxy's 12-gon holds the circle of
            // radius half x cos 15 degrees), a little inside its surface.
            const float e = 2e-3f;
            auto inside = [&](const CVector& p) {
                const float dx = p.x - 1, dy = p.y, dz = p.z;
                if (!c.sphere) return std::fmax(std::fabs(dx), std::fmax(std::fabs(dy), std::fabs(dz))) < c.half - e;
                return std::fabs(dy) < c.half - e && std::hypot(dx, dz) < c.half * std::cos((float)M_PI / 12) - e;
            };
            auto onSurface = [&](const CVector& p) {
                const float dx = p.x - 1, dy = p.y, dz = p.z;
                if (!c.sphere)
                    return std::fabs(std::fmax(std::fabs(dx), std::fmax(std::fabs(dy), std::fabs(dz))) - c.half) < e;
                const float rr = std::hypot(dx, dz);
                if (rr > c.half + e || std::fabs(dy) > c.half + e) return false;
                return std::fabs(std::fabs(dy) - c.half) < e || rr > c.half * std::cos((float)M_PI / 12) - e;
            };
            int marked = 0;
            for (int i = 0; i < r->nVertices; i++) {
                const CVertex& v = r->Vertices[i];
                EXPECT_FALSE(inside(v.Calc)) << "vertex " << i;
                if (v.tag2 == 1) {
                    marked++;
                    EXPECT_EQ(v.tag, 0);
                    EXPECT_TRUE(onSurface(v.Calc)) << "marked vertex " << i;
                }
            }
            EXPECT_GE(marked, 8);
            // Every border point of the part on the seam is a marked vertex.
            for (const CVector& p : borderPoints(r)) {
                if (!onSurface(p)) continue;
                bool found = false;
                for (int i = 0; i < r->nVertices && !found; i++)
                    found = r->Vertices[i].tag2 == 1 && vdist2(r->Vertices[i].Calc, p) < 1e-10f;
                EXPECT_TRUE(found) << "unmarked border point " << p.x << " " << p.y << " " << p.z;
            }
            for (int j = 0; j < r->nFaces; j++) EXPECT_EQ(r->Faces[j].tag, 0);
            release(r);
            release(A);
            release(B);
        }
        EXPECT_EQ(facesOfKind[0], facesOfKind[1]) << c.name;
        EXPECT_NEAR(areaOfKind[0], areaOfKind[1], 1e-3 * areaOfKind[0]) << c.name;
    }
}
