// Grass, impostor copies and plumes over the selected world object: repeatable placement, blades
// rooted on the surface, the quadrant split, the thinning under added objects, single-impostor
// names, the strip of a plume and fur combed along the normal; what the tools' dialogs record and
// run.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "procedural/grass.h"
#include "procedural/tests/heightgrid.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An open n x n grid over [0, 4]^2 in XZ at height y = slope z.
CObject3D* slopeGrid(int n, float slope)
{
    return heightGrid(n, 4.0f, [slope](float, float z) { return slope * z; });
}

struct SceneWith {
    explicit SceneWith(float slope)
    {
        Scene.Clean();
        Scene.WorldObjects[0] = slopeGrid(4, slope);
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        Scene.Textures[0].width = 32;
        Scene.Textures[0].height = 64;
        TOGGLE_ADDED = 0;
    }
    ~SceneWith()
    {
        Scene.Textures[0].width = Scene.Textures[0].height = 0;
        Scene.Clean();
    }
};

// World positions of every vertex of the added objects from index first on.
std::vector<CVector> addedPositions(int first)
{
    std::vector<CVector> out;
    for (int i = first; i < Scene.NbAddedObjects; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        for (int v = 0; v < o->nVertices; v++) {
            CVector p = o->Vertices[v].Stok;
            p.Init(p.x + o->Coo.x, p.y + o->Coo.y, p.z + o->Coo.z);
            out.push_back(p);
        }
    }
    return out;
}

// The tools select what they made: the ground becomes the current object again.
void selectGround()
{
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
}

// Removes every added object: earlier results would thin the next run like any other object.
void clearAdded()
{
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        Scene.AddedObjects[i]->Free();
        delete Scene.AddedObjects[i];
        Scene.AddedObjects[i] = nullptr;
    }
    Scene.NbAddedObjects = 0;
}

int addedFaces(int first)
{
    int n = 0;
    for (int i = first; i < Scene.NbAddedObjects; i++) n += Scene.AddedObjects[i]->nFaces;
    return n;
}

