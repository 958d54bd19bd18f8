// Skinned world objects and their skeletons on the headless context, through the 3D view function:
// a strip bent by its bones on the effect and on the processor, an FBX skin that another program
// wrote at two keys of its take, the multiple selection's tint, the skeleton's joints and links,
// and the processed scene that draws none of it.
#include "editor/skinnedview.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/overlays.h"
#include "editor/posing.h"
#include "editor/selection.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/testfonts.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "effects/tests/textcheck.h"
#include "image/image.h"
#include "image/png.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/import.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/vertexbuffer.h"
#include "scene/tests/bonechain.h"

#include "core/editorhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace memoryscene;

constexpr int W = 640, H = 480;
// The skinned FBX file the import tests read.
const char* const SKINNED_FBX = "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx";

// A strip along x from -3 to 3, 0.6 high, facing the camera (normals along -z), in 24 columns;
// each column's vertices bound wholly to bone 0 (x below -1), 1 (below 1) or 2.
CObject3D* Strip(int texture) {
    const int columns = 24;
    CObject3D* o = new CObject3D;
    o->Init(2 * (columns + 1), 2 * columns);
    // The records carry nothing of their own: every tag and number starts at 0.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int c = 0; c <= columns; c++)
        for (int r = 0; r < 2; r++) {
            CVertex& v = o->Vertices[2 * c + r];
            const float x = -3.0f + 6.0f * (float)c / (float)columns;
            v.Stok = vmake(x, r ? 0.3f : -0.3f, 0);
            v.Norm = vmake(0, 0, -1);
            v.Map.Init((float)c / columns, (float)r);
            const unsigned short bone = x < -1 ? 0 : x < 1 ? 1 : 2;
            v.Weights[0] = 1, v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
            for (unsigned short& i : v.Index) i = bone;
        }
    for (int c = 0; c < columns; c++) {
        const int a = 2 * c;
        o->Faces[2 * c].Init(a, a + 1, a + 2);
        o->Faces[2 * c + 1].Init(a + 1, a + 3, a + 2);
    }
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].nT = (short)texture;
        o->Faces[f].nT2 = -1;
    }
    o->SetFaces();
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Status5 = 1;
    std::strcpy(o->Name, "strip");
    o->Radius = o->CalculateRadius();
    return o;
}

// A chain of n nodes whose first three pivots lie at x = -3, -1 and 1, the middle one bent.
CTree* Bones(int n, float bend) {
    CTree* t = BoneChain(n);
    t->Skinned = 1;
    for (int id = 0; id < n; id++) {
        CNode* node = t->Node(id);
        node->Pivot = vmake(id < 3 ? -3.0f + 2.0f * id : 3.0f, 0, 0);
        node->Scale = vmake(1, 1, 1);
        node->Euler = vmake(0, 0, id == 1 ? bend : 0);
        node->Quaternion.Init(1, 0, 0, 0);
    }
    return t;
}

