/*
 * Breaks a mesh into pieces by repeated cutting in two. The source is turned into its oriented
 * box's frame, scaled to a unit box and cut level by level in a binary tree, where entry i has its
 * parts at 2i + 1 and 2i + 2; the last level returns to world units as new objects. The calling
 * thread cuts the first two levels, then hands later ones in batches to workers through the pws
 * slots and waits for a level to end before starting the next. Slots, run flag and box bounds are
 * globals, so only one fracture may run at a time.
 */
#include "modelling/fracture.h"

#include "animation/objecttags.h"
#include "collision/bsplight.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/caps.h"
#include "modelling/degen.h"
#include "modelling/split.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/tagnl.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>

// Index of the last pass, not a count: 3 means passes 0 to 3 and up to 16 pieces. A negative value
// leaves the source whole.
int SimiliVoronoiIterations = 3;
// World index of the object to break in patch mode, negative otherwise; fnSimiliVoronoi puts both
// patch indices back to -1 after a patch run.
int SimiliVoronoiPatchBroke = -1;
int SimiliVoronoiPatch = -1;
float SIGNSPLIT = 1.0f;
// Run flag: at 1 an idle worker sleeps, at 0 it leaves.
std::atomic<unsigned char> SIMILI{1};
int BrokenNBTH = -1;
pthread_t BrokenTH[128];
std::atomic<unsigned char> Broken_EXIT[128];
BrokenSlot pws[128];
// Box of the turned source before scaling, set by prepareRoot and read by aaPostBoolCPS to get
// real sizes back.
CVector CPSmini, CPSmaxi, CPSmedi;

