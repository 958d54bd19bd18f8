/*
 * Estimates the transform that carries one mesh towards another from nearest-vertex pairs, and
 * moves an object by it. Tags are the working memory: they decide which vertices may pair, pair()
 * leaves displacements in Stok2 and weights in coef, and transformOf() turns those two into a
 * matrix. Distances and box tests read Calc, so Calculate() has to follow a change of Stok before
 * the next measurement. The fits overwrite tags on the objects they are given, even where they
 * work on copies.
 */
#include "pointcloud/affinefits.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "pointcloud/objectfits.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Both boxes of a test are widened by it, so the gap it bridges is twice its value. The refined
// fit raises it while flagging faces and then puts it back to 0, since a value left behind would
// widen the boxes of later calls.
float K_CFCK = 0.0f;

namespace {

void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Face tags 1 on the faces with at least two missing edge neighbours.
void tagDangling(CObject3D* o)
{
    // The neighbour indices must be current before they are counted; a negative one is an open
    // edge. With f01 = -1, f12 = 7 and f20 = -1 the sum is 2 and the face is tagged 1; one open
    // edge alone gives 0.
    o->SetF012();
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        o->Faces[f].tag = (F.f01 < 0) + (F.f12 < 0) + (F.f20 < 0) >= 2 ? 1 : 0;
    }
}

// Pairs every source vertex with the nearest target vertex of the same tag (squared distance
// below 1000000, the first among equals): displacement in Stok2, weight in coef (0 unpaired).
// Paired target vertices take tag `used` when it is not 0.
void pair(CObject3D* S, CObject3D* T, int used, float insideWeight)
{
    // Source vertices choose in index order. Once `used` has replaced a target's tag, later source
    // vertices no longer match it and take another or stay unpaired, so the pairing depends on the
    // vertex order.
    for (int i = 0; i < S->nVertices; i++) {
        CVertex& v = S->Vertices[i];
        float best = 1000000.0f;
        int bj = -1;
        for (int j = 0; j < T->nVertices; j++) {
            if (T->Vertices[j].tag != v.tag) continue;
            const float d = vdist2(v.Calc, T->Vertices[j].Calc);
            if (d < best) {
                best = d;
                bj = j;
            }
        }
        if (bj < 0) {
            v.Stok2 = vmake(0, 0, 0);
            v.coef = 0.0f;
            continue;
        }
        v.Stok2 = vsub(T->Vertices[bj].Calc, v.Calc);
        v.coef = v.tag == 1 ? insideWeight : 1.0f;
        if (used) T->Vertices[bj].tag = used;
    }
}

// The rotation part (inverse of the eigenvectors of the weighted covariance of the
// displacements) followed by their weighted mean; the identity when nothing is paired.
CMatrix transformOf(CObject3D* S, int up)
{
    double sw = 0, D[3] = {0, 0, 0};
    for (int i = 0; i < S->nVertices; i++) {
        const CVertex& v = S->Vertices[i];
        if (v.coef <= 0.0f) continue;
        sw += v.coef;
        D[0] += v.coef * v.Stok2.x;
        D[1] += v.coef * v.Stok2.y;
        D[2] += v.coef * v.Stok2.z;
    }
    CMatrix I;
    I.Id();
    // Nothing paired: no covariance to diagonalise.
    if (sw <= SMALLF) return I;
    // The mean comes first because the covariance is of deviations from it. A displacement common
    // to the pairs, say (2, 0, 0), leaves C at zero and goes wholly into the translation.
    for (double& d : D) d /= sw;
    double C[3][3] = {};
    for (int i = 0; i < S->nVertices; i++) {
        const CVertex& v = S->Vertices[i];
        if (v.coef <= 0.0f) continue;
        double d[3] = {v.Stok2.x - D[0], v.Stok2.y - D[1], v.Stok2.z - D[2]};
        // Row and column 1 of C stay zero in the up variant, but D[1] still enters the
        // translation.
        if (up) d[1] = 0.0;
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) C[a][b] += v.coef * d[a] * d[b];
    }
    CMatrix Cm;
    Cm.Id();
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) Cm.m[a][b] = (float)(C[a][b] / sw);
    const CMatrix E = JacobiNew(Cm);
    CMatrix T;
    T.Id();
    T.Translation((float)D[0], (float)D[1], (float)D[2]);
    // The left factor acts first, as in R1 * T2 below: the turn about the origin, then the shift.
    return E.Inverse4x4() * T;
}

