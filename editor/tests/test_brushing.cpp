// The mesh brushing tool in the view: its toggle and refusal, the mode-exit step, the keys and
// their clamps, the brush choice by the icon and Tab, strokes on the object under the mouse with
// one undo step a press, the object's frame buffer after a stroke; the inflate brush through the
// view's tool previews.
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/log.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/vertexbuffers.h"
#include "editor/tool_brushing.h"
#include "editor/viewphases.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/scratchdatafolder.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace brushing_test {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

std::vector<std::string> shown;
void capture(const char* text) { shown.push_back(text); }
int undos = 0, undoCode = 0;
void countUndo(int code, int) {
    undos++;
    undoCode = code;
}

// Brush records made in memory: each of n grey levels, a 4 x 4 image.
void fillBrushes(const std::vector<int>& levels) {
    FreeBrushes();
    for (size_t i = 0; i < levels.size(); i++) {
        brush& b = Brushes[i];
        b.width = b.height = 4;
        b.grey = (unsigned char*)std::malloc(16);
        b.rgba = (unsigned char*)std::malloc(64);
        std::memset(b.grey, levels[i], 16);
        std::memset(b.rgba, levels[i], 64);
    }
    nBrushes = (int)levels.size();
    selectedBrushes = 0;
}

struct Brushing : GLTest {
    void (*savedInfo)(const char*) = nullptr;
    void (*savedUndo)(int, int) = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        memoryscene::Look(vmake(0, 0, 10), vmake(0, 0, 0));
        savedInfo = POK_INFO;
        POK_INFO = capture;
        savedUndo = backup_undo;
        backup_undo = countUndo;
        shown.clear();
        undos = 0;
        KeyDown = KeyUp = 0;
        LastKeyDown = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = 0;
        fillBrushes({0});
        BRUSH_DONT_CREATE_MORE_FACES = 1;
    }
    void TearDown() override {
        POK_INFO = savedInfo;
        backup_undo = savedUndo;
        BRUSH_MANIA = 0;
        ManageZozizUzaze();
        TOGGLE_POZADDED = POZADDED_SELECTMODE = 0;
        RADIUS_IMPOSTORS_PATCH = 1.0f;
        SCALE_BRUSH = 0.4f;
        FORCE_BRUSH = 0.02f;
        FORCE_SLIDE_BRUSH = 0.05f;
        angle_brush_slide = 0;
        BRUSH_WITH_REPLICATE = BRUSH_DONT_CREATE_MORE_FACES = 0;
        ROTATION_BRUSH.Init(0, 0, 0);
        SCALING_BRUSH.Init(0, 0, 0);
        count_undo_zozizuzaze = 1;
        KeyDown = KeyUp = 0;
        LastKeyDown = 0;
        FreeBrushes();
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = 0;
        GLTest::TearDown();
    }
    // One frame of the tool as the frame function calls it.
    static void Frame() {
        ASSERT_TRUE(Render.BEGIN());
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        if (BRUSH_MANIA) Zozizuzaze();
        ManageZozizUzaze();
        Render.Flush();
        Render.END();
    }
    static void Previews() {
        ASSERT_TRUE(Render.BEGIN());
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        ToolPreviews();
        Render.Flush();
        Render.END();
    }
    // The width in pixels of the spot's saturated yellow along the row through (x, y) (y down).
    static int SpotWidth(int x, int y) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetViewport(0, 0, W, H);
        Render.SetParams(1, 1);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        ToolPreviews();
        Render.Flush();
        const std::vector<unsigned char> row = gltest_read_rgba(0, H - 1 - y, W, 1);
        Render.END();
        auto yellow = [&](int i) { return row[4 * (size_t)i] >= 250 && row[4 * (size_t)i + 1] >= 250; };
        int a = x, b = x;
        if (!yellow(x)) return 0;
        while (a > 0 && yellow(a - 1)) a--;
        while (b < W - 1 && yellow(b + 1)) b++;
        return b - a + 1;
    }
    static void MouseAt(CVector p) {
        Render.LoadWorldMatrixId();
        const CVector2 s = Render.Project2D(p);
        xMouse = (int)std::lround(s.x);
        yMouse = (int)std::lround(s.y);
    }
    // A sphere of radius 2 at the origin, world object 0, current.
    static CObject3D* Ball() {
        CObject3D* o = new CObject3D;
        o->Sphere(2, 16);
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->CalculateNormals(-1);
        o->Calculate();
        memoryscene::World(o);
        Scene.CurrentWorldObject = 0;
        return o;
    }
    static double Extent(const CObject3D* o) {
        double s = 0;
        for (int i = 0; i < o->nVertices; i++) s += std::sqrt(vdot(o->Vertices[i].Stok, o->Vertices[i].Stok));
        return s;
    }
};

