// The scripts' draw set on llvmpipe (headless EGL): one frame of 1,000 drawAddedDraw calls, each
// an added cube of its own vertex buffer placed by DA_mat and drawn with a slot effect, against
// the same 1,000 vertex buffers drawn by bare glDrawElements calls with one program and one
// matrix uniform on the same context. Both frames end with glFinish. And one physical step of
// 100 bone trees of 64 nodes (8 chains of 8 from a root), with its dense solve alone against
// Eigen's PartialPivLU on the same systems.
#include "animation/bones/keyslots.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/matrixmxn.h"
#include "mesh/object3d.h"
#include "peer_eigenlu.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/vertexbuffer.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_bonephysics.h"
#include "scriptlib/script_drawset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int W = 640, H = 400, DRAWS = 1000, TREES = 100;

// The pass only multiplies the position by WVP and writes a constant red, the same shading as the
// bare program below, so the frames differ in how the draws are issued.
const char* const FLAT =
    "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n[DEFINES]\n\tMATRIX WVP;\n\tPSCONST red=1.0,0.0,0.0,1.0;\n[TECHNIQUE] Model3\n[PASS0]\n"
    "\t[POSITION]\n\t\toPos = iPos *4 WVP;\n\t[SHADER]\n\t\tOut = red;\n\t[RENDER_STATE]\n\t\tBlend False\n[END]\n";

ZOR* scene = nullptr;
unsigned bareProgram = 0;
int bareMatrix = -1, barePosition = -1;

// The setup runs once, in the initialiser of the static, and both frame benchmarks call it before
// their loops, so it is not timed. A failure is kept too: the second benchmark is then skipped
// without another try.
bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        InitTranslate();
        scene = new ZOR;
        ActualScene = scene;
        scene->RenderDevice = &Render;
        for (int i = 0; i < DRAWS; i++) {
            CObject3D* o = new CObject3D;
            o->Cube(0.2f, 0.2f, 0.2f);
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Diffuse.Init(1, 1, 1, 1);
            scene->AddedObjects[i] = o;
            scene->AddedVB[i] = Render.CreateMultiGroupFrom(o, VB_ADDED);
            if (!scene->AddedVB[i]) return false;
        }
        scene->NbAddedObjects = DRAWS;
        CVertexBuffer* e = new CVertexBuffer;
        e->SetAPI(&Render);
        e->BasicEffect();
        // A non-null result is treated as a failure, and the string is the caller's to free.
        if (char* m = e->SetVertexProgram(FLAT)) {
            std::free(m);
            return false;
        }
        scene->UserShaders[0] = e;
        // The bare program: the position times one matrix, red.
        const char* vs = "uniform mat4 M;\nattribute vec3 P;\nvoid main() { gl_Position = M * vec4(P, 1.0); }\n";
        const char* fs = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
        const unsigned v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        bareProgram = glCreateProgram();
        glAttachShader(bareProgram, v);
        glAttachShader(bareProgram, f);
        glLinkProgram(bareProgram);
        bareMatrix = glGetUniformLocation(bareProgram, "M");
        barePosition = glGetAttribLocation(bareProgram, "P");
        // A shader that did not compile or link shows up here, since its locations come back as
        // -1.
        return bareMatrix >= 0 && barePosition >= 0;
    }();
    return ok;
}

// Lays the cubes out in 40 columns and 25 rows, 0.5 apart, at depth 20. Draw 41 is column 1, row
// 1: x = 0.5 - 10 = -9.5 and y = 0.5 - 6 = -5.5. The row relies on integer division.
CMatrix place(int i) {
    CMatrix m;
    m.Id();
    m.Translation((float)(i % 40) * 0.5f - 10.0f, (float)(i / 40) * 0.5f - 6.0f, 20.0f);
    return m;
}