GTEST_TEST(Grass, RepeatsAndRootsEveryBladeOnTheSurface)
{
    SceneWith scene(0.5f);
    CreateGrass(0, 4, 8, 400, 0, 1, 1, 0, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    const CObject3D* g = Scene.AddedObjects[0];
    EXPECT_STREQ(g->Name, "GRASS");
    EXPECT_EQ(g->Status2, 10);
    ASSERT_GT(g->nFaces, 0);
    ASSERT_EQ(g->nFaces % 8, 0);  // two crossed blades of two quads each
    const std::vector<CVector> first = addedPositions(0);
    // Every quad's root edge (its first two corners) has its middle on the surface.
    for (size_t q = 0; q + 3 < first.size(); q += 4) {
        const CVector& a = first[q];
        const CVector& b = first[q + 1];
        const float mx = 0.5f * (a.y + b.y), mz = 0.5f * (a.z + b.z);
        ASSERT_NEAR(mx, 0.5f * mz, 2e-3f) << "quad " << q / 4;
    }
    // The same settings again: the same blades.
    selectGround();
    CreateGrass(0, 4, 8, 400, 0, 1, 1, 0, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    const std::vector<CVector> again = addedPositions(1);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(std::memcmp(again.data(), first.data(), sizeof(CVector) * first.size()), 0);
}

GTEST_TEST(Grass, SplitsKeepBladesWholeAndThinUnderObjects)
{
    SceneWith scene(0.0f);
    CreateGrass(0, 4, 8, 400, 0, 1, 0, 0, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    const int faces = Scene.AddedObjects[0]->nFaces;
    ASSERT_GT(faces, 0);
    // Split 2: at most 16 chunks, the same faces, blades (four faces) never cut.
    selectGround();
    CreateGrass(0, 4, 8, 400, 2, 1, 0, 0, 1);
    const int chunks = Scene.NbAddedObjects - 1;
    EXPECT_GT(chunks, 4);
    EXPECT_LE(chunks, 16);
    EXPECT_EQ(addedFaces(1), faces);
    for (int i = 1; i < Scene.NbAddedObjects; i++) EXPECT_EQ(Scene.AddedObjects[i]->nFaces % 4, 0);
    // An added object over the whole ground: with force 0 no blade stays under it, unless it is
    // named NAV... or TAG....
    struct Case {
        const char* name;
        bool thins;
    } cases[] = {{"ROOF", true}, {"NAVMESH", false}, {"TAGZONE", false}};
    clearAdded();
    CObject3D* roof = slopeGrid(1, 0.0f);
    for (int v = 0; v < roof->nVertices; v++) roof->Vertices[v].Stok.Init(roof->Vertices[v].Stok.x * 2 - 2, -1, roof->Vertices[v].Stok.z * 2 - 2);
    Scene.AddedObjects[Scene.NbAddedObjects++] = roof;
    for (const Case& c : cases) {
        std::strcpy(roof->Name, c.name);
        const int before = Scene.NbAddedObjects;
        selectGround();
        CreateGrass(0, 4, 8, 400, 0, 1, 0, 0, 0);
        EXPECT_EQ(Scene.NbAddedObjects - before, c.thins ? 0 : 1) << c.name;
        if (!c.thins) {
            EXPECT_EQ(Scene.AddedObjects[Scene.NbAddedObjects - 1]->nFaces, faces) << c.name;
        }
        // The new grass would thin the next case: only the roof stays.
        while (Scene.NbAddedObjects > before) {
            CObject3D* g = Scene.AddedObjects[--Scene.NbAddedObjects];
            g->Free();
            delete g;
            Scene.AddedObjects[Scene.NbAddedObjects] = nullptr;
        }
    }
    // Both axes 0: nothing.
    const int before = Scene.NbAddedObjects;
    selectGround();
    CreateGrass(0, 4, 8, 400, 0, 0, 0, 0, 1);
    EXPECT_EQ(Scene.NbAddedObjects, before);
}

GTEST_TEST(Grass, SingleImpostorsNameTheirFullCopy)
{
    SceneWith scene(0.0f);
    CObject3D* rock = new CObject3D;
    rock->Cube(0.2f, 0.2f, 0.2f);
    CreateImpostors(rock, 0, 0, 300, 0, 1, 1, 0, 0, 666);
    ASSERT_GT(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "BASEIMP0");
    EXPECT_EQ(Scene.AddedObjects[0]->nFaces, rock->nFaces);
    for (int i = 1; i < Scene.NbAddedObjects; i++) {
        EXPECT_EQ(std::string(Scene.AddedObjects[i]->Name), "IMP" + std::to_string(i));
        ASSERT_NE(Scene.AddedObjects[i]->KeyNames, nullptr);
        EXPECT_STREQ(Scene.AddedObjects[i]->KeyNames, "IMPOSTORNAME \"BASEIMP0\"");
    }
    // Merged upright copies, split in four: whole copies in "GRASS" chunks.
    clearAdded();
    const int before = Scene.NbAddedObjects;
    selectGround();
    CreateImpostors(rock, 0, 0, 300, 1, 1, 1, 0, 0, 1);
    ASSERT_GT(Scene.NbAddedObjects, before);
    EXPECT_LE(Scene.NbAddedObjects - before, 4);
    for (int i = before; i < Scene.NbAddedObjects; i++) {
        EXPECT_STREQ(Scene.AddedObjects[i]->Name, "GRASS");
        EXPECT_EQ(Scene.AddedObjects[i]->nFaces % rock->nFaces, 0);
    }
    rock->Free();
    delete rock;
}

GTEST_TEST(Plumes, StripAndFurCombedAlongTheNormal)
{
    CObject3D* strip = Plume(0.1f, 0.5f);
    ASSERT_EQ(strip->nVertices, 16);
    ASSERT_EQ(strip->nFaces, 12);
    for (int v = 0; v < 8; v++) EXPECT_NEAR(strip->Vertices[v + 8].Stok.y - strip->Vertices[v].Stok.y, SMALLF3, 1e-6f);
    for (int f = 0; f < 12; f++) EXPECT_EQ(strip->Faces[f].tag, 0);
    SceneWith scene(0.0f);
    // Density 0: an empty "FUR" object all the same.
    CreatePlumes(&Scene, strip, vmake(1, 0, 0), 0, 0, 0, 0, 3);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "FUR");
    EXPECT_EQ(Scene.AddedObjects[0]->nFaces, 0);
    // A comb along the (vertical) normal: every strip keeps its full width.
    initrandom();
    CreatePlumes(&Scene, strip, vmake(0, 1, 0), 0, 0, 400, 0, 3);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    const CObject3D* fur = Scene.AddedObjects[1];
    ASSERT_GT(fur->nVertices, 0);
    ASSERT_EQ(fur->nVertices % 16, 0);
    for (int c = 0; c < fur->nVertices; c += 16) {
        const CVector& a = fur->Vertices[c].Stok;
        const CVector& b = fur->Vertices[c + 1].Stok;
        const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        ASSERT_NEAR(d, 0.2f, 1e-4f) << "strip " << c / 16;
    }
    for (int f = 0; f < fur->nFaces; f++) ASSERT_EQ(fur->Faces[f].nT, 3);
    strip->Free();
    delete strip;
}

}  // namespace

namespace {

// The macro lines and undo records the tools' dialogs leave, read from the service log.
std::vector<std::string> logged(const char* start)
{
    std::vector<std::string> lines;
    for (const std::string& l : EditorServiceLog())
        if (l.rfind(start, 0) == 0) lines.push_back(l);
    return lines;
}

GTEST_TEST(Dialogs, GrassAndBankCopiesRecordTheLinesThatReplayThem)
{
    SceneWith scene(0.25f);
    ClearEditorServiceLog();
    // The grass dialog's defaults with "under" ticked; then unticked: blades under objects kept.
    EXPECT_TRUE(GrassDialogOk(0, 100, 100, 100, 3, 1, 1, 0, 1));
    const int faces = addedFaces(0);
    EXPECT_GT(faces, 0);
    clearAdded();
    selectGround();
    EXPECT_TRUE(GrassDialogOk(0, 100, 100, 100, 3, 1, 1, 0, 0));
    EXPECT_EQ(addedFaces(0), faces);  // nothing stands on the ground to thin the blades
    EXPECT_EQ(logged("macro "), (std::vector<std::string>{"macro IMPOSTORS 0 100 100 100 3 1 1 0",
                                                          "macro IMPOSTORSNOUNDER 0 100 100 100 3 1 1 0"}));
    EXPECT_EQ(logged("undo "), (std::vector<std::string>{"undo 57150 0", "undo 57150 0"}));
    clearAdded();
    // Copies of bank object 2, by the vertical setting; with "ground" a copy of it stands on the
    // surface by its lowest point and the bank object itself stays where it was.
    CObject3D* rock = new CObject3D;
    rock->Cube(0.2f, 0.2f, 0.2f);
    for (int v = 0; v < rock->nVertices; v++) rock->Vertices[v].Stok.y -= 0.5f;  // its top at y = -0.4
    Bank_Object[2] = rock;
    const struct {
        int vertical, ground;
        const char* line;
    } cases[] = {
        {0, 0, "macro IMPOSTORS BANK 2 100 100 300 0 0"},
        {1, 0, "macro VERTICALIMPOSTORS BANK 2 100 100 300 0 0"},
        {1, 1, "macro VERTICALIMPOSTORS BANK 2 100 100 300 0 0"},
        {666, 0, "macro VERTICALSINGLEIMPOSTORS BANK 2 100 100 300 0 0"},
    };
    std::vector<float> lowest;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearEditorServiceLog();
        selectGround();
        clearAdded();
        ASSERT_TRUE(BankImpostorsDialogOk(2, 100, 100, 300, 0, 0, 1, 1, c.ground, c.vertical));
        EXPECT_EQ(logged("macro "), std::vector<std::string>{c.line});
        EXPECT_EQ(logged("undo "), std::vector<std::string>{"undo 57150 0"});
        ASSERT_GT(Scene.NbAddedObjects, 0);
        EXPECT_FLOAT_EQ(rock->Vertices[0].Stok.y + rock->Vertices[6].Stok.y, -1.0f);
        if (c.vertical == 1) {
            // Upright copies over a slope y = z / 4: their largest y (the lowest point) against
            // the surface under it.
            float gap = -1e30f;
            for (const CVector& p : addedPositions(0)) gap = std::fmax(gap, p.y - 0.25f * p.z);
            lowest.push_back(gap);
        }
    }
    // The same dialog settings again: the same copies, byte for byte.
    std::vector<std::vector<CVector>> runs;
    for (int run = 0; run < 2; run++) {
        selectGround();
        clearAdded();
        ASSERT_TRUE(BankImpostorsDialogOk(2, 100, 100, 300, 1, 0, 1, 1, 0, 0));
        runs.push_back(addedPositions(0));
    }
    ASSERT_FALSE(runs[0].empty());
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), sizeof(CVector) * runs[0].size()), 0);
    ASSERT_EQ(lowest.size(), 2u);
    EXPECT_LT(lowest[0], -0.3f);             // floating by the rock's own offset
    EXPECT_NEAR(lowest[1], 0.0f, 0.06f);     // on the ground (to the slope across a copy)
    // No bank object, or no selected world object: nothing recorded or made.
    ClearEditorServiceLog();
    clearAdded();
    Bank_Object[2] = nullptr;
    EXPECT_FALSE(BankImpostorsDialogOk(2, 100, 100, 300, 0, 0, 1, 1, 0, 0));
    Scene.CurrentWorldObject = -1;
    EXPECT_FALSE(GrassDialogOk(0, 100, 100, 100, 3, 1, 1, 0, 1));
    EXPECT_TRUE(EditorServiceLog().empty());
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    rock->Free();
    delete rock;
}

