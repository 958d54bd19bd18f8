// Planar reflections of the stencil frame: the mirror planes of the world objects in view,
// gathered with near-equal planes merged, each marked in the stencil buffer by its mirror faces
// and given its mirrored view inside the marks (or in a secondary surface composed back into
// them).
#include "scene/stencilframe.h"
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/worldboxes.h"

#include <cmath>

using namespace stencilframe;

namespace {

constexpr int BLACK_TEXTURE = 1023;

// The ten effects that take the view of a reflection surface.
const int SURFACE_EFFECTS[] = {effect_AMBIENT,       effect_AMBIENT_MORPH,    effect_BUMPWO,
                               effect_BUMPWO_MORPH,  effect_BUMPWO_A,         effect_BUMPWO_A_MORPH,
                               effect_BUMP_ENVMAP,   effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_AMB,
                               effect_BUMP_ENVMAP_MORPH_AMB};

}  // namespace

// DrawReflectionPlanes calls this after setting projection and view, once for the reflection
// surface and once on the way back, so that these effects do not go on with the matrix of the
// other target. Empty effect slots are passed over.
void RefreshSurfaceViewProj(ZOR& z) {
    for (int e : SURFACE_EFFECTS)
        if (z.EffectSlots[e]) z.EffectSlots[e]->setMatrixViewProj("VIEWPROJ");
}

// Rebuilds the list of planes to reflect for this view. Planes that coincide share one entry, so a
// floor made of several objects costs one mirrored view instead of one per object.
void ZOR::GatherReflectionPlanes(CVector eye, CVector target) {
    Frames();
    ReflectionPlanes.clear();
    CVector view = vsub(target, eye);
    // The view must have unit length because its product with the plane's normal is compared with
    // 0.7 as a cosine, an angle of about 45.6 degrees.
    view.Normalise();
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldFrame[(size_t)i].FrameVisible || WorldKind(o) != KIND_EMPTY || o->Rare->nPlanes <= 0) continue;
        // At most 6 planes of an object are looked at, whatever its count says.
        const int planes = o->Rare->nPlanes < 6 ? o->Rare->nPlanes : 6;
        for (int k = 0; k < planes; k++) {
            const CPlane& p = o->Rare->Planes[k];
            refl* same = nullptr;
            for (refl& r : ReflectionPlanes) {
                // The same plane may be stored facing either way: (0, 1, 0, -5) and (0, -1, 0, 5)
                // give a product of -1 and a sum of d of 0, so they match through the second test.
                const float dot = p.a * r.Plane.a + p.b * r.Plane.b + p.c * r.Plane.c;
                if ((dot > 0.999f && std::fabs(p.d - r.Plane.d) < 0.001f) || (dot < -0.999f && std::fabs(p.d + r.Plane.d) < 0.001f))
                    same = &r;
            }
            if (same) {
                // The entry keeps the plane, blur count and blur step of the first object that
                // brought it; a later object adds its index alone.
                same->Objects.push_back(i);
                same->Index = -1;
                continue;
            }
            CVector normal = vmake(p.a, p.b, p.c);
            normal.Normalise();
            // A plane facing away from the view further than this is not reflected; past the
            // frame's table of reflectors further planes are left out.
            if (!(vdot(normal, view) < 0.7f) || ReflectionPlanes.size() >= REFLECTORS) continue;
            refl r;
            r.Plane = p;
            r.Blur = o->Rare->PlaneBlurCount[k];
            r.Step = o->Rare->PlaneBlurStep[k];
            r.Objects.push_back(i);
            ReflectionPlanes.push_back(r);
        }
    }
}

