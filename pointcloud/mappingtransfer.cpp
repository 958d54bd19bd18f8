/*
 * Gives an object the mapping of a reference mesh by drawing the reference as each patch of the
 * object sees it, then reading the buffer back at the patch's corners. Each turn of the main loop
 * handles one patch: seed, grow, build a view along the mean normal, mark the reference faces in
 * the view's box, draw them, fetch. Face tags carry the progress: on the object 0 is not yet
 * taken, a positive number names a patch and -1 a skipped one, while on the reference 1 means in
 * view. Calc in both meshes is scratch space for view coordinates, so its earlier contents are
 * lost.
 */
#include "pointcloud/mappingtransfer.h"

#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/normalgroups.h"
#include "pointcloud/bakeraster.h"
#include "pointcloud/trianglegeometry.h"
#include "render/softrenderer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Side in pixels of the square buffer that each patch's box is stretched to fill, whatever its
// proportions.
constexpr int RASTER = 1024;

}  // namespace

bool GenerateTextureFromVerticesColorRefMapCoo(CObject3D* object, CObject3D* reference)
{
    const float r = object->CalculateRadius();
    CVector bmin, bmax;
    Box(object, bmin, bmax);
    const float diag = vsub(bmax, bmin).Norme();
    object->SetF012();
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = 0;
    const float m = 0.02f * r;
    int tag = 1;
    int texture = -1;  // none drawn yet: a patch keeps its own number
    // Only moves forward, as nothing in this loop sets a face's tag back to 0.
    int cursor = 0;
    while (true) {
        while (cursor < object->nFaces && object->Faces[cursor].tag != 0) cursor++;
        if (cursor >= object->nFaces) break;
        // Within the growth's threshold of the seed's normal, so that no patch wraps round a
        // smooth surface (one view sees one side of it).
        TagCloseToCloseFacesNCone(object, cursor, tag, 0.985f, 0.8f);
        // Vertex tags belong to the current patch: cleared here, set for the corners of its faces,
        // then read to choose the vertices that shape the view box.
        for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
        CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
        int count = 0;
        for (int f = 0; f < object->nFaces; f++) {
            CFace& F = object->Faces[f];
            if (F.tag != tag) continue;
            for (CVertex* v : F.vp) {
                vaccum(C, v->Stok);
                v->tag = 1;
            }
            vaccum(N, F.Norm);
            count++;
        }
        // Three corners are summed per face, so a vertex shared by several faces weighs more. The
        // division relies on the growth call having tagged at least one face.
        C = vscale(C, 1.0f / (3.0f * (float)count));
        N.Normalise();
        // Repeats whole passes until one adds nothing. N stays the mean normal of the first
        // growth, so the patch cannot creep round a curve: each added face lies within about 37
        // degrees of it (cosine above 0.8). Faces of other patches are not taken over.
        for (bool grew = true; grew;) {
            grew = false;
            for (int f = 0; f < object->nFaces; f++) {
                const CFace& F = object->Faces[f];
                if (F.tag != tag) continue;
                for (int n : {F.f01, F.f12, F.f20}) {
                    if (n < 0 || n >= object->nFaces || object->Faces[n].tag != 0) continue;
                    // Written as a negation so that a NaN product refuses the face too.
                    if (!(vdot(object->Faces[n].Norm, N) > 0.8f)) continue;
                    object->Faces[n].tag = tag;
                    grew = true;
                }
            }
        }
        // The normal is averaged again over the finished patch, late additions included, while C
        // stays the centre of the first growth.
        CVector N2 = vmake(0, 0, 0);
        std::vector<int> patch;
        for (int f = 0; f < object->nFaces; f++) {
            CFace& F = object->Faces[f];
            if (F.tag != tag) continue;
            patch.push_back(f);
            for (CVertex* v : F.vp) v->tag = 1;
            vaccum(N2, F.Norm);
        }
        N2.Normalise();
        CMatrix V;
        V.Id();
        // The viewpoint lies one unit from C along the mean normal, and the direction points back
        // at the patch.
        V.View(vadd(C, N2), vscale(N2, -1.0f), 0);
        CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
        for (int v = 0; v < object->nVertices; v++) {
            CVertex& x = object->Vertices[v];
            if (!x.tag) continue;
            x.Calc = vmulPoint(x.Stok, V);
            lo.Init(std::min(lo.x, x.Calc.x), std::min(lo.y, x.Calc.y), std::min(lo.z, x.Calc.z));
            hi.Init(std::max(hi.x, x.Calc.x), std::max(hi.y, x.Calc.y), std::max(hi.z, x.Calc.z));
        }
        // Depth gets the full margin, so reference surfaces slightly in front of or behind the
        // patch still count; sideways it is scaled by SMALLF.
        const CVector margin = vmake(SMALLF * m, SMALLF * m, m);
        lo = vsub(lo, margin);
        hi = vadd(hi, margin);
        // The reference goes through the same V, otherwise its faces could not be compared with lo
        // and hi.
        for (int v = 0; v < reference->nVertices; v++) {
            reference->Vertices[v].tag = 0;
            reference->Vertices[v].Calc = vmulPoint(reference->Vertices[v].Stok, V);
        }
        for (int f = 0; f < reference->nFaces; f++) {
            CFace& F = reference->Faces[f];
            F.tag = 0;
            CVector fmin, fmax;
            FaceBox(&F, &fmin, &fmax);
            if (_BoxBox(fmin, fmax, lo, hi)) {
                F.tag = 1;
                for (CVertex* v : F.vp) v->tag = 1;
            }
        }
        // screen() divides by the width, so a patch without one leaves here; the negated test also
        // catches NaN. Its faces take -1 because a 0 would make the seed search pick them again
        // without end. The tag number can be reused, since no face carries it any more.
        if (!((hi.x - lo.x) / diag > 0) || (hi.y - lo.y) / diag < 0) {
            for (int f : patch) object->Faces[f].tag = -1;
            continue;
        }
        CSoftwareRenderer R;
        R.SetScreen(RASTER, RASTER);
        R.coo = new CVector2[(size_t)RASTER * RASTER];
        R.znear = 0.01f;
        R.zfar = 100.0f;
        R.AddSurface();
        R.SetRenderTarget(0);
        R.Clear(0, 100.0f);
        // Maps the box onto the buffer, with depth going from 1 to 2, inside znear and zfar. With
        // lo.x 0 and hi.x 4, a point at x 1 falls on column 256.
        auto screen = [&](const CVector& p) {
            return vmake((p.x - lo.x) * RASTER / (hi.x - lo.x), (p.y - lo.y) * RASTER / (hi.y - lo.y),
                         (p.z - lo.z) / (hi.z - lo.z) + 1);
        };
        for (int f = 0; f < reference->nFaces; f++) {
            const CFace& F = reference->Faces[f];
            if (F.tag != 1 || F.nT < 0 || F.nT >= SCENE_TEXTURES) continue;
            const InfoTexture& t = Scene.Textures[F.nT];
            if (!t.pixels || t.width < 1 || t.height < 1) continue;
            R.texture = t.pixels;
            R.texture_width = t.width;
            R.texture_height = t.height;
            texture = F.nT;
            CVector a = screen(F.p0->Calc), b = screen(F.p1->Calc), c = screen(F.p2->Calc);
            DrawBakeTriangle(R, a, b, c, F.p0->Map, F.p1->Map, F.p2->Map, BAKE_RGB);
        }
        for (int f : patch) {
            CFace& F = object->Faces[f];
            if (texture >= 0) F.nT = (short)texture;
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) {
                // Uses the same mapping as the drawn triangles, which is what makes the pixel
                // under a corner the reference point seen there.
                const CVector s = screen(F.vp[k]->Calc);
                // Converting a float beyond int's range is undefined, so values are held within
                // 1e9 either way, and a non-finite one becomes -1, outside the raster.
                auto whole = [](float v) { return std::isfinite(v) ? (int)std::min(std::max(v, -1e9f), 1e9f) : -1; };
                *mp[k] = R.GetCoo(whole(s.x), whole(s.y));
            }
        }
        R.Free();
        tag++;
    }
    object->SetMappingVerticesFromFaces();
    object->Modified = 1;
    return true;
}
