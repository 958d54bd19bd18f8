// The kept triangles of large buffers (render/visibletriangles.h): over many views of fields of
// small triangles of both windings (most smaller than a pixel, some crossing the eye plane, the
// viewport's edges or lying behind the eye), the grouped and ungrouped draws, with the built-in
// effects and with an effect of one matrix, give the same pixels as every triangle drawn; the
// lists are made again when the buffer is uploaded again, and are taken from the cache for a
// second draw of the same view.
#include "render/tests/rendertest.h"

#include "render/gl.h"
#include "render/visibletriangles.h"
#include "shader/vertexprogram.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 320;  // a SIDE x SIDE grid of quads: 204,800 triangles

// A camera at `eye` looking along `direction` with a 90 degree field of view on the test window.
void camera(CVector eye, CVector direction, float roll) {
    CMatrix view;
    view.Id();
    view.View(eye, direction, roll);
    LookWithWideView(view, 1000.0f);
}

int plainTexture() {
    unsigned char px[4 * 4 * 4];
    for (unsigned char& c : px) c = 255;
    return Render.AddTexture(4, 4, px, 4, 4, 1);
}

// A field of quads over [-s, s]^2 at height y, a little uneven, each quad's two triangles of
// opposite windings, colours changing from vertex to vertex; `groups` draw groups of equal size.
std::unique_ptr<CVertexBuffer> field(float s, float y, int groups, int texture) {
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
    vb->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_GL;
    const int n = SIDE + 1;
    vb->Init(n * n, 6 * SIDE * SIDE);
    vb->LockVertices();
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int k = j * n + i;
            const float u = (float)i / SIDE, w = (float)j / SIDE;
            vb->SetVertex(k, -s + 2 * s * u, y + 0.02f * s * std::sin(37.0f * u + 23.0f * w), -s + 2 * s * w);
            vb->SetColor(k, (float)(k % 7) / 6, (float)(k % 11) / 10, (float)(k % 13) / 12, 1);
            vb->SetTexCoo(k, u, w);
        }
    vb->UnlockVertices();
    vb->LockIndices();
    for (int j = 0; j < SIDE; j++)
        for (int i = 0; i < SIDE; i++) {
            const int q = j * SIDE + i, a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            vb->SetIndices(2 * q, a, b, d);
            vb->SetIndices(2 * q + 1, a, c, d);  // the other winding
        }
    vb->UnlockIndices();
    if (groups > 0) {
        vb->Grouped = 1;
        const int per = 6 * SIDE * SIDE / groups;
        for (int g = 0; g < groups; g++) {
            CIndicesSE* e = vb->Groups.InsertLast();
            e->First = g * per;
            e->End = (g + 1) * per;
            e->LowVertex = 0;
            e->HighVertex = n * n;
            e->Texture = (int16_t)texture;
        }
    }
    return vb;
}

std::vector<unsigned char> frame(CVertexBuffer* vb, CVertexBuffer* effect, bool kept) {
    VISIBLE_TRIANGLES = kept;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.SetVertexBuffer(vb);
    Render.SetEffect(effect);
    if (effect) effect->setMatrixWorldViewProj("MODEL");
    Render.DrawVertexBuffer();
    Render.SetEffect(nullptr);
    VISIBLE_TRIANGLES = true;
    return gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
}

// An effect of the one matrix MODEL drawing the vertices' colours, whose position lines are
// `position`; null, with a failure, when it does not compile.
std::unique_ptr<CVertexBuffer> effectOfOneMatrix(const char* position) {
    std::unique_ptr<CVertexBuffer> effect(new CVertexBuffer);
    effect->BasicEffect();
    const std::string text = std::string("[VERTEXFORMAT]\n\tXYZ DIFFUSE\n[DEFINES]\n\tMATRIX MODEL;\n[TECHNIQUE]\n"
                                         "[PASS0]\n\t[POSITION]\n") +
                             position + "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n\t[SHADER]\n\t\tOut = Diffuse;\n[END]\n";
    char* message = effect->SetVertexProgram(text.c_str());
    EXPECT_EQ(message, nullptr) << message;
    if (message) effect.reset();
    return effect;
}

struct View {
    CVector eye, direction;
    float roll;
};