TEST_F(Brushing, ToggleRefusalAndModeExit) {
    Ball();
    RunCommand(666, 57275, 0);
    EXPECT_EQ(BRUSH_MANIA, 1);
    EXPECT_STREQ(tooltipmsgstr, "BRUSHING");
    EXPECT_EQ(count_undo_zozizuzaze, 1);
    RunCommand(666, 57275, 0);
    EXPECT_EQ(BRUSH_MANIA, 0);
    // A world object whose bone tree has no node: refused, the mode unchanged.
    Scene.WorldTrees[0] = new CTree;  // freed with the scene's objects
    Scene.WorldTrees[0]->MakeEmpty();
    ASSERT_EQ(Scene.WorldTrees[0]->NbNodes(), 0);
    RunCommand(666, 57275, 0);
    EXPECT_EQ(BRUSH_MANIA, 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "There is nothing to do with your selection.");
    // The mode-exit step frees the array on the frame after the mode went off.
    BRUSH_MANIA = 1;
    ManageZozizUzaze();
    LengthZozizUzaze = new float[4];
    BRUSH_MANIA = 0;
    EXPECT_EQ(ManageZozizUzaze(), 0);
    EXPECT_EQ(LengthZozizUzaze, nullptr);
    EXPECT_EQ(PREV_BRUSH_MANIA, 0);
    // No current object: the tool switches itself off.
    Scene.CurrentWorldObject = 5;
    BRUSH_MANIA = 1;
    Frame();
    EXPECT_EQ(BRUSH_MANIA, 0);
}

TEST_F(Brushing, KeysStepAndClamp) {
    Ball();
    BRUSH_MANIA = 1;
    xMouse = yMouse = 300;  // off the object
    auto hold = [](int c, int frames) {
        KeyDown = 1;
        LastKeyDown = c;
        for (int i = 0; i < frames; i++) Frame();
        KeyUp = 1;
        Frame();
    };
    struct Case {
        const char* name;
        int modifier, key, frames;
        float* value;
        float start, end;
    } cases[] = {
        {"+ stops at 1", 0, '+', 100, &SCALE_BRUSH, 0.4f, 1.0f},
        {"- stops at 0.05", 0, '-', 100, &SCALE_BRUSH, 0.4f, 0.05f},
        {"/ stops at -0.2", 0, '/', 200, &FORCE_BRUSH, 0.02f, -0.2f},
        {"* stops at 0.2", 0, '*', 200, &FORCE_BRUSH, 0.02f, 0.2f},
        {"control +: -4 a frame", 332, '+', 10, &angle_brush_slide, 0, -40},
        {"control -: +4 a frame", 332, '-', 10, &angle_brush_slide, 0, 40},
        {"control * stops at 0.2", 332, '*', 200, &FORCE_SLIDE_BRUSH, 0.05f, 0.2f},
        {"control / stops at 0", 332, '/', 200, &FORCE_SLIDE_BRUSH, 0.05f, 0},
    };
    for (const Case& c : cases) {
        *c.value = c.start;
        TabKeys[c.modifier] = c.modifier ? 1 : 0;
        hold(c.key, c.frames);
        TabKeys[c.modifier] = 0;
        EXPECT_NEAR(*c.value, c.end, 1e-4) << c.name;
        EXPECT_EQ(LastKeyDown, 0) << c.name;
    }
    // Space with a Shift key: the force set, right Shift winning.
    TabKeys[32] = TabKeys[329] = 1;
    Frame();
    EXPECT_FLOAT_EQ(FORCE_BRUSH, 0.2f);
    TabKeys[330] = 1;
    Frame();
    EXPECT_FLOAT_EQ(FORCE_BRUSH, -0.2f);
    std::fill(TabKeys, TabKeys + 512, 0);
    // Values out of range are brought back in the next frame of their branch.
    FORCE_SLIDE_BRUSH = 0.5f;
    SCALE_BRUSH = 3;
    FORCE_BRUSH = -1;
    TabKeys[332] = 1;
    Frame();
    EXPECT_FLOAT_EQ(FORCE_SLIDE_BRUSH, 0.2f);
    EXPECT_FLOAT_EQ(SCALE_BRUSH, 3);
    TabKeys[332] = 0;
    Frame();
    EXPECT_FLOAT_EQ(SCALE_BRUSH, 1);
    EXPECT_FLOAT_EQ(FORCE_BRUSH, -0.2f);
    // The replicate keys act every frame they are held, off the object too; W resets.
    BRUSH_WITH_REPLICATE = 1;
    TabKeys['x'] = 1;
    for (int i = 0; i < 3; i++) Frame();
    TabKeys['x'] = 0;
    TabKeys[329] = TabKeys['Y'] = 1;
    Frame();
    TabKeys[329] = TabKeys['Y'] = 0;
    EXPECT_FLOAT_EQ(ROTATION_BRUSH.x, 15);
    EXPECT_FLOAT_EQ(SCALING_BRUSH.y, 5);
    TabKeys['w'] = 1;
    Frame();
    EXPECT_FLOAT_EQ(ROTATION_BRUSH.x, 0);
    EXPECT_FLOAT_EQ(SCALING_BRUSH.y, 0);
}