// Leaves two results for the view that follows: the stencil marks of this mirror's faces, and
// DrawMark on the world objects that take part. Both are reset at the start, so nothing carries
// over from the plane before.
void ZOR::MarkReflectionPlane(const refl& v) {
    C3DAPIBASE* api = RenderDevice;
    Pass F(this, this);
    for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = 0;
    api->ClearStencilBuffer();
    // The marks belong where the mirror itself stands, so its faces are drawn with an identity
    // reflection, not with the mirrored matrix of an earlier plane.
    CMatrix id;
    id.Id();
    api->LoadReflectionMatrix(id);
    // The world objects the region walk reaches from the mirror take part in its view.
    if (NbWorldObjects > 0 && !v.Objects.empty()) {
        // SeenMark is cleared before the walk because any nonzero value left from an earlier one
        // would be taken as reached.
        for (int i = 0; i < NbWorldObjects; i++)
            if (WorldObjects[i]) WorldObjects[i]->SeenMark = 0;
        // The walk starts from the first object of the entry alone, even when several share the
        // plane.
        Recurs_pPVS(-1, v.Objects.front(), 0, 2);
        // The result is copied to DrawMark, so it no longer depends on SeenMark, which the next
        // walk clears.
        for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = WorldObjects[i] && WorldObjects[i]->SeenMark != 0;
    }
    for (int i : v.Objects) {
        // Objects out of view or with bones leave no marks.
        if (!F.InView(i) || F.Boned(i)) continue;
        // The mirror faces are the reflecting (non-opaque) groups of the object.
        FrontClockwise(api, false);
        api->SetParams(10, 0);
        TransparentGroups(api);
        api->SetParams(9, 19);
        api->SetParams(1, 17);
        // Smoothed objects are drawn through an effect, which has its own REFLEC matrix; it gets
        // the same identity as the device.
        if (F.Smoothing(i)) {
            CObject3D* o = WorldObjects[i];
            CVertexBuffer* e = EffectOf(o, OWN_AMBIENT, EffectSlots[effect_AMBIENT]);
            if (e) e->setMatrix("REFLEC", id);
            F.Ambient(i, AmbientSecond);
        } else {
            F.Plain(i);
        }
    }
    // Undoes the restriction to the reflecting groups, which would otherwise hold for the drawing
    // after this call.
    AllGroups(api);
}

