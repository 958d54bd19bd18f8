/*
 * Registers two overlapping scans with iterative closest point fits that look for a shift between
 * marked vertices. The usual path is to mark a region in tag2 (and in tag the vertices used by
 * faces), refresh the world values with Calculate, pack the chosen vertices into flat float
 * arrays, fit, and turn the shift into a new Coo. The plain fits use positions alone, while the
 * colour fits share gather and colourFit, which add normals and colours. Most entry points try
 * both directions or several regions and keep the result of smallest residual. The marks are
 * working state and can be overwritten on both objects, and ICP_FIT2_COLOR may move B instead of
 * A.
 */
#include "pointcloud/frustumfits.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/frustumtags.h"
#include "modelling/vertexcolours.h"
#include "core/messages.h"
#include "pointcloud/icp.h"
#include "pointcloud/icpfit.h"
#include "pointcloud/objectfits.h"
#include "mesh/vecops.h"
#include "modelling/simplify.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Refreshes the world positions as well, because selectedPoints reads Calc right afterwards.
void selectAll(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
    o->Calculate();
}

// Keeps the selection on the vertices whose world normal is near horizontal.
void keepWalls(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // For a unit normal, |y| < 0.3 means within about 17 degrees of horizontal. This only
        // removes marks, so it has to follow the tagging that sets them.
        if (v.tag2) v.tag2 = std::fabs(v.NormCalc.y) < 0.3f ? 1 : 0;
    }
}

std::vector<float> selectedPoints(CObject3D* o)
{
    // Three floats per point, so callers divide the size by 3; the result is empty when nothing is
    // marked.
    std::vector<float> p;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag2) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
    }
    return p;
}

float boxDiagonal(CObject3D* o)
{
    CVector mn, mx;
    BoxCalc(o, mn, mx);
    return vsub(mx, mn).Norme();
}

// One translation fit of T onto M: the residual and the translation.
float translateFit(const std::vector<float>& M, const std::vector<float>& T, bool avoidVertical, CVector& shift)
{
    // M is the fixed model and T the moving template, so shift carries T onto M. Swapping the two
    // reverses the sign of the answer.
    IcpPointTranslate icp(M.data(), (int)(M.size() / 3), 3);
    icp.iterationCap = 10;
    icp.trimToOverlap = true;
    if (avoidVertical) icp.setupAvoidDir(0.0f, 1.0f, 0.0f);
    Matrix R = Matrix::eye(3), t(3, 1);
    const float r = icp.fit(T.data(), (int)(T.size() / 3), R, t, -1.0f);
    shift = vmake(t(0, 0), t(1, 0), t(2, 0));
    return r;
}

// The region of a fit by type (see ICP_FIT_FRUSTUM); other types keep the marks as they are,
// with the world positions refreshed for them.
void selectRegion(CObject3D* A, CObject3D* B, int type)
{
    if (type == 0) {
        selectAll(A);
        selectAll(B);
    } else if (type == 1 || type == -1 || type == 2 || type == -2) {
        // Each object is marked against the other, so that both point sets come from the part they
        // share.
        TagObjectFromFrustum(A, B, 1.5f);
        TagObjectFromFrustum(B, A, 1.5f);
        if (type == 2 || type == -2) {
            keepWalls(A);
            keepWalls(B);
        }
    } else {
        A->Calculate();
        B->Calculate();
    }
}

}  // namespace

// With r1 = 0.02, t1 = (1, 0, 0) and r2 = 0.05 the move is (-1, 0, 0); with r2 = 0.01 it is t2.
CVector FrustumFitMove(float r1, CVector t1, float r2, CVector t2)
{
    // Fit 1 carries B onto A, so A moves the other way; fit 2 carries A onto B.
    return std::fabs(r1) < std::fabs(r2) ? vscale(t1, -1.0f) : t2;
}

void ICP_FIT_FRUSTUM(CObject3D* A, CObject3D* B, int type)
{
    selectRegion(A, B, type);
    // Both point sets are packed before any fit and A moves only at the end, so the two fits start
    // from the same positions and their residuals can be compared.
    const std::vector<float> TB = selectedPoints(B);
    const float diagonal = boxDiagonal(A);
    const std::vector<float> TA = selectedPoints(A);
    CVector t1, t2;
    const float r1 = translateFit(TA, TB, type >= 2, t1);
    const float r2 = translateFit(TB, TA, type >= 2, t2);
    const CVector v = FrustumFitMove(r1, t1, r2, t2);
    // A negative type applies the shift whatever its length. Otherwise, with a diagonal of 12, a
    // shift of length 1.5 is applied and one of 2.5 dropped; a length that is not a number fails
    // the test too.
    if (type < 0 || v.Norme() < 0.16666667f * diagonal) A->Coo = vadd(A->Coo, v);
}

