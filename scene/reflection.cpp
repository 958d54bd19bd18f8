// The exterior reflection of the view: the scene mirrored in the first reflection plane of an
// exterior world object in view, drawn by the caller inside the mirrors' stencil marks or into the
// water surface (blurred there when the plane asks).
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "effects/builtins.h"
#include "scene/groupcallbacks.h"
#include "scene/stencilpass.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

using stencilframe::KIND_EXTERIOR;

// The plane is taken from the first face alone, so the mirror is assumed to be flat. On false,
// *plane is left untouched.
bool ZOR::MirrorPlaneOf(const CObject3D* mirror, CPlane* plane) const {
    if (!mirror || mirror->nFaces <= 0 || !mirror->Faces || !mirror->Vertices) return false;
    const CFace& f = mirror->Faces[0];
    const int nv = mirror->nVertices;
    if (f.v0 < 0 || f.v0 >= nv || f.v1 < 0 || f.v1 >= nv || f.v2 < 0 || f.v2 >= nv) return false;
    CMatrix m;
    m.Id();
    // Rotation comes first, then translation, then the scene's base, so the plane is in the same
    // space as the placed scene.
    m.RotationDegre(mirror->Rot);
    m.Translation(mirror->Coo);
    m = m * SceneBase();
    // The normal of the face's winding, as the face normals are made: (v2 - v0) x (v1 - v0).
    const CVector p = vmulPoint(mirror->Vertices[f.v0].Stok, m);
    const CVector p1 = vmulPoint(mirror->Vertices[f.v1].Stok, m);
    const CVector p2 = vmulPoint(mirror->Vertices[f.v2].Stok, m);
    // For v0 = (0, 2, 0), v1 = (1, 2, 0) and v2 = (0, 2, 1) this gives the normal (0, 1, 0), and
    // the plane below becomes (0, 1, 0, -2).
    CVector n = vcross(vsub(p2, p), vsub(p1, p));
    // A face without area has no normal. The negated comparison also turns away a length that is
    // not a number.
    if (!(n.Norme() > 0)) return false;
    n.Normalise();
    plane->Init(n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z));
    return true;
}

// These contexts are shared by the drawing passes, so they are reset when a reflection is set up
// and again when it is closed, and no binding from one view carries over into the other.
void ZOR::ResetSmoothingContexts() {
    ContextTexBump.reset();
    ContextTexBump.setContextFunction(smoothing_set00);
    ContextTex.reset();
    ContextTex.setContextFunction(smoothing_settex);
    ContextLight1.reset();
    ContextLight1.setContextFunction(smoothing_set1);
    ContextLight2.reset();
    ContextLight2.setContextFunction(smoothing_set2);
    ContextLight3.reset();
    ContextLight3.setContextFunction(smoothing_set4);
    ContextAmbient.reset();
    ContextAmbient.setContextFunction(smoothing_set_ambient);
}

namespace {

// Only the object's own rotation and position are used; unlike MirrorPlaneOf, the scene's base is
// not applied.
CMatrix Placement(const CObject3D* o) {
    CMatrix m;
    m.Id();
    m.RotationDegre(o->Rot);
    m.Translation(o->Coo);
    return m;
}

// The null test must come first, and a positive plane count is what allows Planes[0] to be read
// later.
bool Reflecting(const CObject3D* o) { return o && WorldKind(o) == KIND_EXTERIOR && o->Rare->nPlanes > 0; }

}  // namespace

