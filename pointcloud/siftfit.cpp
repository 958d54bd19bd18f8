/*
 * Aligns textured 3D objects by matching SIFT keypoints between their textures and turning the
 * matched pixels into world points through the faces' mapping coordinates. A SIFT fit makes grey
 * pictures, refreshes the world vertices, matches, then looks both pixels of a match up on the
 * surfaces. The point pairs give either a mean translation or, through ICP, a rotation with a
 * translation. Results go into the moving object's Coo and Rot, while the lookups read Calc, so
 * Calculate has to run between two fits. Batch calls work in sequence, and later fits start from
 * the poses left by earlier ones.
 */
#include "pointcloud/siftfit.h"

#include "pointcloud/objectfits.h"

#include "pointcloud/icpfit.h"
#include "pointcloud/reciprocal.h"
#include "pointcloud/sift.h"

#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "modelling/boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// While this hook is null every grey picture stays empty, so the SIFT fits find no matches and
// leave the objects where they are.
bool (*POINTCLOUD_TEXTURE_LOOKUP)(int slot, PointCloudTexture* texture) = nullptr;

namespace {

// The grey picture of the object's texture (the slot of its first face): (3 R + 6 G + B) / 10.
// False, with an empty picture, when the object has no face or the slot no texels.
bool greyTexture(CObject3D* object, ezsift::Image<unsigned char>& grey)
{
    grey.init(0, 0);
    if (!object || object->nFaces < 1 || !object->Faces || !POINTCLOUD_TEXTURE_LOOKUP) return false;
    PointCloudTexture t{nullptr, 0, 0};
    if (!POINTCLOUD_TEXTURE_LOOKUP(object->Faces[0].nT, &t) || !t.pixels || t.width < 1 || t.height < 1) return false;
    grey.init(t.width, t.height);
    for (size_t i = 0; i < (size_t)t.width * t.height; i++) {
        const unsigned char* p = t.pixels + 4 * i;
        // Texels are four bytes apart and the fourth is ignored. The weights add up to 10, so the
        // result cannot exceed 255: (200, 100, 50) gives (600 + 600 + 50) / 10 = 125.
        grey.data[i] = (unsigned char)((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
    return true;
}

// In each match r1 and c1 are pixels of fixedGrey, r2 and c2 pixels of movingGrey. The pictures
// are kept after matching because their sizes are needed to normalise those pixels.
struct Matched {
    ezsift::Image<unsigned char> fixedGrey, movingGrey;
    CList<ezsift::MatchPair> matches;
};

// Steps 1 and 2 of every fit: grey pictures, world positions, keypoints with descriptors and
// their matches (the fixed object's list first).
void matchObjects(CObject3D* moving, CObject3D* fixed, Matched& m)
{
    greyTexture(fixed, m.fixedGrey);
    greyTexture(moving, m.movingGrey);
    // The setting is process-wide, so it is made before both runs and the two pictures are
    // searched at the same scales.
    ezsift::double_original_image(true);
    moving->Calculate();
    fixed->Calculate();
    CList<ezsift::SiftKeypoint> kf, km;
    if (m.fixedGrey.data) ezsift::sift_cpu(m.fixedGrey, kf, true);
    if (m.movingGrey.data) ezsift::sift_cpu(m.movingGrey, km, true);
    ezsift::match_keypoints(kf, km, m.matches);
}

// Barycentric weights of P in the mapping triangle of face f; false outside it or for a
// triangle without area.
bool mappingWeights(const CObject3D* o, const CFace& f, float u, float v, float& b1, float& b2)
{
    const CVector2& a = o->Vertices[f.v0].Map;
    const CVector2& b = o->Vertices[f.v1].Map;
    const CVector2& c = o->Vertices[f.v2].Map;
    const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const float px = u - a.x, py = v - a.y;
    const float det = e1x * e2y - e1y * e2x;
    // Written as a negated comparison so that NaN is rejected along with zero. The sign of det
    // does not matter, since it cancels in the divisions and either winding works.
    if (!(std::fabs(det) > 0.0f) || !std::isfinite(det)) return false;
    // Cramer's rule; b1 belongs to v1, b2 to v2, and v0 gets the rest. With corners (0,0), (1,0),
    // (0,1) and P = (0.25, 0.5), det is 1, b1 = 0.25 and b2 = 0.5, leaving 0.25 for v0.
    b1 = (px * e2y - py * e2x) / det;
    b2 = (e1x * py - e1y * px) / det;
    // The small slack keeps points on an edge from being lost to rounding.
    const float tol = 1e-6f;
    return b1 >= -tol && b2 >= -tol && b1 + b2 <= 1.0f + tol;
}

CVector combine(const CVector& w0, const CVector& w1, const CVector& w2, float b1, float b2)
{
    CVector p;
    p.Init(w0.x + b1 * (w1.x - w0.x) + b2 * (w2.x - w0.x), w0.y + b1 * (w1.y - w0.y) + b2 * (w2.y - w0.y),
           w0.z + b1 * (w1.z - w0.z) + b2 * (w2.z - w0.z));
    return p;
}

// Squared distance from (u, v) to the centre of the face's mapping triangle; it is only compared,
// so no root is taken.
float centroidDistance2(const CObject3D* o, const CFace& f, float u, float v)
{
    const CVector2& a = o->Vertices[f.v0].Map;
    const CVector2& b = o->Vertices[f.v1].Map;
    const CVector2& c = o->Vertices[f.v2].Map;
    const float cu = (a.x + b.x + c.x) * 0.333333343f - u, cv = (a.y + b.y + c.y) * 0.333333343f - v;
    return cu * cu + cv * cv;
}

// The matched point pairs whose two lookups succeed, in match order.
struct Pairs {
    std::vector<float> moving, fixed;  // 3 floats a point
    int count = 0;
};

Pairs matchedPoints(CObject3D* moving, CObject3D* fixed, Matched& m)
{
    Pairs p;
    const float wm = (float)m.movingGrey.width, hm = (float)m.movingGrey.height;
    const float wf = (float)m.fixedGrey.width, hf = (float)m.fixedGrey.height;
    for (CElement<ezsift::MatchPair>* e = m.matches.first; e; e = e->next) {
        const ezsift::MatchPair& mp = e->data;
        CVector pm, pf;
        // Columns become u and rows v, without a flip: column 64 of a 256 pixel wide texture gives
        // u = 0.25. Both lookups come before either insert, so index i means the same match in
        // both arrays.
        if (!PointFromTexture(moving, (float)mp.c2 / wm, (float)mp.r2 / hm, pm)) continue;
        if (!PointFromTexture(fixed, (float)mp.c1 / wf, (float)mp.r1 / hf, pf)) continue;
        p.moving.insert(p.moving.end(), {pm.x, pm.y, pm.z});
        p.fixed.insert(p.fixed.end(), {pf.x, pf.y, pf.z});
        p.count++;
    }
    return p;
}

}  // namespace

// Picks the face whose mapping centre is nearest, the lower index winning a tie, and accepts it
// only if (u, v) lies inside that face. On false, point is left untouched.
bool PointFromTexture(CObject3D* object, float u, float v, CVector& point)
{
    int best = -1;
    float bestD = 100000.0f;
    for (int i = 0; i < object->nFaces; i++) {
        const float d = centroidDistance2(object, object->Faces[i], u, v);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best < 0) return false;
    const CFace& f = object->Faces[best];
    float b1, b2;
    if (!mappingWeights(object, f, u, v, b1, b2)) return false;
    point = combine(object->Vertices[f.v0].Calc, object->Vertices[f.v1].Calc, object->Vertices[f.v2].Calc, b1, b2);
    return true;
}

// Unlike PointFromTexture, only faces whose mapping bounds strictly enclose (u, v) compete for the
// nearest centre.
bool PointNormFromTexture(CObject3D* object, float u, float v, CVector& point, CVector& normal)
{
    int best = -1;
    float bestD = 100000.0f;
    for (int i = 0; i < object->nFaces; i++) {
        const CFace& f = object->Faces[i];
        float lo[2] = {1000.0f, 1000.0f}, hi[2] = {-1000.0f, -1000.0f};
        for (int k = 0; k < 3; k++) {
            const CVector2& m = object->Vertices[k == 0 ? f.v0 : (k == 1 ? f.v1 : f.v2)].Map;
            lo[0] = std::min(lo[0], m.x);
            lo[1] = std::min(lo[1], m.y);
            hi[0] = std::max(hi[0], m.x);
            hi[1] = std::max(hi[1], m.y);
        }
        if (!(u > lo[0] && u < hi[0] && v > lo[1] && v < hi[1])) continue;
        const float d = centroidDistance2(object, f, u, v);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best < 0) return false;
    const CFace& f = object->Faces[best];
    float b1, b2;
    if (!mappingWeights(object, f, u, v, b1, b2)) return false;
    const CVertex &a = object->Vertices[f.v0], &b = object->Vertices[f.v1], &c = object->Vertices[f.v2];
    point = combine(a.Calc, b.Calc, c.Calc, b1, b2);
    // The blend is not renormalised: halfway between (1,0,0) and (0,1,0) it is (0.5, 0.5, 0), of
    // length about 0.71.
    normal = combine(a.NormCalc, b.NormCalc, c.NormCalc, b1, b2);
    return true;
}

// Shifts the moving object by the mean of fixed minus moving over the pairs; x differences of 2
// and 4 move it by 3. Rotation is not touched.
void FitSift(CObject3D* moving, CObject3D* fixed)
{
    Matched m;
    matchObjects(moving, fixed, m);
    Pairs p = matchedPoints(moving, fixed, m);
    if (p.count == 0) return;
    CVector sum;
    sum.Init(0, 0, 0);
    for (int i = 0; i < p.count; i++) {
        sum.x += p.fixed[3 * i] - p.moving[3 * i];
        sum.y += p.fixed[3 * i + 1] - p.moving[3 * i + 1];
        sum.z += p.fixed[3 * i + 2] - p.moving[3 * i + 2];
    }
    const float inv = 1.0f / (float)p.count;
    moving->Coo.x += sum.x * inv;
    moving->Coo.y += sum.y * inv;
    moving->Coo.z += sum.z * inv;
}

// Measures the mean shift without applying it, and accepts it only if the matches spread widely
// over both textures. On false, offset is zero.
bool FitSift(CObject3D* moving, CObject3D* fixed, CVector& offset)
{
    offset.Init(0, 0, 0);
    Matched m;
    matchObjects(moving, fixed, m);
    const float rwm = ReciprocalNewton((float)m.movingGrey.width), rhm = ReciprocalNewton((float)m.movingGrey.height);
    const float rwf = ReciprocalNewton((float)m.fixedGrey.width), rhf = ReciprocalNewton((float)m.fixedGrey.height);
    // Coverage boxes of the matched keypoints in each texture, in normalised coordinates.
    float lo1[2] = {1, 1}, hi1[2] = {0, 0}, lo2[2] = {1, 1}, hi2[2] = {0, 0};
    CVector sum;
    sum.Init(0, 0, 0);
    int count = 0;
    for (CElement<ezsift::MatchPair>* e = m.matches.first; e; e = e->next) {
        const ezsift::MatchPair& mp = e->data;
        const float u1 = (float)mp.c1 * rwf, v1 = (float)mp.r1 * rhf;
        const float u2 = (float)mp.c2 * rwm, v2 = (float)mp.r2 * rhm;
        // The boxes grow before the lookups, so matches that miss the surface still count towards
        // coverage.
        lo1[0] = std::min(lo1[0], u1);
        hi1[0] = std::max(hi1[0], u1);
        lo1[1] = std::min(lo1[1], v1);
        hi1[1] = std::max(hi1[1], v1);
        lo2[0] = std::min(lo2[0], u2);
        hi2[0] = std::max(hi2[0], u2);
        lo2[1] = std::min(lo2[1], v2);
        hi2[1] = std::max(hi2[1], v2);
        CVector pm, pf;
        if (!PointFromTexture(moving, u2, v2, pm)) continue;
        if (!PointFromTexture(fixed, u1, v1, pf)) continue;
        sum.x += pf.x - pm.x;
        sum.y += pf.y - pm.y;
        sum.z += pf.z - pm.z;
        count++;
    }
    const float area1 = (hi1[0] - lo1[0]) * (hi1[1] - lo1[1]), area2 = (hi2[0] - lo2[0]) * (hi2[1] - lo2[1]);
    // Spans of 0.6 by 0.5 cover 0.30 and pass; 0.5 by 0.5 is exactly 0.25 and fails. The count
    // test is needed too: without matches the inverted starting boxes give (-1) * (-1) = 1, which
    // would pass.
    if (count == 0 || !(area1 > 0.25f) || !(area2 > 0.25f)) return false;
    const float inv = ReciprocalNewton((float)count);
    offset.Init(sum.x * inv, sum.y * inv, sum.z * inv);
    return true;
}

void FitSiftTF(CObject3D* moving, CObject3D* fixed)
{
    Matched m;
    matchObjects(moving, fixed, m);
    Pairs p = matchedPoints(moving, fixed, m);
    if (p.count == 0) return;
    // Each pass fits the points as the previous pass left them, so R and T are increments on top
    // of the current pose.
    for (int pass = 0; pass < 4; pass++) {
        CMatrix R, T;
        ICP_FIT_ARRAY(p.moving.data(), p.count, p.fixed.data(), p.count, R, T);
        const CMatrix M = R * T;
        for (int i = 0; i < p.count; i++) {
            float* q = &p.moving[3 * (size_t)i];
            const float x = q[0], y = q[1], z = q[2];
            // Points are row vectors, with the translation in row 3. The coordinates are copied
            // first because q is overwritten in place.
            for (int j = 0; j < 3; j++) q[j] = x * M.m[0][j] + y * M.m[1][j] + z * M.m[2][j] + M.m[3][j];
        }
        CMatrix pose;
        pose.Id();
        pose.RotationDegre(moving->Rot);
        pose.Translation(moving->Coo);
        // The increment is multiplied on the right, in the same order as M, so the object follows
        // its points. Coo and Rot are stored each pass because the next one rebuilds the pose from
        // them.
        pose = pose * R * T;
        moving->Coo = pose.getTranslation();
        pose.EulersDegrees(&moving->Rot.x, &moving->Rot.y, &moving->Rot.z);
    }
}

void FitSiftSel(CObject3D** objects, int count, int index)
{
    if (!objects || index < 0 || index >= count || !objects[index]) return;
    CObject3D* O = objects[index];
    // World boxes need world positions: each object is brought up to date before its box.
    CVector mn, mx, mn2, mx2, sum, offset;
    O->Calculate();
    BoxCalc(O, mn, mx);
    sum.Init(0, 0, 0);
    int k = 0;
    for (int j = 0; j < count; j++) {
        if (j == index || !objects[j]) continue;
        objects[j]->Calculate();
        BoxCalc(objects[j], mn2, mx2);
        // The box test comes first to spare distant objects the costly keypoint search. O stays
        // put during the loop, so all offsets are measured from the same pose.
        if (_BoxBox(mn, mx, mn2, mx2) && FitSift(O, objects[j], offset)) {
            sum.x += offset.x;
            sum.y += offset.y;
            sum.z += offset.z;
            k++;
        }
    }
    if (k > 0) {
        // Dividing by k + 1 counts O itself as a zero offset: one neighbour at offset 10 moves it
        // by 5, two at 3 and 6 move it by 3.
        const float d = (float)(k + 1);
        O->Coo.x += sum.x / d;
        O->Coo.y += sum.y / d;
        O->Coo.z += sum.z / d;
    }
}

void FitSiftSelection(CObject3D** objects, int count, const int* selected)
{
    if (!objects || !selected) return;
    for (int i = 0; i < count; i++)
        if (selected[i]) FitSiftSel(objects, count, i);
}

// Fits each selected object to the selected one before it: for indices 2, 5, 7, object 5 is fitted
// to 2, then 7 to 5 in its new pose. Mode 0 uses ICP and mode 1 SIFT, with variant choosing
// between two forms of each. The result is 1 even when the arguments are rejected.
int ApplyFitPointCloudMisc(CObject3D** objects, int count, const int* selected, int mode, int variant)
{
    if ((mode != 0 && mode != 1) || !objects || !selected) return 1;
    std::vector<int> list;
    // Null entries are skipped, so the chain links across them; selections beyond the first 8192
    // are ignored.
    for (int i = 0; i < count && (int)list.size() < 8192; i++)
        if (selected[i] && objects[i]) list.push_back(i);
    for (size_t k = 1; k < list.size(); k++) {
        CObject3D *moving = objects[list[k]], *fixed = objects[list[k - 1]];
        if (mode == 0 && variant) ICP_FIT2(moving, fixed, 0.0f, 0.0f, 0.0f);
        else if (mode == 0) ICP_FIT(moving, fixed);
        else if (variant) FitSiftTF(moving, fixed);
        else FitSift(moving, fixed);
    }
    return 1;
}