void ICP_FIT2_FRUSTUM(CObject3D* A, CObject3D* B, bool allSelected, bool limitDistance)
{
    Intensity(A);
    Intensity(B);
    // The position in this table is the trial number k, which also settles ties, so reordering it
    // can change the winner.
    int (*const tagger[4])(CObject3D*, CObject3D*, float) = {TagObjectFromFrustum, TagObjectFromForm,
                                                             TagObjectFromForm2, TagObjectFromForm3};
    float residual[4];
    Matrix R[4] = {Matrix::eye(3), Matrix::eye(3), Matrix::eye(3), Matrix::eye(3)};
    Matrix t[4] = {Matrix(3, 1), Matrix(3, 1), Matrix(3, 1), Matrix(3, 1)};
    // tag separates the vertices that faces use from loose ones, which points() leaves out even
    // when they are selected.
    auto tagFaceVertices = [](CObject3D* o) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            o->Vertices[F.v0].tag = o->Vertices[F.v1].tag = o->Vertices[F.v2].tag = 1;
        }
    };
    auto points = [](CObject3D* o) {
        std::vector<float> p;
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            if (v.tag && v.tag2 == 1) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
        }
        return p;
    };
    for (int k = 0; k < 4; k++) {
        tagger[k](A, B, 1.0f);
        tagger[k](B, A, 1.0f);
        tagFaceVertices(B);
        // This widens B's set only; A's points still depend on the marks of trial k.
        if (allSelected)
            for (int i = 0; i < B->nVertices; i++) B->Vertices[i].tag2 = 1;
        if (limitDistance) {
            // The range is measured over all face vertices of B, selected or not, in local
            // coordinates. With distances from 2 to 10 the limit is 6, so a vertex at 7 loses its
            // mark. The step follows allSelected, which would otherwise set the marks again.
            float dmin = 100000.0f, dmax = 0.0f;
            for (int i = 0; i < B->nVertices; i++) {
                if (!B->Vertices[i].tag) continue;
                const float d = B->Vertices[i].Stok.Norme();
                dmin = std::fmin(dmin, d);
                dmax = std::fmax(dmax, d);
            }
            for (int i = 0; i < B->nVertices; i++) {
                CVertex& v = B->Vertices[i];
                if (v.tag && v.Stok.Norme() > (dmin + dmax) * 0.5f) v.tag2 = 0;
            }
        }
        tagFaceVertices(A);
        // points() reads Calc, so both objects are recalculated before packing.
        A->Calculate();
        B->Calculate();
        const std::vector<float> M = points(A), T = points(B);
        IcpPointTranslate icp(M.data(), (int)(M.size() / 3), 3);
        // Each trial writes its own R and t, since the winner is known only after the loop.
        residual[k] = icp.fit(T.data(), (int)(T.size() / 3), R[k], t[k], -1.0f);
        // A trial that selected too few points to fit would win with its residual of 0.
        if (T.size() / 3 < 5 || !icp.modelTree || icp.failure) residual[k] = INFINITY;
    }
    // Only order[0] is used below. The strict comparison keeps the lower trial on equal residuals,
    // and a rejected trial, at INFINITY, goes behind every finite one.
    int order[4] = {0, 1, 2, 3};
    for (int p = 0; p < 4; p++)
        for (int q = p + 1; q < 4; q++)
            if (residual[order[p]] > residual[order[q]]) std::swap(order[p], order[q]);
    CMatrix Rr, Tn;
    FitterMatrices(R[order[0]], t[order[0]], Rr, Tn);
    // Only the position is taken from the product, so A's Rot is unchanged.
    A->Coo = (ObjectPlacement(A) * Rr * Tn).getTranslation();
}

CObject3D* ICP_FIT2_FRUSTUM_REDUCE(CObject3D* A, CObject3D* B)
{
    // A copy already in Child is used as it is, so later changes to the object's mesh do not reach
    // the fit while that copy stays there.
    if (!A->Child) A->Child = ReduceSimplyfierEdges(A, 50);
    if (!B->Child) B->Child = ReduceSimplyfierEdges(B, 50);
    // A reduction that fails leaves nothing to fit.
    if (!A->Child || !B->Child) return A->Child;
    // The fit moves the copy, so it must start from A's current pose; a copy kept from an earlier
    // call still has the pose of that call.
    A->Child->Coo = A->Coo;
    A->Child->Rot = A->Rot;
    ICP_FIT2_FRUSTUM(A->Child, B->Child, true, false);
    A->Coo = A->Child->Coo;
    A->Rot = A->Child->Rot;
    // The caller receives the pointer still held in A->Child, not a separate object.
    return A->Child;
}

