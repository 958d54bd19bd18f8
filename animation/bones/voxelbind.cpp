/*
 * Spreads bone ids over a mesh by painting faces into a voxel grid and reading the cells back.
 * AffectCloseVoxel drives it: it fills the global closiecorres, which the flood depends on, paints
 * the faces tagged 1, then floods faces still tagged 0 into numbered islands and looks for a
 * painted cell under each island. Islands that find nothing are retried as newly bound ones are
 * painted, then take the nearest cell in a small cube; a last vote gives an island one id. Cells
 * hold id + 1, so 0 means empty.
 */
#include "animation/bones/voxelbind.h"

#include "animation/bones/marker.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <vector>

CNode* RNT_Nodes[RNT_NODES];
int nRNT_Nodes = 0;
float start_percent = 0.6f;
float length_percent = 0.2f;
std::vector<std::vector<int>> closiecorres;

namespace {

int neighbour(const CFace& f, int e) { return e == 0 ? f.f01 : (e == 1 ? f.f12 : f.f20); }

struct Grid {
    int n[3] = {1, 1, 1};
    CVector mn, mx;
    float ext[3] = {0, 0, 0};
    std::vector<int> cells;

    // Maps a position to a cell from 0 to n - 1 on axis a. The scale is n - 1, so the last cell is
    // reached at the upper edge of the box: with 32 cells, an extent of 2 and p 1 above the low
    // edge, 1 x 31 / 2 = 15.5 gives cell 15. The negated comparisons also send NaN to cell 0.
    int coord(float p, int a) const
    {
        if (!(ext[a] > 0.0f) || n[a] <= 1) return 0;
        float lo = a == 0 ? mn.x : (a == 1 ? mn.y : mn.z);
        float q = (p - lo) * (float)(n[a] - 1) / ext[a];
        if (!(q > 0.0f)) return 0;
        int i = (int)q;
        return std::min(i, n[a] - 1);
    }
    // z varies fastest: with n = {32, 64, 40}, cell (1, 2, 3) is (1 x 64 + 2) x 40 + 3 = 2643.
    int index(int ix, int iy, int iz) const { return (ix * n[1] + iy) * n[2] + iz; }
    int cellOf(const CVector& p) const { return index(coord(p.x, 0), coord(p.y, 1), coord(p.z, 2)); }
    bool inside(int ix, int iy, int iz) const
    {
        return ix >= 0 && iy >= 0 && iz >= 0 && ix < n[0] && iy < n[1] && iz < n[2];
    }
};

// Progress in 25ths of the bar: set only when the value changes.
struct Progress {
    int last = 0;
    void at(float v)
    {
        // Truncates to steps of 0.04: 0.7 gives 17.5, so q is 17 and the bar is set to 0.68.
        int q = (int)(v * 25.0f);
        if (q != last) {
            last = q;
            SetValueProgressBar((float)q * 0.04f);
        }
    }
};

// Paints face i with the id of its first vertex; coef (the area) and Center must be computed
// before. A later face overwrites an earlier one in a shared cell, so the order of calls decides
// which id stays.
void drawFace(CObject3D* o, Grid& g, float unit, int i)
{
    CFace& f = o->Faces[i];
    int value = 1 + (int)f.p0->Index[0];
    float area = f.coef;
    // A face this small marks the cell of its centre alone. When unit is 0 this also catches zero
    // areas, before the division below.
    if (area <= unit) {
        g.cells[(size_t)g.cellOf(f.Center)] = value;
        return;
    }
    float kf = area / unit;
    // A NaN area fails the comparison above and ends here, before the conversion to int.
    if (!(kf >= 0.0f)) return;
    // A face of 10 units gets k = 10, so 11 rows of 11 samples. The cap is tested as a float
    // because a huge or infinite ratio cannot be converted to int.
    int k = kf > (float)VOXEL_FACE_STEPS ? VOXEL_FACE_STEPS : (int)kf;
    if (k <= 0) {
        g.cells[(size_t)g.cellOf(f.p0->Stok)] = value;
        return;
    }
    CVector A = f.p0->Stok;
    CVector e1 = vsub(f.p1->Stok, A), e2 = vsub(f.p2->Stok, f.p1->Stok);
    // Rows run parallel to the edge from p1 to p2: s = 0 is the vertex p0 for any b, s = 1 is the
    // edge itself, and t moves along it.
    auto sample = [&](float s, int b) {
        float t = (float)b / (float)k;
        return g.cellOf(vadd(A, vscale(vadd(e1, vscale(e2, t)), s)));
    };
    // Sizes far from overflow (no sum or product below can become infinite, nor 0 times that).
    bool bounded = true;
    for (float v : {A.x, A.y, A.z, e1.x, e1.y, e1.z, e2.x, e2.y, e2.z}) bounded = bounded && std::fabs(v) <= 1e30f;
    // Along a row every coordinate of the sample moves one way with b, each rounded step included,
    // and so does its cell along each axis: two samples in one cell have every sample between them
    // there too. A row is cut in halves until the ends of each part share a cell, which marks the
    // cells that sampling each point of the row marks.
    struct Part {
        int b0, b1, c0, c1;
    };
    // Depth first: one part waits at each halving, at most 15 of them for 2^15 steps.
    Part parts[32];
    static_assert(VOXEL_FACE_STEPS <= 1 << 15, "a row's parts fit");
    for (int a = 0; a <= k; a++) {
        float s = (float)a / (float)k;
        // Larger or NaN coordinates break the one-way argument above, so these faces take each
        // sample of the row.
        if (!bounded) {
            for (int b = 0; b <= k; b++) g.cells[(size_t)sample(s, b)] = value;
            continue;
        }
        int n = 0;
        parts[n++] = Part{0, k, sample(s, 0), sample(s, k)};
        while (n > 0) {
            const Part q = parts[--n];
            g.cells[(size_t)q.c0] = value;
            g.cells[(size_t)q.c1] = value;
            if (q.c0 == q.c1 || q.b1 - q.b0 <= 1) continue;
            const int m = q.b0 + (q.b1 - q.b0) / 2;
            const int cm = sample(s, m);
            // The halves inherit their outer cells, so a cut costs one new sample. The far half is
            // pushed first and waits while the near one is cut further.
            parts[n++] = Part{m, q.b1, cm, q.c1};
            parts[n++] = Part{q.b0, m, q.c0, cm};
        }
    }
}

void bindFaces(CObject3D* o, const std::vector<int>& faces, int node)
{
    for (int i : faces) {
        CFace& f = o->Faces[i];
        // The id is stored in vertices, so faces of other islands that share them see the change
        // too. 65535 still fits the unsigned short.
        f.p0->Index[0] = f.p1->Index[0] = f.p2->Index[0] = (unsigned short)node;
    }
}

}  // namespace

