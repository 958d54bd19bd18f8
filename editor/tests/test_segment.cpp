// The segment pose tool through the view's tool previews: two clicks on a box place the replicate
// reference between them (left Shift: stretched to run from the first point to the second; without
// it only turned), on a world object of non-zero kind shifted the other way; the source keeps its
// shading colours; "Group Single" merges the pieces; the right button drops the first point; no
// reference, a full added array and the placing switch off.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/toolframe.h"
#include "editor/tool_segment.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace segment_test {


using toolframe::records;
using toolframe::shown;

// A column 0.2 wide whose local y runs from lo to hi.
CObject3D* column(float lo, float hi)
{
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    CVector mn, mx;
    Box(o, mn, mx);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.x = -0.1f + 0.2f * (p.x - mn.x) / (mx.x - mn.x);
        p.z = -0.1f + 0.2f * (p.z - mn.z) / (mx.z - mn.z);
        p.y = lo + (hi - lo) * (p.y - mn.y) / (mx.y - mn.y);
    }
    o->CalculateNormals(-1);
    o->ImpostorIndex = -1;
    return o;
}

struct Segment : toolframe::ClickTest {
    CObject3D* keptReference = nullptr;
    Segment() : ClickTest(vmake(0, 0, -12)) {}
    void SetUp() override {
        ClickTest::SetUp();
        if (HasFatalFailure()) return;
        ADD_PET_ON_FACE = 0;
        TOGGLE_ADDED = 0;
        TOGGLE_POZADDED = 1;
        ADD_REP_SEGMENT = 1;
        TAG_ADDSEGMENT = 0;
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        Scene.DaylightPosition = vmake(0, 1, 0);
        keptReference = ReplicateAdded;
        ReplicateAdded = nullptr;
    }
    void TearDown() override {
        memoryscene::FreeObject(ReplicateAdded);
        ReplicateAdded = keptReference;
        ADD_REP_SEGMENT = TOGGLE_POZADDED = POZADDED_SINGLE = TAG_ADDSEGMENT = 0;
        POZADDED_SINGLE_START = -666;
        ClickTest::TearDown();
    }
    static void Scene1(int kind) {
        memoryscene::World(memoryscene::Box(vmake(0, 0, 0), kind));
        Scene.CurrentWorldObject = 0;
    }
    // The world positions of added object i: their least and largest projections on the unit
    // vector d from p, and their largest distance from that line.
    struct Span {
        float lo = 1e9f, hi = -1e9f, off = 0;
    };
    static Span SpanOf(int i, CVector p, CVector d) {
        CObject3D* o = Scene.AddedObjects[i];
        o->Calculate();
        Span s;
        for (int k = 0; k < o->nVertices; k++) {
            const CVector w = vsub(o->Vertices[k].Calc, p);
            const float t = vdot(w, d);
            s.lo = std::min(s.lo, t);
            s.hi = std::max(s.hi, t);
            s.off = std::max(s.off, vsub(w, vscale(d, t)).Norme());
        }
        return s;
    }
};