namespace {

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One colour fit by translation of the template records (position, normal, colour: 9 floats)
// onto the model (positions, their normals and colours); false without normals (fewer than 5
// model points), else the residual and the translation.
bool colourFit(const std::vector<float>& model, const std::vector<float>& normals, const std::vector<float>& colours,
               const std::vector<float>& records, int steps, float& residual, CVector& shift)
{
    // normals and colours must hold as many triples as model, in the same vertex order: the copies
    // below take their length from those arrays, not from n.
    const int n = (int)(model.size() / 3);
    IcpPointTransformationRGB icp(model.data(), n, 3);
    // Called for the array it returns; the computed values are overwritten at once with the
    // normals from the mesh.
    icp.normals = icp.computeNormals(-1, 5.0f);
    // Both early returns leave residual and shift untouched, so a caller must check the result
    // before using them.
    if (!icp.normals) return false;
    std::memcpy(icp.normals, normals.data(), sizeof(float) * normals.size());
    icp.modelColours = (float*)std::malloc(sizeof(float) * colours.size());
    if (!icp.modelColours) return false;
    std::memcpy(icp.modelColours, colours.data(), sizeof(float) * colours.size());
    icp.translationOnly = true;
    icp.iterationCap = steps;
    Matrix R = Matrix::eye(3), t(3, 1);
    // A template record has nine floats where a model point has three, hence the different
    // divisors.
    residual = icp.fit(records.data(), (int)(records.size() / 9), R, t, -1.0f);
    shift = vmake(t(0, 0), t(1, 0), t(2, 0));
    return true;
}

// Model arrays and template records of the vertices that pass `take`, world or local values.
template <class Take>
void gather(CObject3D* o, bool world, Take take, std::vector<float>* points, std::vector<float>* normals,
            std::vector<float>* colours, std::vector<float>* records)
{
    // The requested arrays grow together, one entry per accepted vertex, so the same position in
    // each refers to the same vertex. A null pointer skips that array.
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (!take(v)) continue;
        // The world values are current only after Calculate; the local ones do not depend on the
        // pose.
        const CVector& p = world ? v.Calc : v.Stok;
        const CVector& n = world ? v.NormCalc : v.Norm;
        if (points) points->insert(points->end(), {p.x, p.y, p.z});
        if (normals) normals->insert(normals->end(), {n.x, n.y, n.z});
        if (colours) colours->insert(colours->end(), {v.Diffuse.r, v.Diffuse.g, v.Diffuse.b});
        if (records) records->insert(records->end(), {p.x, p.y, p.z, n.x, n.y, n.z, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b});
    }
}

// Both objects calculated, every vertex selected, tag 1 on the vertices used by faces.
void tagForColour(CObject3D* A, CObject3D* B)
{
    // Any earlier tag and tag2 marks on both objects are lost here, so the fits that call this
    // ignore a previous selection.
    for (CObject3D* o : {A, B}) {
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) {
            o->Vertices[i].tag = 0;
            o->Vertices[i].tag2 = 1;
        }
        for (int f = 0; f < o->nFaces; f++)
            for (CVertex* v : o->Faces[f].vp) v->tag = 1;
    }
}

}  // namespace

float ICP_FIT_COLOR_SIDE(CObject3D* A, CObject3D* B, CVector& out)
{
    // Set first, so that a failed fit or a dropped shift leaves a zero move.
    out = vmake(0, 0, 0);
    const float diagonal = boxDiagonal(A);
    A->Calculate();
    B->Calculate();
    auto take = [](const CVertex& v) { return v.tag2 != 0 && v.Diffuse.a > 0.1f; };
    std::vector<float> model, normals, colours, records;
    // B supplies the model and A the records, so the shift carries A towards B.
    gather(B, true, take, &model, &normals, &colours, nullptr);
    gather(A, true, take, nullptr, nullptr, nullptr, &records);
    float residual = 0.0f;
    CVector v;
    if (!colourFit(model, normals, colours, records, 10, residual, v)) return 0.0f;
    // A shift too large for the object, or not a number, is dropped.
    if (finite(v) && v.Norme() < 0.125f * diagonal) out = v;
    return residual;
}

void ICP_FIT_COLOR(CObject3D* A, CObject3D* B, int type)
{
    // Colours are refreshed before anything is gathered, because gather reads Diffuse, including
    // the alpha that decides which vertices take part.
    ColorieScale(A, 3);
    ColorieScale(B, 3);
    // Types -1 and -2 name regions in selectRegion but become 3 here, so they keep the existing
    // marks.
    selectRegion(A, B, type == 0 || type == 1 || type == 2 ? type : 3);
    CVector dA, dB;
    const float s1 = ICP_FIT_COLOR_SIDE(A, B, dA);
    const float s2 = ICP_FIT_COLOR_SIDE(B, A, dB);
    // dB carries B onto A, so A takes the opposite move: with s1 = 0.3, s2 = 0.2 and dB = (0.1, 0,
    // 0), A's x falls by 0.1.
    A->Coo = std::fabs(s1) < std::fabs(s2) ? vadd(A->Coo, dA) : vsub(A->Coo, dB);
}

