// The exterior reflection of the rendered view, drawn into the mirror's pixels of the current
// surface: the stencil keeps the mirrored scene inside the mirror's outline.
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "effects/builtins.h"
#include "scene/zor.h"

bool ZOR::MirrorPlaneOf(const CObject3D* mirror, CPlane* plane) const {
    if (!mirror || mirror->nFaces <= 0 || !mirror->Faces || !mirror->Vertices) return false;
    const CFace& f = mirror->Faces[0];
    const int nv = mirror->nVertices;
    if (f.v0 < 0 || f.v0 >= nv || f.v1 < 0 || f.v1 >= nv || f.v2 < 0 || f.v2 >= nv) return false;
    CMatrix m;
    m.Id();
    m.RotationDegre(mirror->Rot);
    m.Translation(mirror->Coo);
    m = m * SceneBase();
    // The normal of the face's winding, as the face normals are made: (v2 - v0) x (v1 - v0).
    const CVector p = vmulPoint(mirror->Vertices[f.v0].Stok, m);
    const CVector p1 = vmulPoint(mirror->Vertices[f.v1].Stok, m);
    const CVector p2 = vmulPoint(mirror->Vertices[f.v2].Stok, m);
    CVector n = vcross(vsub(p2, p), vsub(p1, p));
    if (!(n.Norme() > 0)) return false;
    n.Normalise();
    plane->Init(n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z));
    return true;
}

bool ZOR::IsExteriorReflection() {
    C3DAPIBASE* api = RenderDevice;
    const int m = MirrorObject;
    if (!api || !api->StencilAvailable || m < 0 || m >= NbWorldObjects || m >= SCENE_OBJECTS) return false;
    CObject3D* o = WorldObjects[m];
    CVertexBuffer* vb = WorldBonesVB[m];
    CVertexBuffer* e = EffectSlots[effect_AMBIENT];
    CPlane plane;
    if (!o || !vb || !e || !MirrorPlaneOf(o, &plane)) return false;
    Frames();
    if (!WorldShown[m]) return false;
    CMatrix placed;
    placed.Id();
    placed.RotationDegre(o->Rot);
    placed.Translation(o->Coo);
    placed = placed * SceneBase();
    CVector centre = vmulPoint(vmake(0, 0, 0), placed);
    if (!Occlusion(centre, o->CalculateRadius())) return false;
    // The mirror's visible pixels take stencil 1 (no colour, no depth written).
    CMatrix id;
    id.Id();
    api->LoadReflectionMatrix(id);
    api->ClearStencilBuffer();
    api->SetParams(9, 19);
    api->SetParams(4, 0);
    api->LoadWorldMatrix(placed);
    e->setMatrixWorld("WORLD");
    e->setMatrixViewProj("VIEWPROJ");
    e->setMatrix("REFLEC", id);  // the scene's draw sets it only once it starts
    e->setRGB("Ambient", Ambient);
    api->SetEffect(e);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
    ReflectionStencil = 1;
    DrawingSurface();
    // The view itself is mirrored: the effects take the device's reflection matrix on top of the
    // world matrix that already holds it, so the reflection matrix stays the identity.
    CMatrix r;
    r.Reflection(plane.a, plane.b, plane.c, plane.d);
    MirrorSavedView = api->View;
    api->LoadViewMatrix(r * MirrorSavedView);
    return true;
}

void ZOR::CloseGrugeReflection() {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    if (ReflectionStencil) api->LoadViewMatrix(MirrorSavedView);
    ReflectionStencil = 0;
    DrawingSurface();
    api->ClearZBuffer();
}

void ZOR::DrawingSurface() {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    api->SetParams(9, 20);
    if (ReflectionStencil) api->SetParams(12, 26);
}