namespace {

// The pool's sleeps: the calling thread waits for a free slot or for every slot to be done, a
// worker for jobs or the end of the run. Every change of a slot's busy flag or of the run flag is
// followed by brokenSignal, which takes the mutex, so no waiter misses a change made between its
// test and its sleep.
std::mutex brokenGuard;
std::condition_variable brokenChanged;

void brokenSignal()
{
    std::lock_guard<std::mutex> lock(brokenGuard);
    // Workers and the calling thread sleep on the same condition, so waking a single sleeper could
    // pick the wrong one.
    brokenChanged.notify_all();
}

template <class Pass>
void brokenWait(Pass pass)
{
    std::unique_lock<std::mutex> lock(brokenGuard);
    // pass runs with the mutex held, so it must not call brokenSignal, which locks the same mutex.
    brokenChanged.wait(lock, pass);
}

const float ANGLES[10] = {0, 67, 25, 45, 33, 14, 77, 29, 56, 89};
// Room for levels 0 to 11. Pass 10 is the last that fits: its final entry, 2046, has its parts at
// 4093 and 4094.
constexpr int TREE = 4095;
constexpr int MAX_LAST = 10;

// The frame of one fracture: the box-axis turn and its inverse, and the unit box.
struct Frame {
    CMatrix M, Minv;
    CVector c, s;
};

void split(const BrokenJob& j)
{
    const int face = GetLargerFace(j.piece, j.a1, j.a2, j.a3, SIGNSPLIT);
    SplitObject(j.piece, face, SIGNSPLIT, j.a1, j.a2, j.a3, j.out1, j.out2);
}

// The root of a fracture: the source turned inside out (the cuts keep the winding the caps
// expect), groups numbered, cleaned; then in world units, turned onto its oriented box's axes
// about that box's centre and brought into its unit box. Null when nothing is left.
CObject3D* prepareRoot(CObject3D* src, Frame& fr)
{
    CObject3D* r0 = src->Inverse2();
    tagNL(r0);
    CObject3D* root = OptimizeCP(r0);
    ReleaseObject(r0);
    if (!root) return nullptr;
    // World units first, so that the box-axis turn and its undoing happen in one frame and the
    // pieces return to the source's place for any position and rotation.
    BakePlacement(root);
    fr.M = UnsetFrom(root);
    fr.Minv.Inverse4x4(fr.M);
    CMatrix turn = fr.M;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
    root->Apply(fr.M, turn);
    CVector mn, mx;
    StokBox(root, mn, mx);
    CPSmini = mn;
    CPSmaxi = mx;
    fr.c = vscale(vadd(mn, mx), 0.5f);
    CPSmedi = fr.c;
    fr.s = vsub(mx, mn);
    // A flat axis keeps scale 1.
    if (!(fr.s.x > 0)) fr.s.x = 1;
    if (!(fr.s.y > 0)) fr.s.y = 1;
    if (!(fr.s.z > 0)) fr.s.z = 1;
    for (int i = 0; i < root->nVertices; i++) {
        CVector& p = root->Vertices[i].Stok;
        // Coordinates land in -0.5 to 0.5: on an axis from 2 to 6, c = 4 and s = 4, so 6 becomes
        // 0.5. placePiece reverses this as 0.5 x 4 + 4.
        p.Init((p.x - fr.c.x) / fr.s.x, (p.y - fr.c.y) / fr.s.y, (p.z - fr.c.z) / fr.s.z);
    }
    return root;
}

// A piece of the tree back in world units at its own centre, with the source's winding.
CObject3D* placePiece(CObject3D* X, const Frame& fr)
{
    // The second inversion cancels the one in prepareRoot. Q is a separate object, so X stays in
    // the tree for freeTree.
    CObject3D* Q = X->Inverse2();
    Q->Calculate();
    CMatrix back = fr.Minv;
    CMatrix turn = fr.Minv;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
    for (int i = 0; i < Q->nVertices; i++) {
        CVertex& v = Q->Vertices[i];
        const CVector w = vmake(v.Calc.x * fr.s.x + fr.c.x, v.Calc.y * fr.s.y + fr.c.y, v.Calc.z * fr.s.z + fr.c.z);
        v.Stok = vmulPoint(w, back);
        v.Norm = vmulDir(v.Norm, turn);
    }
    // The vertices now hold world positions, so the placement must be zero before Centered
    // supplies the new Coo.
    Q->Coo.Init(0, 0, 0);
    Q->Rot.Init(0, 0, 0);
    Q->Coo = Q->Centered();
    return Q;
}

// The passes over the piece tree (entry 0 the root); the entries of the last level are the pieces.
void runPasses(CObject3D** tree, int last, int down)
{
    float a1 = 67, a2 = 25;
    int off = 0;
    bool started = false;
    const int workers = BrokenNBTH;
    SIMILI.store(1, std::memory_order_release);
    for (int k = 0; k <= last; k++) {
        // Level k has 2^k entries starting at index 2^k - 1: for k = 3, eight entries from 7 to
        // 14.
        const int n = 1 << k, f = n - 1;
        if (k <= 1) {
            // Raised only in the first two passes, while the calling thread does the cutting, and
            // cleared before a worker gets a job.
            if (down == 1) SplitObjectDown = 1;
            for (int j = 0; j < n; j++) {
                CObject3D* X = tree[f + j];
                if (!X) continue;
                // The angles slide along: the first cut uses 67, 25, 0, the next 25, 0, 67, then
                // 0, 67, 25. They are drawn on the calling thread in index order, so they do not
                // depend on which worker runs a job.
                const float a3 = ANGLES[(j + off) % 10];
                split({X, a1, a2, a3, &tree[2 * (f + j) + 1], &tree[2 * (f + j) + 2]});
                a1 = a2;
                a2 = a3;
            }
            if (k == 1 && last >= 2) {
                for (int w = 0; w < workers; w++) {
                    // Slots are reset before their threads start. SIMILI is already 1, or a new
                    // worker would leave at once.
                    Broken_EXIT[w].store(0, std::memory_order_relaxed);
                    pws[w].index = w;
                    pws[w].count.store(0, std::memory_order_relaxed);
                    pws[w].busy.store(0, std::memory_order_release);
                    pthread_create(&BrokenTH[w], nullptr, ThreadBroken, &pws[w]);
                }
                started = true;
            }
        } else {
            // Jobs per batch: 16 pieces on 4 workers give 4, and more workers than pieces give 1.
            int per = n / workers;
            if (per < 1) per = 1;
            if (per > 128) per = 128;
            for (int j = 0; j < n; j++) {
                CObject3D* X = tree[f + j];
                if (!X) continue;
                int w = busy_broken();
                if (w < 0) brokenWait([&] { return (w = busy_broken()) >= 0; });
                const float a3 = ANGLES[(j + off) % 10];
                BrokenSlot& slot = pws[w];
                const int c = slot.count.load(std::memory_order_relaxed);
                slot.jobs[c] = {X, a1, a2, a3, &tree[2 * (f + j) + 1], &tree[2 * (f + j) + 2]};
                slot.count.store(c + 1, std::memory_order_relaxed);
                if (c + 1 >= per) {
                    // The release store makes the jobs and the count written above visible to the
                    // worker that sees busy set.
                    slot.busy.store(1, std::memory_order_release);
                    brokenSignal();
                }
                a1 = a2;
                a2 = a3;
            }
            // Batches that did not reach per are handed over here. working_broken counts their
            // jobs too, so without this the wait below would not end.
            for (int w = 0; w < workers; w++)
                if (pws[w].count.load(std::memory_order_relaxed) > 0 && pws[w].busy.load(std::memory_order_relaxed) == 0)
                    pws[w].busy.store(1, std::memory_order_release);
            brokenSignal();
            // The next level cuts what this one produced, so every job has to be finished first.
            brokenWait([] { return !working_broken(); });
        }
        SplitObjectDown = 0;
        off = (off + n) % 10;
    }
    SIMILI.store(0, std::memory_order_release);
    brokenSignal();
    if (started)
        for (int w = 0; w < workers; w++) pthread_join(BrokenTH[w], nullptr);
}

void setWorkers()
{
    // A value set beforehand is kept, within 1 to 128: runPasses divides by it, and the slot
    // arrays hold 128.
    if (BrokenNBTH < 0) BrokenNBTH = getNumCores();
    if (BrokenNBTH < 1) BrokenNBTH = 1;
    if (BrokenNBTH > 128) BrokenNBTH = 128;
}

// Frees every entry of the tree.
void freeTree(std::vector<CObject3D*>& tree)
{
    // The pieces go along with the intermediate levels, so callers may keep only the copies made
    // by placePiece.
    for (CObject3D*& o : tree)
        if (o) {
            ReleaseObject(o);
            o = nullptr;
        }
}

// Runs the fracture of src into the tree; false (with a message) when it cannot start.
bool fracture(CObject3D* src, int last, int down, std::vector<CObject3D*>& tree, Frame& fr)
{
    if (last > MAX_LAST) {
        POK_INFO("The fracture makes at most 11 passes: the iteration index must not be above 10.");
        return false;
    }
    if (src->nFaces <= 0) {
        POK_INFO("There is nothing to break: the object has no face.");
        return false;
    }
    setWorkers();
    TRIANGULARISATION_ERROR = false;
    ResetTriangularisationCount();
    tree.assign(TREE, nullptr);
    tree[0] = prepareRoot(src, fr);
    if (!tree[0]) {
        POK_INFO("There is nothing to break: the object has no face.");
        return false;
    }
    if (last >= 0) runPasses(tree.data(), last, down);
    return true;
}

}  // namespace

