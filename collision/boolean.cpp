// Boolean operations on the solid tree: the pieces of one mesh inside or outside another, both
// sides at once, the touch marks they start from, and the whole-mesh union, difference and
// intersection built on them.
#include "collision/bspvolumic.h"

#include "collision/tribox.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct Box {
    CVector mn, mx;
};

// The world box of a face, scaled by x about its centre, as CalcFacesCollisionTag makes it.
Box faceBox(const CFace& f, float x)
{
    Box b;
    b.mn.Init(10000.0f, 10000.0f, 10000.0f);
    b.mx.Init(-10000.0f, -10000.0f, -10000.0f);
    for (int k = 0; k < 3; k++) {
        const CVector& c = f.vp[k]->Calc;
        b.mn.x = std::min(b.mn.x, c.x);
        b.mn.y = std::min(b.mn.y, c.y);
        b.mn.z = std::min(b.mn.z, c.z);
        b.mx.x = std::max(b.mx.x, c.x);
        b.mx.y = std::max(b.mx.y, c.y);
        b.mx.z = std::max(b.mx.z, c.z);
    }
    CVector C = vscale(vadd(b.mn, b.mx), 0.5f);
    b.mn = vadd(vscale(vsub(b.mn, C), x), C);
    b.mx = vadd(vscale(vsub(b.mx, C), x), C);
    return b;
}

// Widens a box by a fraction of its extent plus a margin relative to its coordinates.
Box widen(Box b, float frac)
{
    float* lo = &b.mn.x;
    float* hi = &b.mx.x;
    for (int k = 0; k < 3; k++) {
        float e = (hi[k] - lo[k]) * frac + 1e-4f * (1.0f + std::max(std::fabs(lo[k]), std::fabs(hi[k])));
        lo[k] -= e;
        hi[k] += e;
    }
    return b;
}

bool overlap(const Box& a, const Box& b)
{
    return !(b.mn.x > a.mx.x || b.mn.y > a.mx.y || b.mn.z > a.mx.z || b.mx.x < a.mn.x || b.mx.y < a.mn.y ||
             b.mx.z < a.mn.z);
}

// Every pair of faces is tested in principle; a uniform grid over the second object's faces
// skips the pairs whose boxes are apart, which no test can accept: a crossing point of
// CalcFacesCollision lies within 0.1% of an edge of the first face beyond its ends and inside
// the second face, and CalcFacesCollisionTag is itself a box test.
class PairGrid {
public:
    PairGrid(const std::vector<Box>& boxes) : boxes_(boxes)
    {
        int n = (int)boxes.size();
        if (n == 0) return;
        lo_ = boxes[0].mn;
        CVector hi = boxes[0].mx;
        double mean = 0.0;
        for (const Box& b : boxes) {
            lo_.x = std::min(lo_.x, b.mn.x);
            lo_.y = std::min(lo_.y, b.mn.y);
            lo_.z = std::min(lo_.z, b.mn.z);
            hi.x = std::max(hi.x, b.mx.x);
            hi.y = std::max(hi.y, b.mx.y);
            hi.z = std::max(hi.z, b.mx.z);
            mean += (double)std::max(b.mx.x - b.mn.x, std::max(b.mx.y - b.mn.y, b.mx.z - b.mn.z));
        }
        mean /= n;
        float ext[3] = {hi.x - lo_.x, hi.y - lo_.y, hi.z - lo_.z};
        for (int k = 0; k < 3; k++) {
            float cell = (float)std::max(mean, 1e-6);
            int c = (int)std::min(64.0f, std::max(1.0f, ext[k] / cell));
            if (!(ext[k] > 0.0f)) c = 1;
            dims_[k] = c;
            inv_[k] = ext[k] > 0.0f ? (float)c / ext[k] : 0.0f;
        }
        cells_.assign((size_t)dims_[0] * dims_[1] * dims_[2], {});
        for (int j = 0; j < n; j++) {
            int a[3], b[3];
            range(boxes[j], a, b);
            for (int z = a[2]; z <= b[2]; z++)
                for (int y = a[1]; y <= b[1]; y++)
                    for (int x = a[0]; x <= b[0]; x++) cells_[index(x, y, z)].push_back(j);
        }
        stamp_.assign(n, -1);
    }

