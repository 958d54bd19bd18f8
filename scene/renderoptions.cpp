// The scene's render options and frame state: the option switch by code, the camera, the drawing
// surfaces, the video start on the render device and the small setters.
#include "scene/zor.h"

#include "animation/bones/tree.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the scene's switches and passes the frame state on to the render device. Most setters only
// store a value for other code to read, while the surface and video methods send numbered codes to
// RenderDevice and do nothing with it when it is null. Starting the video comes first: it
// overwrites several options that this switch sets and resets the scene's objects and textures, so
// options and content belong after it. An unknown code is ignored.
void ZOR::SetParams(int code) {
    switch (code) {
    case 1: LightmapSingleSlot = 1; break;
    case 2: LightmapSingleSlot = LightmapSingleSlotLoad = 0; break;
    case 3: RandomShadowGrid = 0; break;
    case 4: RandomShadowGrid = 1; break;
    case 5: LightmapSingleSlotLoad = 1; break;
    // EmptyTextureSlot also frees the TEXTURE_LIT copy of a slot while this is set. No code in
    // this switch clears it.
    case 6: LitCopies = 1; break;
    case 7: AddedObjectsOn = 0; break;
    case 8: AddedObjectsOn = 1; break;
    case 9: VegetalShadowQuality = 1; break;
    case 10: VegetalShadowQuality = 0; break;
    // Non-zero keeps raw pixels when slots are emptied. The value 555 (code 29) is in between:
    // ResetWorldObjectsAndTextures then frees texture pixels but still keeps bump pixels.
    case 11: RawRetention = 1; break;
    case 12: RawRetention = 0; break;
    case 13: VegetalShadowQuality = -1; break;
    case 14: DeferredTextures = 1; break;
    case 15: DeferredTextures = 0; break;
    case 16: DynamicLighting = 1; break;
    case 17: VegetalShadowMode = 0; break;
    case 18: VegetalShadowMode = 666; break;
    case 19: SkipFirstPass = 1; break;
    case 20: SkipFirstPass = 0; break;
    case 21: VegetalShadowMode = 1332; break;
    case 22: CoarseVegetalShadowTest = 0; break;
    case 23: CoarseVegetalShadowTest = 1; break;
    case 24: WorldBuffers = 1; break;
    case 25: WorldBuffers = 0; break;
    case 26: DynamicLighting = 0; break;
    case 27: ConeCapTest = 1; break;
    case 28: ConeCapTest = 0; break;
    case 29: RawRetention = 555; break;
    case 30: WaterEffect = 1, WaterEffectBump = 0; break;
    case 31: WaterEffect = 0, WaterEffectBump = 0; break;
    case 32: DaylightSpot = 1; break;
    case 33: DaylightSpot = 0; break;
    case 34: ShowAddedCopies = 0; break;
    case 35: ShowAddedCopies = 1; break;
    case 36: WaterEffect = 1, WaterEffectBump = 1; break;
    default: break;
    }
}

// Values 666 to 669 are commands, not modes: 668 turns Reflections on and leaves RenderMode as it
// was.
void ZOR::SetMode(int mode) {
    if (mode == 666) LightmapResolutionMode = 1;
    else if (mode == 667) LightmapResolutionMode = 0;
    else if (mode == 668) Reflections = 1;
    else if (mode == 669) Reflections = 0;
    else RenderMode = mode;
}

void ZOR::SetInverseCulling(bool on) { InverseCulling = on ? 1 : 0; }

// The two flips cancel out: with InverseCulling set and the drawn scene in a mirror view the
// result is false, with just one of them it is true. A null drawn counts as no mirror view.
bool ZOR::TurnedCulling(const ZOR* drawn) const {
    return (InverseCulling != 0) != (drawn && drawn->MirrorViewDrawing != 0);
}

int ZOR::ReflectionPlane() { return ReflectionPlaneActive; }

void ZOR::SetRenderTarget() {
    if (!RenderDevice) return;
    RenderDevice->SetParams(9, 20);
    if (InverseCulling) {
        RenderDevice->SetParams(9, 21);
        RenderDevice->SetParams(12, 26);
    }
}

void ZOR::BackToDrawingSurface(int n) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    api->SetParams(9, n);
    const int w = api->WindowProjWidth, h = api->WindowProjHeight;
    // Surface 13 gets both viewport and projection and skips the 8, 36 setting below. A width of 0
    // or less means no explicit size, so the calls without a size are used.
    if (n == 13) {
        if (w > 0) {
            api->SetViewport(0, 0, w, h);
            api->SetProjection(w, h);
        } else {
            api->InitViewport();
            api->SetProjection();
        }
        return;
    }
    api->SetParams(8, 36);
    if (w > 0) api->SetProjection(w, h);
    else api->SetProjection();
}

void ZOR::resetContexts(int value) {
    // The registry holds addresses of buffer pointers, so a buffer replaced since registration is
    // still reached and an emptied slot is skipped.
    for (CVertexBuffer** slot : effectRegistry)
        if (slot && *slot) (*slot)->ContextValue = value;
}