int GetLargerFace(CObject3D* o, float rx, float ry, float rz, float sign)
{
    if (o->nFaces <= 0) return -1;
    CVector mn, mx;
    Box(o, mn, mx);
    const float threshold = 0.25f * std::sqrt(vdist2(mn, mx));
    CMatrix R;
    R.Id();
    R.RotationDegre(rx, ry, rz);
    int choice = -1, largest = -1;
    float best = 0, bestAny = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVector &A = o->Vertices[f.v0].Stok, &B = o->Vertices[f.v1].Stok, &C = o->Vertices[f.v2].Stok;
        // A face is rated by its shortest edge: edges 3, 4, 5 count as 3, while a sliver of 0.1,
        // 9, 9 counts as 0.1.
        const float e = std::sqrt(std::fmin(vdist2(A, B), std::fmin(vdist2(B, C), vdist2(C, A))));
        if (e > bestAny) {
            bestAny = e;
            largest = i;
        }
        const CVector g = vscale(vadd(vadd(A, B), C), 0.33333334f);
        const CVector u = vdirection(vscale(vmulPoint(g, R), -sign));
        // A preferred face is rated below a quarter of the box diagonal, and the line of its
        // normal lies within about 75 degrees of u.
        if (e < threshold && e > best && std::fabs(vdot(f.Norm, u)) > 0.25f) {
            best = e;
            choice = i;
        }
    }
    // If no face passes both tests, the best rated one of the whole mesh is used; -1 remains when
    // every rating is 0.
    return choice >= 0 ? choice : largest;
}

