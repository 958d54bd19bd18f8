// The scene's render options by code, the camera, the small setters and the stand-ins of later
// work, without a window.
#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "physics/physic.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace levels;

namespace {

// Every option SetParams switches, in one row.
std::vector<int> Options(const ZOR& z) {
    // The positions in this row are the indices the case table uses, so a new option goes at the
    // end or every pair and the defaults row must be renumbered. Index 6 is RawRetention, for
    // example, and index 12 is WorldBuffers.
    return {z.LightmapSingleSlot, z.LightmapSingleSlotLoad, z.RandomShadowGrid, z.LitCopies, z.AddedObjectsOn,
            z.VegetalShadowQuality, z.RawRetention, z.DeferredTextures, z.DynamicLighting, z.VegetalShadowMode,
            z.SkipFirstPass, z.CoarseVegetalShadowTest, z.WorldBuffers, z.ConeCapTest, z.WaterEffect,
            z.WaterEffectBump, z.DaylightSpot, z.ShowAddedCopies};
}

TEST(RenderOptions, CodesAndDefaults) {
    std::unique_ptr<ZOR> z(new ZOR);
    // Same order as the row built by Options. The options that start at 1 are the ones whose cases
    // below switch them off.
    const std::vector<int> defaults = {0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(Options(*z), defaults);
    struct Case {
        std::vector<int> codes;
        // A case lists only what differs from the defaults after all its codes have run in order.
        // Codes 1, 5, 2 leave nothing changed, so 2 clears both options that 1 and 5 set. Code 36
        // sets indices 14 and 15, and a following 30 leaves only 14, so 30 also clears the bump
        // option.
        std::vector<std::pair<int, int>> changed;  // (index in Options, value)
    } cases[] = {
        {{1}, {{0, 1}}}, {{1, 5, 2}, {}}, {{5}, {{1, 1}}}, {{3}, {{2, 0}}}, {{3, 4}, {}}, {{6}, {{3, 1}}},
        {{7}, {{4, 0}}}, {{7, 8}, {}}, {{10}, {{5, 0}}}, {{13}, {{5, -1}}}, {{13, 9}, {}}, {{11}, {{6, 1}}},
        {{29}, {{6, 555}}}, {{29, 12}, {}}, {{14}, {{7, 1}}}, {{14, 15}, {}}, {{26}, {{8, 0}}}, {{26, 16}, {}},
        {{18}, {{9, 666}}}, {{21}, {{9, 1332}}}, {{18, 17}, {}}, {{19}, {{10, 1}}}, {{19, 20}, {}},
        {{23}, {{11, 1}}}, {{23, 22}, {}}, {{25}, {{12, 0}}}, {{25, 24}, {}}, {{28}, {{13, 0}}}, {{28, 27}, {}},
        {{30}, {{14, 1}}}, {{36}, {{14, 1}, {15, 1}}}, {{36, 31}, {}}, {{36, 30}, {{14, 1}}}, {{32}, {{16, 1}}},
        {{32, 33}, {}}, {{34}, {{17, 0}}}, {{34, 35}, {}},
    };
    // The codes that give the defaults back (the lit copies have no code that clears them).
    auto reset = [&] {
        for (int code : {2, 4, 8, 9, 12, 15, 16, 17, 20, 22, 24, 27, 31, 33, 35}) z->SetParams(code);
        z->LitCopies = 0;
        // A failed ASSERT in a lambda returns from the lambda only; the loop that called it goes
        // on with its next case.
        ASSERT_EQ(Options(*z), defaults);
    };
    for (const Case& c : cases) {
        // One scene serves every case, so what an earlier case switched would otherwise show up in
        // the next one's row.
        reset();
        for (int code : c.codes) z->SetParams(code);
        std::vector<int> expected = defaults;
        for (const std::pair<int, int>& f : c.changed) expected[f.first] = f.second;
        // Nothing else may move.
        EXPECT_EQ(Options(*z), expected) << c.codes[0];
    }
    reset();
    // Codes just outside the handled range, and one far beyond it, must leave the whole row alone.
    for (int code : {0, 37, -1, 1000}) {
        z->SetParams(code);
        EXPECT_EQ(Options(*z), defaults) << code;
    }
    z->SetMode(666);
    EXPECT_EQ(z->LightmapResolutionMode, 1);
    z->SetMode(667);
    EXPECT_EQ(z->LightmapResolutionMode, 0);
    z->SetMode(669);
    EXPECT_EQ(z->Reflections, 0);
    z->SetMode(670);
    EXPECT_EQ(z->RenderMode, 670);
    EXPECT_EQ(z->Reflections, 0);
}

TEST(RenderOptions, CameraAndSetters) {
    std::unique_ptr<ZOR> z(new ZOR);
    // SetCamera takes the eye and the point looked at, while View takes the eye and a direction:
    // (1, 2, 13) - (1, 2, 3) gives the (0, 0, 10) used for the expected matrix.
    z->SetCamera(vmake(1, 2, 3), vmake(1, 2, 13));
    CMatrix look;
    look.Id();
    look.View(vmake(1, 2, 3), vmake(0, 0, 10), 0);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(z->CameraViewMatrix.m[r][c], look.m[r][c]);
    // A per-eye matrix applies after the view.
    z->EyeMatrix.Id();
    // The translation sits in row 3 of the matrix. Applied after the view, it adds its 0.5
    // directly to m[3][0]; applied before, it would first be turned by the camera's axes.
    z->EyeMatrix.Translation(0.5f, 0, 0);
    z->SetCamera(vmake(1, 2, 3), vmake(1, 2, 13));
    EXPECT_FLOAT_EQ(z->CameraViewMatrix.m[3][0], look.m[3][0] + 0.5f);

    // The buffers come from malloc because the scene takes them over; the test frees neither.
    char* first = static_cast<char*>(malloc(16));
    char* second = static_cast<char*>(malloc(32));
    z->SetThumb(first, 16);
    z->SetThumb(second, 32);  // frees the first (LeakSanitizer sees it otherwise)
    EXPECT_EQ(z->Thumbnail, second);
    EXPECT_EQ(z->ThumbnailSize, 32);

    // A name too long for the buffer is cut to 1023 characters plus the terminator. The short name
    // set afterwards must replace it without leaving a tail of the old one.
    const std::string longName(3000, 'd');
    z->SetDumpName(longName.c_str());
    EXPECT_EQ(strlen(z->RawSwapPath), 1023u);
    z->SetDumpName("swap.raw");
    EXPECT_STREQ(z->RawSwapPath, "swap.raw");

    z->SetFog(3, 1, 2, 4);
    EXPECT_EQ(z->FogMode, 3);
    EXPECT_EQ(z->Fog[2], 4.0f);
    EXPECT_EQ(z->SetSurface(21), 21);
    z->SetEnviroPrecalc(50040);
    EXPECT_EQ(z->EnviroTexture, 50040);
    z->SetInverseCulling(true);
    EXPECT_EQ(z->InverseCulling, 1);
    char name[] = "autosave.zor";
    z->SetAutoSavingFileName(name);
    z->SetAutoSavingParameters(true, 7, false, 9);
    EXPECT_EQ(z->AutoSaveName, name);
    EXPECT_EQ(z->AutoSaveB, 7);
    EXPECT_EQ(z->AutoSaveD, 9);
    EXPECT_EQ(z->ReflectionPlane(), 0);
}

TEST(RenderOptions, WaterPlaneOfTheFirstExteriorMirror) {
    std::unique_ptr<ZOR> z(new ZOR);
    CPhysic physics;
    // Counted first so that the test depends on the planes added and not on how many a new CPhysic
    // holds.
    const int before = physics.nPlans;
    AddWorld(*z, Solid(vmake(0, 0, 0), vmake(1, 1, 1), 0));
    AddWorld(*z, Solid(vmake(0, 0, 0), vmake(1, 1, 1), 2));
    EXPECT_FALSE(z->SetEnvPhysicWater(&physics));  // no exterior mirror
    EXPECT_EQ(physics.nPlans, before);
    // Both objects now have one plane, so only the third argument given to Solid (0 or 2) tells
    // them apart. The first object must be passed over, though it comes earlier in the list.
    z->WorldObjects[0]->Rare->nPlanes = 1;  // a mirror, but not exterior
    z->WorldObjects[1]->Rare->nPlanes = 1;
    z->WorldObjects[1]->Rare->Planes[0].Init(0, -1, 0, 5);
    EXPECT_TRUE(z->SetEnvPhysicWater(&physics));
    ASSERT_EQ(physics.nPlans, before + 1);
    EXPECT_FLOAT_EQ(physics.Plans[before].d, 5.0f);
    z->Clean();
}

TEST(RenderOptions, PoseByTheBonePalette) {
    std::unique_ptr<ZOR> z(new ZOR);
    AddWorld(*z, Solid(vmake(0, 0, 0), vmake(2, 2, 2)));
    CObject3D* o = z->WorldObjects[0];
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->Root = new CNode(nullptr, 0);
    tree->Root->Add(new CNode(tree->Root, 1));
    // Two matrices, so bone indices 0 and 1 are valid. Each has a different pure translation,
    // which makes it plain which one moved a vertex.
    tree->Palette = new CMatrix[2];
    tree->Palette[0].Id();
    tree->Palette[0].Translation(10, 0, 0);
    tree->Palette[1].Id();
    tree->Palette[1].Translation(0, 5, 0);
    z->WorldTrees[0] = tree;
    // Vertices take bones 0, 1 and 7 in turn; 7 lies past the end of the palette and must not be
    // used to index it.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Bones[0] = (unsigned short)(i % 3 == 2 ? 7 : i % 3);
    z->DOFrame(0);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector s = o->Vertices[i].Stok, c = o->Vertices[i].Calc;
        const CVector shift = i % 3 == 0 ? vmake(10, 0, 0) : (i % 3 == 1 ? vmake(0, 5, 0) : vmake(0, 0, 0));
        EXPECT_EQ(c.x, s.x + shift.x) << i;  // a bone outside the palette keeps the vertex
        EXPECT_EQ(c.y, s.y + shift.y) << i;
    }
    // The normals are worked out again for the posed mesh and must come out at unit length.
    for (int f = 0; f < o->nFaces; f++) EXPECT_NEAR(o->Faces[f].NormCalc.Norme(), 1.0f, 1e-5f);
    z->Clean();
}

}  // namespace