struct SkinnedView : GLTest {
    static int white;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        ASSERT_TRUE(Render.setupRenderTexture(7, W, H));
        InitShadersSelection();
        static unsigned char texels[8 * 8 * 4];
        std::memset(texels, 255, sizeof texels);
        white = 5;
        Render.CreateTexture(white, 8, 8, texels, 8, 8, 0);
        Scene.RenderDevice = &Render;
        Scene.RenderMode = 0;
        SUPERRENDU = 0;
        Scene.DaylightPosition = vmake(0, 0, -1);
        Scene.CurrentWorldObject = Scene.SecondSelectedObject = Scene.PreviousWorldObject = -1;
        Scene.VertexSelection = 0;
        RENDERX = W;
        RENDERY = H;
        PRIMARY_RENDER = SURFACE_WINDOW;
        xMouse = yMouse = 1;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = 0;
        ANIM = 0;
        TMPSELWO = -1;
        TOGGLE_SHOWBONESANDJOINTS = 1;
        SELECTED_PIVOT = PREV_SELECTED_PIVOT = -1;
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        Look({0, 0, -9}, {0, 0, 0});
    }
    void TearDown() override {
        Clear();
        Scene.CurrentWorldObject = Scene.SecondSelectedObject = -1;
        TOGGLE_SELECTION = 0;
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        SELECTED_PIVOT = PREV_SELECTED_PIVOT = -1;
        TOGGLE_SHOWBONESANDJOINTS = 1;
        Scene.RenderMode = 0;
        SUPERRENDU = 0;
        TabKeys[336] = 0;
        parentdir[0] = 0;
        Render.cleanRenderTexture(7);
        GLTest::TearDown();
    }
    // The skin of the file imported as the editor imports it: the import front end's meshes read,
    // the merged skin (a mesh with a bone tree) alone selected, imported as the one world object
    // (not added, not merged, without textures); the panel rows the import set into *rows.
    static void ImportSkin(const char* file, std::vector<std::string>* rows = nullptr) {
        ASSERT_TRUE(PreLoadImport(file));
        int skin = -1;
        for (int e = 0; e < getNumberSub(); e++) {
            const BASIC3D_Mesh* m = ListedMesh(Import, e);
            if (m && m->object && m->tree && m->tree->Root && (m->flags & 16)) skin = e;
        }
        ASSERT_GE(skin, 0);
        for (int e = 0; e < getNumberSub(); e++) selectSub(e, e == skin);
        const int options[3] = {IMPORT_TO_ADDED, IMPORT_MERGEALL, IMPORT_TEXTURES};
        IMPORT_TO_ADDED = IMPORT_MERGEALL = IMPORT_TEXTURES = 0;
        static std::vector<std::string>* told;
        told = rows;
        void (*keptRow)(const char*, int, int, int) = SetPanelItem;
        if (rows)
            SetPanelItem = [](const char* title, int item, int value, int max) {
                told->push_back(std::string(title) + " " + std::to_string(item) + " " + std::to_string(value) + " " +
                                std::to_string(max));
            };
        ImportSubClassFile(file);
        SetPanelItem = keptRow;
        IMPORT_TO_ADDED = options[0], IMPORT_MERGEALL = options[1], IMPORT_TEXTURES = options[2];
        Scene.WaitThreads();
        Import.Free();
        RemoveImportScratch();
        Loaded = false;
        ASSERT_EQ(Scene.NbWorldObjects, 1);
    }
    // One world object: the strip skinned by a tree of n nodes.
    static int Skinned(int n, float bend) {
        const int i = World(Strip(white));
        Scene.WorldTrees[i] = Bones(n, bend);
        return i;
    }
    // One frame of the view function; the pixels, rows from the top.
    static std::vector<unsigned char> Frame() {
        UpdateSceneVertexBuffers();
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.SetParams(1, 1);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        UpdateFrame(true);
        Render.Flush();
        const std::vector<unsigned char> p = gltest_read_rgba(0, 0, W, H);
        Render.END();
        std::vector<unsigned char> rows(p.size());
        for (int y = 0; y < H; y++)
            std::copy(&p[4 * (size_t)(H - 1 - y) * W], &p[4 * (size_t)(H - y) * W], &rows[4 * (size_t)y * W]);
        // With KESTOMAR_TEST_SHOTS set to a folder, each frame is kept there to be looked at.
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
            static int shots = 0;
            IMAGE_DATAS image = {rows.data(), W, H, 1, 0};
            char path[2048];
            std::snprintf(path, sizeof path, "%s/skinned-%s-%d.png", folder,
                          ::testing::UnitTest::GetInstance()->current_test_info()->name(), shots++);
            QUICKSAVE_PNG(path, &image, 0);
        }
        return rows;
    }
    static const unsigned char* at(const std::vector<unsigned char>& p, int x, int y) {
        return &p[4 * ((size_t)y * W + x)];
    }
    static std::vector<unsigned char> Covered(const std::vector<unsigned char>& p) {
        std::vector<unsigned char> m((size_t)W * H);
        for (size_t i = 0; i < m.size(); i++) m[i] = p[4 * i] + p[4 * i + 1] + p[4 * i + 2] > 60;
        return m;
    }
};
int SkinnedView::white = 0;

// The screen lines queued since the batch was last drawn whose colour is (r, g, b).
int LinesOf(float r, float g, float b) {
    int n = 0;
    for (int v = 0; v + 1 < Render.ScreenLineCount; v += 2) {
        const float* c = Render.ScreenLines.Colors + 4 * v;
        n += c[0] == r && c[1] == g && c[2] == b;
    }
    return n;
}

// Pixels of a that differ from b with no pixel of b's value within one pixel.
int Unexplained(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char v = a[(size_t)y * W + x];
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++) {
                    const int X = x + dx, Y = y + dy;
                    found = X >= 0 && Y >= 0 && X < W && Y < H && b[(size_t)Y * W + X] == v;
                }
            bad += !found;
        }
    return bad;
}