void FillIt(CObject3D* object, int vertex, int tag)
{
    // Once closiecorres is emptied, this test turns each call into a no-op.
    if (vertex < 0 || (size_t)vertex >= closiecorres.size()) return;
    for (int F : closiecorres[(size_t)vertex]) {
        CFace& f = object->Faces[F];
        f.tag = tag;
        const int vs[3] = {f.v0, f.v1, f.v2};
        // The tag is overwritten whatever it was, so faces tagged 1 or owned by an earlier island
        // move to this one. They are not pushed on the flood's stack, so the flood does not
        // continue from them.
        for (int v : vs)
            if (v >= 0 && (size_t)v < closiecorres.size())
                for (int G : closiecorres[(size_t)v]) object->Faces[G].tag = tag;
    }
}

void TagClosieToClosie(CObject3D* object, int face, int tag)
{
    // The recursion with an explicit stack: a frame is a face and the next neighbour to visit;
    // after the third neighbour the face's vertices are filled.
    struct Frame {
        int face;
        int next;
    };
    // Tag 0 doubles as "not visited", so the tag passed in has to be non-zero for the flood to
    // end.
    if (face < 0 || face >= object->nFaces || object->Faces[face].tag != 0) return;
    object->Faces[face].tag = tag;
    std::vector<Frame> stack{{face, 0}};
    while (!stack.empty()) {
        Frame& fr = stack.back();
        CFace& f = object->Faces[fr.face];
        if (fr.next < 3) {
            // next advances before the push below, since push_back may move the frames and leave
            // fr dangling; fr is not touched after it.
            int n = neighbour(f, fr.next++);
            if (n >= 0 && n < object->nFaces && object->Faces[n].tag == 0) {
                object->Faces[n].tag = tag;
                stack.push_back({n, 0});
            }
            continue;
        }
        // Filling waits until the neighbours are finished: it tags faces, and the flood does not
        // enter a face that already has a tag.
        FillIt(object, f.v0, tag);
        FillIt(object, f.v1, tag);
        FillIt(object, f.v2, tag);
        stack.pop_back();
    }
}