GTEST_TEST(Dialogs, FurOnceOrAlongFourAxes)
{
    SceneWith scene(0.0f);
    Scene.WorldObjects[0]->Status = 1;  // plumes stand on the side the normals point to
    const float r = Scene.WorldObjects[0]->CalculateRadius();
    ClearEditorServiceLog();
    TEXTURE_NT = 0;
    initrandom();
    ASSERT_TRUE(FurDialogOk(vmake(0, 1, 0), 3, 100, 100, 400, 100, 100, 0));
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    const CObject3D* fur = Scene.AddedObjects[0];
    EXPECT_STREQ(fur->Name, "FUR");
    ASSERT_GT(fur->nFaces, 0);
    EXPECT_EQ(fur->nFaces % 12, 0);
    EXPECT_EQ(fur->Faces[0].nT, 3);
    EXPECT_EQ(TEXTURE_NT, 3);
    // The strip of Plume(0.001 R x 100, R / 1400 x 100): the same fur from the same random state.
    initrandom();
    CObject3D* strip = Plume(0.001f * r * 100.0f, r * 0.000714286f * 100.0f);
    CreatePlumes(&Scene, strip, vmake(0, 1, 0), 100, 100, 400, 0, 3);
    strip->Free();
    delete strip;
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    const std::vector<CVector> both = addedPositions(0), direct = addedPositions(1);
    ASSERT_EQ(both.size(), 2 * direct.size());
    EXPECT_EQ(std::memcmp(both.data(), direct.data(), sizeof(CVector) * direct.size()), 0);
    EXPECT_EQ(logged("macro "), std::vector<std::string>{"macro PLUME 0.0000 1.0000 0.0000 3 100 100 400 100 100"});
    EXPECT_EQ(logged("undo "), std::vector<std::string>{"undo 57133 0"});
    // Four axes: four "FUR" objects, one undo record each.
    clearAdded();
    selectGround();
    ClearEditorServiceLog();
    ASSERT_TRUE(FurDialogOk(vmake(0, 1, 0), 4, 100, 100, 400, 100, 100, 1));
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    for (int i = 0; i < Scene.NbAddedObjects; i++) EXPECT_STREQ(Scene.AddedObjects[i]->Name, "FUR");
    EXPECT_EQ(logged("macro "), std::vector<std::string>{"macro PLUME4 0.0000 1.0000 0.0000 4 100 100 400 100 100"});
    EXPECT_EQ(logged("undo ").size(), 4u);
    // No selected world object: nothing.
    clearAdded();
    ClearEditorServiceLog();
    Scene.CurrentWorldObject = -1;
    EXPECT_FALSE(FurDialogOk(vmake(0, 1, 0), 4, 100, 100, 400, 100, 100, 1));
    EXPECT_TRUE(EditorServiceLog().empty());
    EXPECT_EQ(Scene.NbAddedObjects, 0);
}

}  // namespace