TEST_F(SkinnedView, TheSkinningEffectValidatesAndLinks) {
    EXPECT_EQ(CheckEffectText("skinning", script_tree), "");
}

// The strip bent at its middle bone: on the effect with 3 and 192 node ids, on the processor with
// 193; the three cover the same pixels (edges within a pixel), and the bent part leaves the flat
// strip's rows.
TEST_F(SkinnedView, EffectAndProcessorSkinTheSame) {
    const struct {
        int nodes;
        bool effect;
    } cases[] = {{3, true}, {192, true}, {193, false}};
    std::vector<std::vector<unsigned char>> masks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        Clear();
        const int i = Skinned(c.nodes, 40);
        const std::vector<unsigned char> p = Frame();
        ASSERT_NE(Scene.WorldBonesVB[i], nullptr);
        EXPECT_EQ((Scene.WorldBonesVB[i]->Type & VB_SKINNING) != 0, c.effect);
        masks.push_back(Covered(p));
        // White under a light along the view on the effect, grey (s, s, s) on the processor: the
        // unbent left part faces the light.
        const unsigned char* left = at(p, W / 2 - 150, H / 2);
        EXPECT_GT(left[0], 200);
        EXPECT_NEAR(left[0], left[2], 3);
    }
    int covered = 0;
    for (unsigned char v : masks[0]) covered += v;
    EXPECT_GT(covered, 5000);
    EXPECT_EQ(Unexplained(masks[0], masks[1]), 0);
    EXPECT_EQ(Unexplained(masks[0], masks[2]), 0);
    EXPECT_EQ(Unexplained(masks[2], masks[0]), 0);
    // Unbent, the right end lies on the strip's row; bent by 40 degrees it has left it.
    Clear();
    Skinned(3, 0);
    const std::vector<unsigned char> flat = Covered(Frame());
    int moved = 0;
    for (size_t k = 0; k < flat.size(); k++) moved += flat[k] != masks[0][k];
    EXPECT_GT(moved, 1000);
}