TEST_F(Brushing, BrushChoiceByIconAndTab) {
    CObject3D* o = Ball();
    const double start = Extent(o);
    fillBrushes({0, 128, 255});
    BRUSH_MANIA = 1;
    struct Step {
        int x, y, tab, shift, expected;
    } steps[] = {{64, 64, 0, 0, 1}, {1, 127, 0, 0, 2}, {127, 1, 0, 0, 0}, {300, 300, 1, 0, 1}, {300, 300, 1, 1, 0},
                 {300, 300, 1, 1, 2}};
    for (const Step& s : steps) {
        xMouse = s.x;
        yMouse = s.y;
        Bouton[0] = s.tab ? 0 : 1;
        TabKeys[9] = s.tab;
        TabKeys[329] = s.shift;
        Frame();
        EXPECT_EQ(selectedBrushes, s.expected) << s.x << " " << s.y << " " << s.tab;
        EXPECT_EQ(Bouton[0], 0);
        EXPECT_EQ(TabKeys[9], 0);
    }
    TabKeys[329] = 0;
    // The clicks on the icon started no stroke.
    EXPECT_EQ(Extent(o), start);
    // A single brush stays brush 0.
    fillBrushes({0});
    xMouse = yMouse = 64;
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(selectedBrushes, 0);
}

// With no brush file the tool lists the brush folder when it is opened and then only when the
// folder changes, not on every frame; a brush added meanwhile is found on the next frame.
TEST_F(Brushing, AnEmptyBrushFolderIsNotListedEveryFrame) {
    const testsupport::ScratchDataFolder data("brushfolderframes");
    ASSERT_TRUE(data.made());
    const std::string folder = data.path("Brushes");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // A folder made long ago: its time says it is unchanged since.
    ASSERT_TRUE(testsupport::SetAnHourBack(folder));
    Ball();
    FreeBrushes();
    const int start = BrushFolderScans();
    RunCommand(666, 57275, 0);
    ASSERT_EQ(BRUSH_MANIA, 1);
    EXPECT_EQ(BrushFolderScans() - start, 1) << "opening the tool lists the folder";
    xMouse = yMouse = 300;
    for (int frame = 0; frame < 50; frame++) Frame();
    EXPECT_EQ(BrushFolderScans() - start, 1);
    EXPECT_EQ(nBrushes, 0);

    std::vector<unsigned char> px(16, 40);
    IMAGE_DATAS im{px.data(), 4, 4, 0, 1};
    SAVE_PNG((folder + "/late.png").c_str(), &im, 0);
    Frame();
    EXPECT_EQ(BrushFolderScans() - start, 2);
    ASSERT_EQ(nBrushes, 1);
    EXPECT_EQ(std::string(Brushes[0].path), folder + "/late.png");
}

TEST_F(Brushing, StrokesMoveTheObjectUnderTheMouseWithOneUndoAPress) {
    CObject3D* o = Ball();
    BRUSH_MANIA = 1;
    count_undo_zozizuzaze = 1;
    MouseAt(vmake(0, 0, 2));
    const double start = Extent(o);
    Bouton[0] = 1;
    for (int i = 0; i < 3; i++) Frame();
    o = Scene.WorldObjects[0];
    EXPECT_GT(Extent(o), start);  // pushed out along the normals
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(undoCode, 888111);
    EXPECT_EQ(o->Modified, 1);
    // Let go over the object, press again: a second undo step.
    Bouton[0] = 0;
    Frame();
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(undos, 2);
    // Let go off the object, press over it: no step of its own.
    Bouton[0] = 0;
    xMouse = yMouse = 5;
    Frame();
    MouseAt(vmake(0, 0, 2));
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(undos, 2);
    // A white brush moves nothing.
    fillBrushes({255});
    o = Scene.WorldObjects[0];
    const double before = Extent(o);
    Frame();
    EXPECT_EQ(Extent(Scene.WorldObjects[0]), before);
}