// SetProjection takes no arguments, so the focal length, depth range and viewport are set before
// it. The bare frame reads Render.View and Render.Projection afterwards, so it too must call this
// before its draws.
void view() {
    CVector eye, at;
    eye.Init(0, 0, 0);
    at.Init(0, 0, 1);
    CMatrix v;
    v.Id();
    v.View(eye, at, 0);
    Render.LoadViewMatrix(v);
    Render.Focal = H / 2.0f;
    Render.Near = 0.1f;
    Render.Far = 100.0f;
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection();
}

void BM_DrawSetFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) {
        Render.BEGIN();
        Render.SetParams(9, SURFACE_WINDOW);
        view();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        for (int i = 0; i < DRAWS; i++) {
            // The draw is passed a null argument list, so its inputs are these globals, set before
            // each call. Slot 0 is the one context() filled with the FLAT effect.
            DA_wo = i;
            DA_ns = 0;
            DA_shader = nullptr;
            DA_mat = place(i);
            // The slot's matrix as the script's shader function would set it.
            Render.LoadWorldMatrix(DA_mat);
            // Comes after LoadWorldMatrix so that the product includes this cube's matrix; the
            // name must match the MATRIX declared in FLAT.
            scene->UserShaders[0]->setMatrixWorldViewProj("WVP");
            script_draw_added_draw(nullptr);
        }
        Render.Flush();
        // Waits until the frame is really drawn; without it an iteration could end with work still
        // queued.
        glFinish();
        Render.END();
    }
    state.counters["draws"] = DRAWS;
}
BENCHMARK(BM_DrawSetFrame)->Unit(benchmark::kMillisecond);

void BM_BareDrawElementsFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) {
        Render.BEGIN();
        Render.SetParams(9, SURFACE_WINDOW);
        view();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        glUseProgram(bareProgram);
        glEnableVertexAttribArray((unsigned)barePosition);
        for (int i = 0; i < DRAWS; i++) {
            CVertexBuffer* vb = scene->AddedVB[i];
            // The product is in row-vector order, world first. Its rows are uploaded untransposed
            // and become the columns of M, so M * P in the shader equals P times this matrix.
            const CMatrix m = place(i) * Render.View * Render.Projection;
            glUniformMatrix4fv(bareMatrix, 1, GL_FALSE, &m.m[0][0]);
            glBindBuffer(GL_ARRAY_BUFFER, vb->GLArray);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vb->GLElements);
            // The attribute takes the buffer bound to GL_ARRAY_BUFFER at this call, so the bind
            // must come first. With both buffers bound, PositionsRef and IndexRef act as byte
            // offsets into them, not as addresses.
            glVertexAttribPointer((unsigned)barePosition, 3, GL_FLOAT, GL_FALSE, 0, vb->PositionsRef);
            glDrawElements(GL_TRIANGLES, vb->nIndicesActif, GL_UNSIGNED_INT, vb->IndexRef);
        }
        // The state set by hand is put back because the draw set's frame shares this context.
        glDisableVertexAttribArray((unsigned)barePosition);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        Render.Flush();
        glFinish();
        Render.END();
    }
    state.counters["draws"] = DRAWS;
}
BENCHMARK(BM_BareDrawElementsFrame)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- bone-tree physics