// In the multiple selection the skinned object is tinted (0.1, 0.7, 1.0) on the effect and
// (0.3, 0.8, 1.0) on the processor, and its skeleton is hidden even while it is selected.
TEST_F(SkinnedView, MultipleSelectionTint) {
    const struct {
        int nodes;
        int r, g, b;
    } cases[] = {{3, 25, 178, 255}, {193, 76, 204, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        Clear();
        const int i = Skinned(c.nodes, 0);
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[i] = 1;
        Scene.CurrentWorldObject = i;
        const std::vector<unsigned char> p = Frame();
        const unsigned char* q = at(p, W / 2 + 40, H / 2);
        EXPECT_NEAR(q[0], c.r, 6);
        EXPECT_NEAR(q[1], c.g, 6);
        EXPECT_NEAR(q[2], c.b, 6);
        TOGGLE_SELECTION = 0;
        WorldObjectSelected[i] = 0;
    }
}

// The selected object's skeleton: yellow joints, cyan and white links; none with the joints off;
// red for the selected pivot.
TEST_F(SkinnedView, SkeletonOfTheSelectedObject) {
    auto yellow = [](const std::vector<unsigned char>& p) {
        int n = 0;
        for (size_t k = 0; k < p.size(); k += 4) n += p[k] > 200 && p[k + 1] > 200 && p[k + 2] < 60;
        return n;
    };
    auto red = [](const std::vector<unsigned char>& p) {
        int n = 0;
        for (size_t k = 0; k < p.size(); k += 4) n += p[k] > 200 && p[k + 1] < 60 && p[k + 2] < 60;
        return n;
    };
    const int i = Skinned(3, 0);
    // The strip is pushed back so that the joints stand out in front of nothing.
    Scene.WorldObjects[i]->Coo = vmake(0, 0, 0);
    // No grid, and so no axes and yellow box marks of the selected object: the joints alone are
    // yellow (an earlier test of the process used to leave the grid off).
    const int grid = TOGGLE_GRID;
    TOGGLE_GRID = 0;
    const std::vector<unsigned char> none = Frame();
    Scene.CurrentWorldObject = i;
    const std::vector<unsigned char> shown = Frame();
    EXPECT_GT(yellow(shown), yellow(none) + 20);
    SELECTED_PIVOT = 1;
    const std::vector<unsigned char> pivot = Frame();
    EXPECT_GT(red(pivot), red(shown) + 20);
    TOGGLE_SHOWBONESANDJOINTS = 0;
    const std::vector<unsigned char> hidden = Frame();
    EXPECT_EQ(yellow(hidden), yellow(none));
    EXPECT_EQ(red(hidden), red(none));
    TOGGLE_SHOWBONESANDJOINTS = 1;
    SELECTED_PIVOT = -1;
    TOGGLE_GRID = grid;
}

// The walk: every node's joint once, links only between nodes in front of the viewer; a node
// behind the viewer draws no link, its children are still visited; names with the right Option.
TEST_F(SkinnedView, SkeletonWalk) {
    // The editor font for the node names, from the fonts folder's stand-in typeface.
    const std::error_code made = LinkTestFonts("skinneduser");
    ASSERT_FALSE(made) << made.message();
    MAIN_INIT_SCENE_TEXTURES();
    CTree* t = Bones(4, 0);
    t->Node(1)->Pivot = vmake(0, 0, -20);  // behind the viewer (the camera stands at z = -9)
    t->Node(2)->Pivot = vmake(1, 0, 0);
    t->Node(3)->Pivot = vmake(2, 0, 0);
    EXPECT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, W, H);
    Look({0, 0, -9}, {0, 0, 0});
    Render.LoadWorldMatrixId();
    t->MatrixPalette();
    Render.UpdateLines();
    DrawNode(t, t->Root, 10);
    // Node 0 to 1 and 1 to 2 have a node behind: no link; 2 to 3: one (its middle line white).
    EXPECT_LT(Render.ScreenLineCount, 512);
    EXPECT_EQ(LinesOf(1, 1, 1), 1);
    EXPECT_EQ(LinesOf(0, 1, 1), 2);
    EXPECT_EQ(LinesOf(0, 0, 1), 2);
    // Every node once: a second walk from the root draws the same.
    const int first = Render.ScreenLineCount;
    Render.UpdateLines();
    DrawNode(t, t->Root, 10);
    EXPECT_EQ(Render.ScreenLineCount, first);
    Render.UpdateLines();
    // DrawNodeOld: one grey line a link.
    DrawNodeOld(t, t->Root, 10);
    EXPECT_EQ(LinesOf(0.75f, 0.75f, 0.75f), 1);
    EXPECT_EQ(LinesOf(1, 1, 1), 0);
    Render.UpdateLines();
    // The names, with the right Option key only.
    std::vector<unsigned char> drawn[2];
    for (int option : {0, 1}) {
        TabKeys[336] = option;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        DrawNode(t, t->Root, 10);
        Render.UpdateLines();
        Render.Flush();
        drawn[option] = gltest_read_rgba(0, 0, W, H);
    }
    EXPECT_NE(drawn[0], drawn[1]);
    TabKeys[336] = 0;
    Render.Flush();
    Render.END();
    FreeTree(t);
}

// The processed scene draws no skinned object and releases the buffers; back to editing they are
// rebuilt.
TEST_F(SkinnedView, ProcessedSceneReleasesTheBuffers) {
    const int i = Skinned(3, 20);
    const std::vector<unsigned char> before = Frame();
    EXPECT_GT(at(before, W / 2 - 150, H / 2)[0], 200);
    ASSERT_NE(Scene.WorldBonesVB[i], nullptr);
    Scene.RenderMode = 1;
    EXPECT_TRUE(Render.BEGIN());
    do_aff_objtree(i);
    Render.END();
    EXPECT_EQ(Scene.WorldBonesVB[i], nullptr);
    EXPECT_EQ(SUPERRENDU, 1);
    Scene.RenderMode = 0;
    const std::vector<unsigned char> p = Frame();
    EXPECT_NE(Scene.WorldBonesVB[i], nullptr);
    EXPECT_GT(at(p, W / 2 - 150, H / 2)[0], 200);
}