    // Faces of the second object whose box overlaps q, each once, in index order.
    void query(const Box& q, int id, std::vector<int>& out)
    {
        out.clear();
        if (cells_.empty()) return;
        int a[3], b[3];
        range(q, a, b);
        for (int z = a[2]; z <= b[2]; z++)
            for (int y = a[1]; y <= b[1]; y++)
                for (int x = a[0]; x <= b[0]; x++)
                    for (int j : cells_[index(x, y, z)])
                        if (stamp_[j] != id) {
                            stamp_[j] = id;
                            if (overlap(q, boxes_[j])) out.push_back(j);
                        }
        std::sort(out.begin(), out.end());
    }

private:
    const std::vector<Box>& boxes_;
    CVector lo_;
    int dims_[3] = {1, 1, 1};
    float inv_[3] = {0, 0, 0};
    std::vector<std::vector<int>> cells_;
    std::vector<int> stamp_;

    int clampCell(float v, int k) const
    {
        float f = (v - (&lo_.x)[k]) * inv_[k];
        if (!(f > 0.0f)) return 0;
        if (f >= (float)(dims_[k] - 1)) return dims_[k] - 1;
        return (int)f;
    }
    void range(const Box& b, int* a, int* c) const
    {
        for (int k = 0; k < 3; k++) {
            a[k] = clampCell((&b.mn.x)[k], k);
            c[k] = clampCell((&b.mx.x)[k], k);
        }
    }
    size_t index(int x, int y, int z) const { return ((size_t)z * dims_[1] + y) * dims_[0] + x; }
};

// Touch marks: W2 faces that meet W1 get tag 0 (the others -1), and likewise the W1 faces.
// Exact mode tests CalcFacesCollision both ways; tolerance mode the doubled face boxes.
void touchMark(CObject3D* W1, CObject3D* W2, bool exact)
{
    for (int j = 0; j < W2->nFaces; j++) W2->Faces[j].tag = -1;
    const float scale = exact ? 1.0f : 2.0f;
    const float frac = exact ? 0.0011f : 0.0f;
    std::vector<Box> boxes2(W2->nFaces > 0 ? W2->nFaces : 0);
    for (int j = 0; j < W2->nFaces; j++) boxes2[j] = widen(faceBox(W2->Faces[j], scale), frac);
    PairGrid grid(boxes2);
    std::vector<int> cand;
    for (int i = 0; i < W1->nFaces; i++) {
        CFace* fi = &W1->Faces[i];
        grid.query(widen(faceBox(*fi, scale), frac), i, cand);
        bool touched = false;
        for (int j : cand) {
            CFace* fj = &W2->Faces[j];
            bool hit = exact ? (CalcFacesCollision(fi, fj) || CalcFacesCollision(fj, fi))
                             : CalcFacesCollisionTag(fi, fj, 2.0f);
            if (hit) {
                fj->tag = 0;
                touched = true;
            }
        }
        fi->tag = touched ? 0 : -1;
    }
}

// Tolerance mode: W2 faces with two marked neighbours join, counted before any change.
void growMarks(CObject3D* W2)
{
    for (int j = 0; j < W2->nFaces; j++) {
        const CFace& f = W2->Faces[j];
        int n = 0;
        if (f.tag == -1)
            for (int g : {f.f01, f.f12, f.f20})
                if (g >= 0 && g < W2->nFaces && W2->Faces[g].tag == 0) n++;
        W2->Faces[j].tag2 = (f.tag == -1 && n >= 2) ? 1 : 0;
    }
    for (int j = 0; j < W2->nFaces; j++)
        if (W2->Faces[j].tag2 == 1) W2->Faces[j].tag = 0;
}

bool anyTagZero(const CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag == 0) return true;
    return false;
}