// True means the reflection matrix is loaded and the caller draws the mirrored scene, then calls
// CloseGrugeReflection. False means no reflected view, but in the case of an eye behind the mirror
// the device states have been changed and the mirrors drawn.
bool ZOR::IsExteriorReflection() {
    C3DAPIBASE* api = RenderDevice;
    if (ExteriorReflectionsOff || !api) return false;
    ResetSmoothingContexts();
    // The box starts inside out, so the fmin and fmax below yield exactly the mirror's box. If no
    // mirror is found it stays empty and MiniMaxiRefl turns ordinary objects away.
    MirrorBoxMin = vmake(10000000.0f, 10000000.0f, 10000000.0f);
    MirrorBoxMax = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    Frames();
    const int count = std::min(NbWorldObjects, SCENE_OBJECTS);
    int m = -1;
    // The search stops at the first object in index order that passes every test, not at the
    // nearest one.
    for (int i = 0; i < count && m < 0; i++) {
        const CObject3D* o = WorldObjects[i];
        if (!o || !WorldFrame[(size_t)i].FrameVisible || !Reflecting(o)) continue;
        if (!(o->Coo.y - SceneTarget.y < 0.5f * ZFar)) continue;
        const float d = std::sqrt(vdist2(o->Coo, SceneTarget));
        // Distance is measured from the view's target, not from the eye. If ZFar / MUL_ZFAR_REFL
        // is 100 and the radius is 10, the limit is about 107.07.
        if (!(d < ZFar / MUL_ZFAR_REFL + 0.70710677f * o->Radius)) continue;
        if (OcclusionWO(i, 666)) m = i;
    }
    if (m < 0) return false;
    CObject3D* mirror = WorldObjects[m];
    const float* b = mirror->Rare->BoxMinMax;
    // BoxMinMax holds min and max in pairs for each axis: x in 0 and 1, y in 2 and 3, z in 4 and
    // 5.
    MirrorBoxMin = vmake(std::fmin(MirrorBoxMin.x, b[0]), std::fmin(MirrorBoxMin.y, b[2]), std::fmin(MirrorBoxMin.z, b[4]));
    MirrorBoxMax = vmake(std::fmax(MirrorBoxMax.x, b[1]), std::fmax(MirrorBoxMax.y, b[3]), std::fmax(MirrorBoxMax.z, b[5]));
    api->LoadWorldMatrix(Placement(mirror));
    const CPlane plane = mirror->Rare->Planes[0];
    const CVector E = SceneCamera;
    CMatrix id;
    id.Id();
    WaterPassDrawn = 0;
    // The surface the reflected view leaves: the closing call comes back to it whichever way the
    // view is drawn.
    WaterReturnSurface = api->States.getState(74);
    // A positive value puts the eye on the side the normal points to, which counts as the back.
    // With the plane (0, 1, 0, -2), an eye at height 5 gives 3 and ends here; at height 1 it gives
    // -1 and goes on.
    if (plane.a * E.x + plane.b * E.y + plane.c * E.z + plane.d > 0) {
        // The eye on the mirrors' back: drawn plainly, marked, no reflected view.
        api->SetParams(4, 5);
        api->SetParams(10, 0);
        api->SetParams(18, 67);
        api->SetParams(1, 1);
        api->SetParams(1, 258);
        api->SetParams(9, 19);
        api->SetParams(9, 70);
        api->LoadReflectionMatrix(id);
        // Every reflecting object is drawn here, not only the one chosen above.
        for (int i = 0; i < count; i++) {
            CObject3D* o = WorldObjects[i];
            if (!Reflecting(o) || !WorldBonesVB[i]) continue;
            api->LoadWorldMatrix(Placement(o));
            api->SetVertexBuffer(WorldBonesVB[i]);
            api->DrawVertexBuffer();
        }
        api->SetParams(1, 259);
        api->SetParams(9, 20);
        api->SetParams(12, 258);
        return false;
    }
    if (api->StencilAvailable && WaterEffect) {
        // The reflected view goes into the water surface.
        api->SetParams(9, WaterTexture);
        api->ClearVideoAndZBuffer();
        api->SetParams(8, ForceScale || WaterReturnSurface == SURFACE_WINDOW ? 36 : 37);
        api->SetParams(21, 265);
        api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
        if (ForceScale && api->WindowProjWidth > 0) api->SetProjection(api->WindowProjWidth, api->WindowProjHeight);
        else api->SetProjection();
        api->LoadViewMatrix(CameraViewMatrix);
        // Tells CloseGrugeReflection that the water surface now holds a view which may need
        // blurring.
        WaterPassDrawn = 1;
    } else if (api->StencilAvailable) {
        // The mirrors marked in the stencil and their depth pushed back, for the reflected view
        // to be drawn inside them.
        api->SetAmbient(Ambient.r, Ambient.g, Ambient.b);
        api->SetParams(1, 259);
        CVertexBuffer* e = EffectSlots[effect_AMBIENT];
        for (int i = 0; i < count; i++) {
            CObject3D* o = WorldObjects[i];
            if (!Reflecting(o) || !WorldBonesVB[i]) continue;
            const CMatrix W = Placement(o);
            api->LoadWorldMatrix(W);
            api->SetParams(4, 4);
            api->SetParams(10, 0);
            api->SetParams(18, 67);
            api->SetParams(1, 1);
            api->SetParams(9, 19);
            api->SetParams(12, 24);
            // Smoothed mirrors go through the ambient effect, with an identity reflection because
            // the mirrors themselves are not mirrored. The others are drawn with the states just
            // set.
            if (WorldSmoothing[i] && e) {
                api->SetEffect(e);
                api->SetEffectContext(&ContextAmbient);
                api->SetParams(4, 5);
                e->setMatrixViewProj("VIEWPROJ");
                e->setMatrix("REFLEC", id);
                e->setMatrix("WORLD", W);
                e->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : o->Rare->ParamVS);
                e->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : o->Rare->ParamPS);
                e->setVector("Ambient", vmake(Ambient.r, Ambient.g, Ambient.b));
            }
            api->SetVertexBuffer(WorldBonesVB[i]);
            api->DrawVertexBuffer();
        }
        const float w = (float)api->GetWidth(), h = (float)api->GetHeight();
        api->SetParams(6, 0);
        api->SetParams(4, 5);
        api->SetParams(1, 1);
        api->SetParams(9, 70);
        api->SetParams(12, 26);
        api->SetParams(1, 257);
        api->SetParams(5, 0);
        // The cast is unchecked, so the device has to be a C3DAPI whenever this branch runs.
        static_cast<C3DAPI*>(api)->Quad0(0, 0, w, h, 0, 0, 1, 1, 0, 0, 0);
        stencilframe::MirroredDrawing(api);
    }
    CMatrix R;
    R.Id();
    R.Reflection(plane.a, plane.b, plane.c, plane.d);
    // Loaded only now, after the mirrors themselves have been drawn in their real places.
    api->LoadReflectionMatrix(R);
    // Set on success only, so both members keep the last mirror found when a later call returns
    // false.
    MirrorObject = m;
    MirrorPlane = plane;
    MirrorPlane.Normalise();
    return true;
}