// A reference along -Y with its base at level 0: with left Shift it runs from A to P, without it
// keeps its length 2 from A towards P; a world object of kind 1 (seen from inside: the far face is
// picked) shifts the origin by -maxY along the segment.
TEST_F(Segment, TwoClicksPlaceThePiece)
{
    const struct {
        const char* name;
        float lo, hi;
        int kind;
        bool shift;
    } cases[] = {{"stretched", -2, 0, 0, true}, {"turned", -2, 0, 0, false}, {"kind 1, maxY 1", -1, 1, 1, false},
                 {"kind 0, maxY 1", -1, 1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memoryscene::Clear();
        memoryscene::FreeObject(ReplicateAdded);
        ReplicateAdded = column(c.lo, c.hi);
        Scene1(c.kind);
        records.clear();
        POZADDED_SINGLE_START = -666;
        const CVector A = ClickAt(vmake(-0.5f, 0.6f, -1));
        EXPECT_EQ(TAG_ADDSEGMENT, 1);
        EXPECT_EQ(Scene.NbAddedObjects, 0);
        if (c.shift) TabKeys[329] = 1;
        const CVector P = ClickAt(vmake(0.4f, -0.3f, -1));
        TabKeys[329] = 0;
        EXPECT_EQ(TAG_ADDSEGMENT, 0);
        ASSERT_EQ(Scene.NbAddedObjects, 1);
        EXPECT_STREQ(Scene.AddedObjects[0]->Name, "SINGLE");
        EXPECT_EQ(Scene.AddedObjects[0]->nKeys, 0);
        EXPECT_EQ(POZADDED_SINGLE_START, 0);
        EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{-555, 0}}));
        CVector D = vsub(A, P);
        const float L = D.Norme();
        D.Normalise();
        EXPECT_NEAR(A.z, c.kind ? 1.0f : -1.0f, 1e-4f);
        const float sign = c.kind ? -1.0f : 1.0f;
        const CVector O = vadd(A, vscale(D, sign * c.hi));
        EXPECT_LT(vsub(Scene.AddedObjects[0]->Coo, O).Norme(), 1e-4f);
        const Span s = SpanOf(0, P, D);
        EXPECT_LE(s.off, 0.15f);  // stood along the segment
        if (c.shift) {
            EXPECT_NEAR(s.lo, 0.0f, 1e-4f);
            EXPECT_NEAR(s.hi, L, 1e-4f);
        } else {
            EXPECT_NEAR(s.hi - s.lo, c.hi - c.lo, 1e-4f);
            EXPECT_NEAR(s.hi, L + sign * c.hi + c.hi, 1e-4f);  // level maxY at O + maxY D
        }
        // The source keeps its shading: up faces 0.3, the bottom lit fully (daylight along +y).
        for (int i = 0; i < ReplicateAdded->nVertices; i++) {
            const CVertex& v = ReplicateAdded->Vertices[i];
            const float d = vdot(v.Norm, Scene.DaylightPosition);
            const float b = d > -0.3f ? 0.3f : std::min(-d, 1.0f);
            EXPECT_FLOAT_EQ(v.Diffuse.g, b);
            EXPECT_FLOAT_EQ(v.Diffuse.r, 0.5f * b);
            EXPECT_FLOAT_EQ(v.Diffuse.a, 0.5f);
        }
    }
}

// "Group Single": the second piece is merged into the first; the right button drops A; an empty
// collecting slot starts a new object.
TEST_F(Segment, GroupSingleAndCancel)
{
    ReplicateAdded = column(-1, 0);
    Scene1(0);
    POZADDED_SINGLE = 1;
    ClickAt(vmake(-0.5f, 0.5f, -1));
    ClickAt(vmake(0.5f, 0.5f, -1));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    const int faces = Scene.AddedObjects[0]->nFaces;
    ClickAt(vmake(-0.5f, -0.5f, -1));
    ClickAt(vmake(0.5f, -0.5f, -1));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(Scene.AddedObjects[0]->nFaces, 2 * faces);
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{-555, 0}, {-666666, 0}}));
    // Both pieces where they were placed: one above y = 0, one below.
    CVector mn, mx;
    Scene.AddedObjects[0]->Calculate();
    BoxCalc(Scene.AddedObjects[0], mn, mx);
    EXPECT_NEAR(mn.y, -0.5f - 0.1f, 0.05f);
    EXPECT_NEAR(mx.y, 0.5f + 0.1f, 0.05f);
    // The right button drops A.
    ClickAt(vmake(0, 0, -1));
    EXPECT_EQ(TAG_ADDSEGMENT, 1);
    Bouton[1] = 1;
    Frame();
    Bouton[1] = 0;
    EXPECT_EQ(TAG_ADDSEGMENT, 0);
    // The collecting slot emptied: the next piece is a new object.
    POZADDED_SINGLE_START = 5;
    ClickAt(vmake(-0.5f, 0.5f, -1));
    ClickAt(vmake(0.5f, 0.2f, -1));
    EXPECT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_EQ(POZADDED_SINGLE_START, 1);
}

TEST_F(Segment, NothingToPlace)
{
    Scene1(0);
    // No reference: A is set, the second click places nothing.
    ClickAt(vmake(-0.5f, 0.5f, -1));
    ClickAt(vmake(0.5f, 0.5f, -1));
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_TRUE(records.empty());
    // A full added array: refused with a message.
    ReplicateAdded = column(-1, 0);
    TAG_ADDSEGMENT = 0;
    const int n = Scene.NbAddedObjects;
    Scene.NbAddedObjects = 8192;
    ClickAt(vmake(-0.5f, 0.5f, -1));
    ClickAt(vmake(0.5f, 0.5f, -1));
    Scene.NbAddedObjects = n;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("8192"), std::string::npos) << shown[0];
    // A click off every object does nothing.
    TAG_ADDSEGMENT = 0;
    ClickAt(vmake(5, 5, -1));
    EXPECT_EQ(TAG_ADDSEGMENT, 0);
    // The placing switch off: the tool switches itself off.
    TOGGLE_POZADDED = 0;
    Frame();
    EXPECT_EQ(ADD_REP_SEGMENT, 0);
}

}  // namespace segment_test