// A skinned FBX file that another program wrote (a bar over two chains of bones; the take bends
// the first chain's last bone up by some 365 units), imported as the editor imports it (the
// import front end, its merged skin selected) and drawn by the effect at its rest key and at the
// take's last key: at both the skin lies where the bone palette puts its vertices, and at the
// last key it has followed the raised bone, whose joint the skeleton draws there.
TEST_F(SkinnedView, ImportedFbxSkinMovesWithItsBones) {
    // The import tells the "Bones Edit" panel the new tree's key (row 32).
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(ImportSkin(SKINNED_FBX, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "Bones Edit 32 " + std::to_string(KEYFRAMER_KEYNUM) + " -1");
    CObject3D* o = Scene.WorldObjects[0];
    CTree* tree = Scene.WorldTrees[0];
    ASSERT_NE(tree, nullptr);
    CNode* raised = nullptr;
    for (int id = 0; id < tree->NbNodes(); id++)
        if (tree->Node(id) && std::strcmp(tree->Node(id)->Name, "Bone.006") == 0) raised = tree->Node(id);
    ASSERT_NE(raised, nullptr);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)white;  // imported without textures
    Scene.CurrentWorldObject = Scene.SecondSelectedObject = Scene.PreviousWorldObject = -1;
    TOGGLE_SELECTION = 0;
    // The bar is some 7,100 units long: seen whole from the side, the far plane pushed back.
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    o->Calculate();
    for (int k = 0; k < o->nVertices; k++) {
        const CVector& v = o->Vertices[k].Calc;
        lo = vmake(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
        hi = vmake(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
    }
    const CVector centre = vscale(vadd(lo, hi), 0.5f);
    const float extent = vsub(hi, lo).Norme();
    ASSERT_GT(extent, 7000);
    struct FarPlane {
        float kept = Render.Far;
        ~FarPlane() { Render.Far = kept; }
    } farPlane;
    Render.Far = 3 * extent;
    Look(vadd(centre, vmake(0, 0, -1.1f * extent)), centre);
    struct Shot {
        std::vector<unsigned char> covered;
        CVector2 joint;   // the raised bone's joint on the screen
        int skinPixels;   // covered pixels
        int off;          // posed vertices in view with no covered pixel within a pixel
        int outside;      // covered pixels outside the posed vertices' screen box
    };
    auto shoot = [&](int key) {
        Shot s;
        tree->ReadKey(key);
        s.covered = Covered(Frame());
        // The positions the palette gives the vertices (the processor's skinning), on the screen.
        AltDOFrame(0);
        s.joint = Render.Project2D(vmulPoint(raised->Pivot, tree->Palette[raised->Id]));
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        s.off = 0;
        for (int k = 0; k < o->nVertices; k++) {
            const CVector2 p = Render.Project2D(o->Vertices[k].Calc);
            x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
            const int x = (int)p.x, y = (int)p.y;
            if (x < 1 || y < 1 || x >= W - 1 || y >= H - 1) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) near = near || s.covered[(size_t)(y + dy) * W + x + dx];
            s.off += !near;
        }
        s.skinPixels = s.outside = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                if (!s.covered[(size_t)y * W + x]) continue;
                s.skinPixels++;
                s.outside += x < x0 - 2 || x > x1 + 2 || y < y0 - 2 || y > y1 + 2;
            }
        return s;
    };
    const int last = 14;  // the take's last key; 0 is the rest pose
    const Shot rest = shoot(0), bent = shoot(last);
    for (const Shot* s : {&rest, &bent}) {
        EXPECT_GT(s->skinPixels, 5000);
        EXPECT_EQ(s->off, 0);
        EXPECT_EQ(s->outside, 0);
    }
    // The joint rose on the screen (rows from the top), and the skin with it.
    EXPECT_GT(std::fabs(bent.joint.y - rest.joint.y), 20);
    auto coveredAt = [](const Shot& s, CVector2 p) { return s.covered[(size_t)(int)p.y * W + (int)p.x] != 0; };
    EXPECT_TRUE(coveredAt(bent, bent.joint));
    EXPECT_FALSE(coveredAt(rest, bent.joint));
    int changed = 0;
    for (size_t k = 0; k < rest.covered.size(); k++) changed += rest.covered[k] != bent.covered[k];
    EXPECT_GT(changed, 1000);
    // Selected, its skeleton shows the raised joint's yellow circle at the skin's new place.
    Scene.CurrentWorldObject = 0;
    tree->ReadKey(last);
    const std::vector<unsigned char> selected = Frame();
    int yellow = 0;
    for (int y = (int)bent.joint.y - 12; y <= (int)bent.joint.y + 12; y++)
        for (int x = (int)bent.joint.x - 12; x <= (int)bent.joint.x + 12; x++) {
            const unsigned char* q = at(selected, x, y);
            yellow += q[0] > 200 && q[1] > 200 && q[2] < 60;
        }
    EXPECT_GT(yellow, 10);
    Scene.CurrentWorldObject = -1;
}
}  // namespace