// Ends what IsExteriorReflection began. Without a WaterEffect there is no surface to leave, so
// only the flag and the contexts are reset.
void ZOR::CloseGrugeReflection() {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    if (WaterEffect) {
        // The index may date from an earlier view, so it is checked against the present object
        // count. Without an object the blur count is 0 and no blur is done.
        const CObject3D* o = MirrorObject >= 0 && MirrorObject < NbWorldObjects ? WorldObjects[MirrorObject] : nullptr;
        const int n = o ? o->Rare->PlaneBlurCount[0] : 0;
        const float t = o ? o->Rare->PlaneBlurStep[0] : 0.0f;
        CVertexBuffer* dof = EffectSlots[effect_SHADER_DOF];
        if (WaterPassDrawn && n > 0 && dof) {
            // The water surface blurred into the temporary surface and copied back.
            const float W1 = (float)api->GetWidth(), H1 = (float)api->GetHeight();
            api->SetParams(9, WATER_BLUR_TEXTURE);
            api->ClearVideoAndZBuffer();
            const float W2 = (float)api->GetWidth(), H2 = (float)api->GetHeight();
            api->SetParams(9, 20);
            api->SetParams(12, 258);
            api->SetParams(6, 0);
            api->SetParams(1, 0);
            // The last component is the weight of one sample: a count of 4 gives 0.25. The
            // condition above keeps the count from being zero.
            dof->setVector4("PARAMS", CVector4{0, t, 1, 1.0f / (float)n});
            api->SetParams(11, 0);
            api->SetParams(4, 5);
            api->SetTexture(WaterSurface);
            api->SetOverClassQuadEffect(dof);
            api->Quad(0, 0, W1, H1, 0, 0, 1, 1, 1, 1, 1, 1);
            // The quad has to be drawn while the blur effect is still set, so the flush comes
            // before the effect is taken off.
            api->Flush();
            api->SetOverClassQuadEffect(nullptr);
            api->SetParams(9, WaterTexture);
            api->SetParams(9, 20);
            api->SetParams(4, 5);
            api->SetParams(12, 258);
            api->SetParams(6, 0);
            api->SetParams(1, 0);
            api->SetTexture(SURFACE_SECONDARY - 1 - WATER_BLUR_TEXTURE);
            // The blurred image fills only a W1 x H1 corner of the temporary surface, so just that
            // part is copied back: a width of 512 out of 1024 gives a coordinate of 0.5.
            api->Quad(0, 0, W1, H1, 0, 0, W1 / W2, H1 / H2, 1, 1, 1, 1);
            api->Flush();
            api->SetParams(1, 1);
        }
        // Done whether or not there was a blur, to the surface that was current when the
        // reflection was set up.
        BackToDrawingSurface(WaterReturnSurface);
        api->LoadViewMatrix(CameraViewMatrix);
        api->SetParams(1, 1);
        api->SetParams(1, 259);
        api->SetParams(9, 20);
        api->SetParams(12, 258);
    }
    // Cleared so that another closing call without a new reflected view does not blur again.
    WaterPassDrawn = 0;
    ResetSmoothingContexts();
}

// Overlap of the object's box with the mirror's, where touching counts. The object's top is not
// compared, so one lying wholly below the mirror's box still passes.
bool ZOR::MiniMaxiRefl(CObject3D* o) {
    const float* b = o->Rare->BoxMinMax;
    if (b[0] > MirrorBoxMax.x || b[2] > MirrorBoxMax.y || b[4] > MirrorBoxMax.z) return false;
    return b[1] >= MirrorBoxMin.x && b[5] >= MirrorBoxMin.z;
}

void ZOR::DrawingSurface() {
    // The same state call that CloseGrugeReflection makes after each change of surface.
    if (RenderDevice) RenderDevice->SetParams(9, 20);
}