// What the frame draws world object 0 with and what its rebuild writes on it: the buffer's
// positions and colours as GL holds them, every vertex's world position, world normal and scalar,
// every face's world normal, the radius.
struct Drawn {
    std::vector<float> positions, colours;
    std::vector<CVector> place;
    std::vector<float> coef;
    float radius = 0;
    static Drawn Of(const CObject3D* o) {
        Drawn d;
        const CVertexBuffer* vb = Scene.WorldBonesVB[0];
        if (vb) {
            auto read = [&](const void* ref, size_t count) {
                std::vector<float> out(count);
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->GLArray);
                glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, (GLintptrARB) reinterpret_cast<size_t>(ref),
                                      (GLsizeiptrARB)(count * sizeof(float)), out.data());
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
                return out;
            };
            d.positions = read(vb->PositionsRef, 3 * (size_t)vb->nVertices);
            d.colours = read(vb->ColorsRef, 4 * (size_t)vb->nVertices);
        }
        for (int i = 0; i < o->nVertices; i++) {
            d.place.push_back(o->Vertices[i].Calc);
            d.place.push_back(o->Vertices[i].NormCalc);
            d.coef.push_back(o->Vertices[i].coef);
        }
        for (int j = 0; j < o->nFaces; j++) d.place.push_back(o->Faces[j].NormCalc);
        d.radius = o->Radius;
        return d;
    }
    template <class T>
    static bool same(const std::vector<T>& a, const std::vector<T>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
    }
    bool operator==(const Drawn& o) const {
        return same(positions, o.positions) && same(colours, o.colours) && same(place, o.place) && same(coef, o.coef) &&
               std::memcmp(&radius, &o.radius, sizeof radius) == 0;
    }
};

// A stroke frame that moved some vertices of an object in place leaves its frame buffer (and the
// world positions, normals and radius the rebuild writes) as a rebuild of the whole object would,
// bit for bit: updated in place while the buffer was built with the shade of now, left to the
// rebuild otherwise.
TEST_F(Brushing, StrokeLeavesTheFrameBufferAsTheRebuildMakesIt) {
    struct Case {
        const char* name;
        bool selected;   // the multiple selection's tint
        int kind;        // the object's volume kind (its shade, the push's sign)
        bool dayMoves;   // the day light turns between the build and the stroke frame
        bool inPlace;
    };
    const Case cases[] = {
        {"plain", false, 0, false, true},
        {"selected", true, 0, false, true},
        {"volume kind", false, 1, false, true},
        {"day light moved", false, 0, true, false},
    };
    C3DAPIBASE* device = Scene.RenderDevice;
    Scene.RenderDevice = &Render;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = cgalmesh::Load("elephant");
        ASSERT_NE(o, nullptr);
        // Centred on the view's axis, of radius 2.
        const CVector centre = o->Center();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vsub(o->Vertices[i].Stok, centre);
        const float scale = 2.0f / o->CalculateRadius();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, scale);
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->Status = c.kind;
        o->CalculateNormals(-1);
        o->Calculate();
        memoryscene::World(o);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        TOGGLE_SELECTION = c.selected ? 1 : 0;
        WorldObjectSelected[0] = c.selected ? 1 : 0;
        const CVector day = Scene.DaylightPosition;
        o->Modified = 1;
        UpdateSceneVertexBuffers();
        ASSERT_NE(Scene.WorldBonesVB[0], nullptr);
        // The pointer on the view's centre, away from the brush icon.
        xMouse = W / 2;
        yMouse = H / 2;
        const std::vector<CVertex> start(o->Vertices, o->Vertices + o->nVertices);
        BRUSH_MANIA = 1;
        SCALE_BRUSH = 0.15f;
        Bouton[0] = 1;
        for (int frame = 0; frame < 3; frame++) {
            if (c.dayMoves) Scene.DaylightPosition = vadd(Scene.DaylightPosition, vmake(0.1f, 0, 0));
            Frame();
            ASSERT_EQ(Scene.WorldObjects[0], o);
            EXPECT_EQ(o->Modified == 0, c.inPlace) << "frame " << frame;
            UpdateSceneVertexBuffers();
            const Drawn stroked = Drawn::Of(o);
            o->Modified = 1;
            UpdateSceneVertexBuffers();
            EXPECT_TRUE(stroked == Drawn::Of(o)) << "frame " << frame;
        }
        int moved = 0;
        for (int i = 0; i < o->nVertices; i++) moved += std::memcmp(&start[(size_t)i].Stok, &o->Vertices[i].Stok, sizeof(CVector)) != 0;
        EXPECT_GT(moved, 10);
        EXPECT_LT(moved, o->nVertices / 2);
        Bouton[0] = 0;
        Frame();
        BRUSH_MANIA = 0;
        ManageZozizUzaze();
        Scene.DaylightPosition = day;
        TOGGLE_SELECTION = 0;
        WorldObjectSelected[0] = 0;
        memoryscene::Clear();
    }
    Scene.RenderDevice = device;
}