CMatrix UnsetFrom(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    CPOBGenerator gen;
    CPOB* B = gen.POBFrom2(o, 1, 0);
    CMatrix r;
    r.Id();
    const CVector centre = B->centre;
    if (std::sqrt(vdot(centre, centre)) > SMALLF) {
        CMatrix A;
        A.Id();
        const CVector* ax[3] = {&B->axis1, &B->axis2, &B->axis3};
        for (int k = 0; k < 3; k++) {
            A.m[k][0] = ax[k]->x;
            A.m[k][1] = ax[k]->y;
            A.m[k][2] = ax[k]->z;
        }
        CMatrix Ai;
        Ai.Inverse4x4(A);
        // Moves the centre to the origin, turns, and moves it back, so the centre stays in place.
        // The rows of A are the box axes, so its inverse brings those axes onto x, y and z.
        r.Translation(-centre.x, -centre.y, -centre.z);
        r = r * Ai;
        r.Translation(centre.x, centre.y, centre.z);
    }
    delete B;
    return r;
}

void* ThreadBroken(void* p)
{
    BrokenSlot* slot = static_cast<BrokenSlot*>(p);
    for (;;) {
        brokenWait([slot] {
            return slot->busy.load(std::memory_order_acquire) != 0 || !SIMILI.load(std::memory_order_acquire);
        });
        // busy decides, not the run flag, so a batch already handed over is still cut when the run
        // ends.
        if (slot->busy.load(std::memory_order_acquire) == 0) break;  // the run is over
        const int n = slot->count.load(std::memory_order_relaxed);
        for (int j = 0; j < n; j++) split(slot->jobs[j]);
        // count must reach 0 before busy does. Once busy is 0 the calling thread may refill the
        // slot, and a later reset would wipe the new count.
        slot->count.store(0, std::memory_order_release);
        slot->busy.store(0, std::memory_order_release);
        brokenSignal();
    }
    Broken_EXIT[slot->index].store(1, std::memory_order_release);
    return nullptr;
}

// Returns the lowest slot that is not busy, or -1. A part-filled slot still qualifies, which is
// how runPasses tops it up.
int busy_broken()
{
    for (int w = 0; w < BrokenNBTH && w < 128; w++)
        if (pws[w].busy.load(std::memory_order_acquire) == 0) return w;
    return -1;
}

// Tests the counts, which a worker clears only after its last cut, so false means the results of
// the level are in the tree.
bool working_broken()
{
    for (int w = 0; w < BrokenNBTH && w < 128; w++)
        if (pws[w].count.load(std::memory_order_acquire) != 0) return true;
    return false;
}

bool BrokenPieces(CObject3D* src, int last, int down, std::vector<CObject3D*>& pieces)
{
    std::vector<CObject3D*> tree;
    Frame fr;
    if (!fracture(src, last, down, tree, fr)) return false;
    // The pieces lie one level below the last pass: last = 3 gives L = 4 and entries 15 to 30.
    // Empty entries are skipped, so fewer may come out; they are appended to pieces and belong to
    // the caller.
    const int L = last < 0 ? 0 : last + 1;
    for (int j = 0; j < (1 << L); j++) {
        CObject3D* X = tree[(size_t)((1 << L) - 1 + j)];
        if (!X) continue;
        CObject3D* Q = placePiece(X, fr);
        std::memcpy(Q->Name, src->Name, sizeof Q->Name);
        Q->Status = src->Status;
        pieces.push_back(Q);
    }
    freeTree(tree);
    return true;
}

void SimiliVoronoi(ZOR* scene, int i)
{
    // The script line is written first, since the run resets the patch indices it names.
    if (SimiliVoronoiPatchBroke < 0)
        ADDSCRIPT("BROKE", i, SimiliVoronoiIterations);
    else
        ADDSCRIPT("BROKEPATCH", SimiliVoronoiPatchBroke, SimiliVoronoiPatch, SimiliVoronoiIterations);
    fnSimiliVoronoi(scene, i, 0);
}