void faceBox(const CFace& f, float scale, CVector& mn, CVector& mx)
{
    // The starting bounds are inside out so that the first corner replaces them, which holds for
    // coordinates within 10000 of the origin.
    mn.Init(10000, 10000, 10000);
    mx.Init(-10000, -10000, -10000);
    for (CVertex* v : f.vp) {
        mn.Init(std::fmin(mn.x, v->Calc.x), std::fmin(mn.y, v->Calc.y), std::fmin(mn.z, v->Calc.z));
        mx.Init(std::fmax(mx.x, v->Calc.x), std::fmax(mx.y, v->Calc.y), std::fmax(mx.z, v->Calc.z));
    }
    // Scaling about the centre grows or shrinks the box in place, and the margin is added
    // afterwards, unscaled. Corners from x = 0 to 2 with scale 1.5 and no margin give -0.5 to 2.5.
    const CVector c = vscale(vadd(mn, mx), 0.5f);
    mn = vsub(vadd(c, vscale(vsub(mn, c), scale)), vmake(K_CFCK, K_CFCK, K_CFCK));
    mx = vadd(vadd(c, vscale(vsub(mx, c), scale)), vmake(K_CFCK, K_CFCK, K_CFCK));
}

// Face tags 1 on both sides for every colliding pair of faces, 0 elsewhere.
void tagOverlap(CObject3D* S, CObject3D* G)
{
    for (int f = 0; f < S->nFaces; f++) S->Faces[f].tag = 0;
    for (int f = 0; f < G->nFaces; f++) G->Faces[f].tag = 0;
    for (int a = 0; a < S->nFaces; a++)
        for (int b = 0; b < G->nFaces; b++)
            if (CalcFacesCollisionK(&S->Faces[a], &G->Faces[b], 1.5f)) S->Faces[a].tag = G->Faces[b].tag = 1;
}

bool collidesWithNone(CFace* f, CObject3D* T, float scale)
{
    for (int b = 0; b < T->nFaces; b++)
        if (CalcFacesCollisionK(f, &T->Faces[b], scale)) return false;
    return true;
}

}  // namespace

int TagWithNeartoNear(CObject3D* A)
{
    if (A->nFaces <= 0) return -1;
    A->SetF012();
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].tag = 0;
    int best = -1, bestCount = 0;
    // Labels start at 1 because 0 means not yet reached. Each pass relies on the flood giving its
    // seed the label j; otherwise the same seed would be found again and the loop would not end.
    for (int j = 1;; j++) {
        int seed = -1;
        for (int f = 0; f < A->nFaces && seed < 0; f++)
            if (A->Faces[f].tag == 0) seed = f;
        if (seed < 0) break;
        A->TagCloseToCloseFaces2(seed, seed, j);
        int count = 0;
        for (int f = 0; f < A->nFaces; f++) count += A->Faces[f].tag == j;
        if (count > bestCount) {
            bestCount = count;
            best = j;
        }
    }
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = 0;
    for (int f = 0; f < A->nFaces; f++) {
        CFace& F = A->Faces[f];
        // Only the low 16 bits of the label fit in tag3; the return value is the full label.
        F.tag3 = (short)(F.tag & 0xFFFF);
        if (F.tag == best) F.p0->tag = F.p1->tag = F.p2->tag = 1;
    }
    return best;
}

CObject3D* Cleaner(CObject3D* A)
{
    // The face tags of A are overwritten here, and the object returned belongs to the caller in
    // both cases.
    tagDangling(A);
    CObject3D* r = A->DuplicateSelected2(0);
    return r ? r : A->Duplicate2();
}

bool _BoxBoxK(CVector& min1, CVector& max1, CVector& min2, CVector& max2)
{
    return !(max1.x < min2.x || min1.x > max2.x || max1.y < min2.y || min1.y > max2.y || max1.z < min2.z ||
             min1.z > max2.z);
}

// Compares axis-aligned boxes, not triangles, so faces that merely pass close can count as
// colliding. With scale 1 and K_CFCK = 0.5, a face ending at x = 1 and one starting at x = 2 both
// reach 1.5 and overlap on that axis.
bool CalcFacesCollisionK(CFace* a, CFace* b, float scale)
{
    CVector amn, amx, bmn, bmx;
    faceBox(*a, scale, amn, amx);
    faceBox(*b, scale, bmn, bmx);
    return amx.x >= bmn.x && amn.x <= bmx.x && amx.y >= bmn.y && amn.y <= bmx.y && amx.z >= bmn.z && amn.z <= bmx.z;
}