// From far above (every triangle far below a pixel), near above (some a few pixels), at a
// grazing angle, from inside the field's height (triangles crossing the eye plane, some behind
// the eye), from off to the side (half the field out of the viewport), and from below.
const View VIEWS[] = {
    {{0, -400, 1}, {0, 1, 0}, 0},     {{3, -6, 2}, {0.2f, 1, 0.4f}, 10}, {{-90, -4, -90}, {1, 0.05f, 1}, 0},
    {{0, -1.0f, 0}, {1, 0.02f, 0.3f}, 0}, {{150, -60, 0}, {1, 1, 0.2f}, 30}, {{0, 50, 5}, {0, -1, 0.1f}, -5},
};

}  // namespace

TEST_F(RenderTest, KeptTrianglesGiveTheSamePixelsAsEveryTriangle) {
    const int white = plainTexture();
    Render.SetTexture(white);
    for (int groups : {0, 4}) {
        auto vb = field(100, 0, groups, white);
        for (const View& v : VIEWS) {
            camera(v.eye, v.direction, v.roll);
            const VisibleTriangleCounts before = VISIBLE_TRIANGLE_COUNTS;
            const std::vector<unsigned char> all = frame(vb.get(), nullptr, false), some = frame(vb.get(), nullptr, true);
            EXPECT_TRUE(all == some) << "groups " << groups << " eye " << v.eye.x << " " << v.eye.y << " " << v.eye.z;
            EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.computed, before.computed + 1);
            EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.kept + VISIBLE_TRIANGLE_COUNTS.left - before.kept - before.left,
                      2 * SIDE * SIDE);
        }
        // From far above, nearly every triangle is left out.
        camera(VIEWS[0].eye, VIEWS[0].direction, VIEWS[0].roll);
        const VisibleTriangleCounts before = VISIBLE_TRIANGLE_COUNTS;
        frame(vb.get(), nullptr, true);
        EXPECT_GT(VISIBLE_TRIANGLE_COUNTS.left - before.left, 9 * (VISIBLE_TRIANGLE_COUNTS.kept - before.kept));
    }
}

TEST_F(RenderTest, KeptTrianglesOfAnEffectOfOneMatrix) {
    auto effect = effectOfOneMatrix("\t\toPos = iPos *4 MODEL;\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Program->position_form[0], 1);
    auto vb = field(60, 2, 0, 0);
    for (const View& v : VIEWS) {
        camera(v.eye, v.direction, v.roll);
        const VisibleTriangleCounts before = VISIBLE_TRIANGLE_COUNTS;
        EXPECT_TRUE(frame(vb.get(), effect.get(), false) == frame(vb.get(), effect.get(), true)) << v.eye.y;
        EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.computed, before.computed + 1);
    }
}

TEST_F(RenderTest, KeptTrianglesFollowTheBuffersUploadsAndComeFromTheCache) {
    const int white = plainTexture();
    Render.SetTexture(white);
    auto vb = field(100, 0, 0, white);
    camera(VIEWS[1].eye, VIEWS[1].direction, VIEWS[1].roll);
    const VisibleTriangleCounts before = VISIBLE_TRIANGLE_COUNTS;
    const std::vector<unsigned char> first = frame(vb.get(), nullptr, true);
    EXPECT_TRUE(frame(vb.get(), nullptr, true) == first);
    EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.computed, before.computed + 1);  // the second from the cache
    // The field moved nearer and uploaded again: the lists follow it.
    vb->LockVertices();
    for (int k = 0; k < vb->nVertices; k++)
        vb->SetVertex(k, vb->Positions[3 * k] * 0.5f, vb->Positions[3 * k + 1] - 1.0f, vb->Positions[3 * k + 2] * 0.5f);
    vb->UnlockVertices();
    const std::vector<unsigned char> moved = frame(vb.get(), nullptr, true);
    EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.computed, before.computed + 2);
    EXPECT_FALSE(moved == first);
    EXPECT_TRUE(moved == frame(vb.get(), nullptr, false));
}

TEST_F(RenderTest, AnUnknownPositionDrawsEveryTriangle) {
    // A position of its own: the vertex program moves the corners.
    auto effect = effectOfOneMatrix("\t\tpos = iPos *4 MODEL;\n\t\toPos = pos * 0.5;\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Program->position_form[0], 0);
    auto vb = field(100, 0, 0, 0);
    camera(VIEWS[0].eye, VIEWS[0].direction, VIEWS[0].roll);
    const VisibleTriangleCounts before = VISIBLE_TRIANGLE_COUNTS;
    frame(vb.get(), effect.get(), true);
    EXPECT_EQ(VISIBLE_TRIANGLE_COUNTS.computed, before.computed);
}
