// Tagging by frustum and normal, selection growing, flat-drawing keyword (see frustumtags.h).
#include "modelling/frustumtags.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Steps shared by the taggers: world positions, vertex tags and marks cleared, then the faces
// that pass get their vertices marked.
template <class Pass>
int tagFaces(CObject3D* a, CObject3D* b, Pass pass)
{
    // World positions come first because the frustum test passed in as pass reads the Calc of the
    // corners.
    a->Calculate();
    b->Calculate();
    for (int v = 0; v < a->nVertices; v++) a->Vertices[v].tag = a->Vertices[v].tag2 = 0;
    int count = 0;
    for (int f = 0; f < a->nFaces; f++) {
        CFace& F = a->Faces[f];
        if (!pass(F)) continue;
        for (int v : {F.v0, F.v1, F.v2}) a->Vertices[v].tag2 = 1;
        // Counts faces that pass, not vertices: two faces sharing an edge add 2 here but mark four
        // vertices.
        count++;
    }
    return count;
}

void buildNeighbours(CObject3D* o, int welded)
{
    if (welded)
        o->SetF012Near();
    else
        o->SetF012();
}

const char KEYWORD[] = "DRAWFLAT";
// Length without the terminating zero; it must change together with KEYWORD, since the search and
// the removal both rely on it.
constexpr size_t KEYWORD_LENGTH = 8;

}  // namespace

void FrustumOfInterest(CObject3D* obj, CVector* frustum, float margin)
{
    obj->Calculate();
    for (int k = 0; k < 5; k++) frustum[k] = vmake(0, 0, 0);
    if (obj->nVertices == 0) return;
    CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
    for (int v = 0; v < obj->nVertices; v++) {
        vaccum(C, obj->Vertices[v].Calc);
        vaccum(N, obj->Vertices[v].NormCalc);
    }
    C = vscale(C, 1.0f / (float)obj->nVertices);
    N = vdirection(N);
    if (!(vdot(N, N) > 0.5f)) N = vmake(0, -1, 0);  // normals that cancel out: seen from above
    float R = 0;
    for (int v = 0; v < obj->nVertices; v++) R = std::fmax(R, std::sqrt(vdist2(obj->Vertices[v].Calc, C)));
    // With all vertices at one point, a radius of 1 keeps the viewpoint off the centre, so depth
    // below stays above zero.
    if (!(R > 0)) R = 1;
    const CVector E = vadd(C, vscale(N, R)), D = vscale(N, -1);
    CVector B0, B1;
    B0.Base(D, 0);
    B1.Base(D, 1);
    const float depth = vdot(vsub(C, E), D);
    // The bounds start at 0, the centre's own coordinates, so before the margin the rectangle
    // contains C even if every projection falls to one side.
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    for (int v = 0; v < obj->nVertices; v++) {
        const CVector d = vsub(obj->Vertices[v].Calc, E);
        const float along = vdot(d, D);
        if (!(along > 1e-6f * R)) continue;  // at or behind the viewpoint: no projection
        // Scaling by depth / along slides the point along its ray onto the plane through C. With R
        // = 2, depth is 2, and a vertex 1.5 sideways at along 3 lands 1 from the centre.
        const CVector q = vsub(vadd(E, vscale(d, depth / along)), C);
        u0 = std::fmin(u0, vdot(q, B0));
        u1 = std::fmax(u1, vdot(q, B0));
        v0 = std::fmin(v0, vdot(q, B1));
        v1 = std::fmax(v1, vdot(q, B1));
    }
    // The margin scales the half sizes about the middle: u from -1 to 3 with margin 1.5 gives cu
    // 1, hu 3, so -2 to 4.
    const float cu = (u0 + u1) / 2, cv = (v0 + v1) / 2, hu = (u1 - u0) / 2 * margin, hv = (v1 - v0) / 2 * margin;
    // The corners go round the rectangle, because InsideFrustum builds each side plane from two
    // consecutive ones.
    const float corner[4][2] = {{cu - hu, cv - hv}, {cu + hu, cv - hv}, {cu + hu, cv + hv}, {cu - hu, cv + hv}};
    frustum[0] = E;
    for (int k = 0; k < 4; k++) frustum[k + 1] = vadd(C, vadd(vscale(B0, corner[k][0]), vscale(B1, corner[k][1])));
}

bool InsideFrustum(CFace* face, CVector* frustum, float)
{
    const CVector& E = frustum[0];
    CVector mid = vmake(0, 0, 0);
    for (int k = 1; k <= 4; k++) vaccum(mid, frustum[k]);
    mid = vscale(mid, 0.25f);
    for (int k = 0; k < 4; k++) {
        CVector n = vcross(vsub(frustum[1 + k], E), vsub(frustum[1 + (k + 1) % 4], E));
        if (vdot(n, vsub(mid, E)) < 0) n = vscale(n, -1);  // facing the inside
        bool out = true;
        // A corner on the plane counts as inside. There is no far plane, so distance beyond the
        // rectangle excludes nothing.
        for (const CVertex* p : {face->p0, face->p1, face->p2}) out = out && vdot(n, vsub(p->Calc, E)) < 0;
        if (out) return false;
    }
    return true;
}