CMatrix AffineTransformPointCloudBasic(CObject3D* source, CObject3D* target, int up)
{
    source->Calculate();
    target->Calculate();
    // Equal tags let any source vertex pair with any target vertex at first; a taken target then
    // gets tag 1 and leaves the pool. With three source vertices and two targets, the third source
    // vertex gets weight 0.
    for (CObject3D* o : {source, target}) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    }
    pair(source, target, 1, 1.0f);
    return transformOf(source, up);
}

CMatrix AffineTransformPointCloud(CObject3D* source, CObject3D* target, int up)
{
    tagDangling(source);
    CObject3D* S = source->DuplicateSelected2(0);
    if (!S) S = source->Duplicate2();
    tagDangling(target);
    CObject3D* G = target->DuplicateSelected2(0);
    if (!G) G = target->Duplicate2();
    // This is a squared length, and edges of almost no length are skipped so that they cannot
    // bring the margin to zero. Without a usable edge L is sqrt(10000) = 100.
    float shortest = 10000.0f;
    for (int f = 0; f < G->nFaces; f++) {
        const CFace& F = G->Faces[f];
        const CVector* c[3] = {&F.p0->Stok, &F.p1->Stok, &F.p2->Stok};
        for (int k = 0; k < 3; k++) {
            const float d = vdist2(*c[k], *c[(k + 1) % 3]);
            if (d > SMALLF && d < shortest) shortest = d;
        }
    }
    const float L = std::sqrt(shortest);
    S->Calculate();
    G->Calculate();
    // Without the up variant Gp is G itself, so it is released further down only when it is a
    // separate object.
    CObject3D* Gp = G;
    if (up) {
        tagOverlap(S, G);
        CVector mn = vmake(10000, 10000, 10000), mx = vmake(-10000, -10000, -10000);
        for (int f = 0; f < G->nFaces; f++)
            if (G->Faces[f].tag)
                for (CVertex* v : G->Faces[f].vp) {
                    mn.Init(std::fmin(mn.x, v->Stok.x), std::fmin(mn.y, v->Stok.y), std::fmin(mn.z, v->Stok.z));
                    mx.Init(std::fmax(mx.x, v->Stok.x), std::fmax(mx.y, v->Stok.y), std::fmax(mx.z, v->Stok.z));
                }
        const CVector c = vscale(vadd(mn, mx), 0.5f);
        Gp = G->Duplicate2();
        for (float angle : {50.0f, -50.0f}) {
            CObject3D* part = G->DuplicateSelected2(1);
            // No overlap means nothing to turn. The box above is then still inside out, but its
            // centre is not used.
            if (!part) break;
            CMatrix M;
            M.Id();
            // Shifting the centre to the origin and back makes the part turn about the middle of
            // the overlap; R holds the same turn without the shifts.
            M.Translation(-c.x, -c.y, -c.z);
            M.RotationDegre(0, angle, 0);
            M.Translation(c.x, c.y, c.z);
            CMatrix R;
            R.Id();
            R.RotationDegre(0, angle, 0);
            part->Apply(M, R);
            Gp->Add(part);
            release(part);
        }
    }
    S->Calculate();
    Gp->Calculate();
    // The tags are computed again because Gp may now hold turned faces that the first test did not
    // see.
    tagOverlap(S, Gp);
    for (CObject3D* o : {S, Gp}) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag)
                for (CVertex* v : o->Faces[f].vp) v->tag = 1;
    }
    // Tag 2 matches neither group of source vertices, so a target is paired once. The weight of
    // overlap pairs is 15 * 1 + 1 = 16 in the up variant and 1 otherwise.
    pair(S, Gp, 2, 15.0f * (up != 0) + 1.0f);
    const CMatrix R1 = transformOf(S, up);
    for (int i = 0; i < S->nVertices; i++) S->Vertices[i].Stok = vmulPoint(S->Vertices[i].Stok, R1);
    S->Calculate();
    if (Gp != G) release(Gp);
    // Second pass on the translation: overlap vertices of S against every vertex of G.
    for (int i = 0; i < G->nVertices; i++) G->Vertices[i].tag = 0;
    double sw = 0, D[3] = {0, 0, 0};
    for (int i = 0; i < S->nVertices; i++) {
        CVertex& v = S->Vertices[i];
        // pair() changed tags on the target only, so S still carries its overlap tags. Here a
        // vertex of G may serve several vertices of S, and with no pairs T2 stays the identity.
        if (v.tag != 1) continue;
        float best = 1000000.0f;
        int bj = -1;
        for (int j = 0; j < G->nVertices; j++) {
            const float d = vdist2(v.Calc, G->Vertices[j].Calc);
            if (d < best) {
                best = d;
                bj = j;
            }
        }
        if (bj < 0) continue;
        const CVector d = vsub(G->Vertices[bj].Calc, v.Calc);
        sw += 1;
        D[0] += d.x;
        D[1] += d.y;
        D[2] += d.z;
    }
    CMatrix T2;
    T2.Id();
    if (sw > SMALLF) T2.Translation((float)(D[0] / sw), (float)(D[1] / sw), (float)(D[2] / sw));
    release(S);
    const CMatrix result = R1 * T2;
    release(G);
    if (up) {
        target->Calculate();
        source->Calculate();
        // A face is flagged if it meets nothing in either of two tests: where it stands, with a
        // small margin, or after the fit, with a shrunken box and a margin of L.
        K_CFCK = 0.25f * L;
        for (int f = 0; f < source->nFaces; f++) source->Faces[f].tag2 = 0;
        for (int f = 0; f < source->nFaces; f++)
            if (collidesWithNone(&source->Faces[f], target, 1.5f)) source->Faces[f].tag2 = 1;
        // Only Calc is moved, for the second test; Stok keeps the source's shape, and the next
        // Calculate() brings Calc back.
        for (int i = 0; i < source->nVertices; i++) source->Vertices[i].Calc = vmulPoint(source->Vertices[i].Calc, result);
        K_CFCK = L;
        for (int f = 0; f < source->nFaces; f++)
            if (collidesWithNone(&source->Faces[f], target, 0.1f)) source->Faces[f].tag2 = 1;
        K_CFCK = 0.0f;
        source->SetF012Near();
        for (int ring = 0; ring < 5; ring++) {
            // Each ring is collected in tag before it is added to tag2; writing to tag2 directly
            // would let the flag run on within one pass. One flagged face in a long strip becomes
            // 1 + 2 * 5 = 11.
            for (int f = 0; f < source->nFaces; f++) source->Faces[f].tag = 0;
            for (int f = 0; f < source->nFaces; f++) {
                const CFace& F = source->Faces[f];
                if (!F.tag2) continue;
                for (int g : {F.f01, F.f12, F.f20})
                    if (g >= 0 && g < source->nFaces) source->Faces[g].tag = 1;
            }
            for (int f = 0; f < source->nFaces; f++)
                if (source->Faces[f].tag) source->Faces[f].tag2 = 1;
        }
    }
    return result;
}