void ZOR::SetCamera(CVector eye, CVector target) {
    SceneCamera = eye;
    SceneTarget = target;
    CMatrix view;
    view.Id();
    // View is given the direction from eye to target, not the target point itself.
    view.View(eye, vsub(target, eye), 0.0f);
    CameraViewMatrix = view * EyeMatrix;
}

// The shared start of InitVideo and InitVideoWindowed; windowed chooses the device call. A device
// that does not start is reported at once and the scene is left as it was.
static int StartVideo(ZOR* z, int width, int height, float ratio, bool windowed) {
    C3DAPIBASE* api = z->RenderDevice;
    if (!api) {
        fprintf(stderr, "scene: no render device to start the video on\n");
        return -1;
    }
    // The division is done in integers before the cast: a height of 1080 gives 552960 / 1000 =
    // 552, not 552.96.
    api->Focal = (float)(height * 512 / 1000);
    api->SetParams(27, 0);
    api->SetParams(22, 1);
    int started = windowed ? api->InitVideoWindowed(width, height, 3) : api->InitVideo(width, height, 3);
    // Only 1 counts as started; any other result goes back to the caller unchanged.
    if (started != 1) {
        fprintf(stderr, "scene: the render device did not start (%d x %d)\n", width, height);
        return started;
    }
    api->InitViewport();
    api->SetScreenRatio(ratio);
    // These replace whatever SetParams stored earlier, as codes 21, 10 and 6 would.
    z->VegetalShadowMode = 1332;
    z->VegetalShadowQuality = 0;
    z->LitCopies = 1;
    if (api->CheckDevice(2)) z->RandomShadowGrid = 0;
    api->SetParams(7, 15);
    api->SetParams(20, 448);
    api->SetParams(25, 2496);
    api->SetParams(26, 1120);
    api->SetParams(16, 63);
    api->SetParams(23, 72);
    api->SetParams(19, 69);
    Init_WorldUp(0, -1, 0);
    api->SetParams(7, 15);
    api->SetParams(5, 98);
    api->SetParams(14, 98);
    z->VideoMode = 1;
    // Frees loaded content as far as the clean flags allow.
    z->ResetWorldObjectsAndTextures();
    z->CurrentWorldObject = z->SecondSelectedObject = -1;
    z->InitLightmaps();
    return started;
}

int ZOR::InitVideo(int width, int height, float ratio) { return StartVideo(this, width, height, ratio, false); }

int ZOR::InitVideoWindowed(int width, int height, float ratio) {
    return StartVideo(this, width, height, ratio, true);
}

void ZOR::InitEffects() { shaders_init(); }

void ZOR::Kill() {
    shaders_kill();
    if (RenderDevice) RenderDevice->ReleaseLightmaps();
}

void ZOR::SetFog(int mode, float a, float b, float c) {
    FogMode = mode;
    Fog[0] = a;
    Fog[1] = b;
    Fog[2] = c;
}

int ZOR::SetSurface(int n) {
    SurfaceMode = n;
    return n;
}

void ZOR::SetShadowVolumeLength(float length) { ShadowVolumeLength = length; }

void ZOR::SetEnviroPrecalc(int texture) { EnviroTexture = texture; }

void ZOR::SetThumb(char* data, int size) {
    // The scene owns the block and releases it with free, so data must come from malloc. Passing
    // the same pointer again only updates the size.
    if (Thumbnail && Thumbnail != data) free(Thumbnail);
    Thumbnail = data;
    ThumbnailSize = size;
}

void ZOR::SetDumpName(const char* name) {
    if (!name) name = "";
    snprintf(RawSwapPath, sizeof RawSwapPath, "%s", name);
}

void ZOR::SetAutoSavingFileName(char* name) { AutoSaveName = name; }

void ZOR::SetAutoSavingParameters(bool a, int b, bool c, int d) {
    AutoSaveA = a ? 1 : 0;
    AutoSaveB = b;
    AutoSaveC = c ? 1 : 0;
    AutoSaveD = d;
}

bool ZOR::SetEnvPhysicWater(CPhysic* physics) {
    if (!physics) return false;
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        // The first object with status 2 and at least one plane wins; later ones are not added.
        if (!o || o->Status != 2 || o->Rare->nPlanes <= 0) continue;
        const CPlane& p = o->Rare->Planes[0];
        physics->AddPlanWater(p.a, p.b, p.c, p.d, 1.0f, 0.5f);
        return true;
    }
    return false;
}

void ZOR::DOFrame(int n) {
    if (n < 0 || n >= NbWorldObjects) return;
    CObject3D* o = WorldObjects[n];
    CTree* tree = WorldTrees[n];
    if (!o || !tree || !tree->Palette || !tree->Root) return;
    int entries = 0;
    tree->GetNbEntries(tree->Root, &entries);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // Only the first bone is used, without weights. Stok stays untouched, so repeated calls do
        // not accumulate.
        const int b = v.Bones[0];
        // A bone outside the palette keeps the vertex where it is.
        v.Calc = b < entries ? vmulPoint(v.Stok, tree->Palette[b]) : v.Stok;
    }
    // Runs after the whole vertex loop, since a face can use vertices from anywhere in the array.
    for (int f = 0; f < o->nFaces; f++) FaceNormalePrecalcBase2(&o->Faces[f], o);
}