void fnSimiliVoronoi(ZOR* scene, int i) { fnSimiliVoronoi(scene, i, 0); }

void fnSimiliVoronoi(ZOR* scene, int i, int down)
{
    const int b = SimiliVoronoiPatchBroke >= 0 ? SimiliVoronoiPatchBroke : i;
    const bool patchMode = SimiliVoronoiPatchBroke >= 0;
    if (b < 0 || b >= scene->NbWorldObjects || !scene->WorldObjects[b]) return;
    CObject3D* src = scene->WorldObjects[b];
    CObject3D* patch = nullptr;
    if (patchMode) {
        const int p = SimiliVoronoiPatch;
        if (p < 0 || p >= scene->NbWorldObjects || p == b || !scene->WorldObjects[p] || scene->WorldObjects[p]->nFaces <= 0) {
            POK_INFO("The patch must be another world object with faces.");
            SimiliVoronoiPatch = SimiliVoronoiPatchBroke = -1;
            return;
        }
        // Held as a pointer because the patch's index changes if it is the object moved into the
        // source's slot.
        patch = scene->WorldObjects[p];
    }
    std::vector<CObject3D*> tree;
    Frame fr;
    // The fracture comes before the source is released, so a refusal leaves the world objects as
    // they were.
    if (!fracture(src, SimiliVoronoiIterations, down, tree, fr)) {
        SimiliVoronoiPatch = SimiliVoronoiPatchBroke = -1;
        return;
    }
    char name[sizeof src->Name];
    std::memcpy(name, src->Name, sizeof name);
    const int kind = src->Status;
    // The source leaves the world array; the last object takes its slot (the patch too, when it
    // was the last one).
    ReleaseObject(src);
    const int lastSlot = scene->NbWorldObjects - 1;
    scene->WorldObjects[b] = scene->WorldObjects[lastSlot];
    WorldObjectSelected[b] = WorldObjectSelected[lastSlot];
    scene->WorldObjects[lastSlot] = nullptr;
    WorldObjectSelected[lastSlot] = 0;
    scene->NbWorldObjects--;
    const int L = SimiliVoronoiIterations < 0 ? 0 : SimiliVoronoiIterations + 1;
    const int N = 1 << L;
    CObject3D* T = nullptr;
    if (patchMode) {
        T = patch->Duplicate2();
        // Refined until there is a face for each of the N pieces.
        while (T->nFaces < N) {
            CObject3D* t2 = T->Tesselate2();
            ReleaseObject(T);
            T = t2;
        }
        for (int j = 0; j < T->nFaces; j++) T->Faces[j].tag = 0;
        T->Calculate();
    }
    bool full = false;
    for (int j = 0; j < N; j++) {
        CVector C;
        C.Init(0, 0, 0);
        if (T) {
            // Spreads the pieces over the patch: with 20 faces and 16 pieces, j = 1 starts at 19 /
            // 16 = 1 and j = 15 at 285 / 16 = 17. If that face is taken, the search moves on to
            // the next free one.
            int k = (int)(((long long)(T->nFaces - 1) * j) / N);
            while (k < T->nFaces && T->Faces[k].tag != 0) k++;
            if (k < T->nFaces) {
                T->Faces[k].tag = 1;
                const CFace& f = T->Faces[k];
                C = vscale(vadd(vadd(T->Vertices[f.v0].Calc, T->Vertices[f.v1].Calc), T->Vertices[f.v2].Calc), 0.33333334f);
            }
        }
        CObject3D* X = tree[(size_t)(N - 1 + j)];
        if (!X) continue;
        if (scene->NbWorldObjects >= 8192) {
            full = true;
            continue;
        }
        CObject3D* Q = placePiece(X, fr);
        if (T) Q->Coo = C;
        std::memcpy(Q->Name, name, sizeof Q->Name);
        Q->Status = kind;
        WorldObjectSelected[scene->NbWorldObjects] = 2;
        scene->WorldObjects[scene->NbWorldObjects++] = Q;
        resetobjecttags(Q);
    }
    if (full) POK_INFO("The world holds 8192 objects: the remaining pieces were not added.");
    if (T) ReleaseObject(T);
    if (patchMode) SimiliVoronoiPatch = SimiliVoronoiPatchBroke = -1;
    freeTree(tree);
}