void takeOver(CObject3D* R, const CObject3D* W1)
{
    R->Coo = W1->Coo;
    R->Rot = W1->Rot;
    if (R->Rare.EitherMade(W1->Rare)) {
        std::memcpy(R->Rare->Params, W1->Rare->Params, sizeof R->Rare->Params);
        R->Rare->ParamsInt = W1->Rare->ParamsInt;
    }
    R->Attribut.CopyFirst(W1->Attribut, 16);
    R->Status = W1->Status;
    R->Status3 = W1->Status3;
    R->Status4 = W1->Status4;
    R->Mark = W1->Mark;
}

// A result object with all the cut records as vertices and room for every face.
CObject3D* newResult(CBSPVolumic* t, CObject3D* W1)
{
    CObject3D* R = new CObject3D;
    R->Init(t->nCutVertices, W1->nFaces + t->nCutFaces);
    if (R->Faces) std::memset(static_cast<void*>(R->Faces), 0, sizeof(CFace) * (size_t)R->nFaces);
    if (R->Vertices) t->RecordsToVertices(R, W1);
    return R;
}

// Face `at` of R from a cut record or a whole face of the operand (same indices and materials).
template <class Source>
void writeFace(CObject3D* R, int at, const Source& s)
{
    CFace& f = R->Faces[at];
    f.Init(s.v0, s.v1, s.v2);
    f.vp[0] = &R->Vertices[s.v0];
    f.vp[1] = &R->Vertices[s.v1];
    f.vp[2] = &R->Vertices[s.v2];
    f.nT = s.nT;
    f.nT2 = s.nT2;
    f.nL = s.nL;
    f.flag = s.flag;
    f.tag = 0;
}

// The exact-size copy of a finished result, which is released.
CObject3D* finish(CObject3D* R, int nf, CObject3D* W1)
{
    R->nFaces = nf;
    R->SetFaces();
    R->CalculateNormals(-1);
    takeOver(R, W1);
    CObject3D* out = R->Duplicate2();
    ReleaseObject(R);
    return out;
}

CObject3D* solidOf(CObject3D* o) { return o->Reduced ? o->Reduced : o; }

}  // namespace

CObject3D* CBSPVolumic::Boolean(CObject3D* obj1, CObject3D* obj2, int op, float b, float c, bool exact)
{
    CObject3D* W1 = obj1->Duplicate2();
    // The weld alone: re-triangulating the regions whose normals agree within SMALLF2 would move
    // object 2's surface where such a region is not flat, and object 1 would be cut along a
    // surface that the other half of the boolean, which keeps object 2's own faces, does not follow.
    CObject3D* W2 = solidOf(obj2)->ConvertLinear(1);
    auto release = [&]() {
        ReleaseObject(W1);
        ReleaseObject(W2);
        EmptyLists();
        Plans.Free();
    };
    if (!W2) {
        release();
        return nullptr;
    }
    W1->CalculateNormals(-1);
    W2->CalculateNormals(-1);
    W1->Calculate();
    W2->Calculate();
    W2->SetF012Near();

    touchMark(W1, W2, exact);
    if (!exact) {
        if (W2->nFaces == 0) {
            release();
            return nullptr;
        }
        growMarks(W2);
    }
    if (!anyTagZero(W2)) {
        release();
        return nullptr;
    }

    FillLists(W1);
    Coplanar = true;
    Build(W2, b, Tolerance);
    nCutVertices = W1->nVertices;
    if (FullCut) {
        ListePlans(root);
        nCutFaces = CutFacesMap(0, ShortFaces, nCutFaces, c);
        Plans.Free();
    } else {
        InOut(0, 0, root, c);
    }

    CObject3D* R = newResult(this, W1);
    // The pieces are classified by the tree of the whole of object 2: the tree of its touching
    // region cuts them where they cross its surface, but far from that region its planes bound
    // cells that hold no solid, and a piece there would be dropped or kept by chance.
    classifyWithWhole(W2, b);
    const bool wantInside = op == 1;
    int f = 0;
    if (R->Faces) {
        std::vector<char> inside;
        classifyAll(R, W1, c, inside);
        size_t k = 0;
        for (CElement<CShortFaceMap>* e = ShortFaces.first; e; e = e->next) {
            writeFace(R, f, e->data);
            if ((inside[k++] != 0) == wantInside) f++;
        }
        for (int i = 0; i < W1->nFaces; i++) {
            if (W1->Faces[i].tag != -1) continue;
            writeFace(R, f, W1->Faces[i]);
            if ((inside[k++] != 0) == wantInside) f++;
        }
    }
    FreeNode(root);
    root = nullptr;
    CObject3D* out = f > 0 ? finish(R, f, W1) : (ReleaseObject(R), nullptr);
    release();
    return out;
}