int BoneVote(const std::vector<int>& refs, int N)
{
    const int limit = std::min(N, 128);
    int count[128] = {0};
    for (int b : refs)
        if (b >= 0 && b < limit) count[b]++;
    int result = 65535, most = 0;
    // The strict comparison keeps the lower id on ties: refs {3, 5, 5, 3, 200} with N = 10 count
    // two each for 3 and 5, skip 200, and give 3.
    for (int b = 0; b < limit; b++)
        if (count[b] > most) {
            most = count[b];
            result = b;
        }
    return result;
}

int BoneCleanValue(int b0, int b1, int b2, int N)
{
    // With N = 20, (4, 7, 7) gives 7, (4, 7, 4) gives 4 and (4, 7, 9) gives 4; (6666, 7, 9) leaves
    // this branch and gives 9.
    if (b0 < N && b1 < N && b2 < N) {
        if (b0 == b1 && b1 == b2) return -1;
        if (b1 == b2 || b1 == b0) return b1;
        if (b0 == b2) return b2;
        return b0;
    }
    if (b2 < N) return b2;
    if (b1 < N) return b1;
    if (b0 < N) return b0;
    return 0;
}

void AffectCloseVoxel(CObject3D* object)
{
    CObject3D* O = object;
    const int F = O->nFaces;
    Grid g;
    StokBox(O, g.mn, g.mx);
    closiecorres.assign((size_t)O->nVertices, std::vector<int>());
    for (int i = 0; i < F; i++) {
        CFace& f = O->Faces[i];
        closiecorres[(size_t)f.v0].push_back(i);
        closiecorres[(size_t)f.v1].push_back(i);
        closiecorres[(size_t)f.v2].push_back(i);
        f.Center = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 0.33333334f);
    }

    // Grid size: the strictly smallest extent gets 32 cells, the others in proportion; a flat axis
    // (zero extent) gets one cell and the proportions come from the smallest non-zero extent.
    CVector e = vsub(g.mx, g.mn);
    g.ext[0] = O->nVertices ? e.x : 0;
    g.ext[1] = O->nVertices ? e.y : 0;
    g.ext[2] = O->nVertices ? e.z : 0;
    int smallest = -1;
    // A tie for the smallest extent leaves smallest at -1, and then each non-flat axis gets 32
    // cells whatever its length.
    for (int a = 0; a < 3; a++)
        if (g.ext[a] < g.ext[(a + 1) % 3] && g.ext[a] < g.ext[(a + 2) % 3]) smallest = a;
    float m = smallest >= 0 ? g.ext[smallest] : g.ext[1];
    float ref = m;
    if (!(ref > 0.0f)) {
        ref = 0.0f;
        for (int a = 0; a < 3; a++)
            if (g.ext[a] > 0.0f && (ref == 0.0f || g.ext[a] < ref)) ref = g.ext[a];
    }
    for (int a = 0; a < 3; a++) {
        if (!(g.ext[a] > 0.0f)) {
            g.n[a] = 1;
            continue;
        }
        // Extents 2, 6 and 4 give 32, 96 and 64 cells. Extents 0, 6 and 4 take ref = 4 and give 1,
        // 48 and 32.
        float c = smallest >= 0 && a != smallest ? 32.0f * g.ext[a] / ref : 32.0f;
        g.n[a] = c >= (float)VOXEL_AXIS_MAX ? VOXEL_AXIS_MAX : std::max(1, (int)c);
    }
    g.cells.assign((size_t)g.n[0] * g.n[1] * g.n[2], 0);
    // The area of a square whose side is a third of 1/32 of ref; drawFace measures faces in this
    // unit.
    float unit = (ref / 96.0f) * (ref / 96.0f);

    for (int i = 0; i < F; i++) O->Faces[i].coef = SArea(&O->Faces[i]);
    // Bound faces are painted before the floods start, because FillIt may replace their tag 1.
    for (int i = 0; i < F; i++)
        if (O->Faces[i].tag == 1) drawFace(O, g, unit, i);
    std::vector<int> fx((size_t)F), fy((size_t)F), fz((size_t)F), fc((size_t)F);
    for (int i = 0; i < F; i++) {
        const CVector& c = O->Faces[i].Center;
        fx[(size_t)i] = g.coord(c.x, 0);
        fy[(size_t)i] = g.coord(c.y, 1);
        fz[(size_t)i] = g.coord(c.z, 2);
        fc[(size_t)i] = g.index(fx[(size_t)i], fy[(size_t)i], fz[(size_t)i]);
    }

    Progress bar;
    SetValueProgressBar(start_percent);
    for (int i = 0; i < F; i++) O->Faces[i].tag2 = 0;
    for (int i = 0; i < O->nVertices; i++) O->Vertices[i].tag = 0;

    enum State : char { NONE, UNRESOLVED, RESOLVED, DEFERRED, NEXT };
    std::vector<char> state((size_t)F, NONE);
    std::vector<int> unresolved;  // island numbers in the order found
    int c = 2;
    for (int i = 0; i < F; i++) {
        if (O->Faces[i].tag != 0) continue;
        bar.at((float)i * length_percent / (float)F + start_percent);
        TagClosieToClosie(O, i, c);
        int node = -1;
        // The first face in face order whose centre lies in a painted cell decides for the island.
        for (int j = 0; j < F && node < 0; j++)
            if (O->Faces[j].tag == c && g.cells[(size_t)fc[(size_t)j]] != 0) node = g.cells[(size_t)fc[(size_t)j]] - 1;
        std::vector<int> faces;
        for (int j = 0; j < F; j++)
            if (O->Faces[j].tag == c) faces.push_back(j);
        if (node >= 0) {
            bindFaces(O, faces, node);
        } else {
            for (int j : faces) state[(size_t)j] = UNRESOLVED;
            unresolved.push_back(c);
        }
        c++;
    }
    // One past the highest tag in use. The lists are built after the last flood because a later
    // island can take faces from an earlier one, which may even end up empty.
    const int islands = c;
    std::vector<std::vector<int>> byTag((size_t)islands);
    for (int i = 0; i < F; i++)
        if (O->Faces[i].tag >= 0 && O->Faces[i].tag < islands) byTag[(size_t)O->Faces[i].tag].push_back(i);

    // Islands bound in the first loop are painted after it has ended, so none of them influenced
    // another's search there.
    for (int i = 0; i < F; i++)
        if (O->Faces[i].tag >= 2 && state[(size_t)i] != UNRESOLVED) drawFace(O, g, unit, i);

    // The node of an island: its own cells, else the cell above (or below) each face's cell.
    auto search = [&](int island) {
        const std::vector<int>& faces = byTag[(size_t)island];
        for (int j : faces)
            if (g.cells[(size_t)fc[(size_t)j]] != 0) return g.cells[(size_t)fc[(size_t)j]] - 1;
        for (int j : faces) {
            // In the top layer the cell below is used instead: with 64 layers, y = 63 looks at 62.
            // With a single layer this gives -1 and the face is skipped.
            int y = fy[(size_t)j] + 1 < g.n[1] ? fy[(size_t)j] + 1 : fy[(size_t)j] - 1;
            if (y < 0) continue;
            int v = g.cells[(size_t)g.index(fx[(size_t)j], y, fz[(size_t)j])];
            if (v != 0) return v - 1;
        }
        return -1;
    };
    auto mark = [&](int island, char s) {
        for (int j : byTag[(size_t)island]) state[(size_t)j] = s;
    };
    std::vector<char> islandState((size_t)islands, NONE);
    int failures = 0;
    // Binding does not paint, so the grid stays the same through this loop and the order of the
    // islands does not change what search finds.
    for (int island : unresolved) {
        const std::vector<int>& faces = byTag[(size_t)island];
        if (!faces.empty())
            bar.at((float)faces[0] * 0.5f * length_percent / (float)F + start_percent + length_percent);
        int node = search(island);
        if (node >= 0) {
            bindFaces(O, faces, node);
            mark(island, RESOLVED);
            islandState[(size_t)island] = RESOLVED;
        } else {
            mark(island, DEFERRED);
            islandState[(size_t)island] = DEFERRED;
            failures++;
        }
    }
    // Each pass paints what is resolved so far, letting ids travel from island to island. It ends
    // early when nothing is left to resolve.
    for (int pass = 0; pass < 5 && failures > 0; pass++) {
        for (int i = 0; i < F; i++)
            if (state[(size_t)i] == RESOLVED && O->Faces[i].tag >= 2) drawFace(O, g, unit, i);
        failures = 0;
        for (int island : unresolved) {
            if (islandState[(size_t)island] != DEFERRED) continue;
            int node = search(island);
            if (node >= 0) {
                bindFaces(O, byTag[(size_t)island], node);
                mark(island, RESOLVED);
                islandState[(size_t)island] = RESOLVED;
            } else {
                islandState[(size_t)island] = NEXT;
                failures++;
            }
        }
        for (int island : unresolved)
            if (islandState[(size_t)island] == NEXT) islandState[(size_t)island] = DEFERRED;
    }

    SetValueProgressBar(1.0f);
    for (int island : unresolved) {
        if (islandState[(size_t)island] != DEFERRED) continue;
        // Starts above any distance in the 9 x 9 x 9 cube, whose corners are about 6.93 away. On
        // equal distances the first cell found stays, and 65535 remains when the cube is empty for
        // all the island's faces.
        float best = 100000.0f;
        int node = 65535;
        for (int j : byTag[(size_t)island])
            for (int dx = -4; dx <= 4; dx++)
                for (int dy = -4; dy <= 4; dy++)
                    for (int dz = -4; dz <= 4; dz++) {
                        int x = fx[(size_t)j] + dx, y = fy[(size_t)j] + dy, z = fz[(size_t)j] + dz;
                        if (!g.inside(x, y, z)) continue;
                        int v = g.cells[(size_t)g.index(x, y, z)];
                        if (v == 0) continue;
                        float d = std::sqrt((float)(dx * dx + dy * dy + dz * dz));
                        if (d < best) {
                            best = d;
                            node = v - 1;
                        }
                    }
        bindFaces(O, byTag[(size_t)island], node);
    }

    // Majority vote per island over the valid references of its faces' vertices.
    std::vector<char> voted((size_t)islands, 0);
    std::vector<int> refs;
    for (int i = 0; i < F; i++) {
        int t = O->Faces[i].tag;
        if (t == 1 || t < 0 || t >= islands || voted[(size_t)t]) continue;
        voted[(size_t)t] = 1;
        refs.clear();
        for (int j : byTag[(size_t)t]) {
            const CFace& f = O->Faces[j];
            // Vertices are counted once per face corner, so one shared by five faces of the island
            // has five votes.
            for (int k = 0; k < 3; k++) refs.push_back(f.vp[k]->Index[0]);
        }
        bindFaces(O, byTag[(size_t)t], BoneVote(refs, nRNT_Nodes));
    }

    for (int i = 0; i < F; i++) O->Faces[i].tag2 = 0;
    closiecorres.clear();
    closiecorres.shrink_to_fit();
}