void AddedSimiliVoronoi(ZOR* scene, int i, CVector p, CVector n, float sign)
{
    if (i < 0 || i >= scene->NbAddedObjects || !scene->AddedObjects[i]) return;
    TRIANGULARISATION_ERROR = false;
    ResetTriangularisationCount();
    CObject3D* src = scene->AddedObjects[i];
    // The cut works on a copy; the source stays in the array beside its parts.
    CObject3D* D = src->Duplicate2();
    tagNL(D);
    CObject3D* R = Optimize(D);
    ReleaseObject(D);
    if (!R) return;
    // Into the unit box, the frame the split works in; the parts come back by its centre and size.
    OBJScale(R);
    const CVector c = R->BoxCenter;
    CVector s = vsub(R->BoxMax, R->BoxMin);
    if (!(s.x > 0)) s.x = 1;
    if (!(s.y > 0)) s.y = 1;
    if (!(s.z > 0)) s.z = 1;
    CObject3D *A = nullptr, *B = nullptr;
    // The point enters the unit box as the vertices did: with centre 4 and size 4, p.x = 5 becomes
    // 0.25.
    SplitObjectPN(R, vmake((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z), n, sign, &A, &B);
    for (CObject3D* part : {A, B}) {
        if (!part) continue;
        part->CalculateNormals(-1);
        CObject3D* Q = PostBoolCP(part);
        ReleaseObject(part);
        if (!Q) continue;
        Q->Calculate();
        for (int k = 0; k < Q->nVertices; k++) {
            const CVector& w = Q->Vertices[k].Calc;
            Q->Vertices[k].Stok.Init(w.x * s.x + c.x, w.y * s.y + c.y, w.z * s.z + c.z);
        }
        Q->Coo.Init(0, 0, 0);
        Q->Rot.Init(0, 0, 0);
        Q->Coo = Q->Centered();
        Q->Status = 0;
        Q->Status2 = 2;
        std::memcpy(Q->Name, src->Name, sizeof Q->Name);
        if (scene->NbAddedObjects >= 8192) {
            POK_INFO("The scene holds 8192 added objects: the part was not added.");
            ReleaseObject(Q);
            continue;
        }
        scene->AddedObjects[scene->NbAddedObjects++] = Q;
    }
    ReleaseObject(R);
}

CObject3D* aaPostBoolCPS(CObject3D* o)
{
    CObject3D* D = o->Duplicate2();
    D->Calculate();
    // The weld tolerances are lengths, so the piece is taken from the unit box to real size for
    // welding and scaled back at the end. The box is the one left by the latest prepareRoot.
    const CVector size = vsub(CPSmaxi, CPSmini);
    for (int k = 0; k < D->nVertices; k++) {
        const CVector& w = D->Vertices[k].Calc;
        D->Vertices[k].Stok.Init(w.x * size.x + CPSmedi.x, w.y * size.y + CPSmedi.y, w.z * size.z + CPSmedi.z);
    }
    D->Coo.Init(0, 0, 0);
    D->Rot.Init(0, 0, 0);
    D->Coo = D->Centered();
    CObject3D* E = Optimize(D);
    ReleaseObject(D);
    if (!E) return nullptr;
    for (int j = 0; j < E->nFaces; j++) {
        E->Faces[j].tag = E->Faces[j].nL;
        E->Faces[j].tag2 = 0;
    }
    CObject3D* F = ConvertLinearTag(E, SMALLF, SMALLF2);
    ReleaseObject(E);
    if (!F) return nullptr;
    F->Group = o->Group;
    // Centered moved the position into Coo, so it is folded into the vertices again before they
    // are scaled back about CPSmedi.
    BakePlacement(F);
    // A flat axis has size 0 and would divide by zero; with 1 its coordinates come back as 0.
    auto safe = [](float v) { return v > 0 ? v : 1.0f; };
    for (int k = 0; k < F->nVertices; k++) {
        CVector& q = F->Vertices[k].Stok;
        q.Init((q.x - CPSmedi.x) / safe(size.x), (q.y - CPSmedi.y) / safe(size.y), (q.z - CPSmedi.z) / safe(size.z));
    }
    return F;
}