void MakeAffineTransformFit(CObject3D* moving, CObject3D* fixed)
{
    const CMatrix P = ObjectPlacement(moving);
    // The object with fewer faces is the source; with equal counts it is the fixed one. A fit
    // computed from the fixed object runs the wrong way for the moving one, hence the inverse.
    const CMatrix N = moving->nFaces < fixed->nFaces ? AffineTransformPointCloudBasic(moving, fixed, 0) * P
                                                      : AffineTransformPointCloudBasic(fixed, moving, 0).Inverse4x4() * P;
    N.EulersDegrees(&moving->Rot.x, &moving->Rot.y, &moving->Rot.z);
    moving->Coo = N.getTranslation();
}

void MakeAffineTransformFitRotateUp(CObject3D* moving, CObject3D* fixed)
{
    const CMatrix R = moving->nFaces < fixed->nFaces ? AffineTransformPointCloud(moving, fixed, 1)
                                                      : AffineTransformPointCloud(fixed, moving, 1).Inverse4x4();
    // The fit goes into the vertices and leaves Coo and Rot alone, so the normals have to be
    // rebuilt. The tag2 flags land on whichever object served as source, which may be the fixed
    // one.
    for (int i = 0; i < moving->nVertices; i++) moving->Vertices[i].Stok = vmulPoint(moving->Vertices[i].Stok, R);
    moving->CalculateNormals(-1);
}