void CBSPVolumic::classifyAll(const CObject3D* R, const CObject3D* W1, float c, std::vector<char>& inside)
{
    // Each face's corners in R's vertices: the cut pieces in list order, then W1's untouched
    // faces.
    std::vector<int> corners;
    corners.reserve(3 * ((size_t)ShortFaces.count + (size_t)W1->nFaces));
    const auto piece = [&](int v0, int v1, int v2) {
        corners.push_back(v0);
        corners.push_back(v1);
        corners.push_back(v2);
    };
    for (CElement<CShortFaceMap>* e = ShortFaces.first; e; e = e->next) piece(e->data.v0, e->data.v1, e->data.v2);
    for (int i = 0; i < W1->nFaces; i++)
        if (W1->Faces[i].tag == -1) piece(W1->Faces[i].v0, W1->Faces[i].v1, W1->Faces[i].v2);
    PiecesInside(R->Vertices, corners.data(), (int)(corners.size() / 3), c, inside);
}

void CBSPVolumic::classifyWithWhole(CObject3D* W2, float b)
{
    Plans.Free();
    FreeNode(root);
    root = nullptr;
    for (int j = 0; j < W2->nFaces; j++) W2->Faces[j].tag = 0;
    Build(W2, b, Tolerance);
}

void CBSPVolumic::Boolean2Parts(CObject3D* obj1, CObject3D* obj2, int op, float b, float c, CObject3D** out,
                                CObject3D** out2)
{
    *out = nullptr;
    *out2 = nullptr;
    CObject3D* W1 = obj1->Duplicate2();
    CObject3D* W2 = solidOf(obj2)->Duplicate2();
    auto release = [&]() {
        ReleaseObject(W1);
        ReleaseObject(W2);
        EmptyLists();
        Plans.Free();
        FreeNode(root);
        root = nullptr;
    };
    W1->CalculateNormals(-1);
    W2->CalculateNormals(-1);
    W1->Calculate();
    W2->Calculate();
    if (W2->nFaces == 0) {
        release();
        return;
    }
    touchMark(W1, W2, true);
    if (!anyTagZero(W2)) {
        release();
        return;
    }
    FillLists(W1);
    Build(W2, b, Tolerance);
    if (!root) {
        release();
        return;
    }
    nCutVertices = W1->nVertices;
    if (FullCut) {
        ListePlans(root);
        nCutFaces = CutFacesMap(0, ShortFaces, nCutFaces, c);
        Plans.Free();
    } else {
        InOut(0, 0, root, c);
    }
    CObject3D* R1 = newResult(this, W1);
    CObject3D* R2 = newResult(this, W1);
    for (CObject3D* R : {R1, R2})
        for (int i = 0; i < R->nVertices; i++) R->Vertices[i].tag2 = i >= W1->nVertices ? 1 : 0;

    classifyWithWhole(W2, b);

    const bool wantInside = op == 1;
    int m = 0, t = 0;
    if (R1->Faces) {
        std::vector<char> inside;
        classifyAll(R1, W1, c, inside);
        size_t k = 0;
        for (CElement<CShortFaceMap>* e = ShortFaces.first; e; e = e->next) {
            writeFace(R1, m, e->data);
            if ((inside[k++] != 0) == wantInside) m++;
            else writeFace(R2, t++, e->data);
        }
        for (int i = 0; i < W1->nFaces; i++) {
            if (W1->Faces[i].tag != -1) continue;
            writeFace(R1, m, W1->Faces[i]);
            if ((inside[k++] != 0) == wantInside) m++;
            else writeFace(R2, t++, W1->Faces[i]);
        }
    }
    if (m > 0) {
        *out = finish(R1, m, W1);
        *out2 = finish(R2, t, W1);
    } else {
        ReleaseObject(R1);
        ReleaseObject(R2);
    }
    release();
}