// 8 chains of 8 nodes hanging from a root: 64 ids, 63 links (S = 636).
CTree* tree64() {
    CTree* t = new CTree;
    t->MakeEmpty();
    CNode* root = new CNode(nullptr, 0);
    root->Pivot.Init(0, 0, 0);
    t->Root = root;
    int id = 1;
    for (int c = 0; c < 8; c++) {
        CNode* parent = root;
        // The root has id 0, which leaves 63 ids: seven chains take 8 each (1 to 56) and the last
        // gets 7 (57 to 63). The id test keeps every id inside the 64-entry arrays below.
        for (int k = 0; k < 8 && id < 64; k++, id++) {
            CNode* n = new CNode(parent, id);
            // 0.785 is about a quarter of pi, so the chains fan out evenly around the root. Each
            // node lies one unit lower and 0.3 further out than its parent: chain 2 starts near
            // (0, -1, 0.3).
            n->Pivot.Init(std::cos(c * 0.785f) * (k + 1) * 0.3f, -(float)(k + 1), std::sin(c * 0.785f) * (k + 1) * 0.3f);
            parent->Add(n);
            parent = n;
        }
    }
    t->Palette = new CMatrix[64];
    t->Reference = new CMatrix[64];
    for (int i = 0; i < 64; i++) t->Palette[i].Id(), t->Reference[i].Id();
    // Keys 1 and 2 are the ones the physics step is given; the system builder is given key 2.
    ResetKey(t, 1);
    ResetKey(t, 2);
    return t;
}

ZOR* physicsScene() {
    static ZOR* z = [] {
        ZOR* s = new ZOR;
        for (int i = 0; i < TREES; i++) {
            s->WorldObjects[i] = new CObject3D;
            s->WorldTrees[i] = tree64();
        }
        s->NbWorldObjects = TREES;
        return s;
    }();
    return z;
}

CVector vec(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

void BM_BoneTreesPhysicsStep(benchmark::State& state) {
    ZOR* z = physicsScene();
    // Any nonzero return counts as a refusal, and one is enough to report an error, since the time
    // would no longer stand for full steps.
    int refused = 0;
    for (auto _ : state)
        for (int i = 0; i < TREES; i++)
            refused += CalculatePhysicBonesTree(*z, i, 1, 2, vec(0.1f, 0, 0.05f), 0.05f, 1, 1.0f, 1.0f, vec(0, 0.1f, 0), 0, 0) != 0;
    if (refused) state.SkipWithError("a step was refused");
    state.counters["trees"] = TREES;
}
BENCHMARK(BM_BoneTreesPhysicsStep)->Unit(benchmark::kMillisecond);

struct Systems {
    std::vector<std::unique_ptr<CMatrix_MxN>> A, b;
};
// Built once, before either solver's loop, so both get the same numbers and the building is not
// timed. The trees are shared with the step benchmark: the systems reflect the state they are in
// at the first call. A[i] and b[i] belong to tree i.
const Systems& systems() {
    static const Systems s = [] {
        Systems r;
        ZOR* z = physicsScene();
        for (int i = 0; i < TREES; i++) {
            r.A.emplace_back(new CMatrix_MxN);
            r.b.emplace_back(new CMatrix_MxN);
            PhysicBonesTreeSystem(z->WorldTrees[i], 2, vec(0.1f, 0, 0.05f), 1, 1.0f, 1.0f, vec(0, 0.1f, 0), r.A.back().get(),
                                  r.b.back().get());
        }
        return r;
    }();
    return s;
}

void BM_BoneTreesDenseSolve(benchmark::State& state) {
    const Systems& s = systems();
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < TREES; i++) {
            // The result is a matrix the caller owns, so its release is part of the time. A and b
            // are solved again in each iteration and must come out of a solve unchanged.
            std::unique_ptr<CMatrix_MxN> x(s.A[i]->ResolveAXB(s.b[i].get()));
            sum += x ? x->data[0] : 0;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = s.A[0]->rows;
}
BENCHMARK(BM_BoneTreesDenseSolve)->Unit(benchmark::kMillisecond);

void BM_EigenPartialPivLUSolve(benchmark::State& state) {
    const Systems& s = systems();
    // One buffer serves all the systems because the trees have the same shape and so the same row
    // count.
    std::vector<float> x((size_t)s.A[0]->rows);
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < TREES; i++) sum += EigenDenseSolve(s.A[i]->rows, s.A[i]->data, s.b[i]->data, x.data());
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = s.A[0]->rows;
}
BENCHMARK(BM_EigenPartialPivLUSolve)->Unit(benchmark::kMillisecond);

}  // namespace