int TagObjectFromFrustum(CObject3D* a, CObject3D* b, float margin)
{
    CVector fr[5];
    // The margin takes effect here, in the size of the rectangle; InsideFrustum ignores its third
    // argument.
    FrustumOfInterest(b, fr, margin);
    return tagFaces(a, b, [&](CFace& F) { return InsideFrustum(&F, fr, 0); });
}

int TagObjectFromFrustumOnlyPlane(CObject3D* a, CObject3D* b, float margin)
{
    CVector fr[5];
    FrustumOfInterest(b, fr, margin);
    // The absolute value accepts faces turned up or down; for a unit normal, 0.7 is a tilt of
    // about 45 degrees from the y axis.
    return tagFaces(a, b, [&](CFace& F) { return InsideFrustum(&F, fr, 0) && std::fabs(F.Norm.y) > 0.7f; });
}

int TagObjectFromForm(CObject3D* a, CObject3D* b, float) { return tagFaces(a, b, [](CFace& F) { return std::fabs(F.Norm.y) > 0.7f; }); }

int TagObjectFromForm2(CObject3D* a, CObject3D* b, float)
{
    // Keeps steep and nearly level faces and drops slopes between: a normal y of 0.5 fails, 0.1
    // and -0.9 pass.
    return tagFaces(a, b, [](CFace& F) { return std::fabs(F.Norm.y) < 0.2f || std::fabs(F.Norm.y) > 0.8f; });
}

int TagObjectFromForm3(CObject3D* a, CObject3D* b, float) { return tagFaces(a, b, [](CFace& F) { return std::fabs(F.Norm.y) < 0.4f; }); }

CObject3D* CloseFaceGroups(CObject3D* obj, int welded)
{
    buildNeighbours(obj, welded);
    const int groups = obj->TagGroupCloseToClose();
    std::vector<char> marked((size_t)groups + 1, 0);
    // Selected groups are gathered before any is spread, so a group whose only selected face comes
    // last is still filled from its first face.
    for (int f = 0; f < obj->nFaces; f++)
        if (obj->Faces[f].tag2 && obj->Faces[f].tag > 0 && obj->Faces[f].tag <= groups) marked[(size_t)obj->Faces[f].tag] = 1;
    for (int f = 0; f < obj->nFaces; f++)
        if (obj->Faces[f].tag > 0 && obj->Faces[f].tag <= groups && marked[(size_t)obj->Faces[f].tag]) obj->Faces[f].tag2 = 1;
    obj->Modified = 1;
    return obj;
}

void CloseFaceForms(CObject3D* obj, int welded)
{
    buildNeighbours(obj, welded);
    // Another pass is needed when a face gains the mark after the scan has gone by its index.
    // Marks are only added, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (int f = 0; f < obj->nFaces; f++) {
            const CFace& F = obj->Faces[f];
            if (!F.tag2) continue;
            for (int h : {F.f01, F.f12, F.f20}) {
                if (h < 0 || h >= obj->nFaces || obj->Faces[h].tag2) continue;
                // The comparison is with the adjacent face, not the starting one, so the selection
                // can follow a gentle curve: steps of 30 degrees (0.87) pass, 40 degrees (0.77)
                // stop it.
                if (vdot(obj->Faces[h].Norm, F.Norm) > 0.8f) {
                    obj->Faces[h].tag2 = 1;
                    grew = true;
                }
            }
        }
    }
    obj->Modified = 1;
}

void ToggleDrawFlat(CObject3D* obj)
{
    // The key-name block of a morphed object stays in front, byte for byte.
    const size_t keep = obj->nKeys > 0 && obj->KeyNames ? (size_t)anim_stringlen(obj) + 1 : 0;
    const char* after = obj->KeyNames ? obj->KeyNames + keep : nullptr;
    std::string text = after ? std::string(after) : std::string();
    if (!obj->KeyNames || text.empty()) {
        text = std::string(KEYWORD) + "\n";
    } else {
        size_t at = std::string::npos;
        if (text.size() != KEYWORD_LENGTH)
            for (size_t i = 0; i + KEYWORD_LENGTH < text.size() && at == std::string::npos; i++)
                if (text.compare(i, KEYWORD_LENGTH, KEYWORD) == 0) at = i;
        // Takes the line break along with the keyword: "abc\nDRAWFLAT\n" becomes "abc\n".
        if (at != std::string::npos)
            text.erase(at, KEYWORD_LENGTH + 1);
        else
            text += std::string(KEYWORD) + "\n";
    }
    char* out = static_cast<char*>(std::malloc(keep + text.size() + 1));
    // If memory runs out, the object keeps its old text unchanged.
    if (!out) return;
    if (keep) std::memcpy(out, obj->KeyNames, keep);
    std::memcpy(out + keep, text.c_str(), text.size() + 1);
    // The old block is released only after its key names have been copied out of it.
    std::free(obj->KeyNames);
    obj->KeyNames = out;
}