bool CBSPVolumic::tagBoolean(CObject3D* obj1, CObject3D* obj2, float x)
{
    obj1->Calculate();
    obj2->Calculate();
    for (int j = 0; j < obj2->nFaces; j++) obj2->Faces[j].tag = 0;
    for (int i = 0; i < obj1->nFaces; i++) obj1->Faces[i].tag = 0;
    CObject3D* W2 = obj2->OptimizeMeshBoolean();
    if (W2) {
        Build(W2, x, Tolerance);
        ReleaseObject(W2);
    }
    for (int i = 0; i < obj1->nFaces; i++) {
        CFace& f = obj1->Faces[i];
        if (f.tag != 0) continue;
        int n = 0;
        for (int k = 0; k < 3; k++)
            if (Inside(obj1->Vertices[(&f.v0)[k]].Calc)) n++;
        f.tag = n == 0 ? -1 : 0;
    }
    FreeNode(root);
    root = nullptr;
    return true;
}

int CBSPVolumic::NumberOfPlanes(CObject3D* obj1, CObject3D* obj2, int, float b, float)
{
    CObject3D* W1 = obj1->Duplicate2();
    CObject3D* W2 = solidOf(obj2)->OptimizeMeshBoolean();
    int n = 0;
    if (W2) {
        W1->CalculateNormals(-1);
        W2->CalculateNormals(-1);
        W1->Calculate();
        W2->Calculate();
        if (W2->nFaces > 0) {
            touchMark(W1, W2, true);
            if (anyTagZero(W2)) {
                Build(W2, b, Tolerance);
                ListePlans(root);
                n = Plans.count;
                Plans.Free();
                FreeNode(root);
                root = nullptr;
            }
        }
    }
    ReleaseObject(W1);
    ReleaseObject(W2);
    return n;
}

CObject3D* tagosBoolean(CObject3D* obj1, CObject3D* obj2, int, float, float)
{
    CObject3D* W1 = obj1->Duplicate2();
    CObject3D* W2 = solidOf(obj2)->OptimizeMeshBoolean();
    if (!W2) {
        ReleaseObject(W1);
        return nullptr;
    }
    W1->CalculateNormals(-1);
    W2->CalculateNormals(-1);
    W1->Calculate();
    W2->Calculate();
    W2->SetF012Near();
    for (int j = 0; j < W2->nFaces; j++) W2->Faces[j].tag = -1;
    for (int i = 0; i < W1->nFaces; i++)
        for (int j = 0; j < W2->nFaces; j++) {
            CFace* fi = &W1->Faces[i];
            CFace* fj = &W2->Faces[j];
            if (CalcFacesCollisionTag(fi, fj, 1.0f) || CalcFacesCollision(fi, fj) || CalcFacesCollision(fj, fi))
                fj->tag = 0;
        }
    for (int j = 0; j < W2->nFaces; j++) {
        CFace& f = W2->Faces[j];
        if (f.tag >= 0) continue;
        int n = 0;
        for (int g : {f.f01, f.f12, f.f20})
            if (g >= 0 && g < W2->nFaces && W2->Faces[g].tag == 0) n++;
        if (n >= 2) f.tag = 0;
    }
    for (int j = 0; j < W2->nFaces; j++) W2->Faces[j].tag2 = W2->Faces[j].tag == 0 ? 1 : 0;
    ReleaseObject(W1);
    return W2;
}