TEST_F(Brushing, InflateThroughTheToolPreviews) {
    CObject3D* o = Ball();
    const int panels = TOGGLE_SHOWRIGHTWINDOW, strip = TOGGLE_SHOWTEXTURES;
    TOGGLE_SHOWRIGHTWINDOW = TOGGLE_SHOWTEXTURES = 0;  // the whole window is the view
    TOGGLE_POZADDED = 1;
    POZADDED_SELECTMODE = 5;
    // Page Up for 100 frames from 1 gives about 2 (shared with the impostor brushes).
    xMouse = yMouse = 5;
    TabKeys[300] = 1;
    for (int i = 0; i < 100; i++) Previews();
    TabKeys[300] = 0;
    EXPECT_NEAR(RADIUS_IMPOSTORS_PATCH, 2.0f, 1e-3);
    TabKeys[301] = 1;
    for (int i = 0; i < 400; i++) Previews();
    TabKeys[301] = 0;
    EXPECT_FLOAT_EQ(RADIUS_IMPOSTORS_PATCH, 0.2f);
    // The spot's disc is half its quad: 128 pixels for a radius of 1, 24 for 0.2, 4096 for 32 (the
    // whole row).
    MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white, 1026 the disc
    MouseAt(vmake(0, 0, 2));
    struct Spot {
        float radius;
        int lo, hi;
    } spots[] = {{1, 62, 66}, {0.2f, 10, 14}, {32, W, W}};
    for (const Spot& c : spots) {
        RADIUS_IMPOSTORS_PATCH = c.radius;
        const int w = SpotWidth(xMouse, yMouse);
        EXPECT_GE(w, c.lo) << c.radius;
        EXPECT_LE(w, c.hi) << c.radius;
    }
    RADIUS_IMPOSTORS_PATCH = 1.5f;
    // A click off the object keeps the button for the other tools and changes nothing.
    const double start = Extent(o);
    Bouton[0] = 1;
    xMouse = 5;
    yMouse = 300;
    Previews();
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(undos, 0);
    // On the object: one undo step, the button taken, the object swollen.
    MouseAt(vmake(0, 0, 2));
    Previews();
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(undoCode, 40222);
    const double swollen = Extent(o);
    EXPECT_GT(swollen, start);
    // The swollen faces are picked again (their normals follow the push). Left Shift dents; a
    // world object of volume kind 1 is dented by a plain click.
    TabKeys[329] = 1;
    Bouton[0] = 1;
    Previews();
    TabKeys[329] = 0;
    EXPECT_LT(Extent(o), swollen);
    const double dented = Extent(o);
    o->Status = 1;
    Bouton[0] = 1;
    Previews();
    EXPECT_LT(Extent(o), dented);
    // ... and swollen by a click with the left Shift key; the right Shift key changes nothing.
    const double kindDented = Extent(o);
    TabKeys[329] = 1;
    Bouton[0] = 1;
    Previews();
    TabKeys[329] = 0;
    EXPECT_GT(Extent(o), kindDented);
    const double kindSwollen = Extent(o);
    TabKeys[330] = 1;
    Bouton[0] = 1;
    Previews();
    TabKeys[330] = 0;
    EXPECT_LT(Extent(o), kindSwollen);
    EXPECT_EQ(undos, 5);
    TOGGLE_SHOWRIGHTWINDOW = panels;
    TOGGLE_SHOWTEXTURES = strip;
}

}  // namespace brushing_test