// A deformable strip: its three nodes linked to three bodies of the deformable table, the bodies
// 1.5 below the nodes' pivots. The frame maps the palette from the bodies and the skin is drawn
// there, in the editing view and while the scene plays, never in the tree's own pose.
TEST_F(SkinnedView, ADeformableSkinIsDrawnOnItsBodies) {
    const int i = Skinned(3, 0);
    CTree* tree = Scene.WorldTrees[i];
    const std::vector<unsigned char> rest = Covered(Frame());
    CPhysicObject bodies[3];
    const int first = 0;
    for (int k = 0; k < 3; k++) {
        CNode* n = tree->Node(k);
        n->BodyOffset = k;
        bodies[k].Q.Id();
        bodies[k].Position = vadd(n->Pivot, vmake(0, 1.5f, 0));
        Scene.AddedPhysicBodies[first + k] = &bodies[k];
    }
    tree->DeformableBase = first;
    Scene.DeformableCount = 1;
    Scene.DeformableWO[0] = i;
    Scene.DeformableEnv[0] = -1;
    Scene.DeformableAdded[0] = {first, first + 3};
    Scene.DeformableEulers[0] = vmake(0, 0, 0);
    Scene.WODeformable[i] = 0;
    struct Unlink {
        ~Unlink() {
            Scene.DeformableCount = 0;
            Scene.WODeformable[0] = -1;
            for (int k = 0; k < 3; k++) Scene.AddedPhysicBodies[k] = nullptr;
        }
    } unlink;
    // Rows covered by the skin, and the middle column's covered rows.
    auto rows = [&](const std::vector<unsigned char>& m, int* top, int* bottom) {
        *top = H, *bottom = -1;
        for (int y = 0; y < H; y++)
            if (m[(size_t)y * W + W / 2]) *top = std::min(*top, y), *bottom = std::max(*bottom, y);
    };
    int restTop, restBottom;
    rows(rest, &restTop, &restBottom);
    ASSERT_LT(restTop, H / 2);
    ASSERT_GT(restBottom, H / 2);
    for (int playing : {0, 1}) {
        SCOPED_TRACE(playing ? "playing" : "editing");
        ANIM = playing;
        const std::vector<unsigned char> moved = Covered(Frame());
        ANIM = 0;
        int top, bottom;
        rows(moved, &top, &bottom);
        // 1.5 units at 9 from the eye: the skin's band has left the middle row, whole.
        EXPECT_GT(top, H / 2 + 20) << restTop << " " << restBottom << " " << top << " " << bottom;
        EXPECT_EQ(bottom - top, restBottom - restTop);
    }
}
namespace {

// The same file's skin posed on the processor (AltDOFrame) at keys 5 and 10: every vertex where
// its four influences put it, each by its weight, as the skinned effect draws it (the weights a
// vertex's shares of their sum). The import kept the two strongest, and the posing two bones
// (w and 1 - w): vertices a bone of a fifth of their weight moves stayed up to 183 units behind
// (assimp's own pose, its four strongest weights kept, is the glTF test's referee).
TEST_F(SkinnedView, ImportedFbxSkinIsPosedByFourInfluences) {
    ASSERT_NO_FATAL_FAILURE(ImportSkin(SKINNED_FBX));
    CObject3D* o = Scene.WorldObjects[0];
    CTree* tree = Scene.WorldTrees[0];
    ASSERT_NE(tree, nullptr);
    int entries = 0;
    tree->GetNbEntries(tree->Root, &entries);
    int four = 0;
    for (int k = 0; k < o->nVertices; k++) {
        const CVertex& v = o->Vertices[k];
        four += v.Weights[2] > 0;
        EXPECT_NEAR(v.Weights[0] + v.Weights[1] + v.Weights[2] + v.Weights[3], 1.0f, 1e-5f) << k;
    }
    EXPECT_GT(four, 100);
    for (int key : {5, 10}) {
        SCOPED_TRACE(key);
        tree->ReadKey(key);
        AltDOFrame(0);
        float largest = 0, moved = 0;
        for (int k = 0; k < o->nVertices; k++) {
            const CVertex& v = o->Vertices[k];
            CVector p = vmake(0, 0, 0);
            for (int s = 0; s < 4; s++) {
                const int b = v.Index[s] < entries ? v.Index[s] : 0;
                p = vadd(p, vscale(vmulPoint(v.Stok, tree->Palette[b]), v.Weights[s]));
            }
            largest = std::max(largest, vsub(p, v.Calc).Norme());
            moved = std::max(moved, vsub(v.Calc, vmulPoint(v.Stok, tree->Palette[0])).Norme());
        }
        EXPECT_LT(largest, 0.01f);
        EXPECT_GT(moved, 50.0f);  // the take bends the bar
    }
    tree->ReadKey(0);
}

}  // namespace