// Takes the planes gathered by GatherReflectionPlanes one by one: marks the mirror, then draws its
// view. In mode 0 the view goes straight into the marked pixels. In the other modes it goes to the
// reflection surface, and mode 1 then composes it back through the marks.
void ZOR::DrawReflectionPlanes(float width, float height) {
    C3DAPIBASE* api = RenderDevice;
    // Quad0 is called through C3DAPI, so the device must really be one; the cast does not test it.
    C3DAPI* quads = static_cast<C3DAPI*>(api);
    Pass F(this, this);
    CMatrix id;
    id.Id();
    if (ReflectionMode == 0) {
        api->ClearStencilBuffer();
        for (const refl& v : ReflectionPlanes) MarkReflectionPlane(v);
        // The mirrors' area black before their views.
        api->SetParams(6, 0);
        api->SetParams(1, 0);
        StencilColourPass(api);
        WhereStencilIsOne(api);
        api->SetTexture(BLACK_TEXTURE);
        api->Quad(0, 0, width, height, 0, 0, 1, 1, 0, 0, 0);
        api->Flush();
        api->SetParams(9, 20);
    }
    bool first = true;
    for (refl& v : ReflectionPlanes) {
        MarkReflectionPlane(v);
        api->Flush();
        // GatherReflectionPlanes gives each entry at least one object, so front() has something to
        // return. A list filled elsewhere must keep that rule.
        CObject3D* mirror = WorldObjects[v.Objects.front()];
        // The reflection matrix needs a unit normal. A copy is normalised, so the entry keeps the
        // plane as it was gathered.
        CPlane plane = v.Plane;
        plane.Normalise();
        CMatrix reflection;
        reflection.Id();
        reflection.Reflection(plane.a, plane.b, plane.c, plane.d);
        if (ReflectionMode == 0) {
            // The mirror's depth pushed back, then its view drawn where it is marked.
            api->SetParams(6, 0);
            api->SetParams(1, 1);
            api->SetParams(9, 70);
            WhereStencilIsOne(api);
            api->SetParams(1, 257);
            api->SetParams(5, 0);
            quads->Quad0(0, 0, width, height, 0, 0, 1, 1, 0, 0, 0);
            api->SetParams(1, 266);
            AllGroups(api);
            api->SetParams(10, 0);
            api->SetParams(11, 0);
            StencilColourPass(api);
            WhereStencilIsOne(api);
            api->LoadReflectionMatrix(reflection);
            DrawSecondReality(&v, mirror, reflection, width, height);
        } else {
            // Read before the switch to the reflection surface: it tells which surface to go back
            // to and which size the viewport and projection take there.
            const int saved = api->States.getState(74);
            api->SetParams(9, ReflectionSurfaceState);
            api->SetParams(1, 1);
            api->SetParams(12, 258);
            api->SetParams(8, 36);
            api->SetParams(21, 265);
            // The surface takes the whole view whatever its size: the window's projection.
            api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
            api->SetProjection(api->WindowWidth, api->WindowHeight);
            api->LoadViewMatrix(CameraViewMatrix);
            RefreshSurfaceViewProj(*this);
            api->SetParams(9, 20);
            // The surface is cleared before the first plane only; the views of later planes are
            // added to what it already holds.
            if (first) api->ClearVideoAndZBuffer();
            api->LoadReflectionMatrix(reflection);
            DrawSecondReality(&v, mirror, reflection, width, height);
            BackToDrawingSurface(saved);
            // The window and an off-screen surface can differ in size, so viewport and projection
            // follow the one that was saved.
            if (saved == SURFACE_WINDOW) {
                api->SetViewport(0, 0, api->WindowWidth, api->WindowHeight);
                api->SetProjection(api->WindowWidth, api->WindowHeight);
            } else {
                api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
                api->SetProjection(api->GetWidth(), api->GetHeight());
            }
            api->LoadViewMatrix(CameraViewMatrix);
            RefreshSurfaceViewProj(*this);
            if (ReflectionMode == 1) {
                api->SetParams(11, 0);
                api->SetParams(6, 1);
                api->SetParams(1, 1);
                StencilColourPass(api);
                WhereStencilIsOne(api);
                api->SetParams(5, 0);
                api->SetTexture(ReflectionTexture);
                // When the surface has the window's size but the view fills just a part of it, the
                // quad reads that part: a width of 960 in a window of 1920 ends at texture
                // coordinate 0.5. Otherwise the ratio is 1.
                const bool window = saved == SURFACE_WINDOW && !ReflectionWindowSize;
                const float W = window ? (float)api->WindowWidth : width, H = window ? (float)api->WindowHeight : height;
                // A blur count below 1 means a plain copy, which also keeps the division below
                // away from zero. A count of 4 passes 0.25 as the last parameter.
                CVertexBuffer* dof = v.Blur >= 1 ? EffectSlots[effect_SHADER_DOF] : nullptr;
                if (dof) {
                    dof->setVector4("PARAMS", CVector4{0, v.Step, 1, 1.0f / (float)v.Blur});
                    api->SetOverClassQuadEffect(dof);
                }
                api->Quad(0, 0, width, height, 0, 0, width / W, height / H, 1, 1, 1);
                api->Flush();
                // Taken off after the flush, so that the quad is drawn with the effect and later
                // quads are not.
                if (dof) api->SetOverClassQuadEffect(nullptr);
                api->SetParams(9, 20);
                AllGroups(api);
                api->SetParams(10, 0);
                api->SetParams(1, 1);
                api->SetParams(1, 266);
                api->SetParams(6, 0);
            }
        }
        first = false;
        api->LoadReflectionMatrix(id);
        api->SetParams(1, 1);
        api->SetParams(11, 0);
        F.Surface();
    }
    // Also covers an empty list, where the loop has not set the identity.
    api->LoadReflectionMatrix(id);
    api->SetParams(9, 20);
}
