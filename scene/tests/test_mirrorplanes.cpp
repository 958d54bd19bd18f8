// Mirror planes of the stencil frame: the planes of the world objects in view are gathered with
// near-equal ones merged and those facing away from the view left out; a mirror standing behind
// the frame scene's box is marked in the stencil buffer over exactly its visible pixels.
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

struct Plane {
    float a, b, c, d;
};

// Two empty-kind world objects in view with one plane each; what the gathering makes of them.
TEST(MirrorPlanes, NearEqualPlanesShareOneRecordAndPlanesFacingAwayAreLeftOut) {
    const CVector eye{0, 0, -10}, target{0, 0, 0};  // looking along +z
    struct Case {
        const char* what;
        Plane first, second;
        int kindSecond;
        bool secondInView;
        std::vector<std::vector<int>> records;  // the objects of each plane record
    };
    const float c = std::cos(0.03f), s = std::sin(0.03f);  // a normal 0.03 rad apart: dot 0.99955
    const Case cases[] = {
        {"the same plane", {0, 0, -1, 5}, {0, 0, -1, 5}, 0, true, {{0, 1}}},
        {"normals within 0.999", {0, 0, -1, 5}, {s, 0, -c, 5}, 0, true, {{0, 1}}},
        {"d apart by 0.0005", {0, 0, -1, 5}, {0, 0, -1, 5.0005f}, 0, true, {{0, 1}}},
        {"d apart by 0.002", {0, 0, -1, 5}, {0, 0, -1, 5.002f}, 0, true, {{0}, {1}}},
        {"opposite normals, d opposite", {0, 0, -1, 5}, {0, 0, 1, -5}, 0, true, {{0, 1}}},
        {"opposite normals, same d", {0, 0, -1, 5}, {0, 0, 1, 5}, 0, true, {{0}}},
        {"a plane facing away from the view", {0, 0, 1, -5}, {0, 1, 0, 0}, 0, true, {{1}}},
        {"facing away at 0.7 is left out", {0, 0.7141428f, 0.7f, 0}, {0, 0, -1, 3}, 0, true, {{1}}},
        {"an exterior object has no mirror", {0, 0, -1, 5}, {0, 0, -1, 3}, 2, true, {{0}}},
        {"an object out of view", {0, 0, -1, 5}, {0, 0, -1, 3}, 0, false, {{0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<ZOR> z(new ZOR);
        const Plane planes[2] = {k.first, k.second};
        for (int i = 0; i < 2; i++) {
            CObject3D* o = levels::Solid(vmake(-1, -1, 4), vmake(1, 1, 6), i == 1 ? k.kindSecond : 0);
            o->Rare->Planes[0].Init(planes[i].a, planes[i].b, planes[i].c, planes[i].d);
            o->Rare->nPlanes = 1;
            o->Rare->PlaneBlurCount[0] = 3 + i;
            o->Rare->PlaneBlurStep[0] = 0.5f;
            levels::AddWorld(*z, o);
        }
        z->Frames();
        z->WorldFrame[0].FrameVisible = 1;
        z->WorldFrame[1].FrameVisible = k.secondInView;
        z->GatherReflectionPlanes(eye, target);
        std::vector<std::vector<int>> got;
        for (const refl& r : z->ReflectionPlanes) got.push_back(r.Objects);
        EXPECT_EQ(got, k.records);
        // A record's blur comes from the object that gave its plane.
        if (!z->ReflectionPlanes.empty()) {
            EXPECT_EQ(z->ReflectionPlanes[0].Blur, 3 + k.records[0][0]);
            EXPECT_EQ(z->ReflectionPlanes[0].Index, -1);
        }
        z->Clean();
    }
}

// 22 objects of six distinct planes each, 131 planes in all: the frame's 128 reflectors take the
// first planes found, the three past them are left out, and a later plane equal to a kept one
// still joins it.
TEST(MirrorPlanes, PlanesPastTheTableOfReflectorsAreLeftOut) {
    const CVector eye{0, 0, -10}, target{0, 0, 0};
    std::unique_ptr<ZOR> z(new ZOR);
    for (int i = 0; i < 22; i++) {
        CObject3D* o = levels::Solid(vmake(-1, -1, 4), vmake(1, 1, 6), 0);
        for (int k = 0; k < 6; k++) o->Rare->Planes[k].Init(0, 0, -1, 5.0f + 0.01f * (float)(6 * i + k));
        o->Rare->nPlanes = 6;
        levels::AddWorld(*z, o);
    }
    z->WorldObjects[21]->Rare->Planes[5].Init(0, 0, -1, 5.0f);  // the first plane again
    z->Frames();
    for (int i = 0; i < 22; i++) z->WorldFrame[(size_t)i].FrameVisible = 1;
    z->GatherReflectionPlanes(eye, target);
    ASSERT_EQ(z->ReflectionPlanes.size(), ZOR::REFLECTORS);
    EXPECT_NEAR(z->ReflectionPlanes.back().Plane.d, 5.0f + 0.01f * 127, 1e-4f);
    EXPECT_EQ(z->ReflectionPlanes.front().Objects, (std::vector<int>{0, 21}));
    z->Clean();
}

// A mirror quad across the floor behind the box, facing the camera, its face on the reflecting
// layer.
const float MIRROR_Z = 7.0f, MIRROR_X = 5.0f, MIRROR_TOP = -5.0f;

struct Mirror : StencilFrame {
    int mirror = -1;
    void AddObjects() override {
        std::vector<Tri> t;
        Quad(t, vmake(-MIRROR_X, MIRROR_TOP, MIRROR_Z), vmake(MIRROR_X, MIRROR_TOP, MIRROR_Z), vmake(MIRROR_X, 0, MIRROR_Z),
             vmake(-MIRROR_X, 0, MIRROR_Z), vmake(0, 0, -1));
        CObject3D* o = Mesh(t, vmake(0, MIRROR_TOP / 2, MIRROR_Z), 0);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 1;
        o->Rare->Planes[0].Init(0, 0, -1, MIRROR_Z);
        o->Rare->nPlanes = 1;
        mirror = AddWorld(*z, o);
    }
    // Stencil 1 exactly over the mirror's pixels that the box does not hide, away from outlines.
    void ExpectMarks(const std::vector<unsigned char>& stencil, bool marked) {
        int on = 0, wrong = 0;
        for (float x = -7.0f; x <= 7.0f; x += 0.1f)
            for (float y = -7.0f; y <= 1.0f; y += 0.1f) {
                const CVector p{x, y, MIRROR_Z};
                const bool inside = std::fabs(x) < MIRROR_X - 0.25f && y > MIRROR_TOP + 0.25f && y < -0.25f;
                const bool outside = std::fabs(x) > MIRROR_X + 0.25f || y < MIRROR_TOP - 0.25f;
                if ((!inside && !outside) ||
                    SegmentHitsBox(p, EYE, vsub(BOX_LO, vmake(0.3f, 0.3f, 0.3f)), vadd(BOX_HI, vmake(0.3f, 0.3f, 0.3f))))
                    continue;
                const CVector4 q = Render.Project(p);
                const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                const bool expect = inside && marked;
                on += expect;
                wrong += (stencil[(size_t)py * W + px] == 1) != expect;
            }
        if (marked) {
            EXPECT_GT(on, 1000);
        }
        EXPECT_EQ(wrong, 0);
    }
};

}  // namespace

TEST_F(Mirror, APlaneInViewIsMarkedOverItsMirrorsPixels) {
    struct Case {
        const char* what;
        bool reflections, drawReflections;
        Plane plane;
        bool marked;
    };
    const Plane facing{0, 0, -1, MIRROR_Z}, away{0, 0, 1, -MIRROR_Z};
    const Case cases[] = {
        {"reflections drawn", true, true, facing, true},
        {"planes gathered, not drawn", true, false, facing, false},
        {"no reflections", false, true, facing, false},
        {"a plane facing away from the view", true, true, away, false},
    };
    CMatrix id;
    id.Id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->WorldObjects[mirror]->Rare->Planes[0].Init(c.plane.a, c.plane.b, c.plane.c, c.plane.d);
        std::vector<unsigned char> stencil;
        Pass(false, nullptr, &stencil, c.reflections, c.drawReflections);
        ExpectMarks(stencil, c.marked);
        EXPECT_TRUE(z->ReflectionPlanes.empty());  // emptied by every frame
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(Render.Reflection.m[r][k], id.m[r][k]);
    }
}