float ICP_FIT2_COLOR_TR(CObject3D* A, CObject3D* B, float, float, float)
{
    tagForColour(A, B);
    std::vector<float> model, normals, colours, records;
    // Local coordinates leave both poses out of the fit, so its shift lines the objects up only if
    // they share a pose, which ICP_FIT2_COLOR arranges beforehand.
    gather(B, false, [](const CVertex& v) { return v.tag != 0 && v.Diffuse.a > 0.1f; }, &model, &normals, &colours, nullptr);
    gather(A, false, [](const CVertex& v) { return v.tag != 0 && v.tag2 == 1 && v.Diffuse.a > 0.1f; }, nullptr, nullptr,
           nullptr, &records);
    float s = 0.0f;
    CVector t;
    if (!colourFit(model, normals, colours, records, 100, s, t)) return 0.0f;
    CMatrix T;
    T.Id();
    T.Translation(t.x, t.y, t.z);
    // T has no rotation, so the angles read back describe the orientation A already had, though
    // possibly as a different triple.
    const CMatrix N = ObjectPlacement(A) * T;
    N.EulersDegrees(&A->Rot.x, &A->Rot.y, &A->Rot.z);
    const CVector p = N.getTranslation();
    if (finite(p)) A->Coo = p;
    return s;
}

void ICP_FIT2_COLOR_TR_Z(CObject3D* A, CObject3D* B, float, float, float)
{
    // This also recalculates the world positions, so repeated calls each continue from where the
    // last one left the object.
    tagForColour(A, B);
    auto take = [](const CVertex& v) { return v.tag != 0 && v.Diffuse.a > 0.1f; };
    std::vector<float> model, normals, colours, records;
    gather(B, true, take, &model, &normals, &colours, nullptr);
    gather(A, true, take, nullptr, nullptr, nullptr, &records);
    float s = 0.0f;
    CVector t;
    // colourFit has to come first in the condition, since it is what fills t.
    if (colourFit(model, normals, colours, records, 50, s, t) && finite(t)) A->Coo = vadd(A->Coo, t);
}

int ICP_FIT2_COLOR(CObject3D* A, CObject3D* B, float x, float y, float z)
{
    const CVector P0 = B->Coo;
    A->Coo = P0;
    A->Rot = B->Rot;
    ColorieScale(A, 3);
    ColorieScale(B, 3);
    const float a = ICP_FIT2_COLOR_TR(A, B, x, y, z);
    const CVector PA = A->Coo, PB = B->Coo;
    // The second fit moves B from the common pose, so A must be back at P0; left at PA, both
    // objects would have moved and the offset would count twice.
    A->Coo = P0;
    const float b = ICP_FIT2_COLOR_TR(B, A, x, y, z);
    // With a = 0.4 and b = 0.3 this returns 1: A stays at P0 and B keeps its move. With the values
    // exchanged, both positions are restored to those after the first fit.
    if (std::fabs(a) >= std::fabs(b)) return 1;
    A->Coo = PA;
    B->Coo = PB;
    return 0;
}

void ICP_FIT2_COLOR_TR_SCALING(CObject3D* A, CObject3D* B, float x, float y, float z, int i, int n)
{
    // Each step i covers four quarters of 1/n: for n = 2 and i = 1, c is 0.125 and the reports are
    // 0.5, 0.625, 0.75 and 0.875. An n of 0 or less reports 0 instead of dividing by zero.
    const float c = n > 0 ? 1.0f / (4.0f * (float)n) : 0.0f;
    auto progress = [](float value) {
        // The progress callback is optional, so it is tested before each call.
        if (SetValueProgressBar) SetValueProgressBar(value);
    };
    progress(4 * i * c);
    const int r = ICP_FIT2_COLOR(A, B, x, y, z);
    progress((4 * i + 1) * c);
    // m is the object that ICP_FIT2_COLOR moved; the refinements go on moving it while f stays
    // fixed.
    CObject3D* m = r == 1 ? B : A;
    CObject3D* f = r == 1 ? A : B;
    // The level 3 colours set by ICP_FIT2_COLOR are still in place for this first refinement.
    ICP_FIT2_COLOR_TR_Z(m, f, x, y, z);
    progress((4 * i + 2) * c);
    // Both objects change level together, because the fit works on the colours of both.
    ColorieScale(A, 2);
    ColorieScale(B, 2);
    ICP_FIT2_COLOR_TR_Z(m, f, x, y, z);
    progress((4 * i + 3) * c);
    ColorieScale(A, 1);
    ColorieScale(B, 1);
    ICP_FIT2_COLOR_TR_Z(m, f, x, y, z);
}
