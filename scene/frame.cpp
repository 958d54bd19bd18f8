// Frame preparation: before a frame is drawn, which objects are drawn, which count for lighting
// and shadows, which world object holds each added object, its three lights and its world
// matrix; whether the day light reaches objects whatever their lighting kind. Also the sphere
// test of the current view and the nearest-object queries.
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/worldboxes.h"

#include <cmath>
#include <cstring>
#include <vector>

float SC_VR_SCALINGFACTOR = 1.0f;

namespace {

constexpr int MATRIX_PLACEMENT = 512;

bool Exterior(const CObject3D* o) { return (o->Status2 & 3) == 2; }
bool Navigation(const CObject3D* o) { return std::strncmp(o->Name, "NAV", 3) == 0; }

// The position every test uses: the matrix translation of an object placed by its matrix.
CVector PlacePoint(const CObject3D* o) { return o->Placed == MATRIX_PLACEMENT ? o->MatrixObj.Translation() : o->Coo; }

bool CarriesLight(const CObject3D* o) {
    return !(o->ObjectLights[0].Attenuation < 0 && o->ObjectLights[1].Attenuation < 0);
}

// The carried-light rule: an object whose first light may reach the eye stays in.
void KeepForItsLight(ZOR* z, const CObject3D* o, ObjectFrame& f) {
    if (!CarriesLight(o)) return;
    if (std::sqrt(vdist2(o->MatrixObj.Translation(), z->SceneCamera)) < 1.1f * o->ObjectLights[0].Range)
        f.FrameVisible = f.FrameInView = 1;
}

// A navigation mesh: masked by the scene groups, never counted for lighting.
void NavigationVisibility(ZOR* z, int n, ObjectFrame& f) {
    const CObject3D* o = z->AddedObjects[n];
    const int g = o->SceneGroup, current = z->SceneId;
    if (g >= 0 && g <= 3 && current >= 0 && current <= 3 && (z->GroupMasks[current] & (1 << g)) == 0) f.FrameVisible = 0;
    f.FrameInView = 0;
    if (f.FrameVisible && !z->OcclusionADDED(n, 1)) f.FrameVisible = 0;
}

// The nearest rule over a table: below 1.1 radius and below the best distance so far.
int Nearest(CObject3D** objects, int count, CTree** trees, CVector p) {
    float best = 1000000.0f;
    int found = -1;
    for (int i = 0; i < count; i++) {
        const CObject3D* o = objects[i];
        if (!o || (trees && trees[i])) continue;
        const float d = std::sqrt(vdist2(p, o->Coo));
        if (d < 1.1f * o->Radius && d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

void Copy3(int* to, const int* from) {
    for (int k = 0; k < 3; k++) to[k] = from[k];
}

void Set3(int* to, int a, int b, int c) {
    to[0] = a;
    to[1] = b;
    to[2] = c;
}

// Identity, (scale), rotation, translation, then the scene's base rotation, translation and matrix.
CMatrix PlacedMatrix(ZOR* z, const CObject3D* o, bool scale) {
    CMatrix m;
    m.Id();
    if (scale) m.Scaling(o->Rare->ObjectScale, o->Rare->ObjectScale, o->Rare->ObjectScale);
    m.RotationDegre(o->Rot);
    m.Translation(o->Coo);
    m.RotationDegre(z->SceneBaseRotation);
    m.Translation(z->SceneBaseTranslation);
    return m * z->SceneBaseMatrix;
}

// A light whose shadows an object may throw: a point light at `at` reaching `range`, or the day
// light along `along`.
struct ShadowLight {
    bool day;
    CVector at;
    float range;
};

// The lights of the frame that may throw shadows: the device's lights, the lights carried by
// added objects (placed as the frame will place their carriers) and the day light.
std::vector<ShadowLight> FrameShadowLights(ZOR* z) {
    std::vector<ShadowLight> out;
    const int count = z->DeviceLightCount();
    for (int l = 0; l < count; l++)
        if (const CLightAPI* L = z->DeviceLight(l))
            if (!L->Directional && L->Range > 0) out.push_back({false, L->Position, L->Range});
    const int A = z->NbAddedObjects < SCENE_OBJECTS ? z->NbAddedObjects : SCENE_OBJECTS;
    for (int i = 0; i < A; i++) {
        const CObject3D* o = z->AddedObjects[i];
        if (!o || !CarriesLight(o)) continue;
        const CMatrix m = o->Placed == MATRIX_PLACEMENT ? o->MatrixObj : PlacedMatrix(z, o, true);
        for (int k = 0; k < 2; k++) {
            const CObjectLight& l = o->ObjectLights[k];
            if (l.Attenuation > 0 && l.Range > 0) out.push_back({false, vmulPoint(l.Position, m), l.Range});
        }
    }
    const CVector d = z->DaylightPosition;
    if (vdot(d, d) > 0) out.push_back({true, d, 0});
    return out;
}

// Whether the shadow that a sphere (centre p, radius r) throws from one of the lights may reach the
// view: spheres covering the shadow's cone (the sphere's outline pushed away from a point light,
// as far as the light reaches) or its cylinder (along the day light, 20 radii or the scene's
// volume length) are tested against the view. An object just outside the view so still casts
// into it, and shadows do not pop as the camera turns.
bool ShadowReachesView(ZOR* z, CVector p, float r, const std::vector<ShadowLight>& lights) {
    if (!(r > 0)) return false;
    for (const ShadowLight& L : lights) {
        CVector u;
        float d = 0, extent;
        if (L.day) {
            u = L.at;
            extent = std::fmax(20.0f * r, 1.4f * r + z->ShadowVolumeLength);
        } else {
            u = vsub(p, L.at);
            d = std::sqrt(vdot(u, u));
            if (d >= L.range + r) continue;  // out of the light's reach
            if (d <= r) return true;          // the light inside the sphere: shadows all round
            extent = L.range - d + r;
        }
        u.Normalise();
        const float step0 = extent / 48.0f;
        for (float s = 0; s <= extent;) {
            const float radius = L.day ? r : r * (d + s) / d;
            const float step = std::fmax(radius, step0);
            CVector c = vadd(p, vscale(u, s));
            if (z->OcclusionSimple(c, std::fmax(radius, step))) return true;
            s += step;
        }
    }
    return false;
}

}  // namespace

void ZOR::Frames() {
    if ((int)WorldFrame.size() == SCENE_OBJECTS) return;
    WorldFrame.assign(SCENE_OBJECTS, ObjectFrame());
    AddedFrame.assign(SCENE_OBJECTS, ObjectFrame());
    WorldShown.assign(SCENE_OBJECTS, 1);
    AddedShown.assign(SCENE_OBJECTS, 1);
}

const int* ZOR::FrameLights(bool added, int n) {
    static const int none[3] = {-1, -1, -1};
    Frames();
    if (added) return n >= 0 && n < NbAddedObjects ? AddedFrame[n].Lights : none;
    return n >= 0 && n < NbWorldObjects && WorldObjects[n] ? WorldObjects[n]->LightSlots.data() : none;
}

bool ZOR::OcclusionSimple(CVector& centre, float radius) {
    if (!RenderDevice) return true;
    const float s = radius * SC_VR_SCALINGFACTOR;
    const CMatrix& V = RenderDevice->View;
    const CVector& c = centre;
    const float x = c.x * V.m[0][0] + c.y * V.m[1][0] + c.z * V.m[2][0] + V.m[3][0];
    const float y = c.x * V.m[0][1] + c.y * V.m[1][1] + c.z * V.m[2][1] + V.m[3][1];
    const float zz = c.x * V.m[0][2] + c.y * V.m[1][2] + c.z * V.m[2][2] + V.m[3][2];
    if (zz < -s) return false;
    if (zz <= s) return true;
    const int w = RenderDevice->WindowProjWidth, h = RenderDevice->WindowProjHeight;
    float a = w > 0 && h > 0 ? (float)w / (float)h : 1.0f;
    if (a < 1.0f) a = 1.0f;
    if ((x + s) / zz < -a) return false;
    return (x - s) / zz <= a && (y + s) / zz >= -1 && (y - s) / zz <= 1;
}

int ZOR::WO_Close(CVector point) { return Nearest(WorldObjects, NbWorldObjects, WorldTrees, point); }

int ZOR::ADD_Close(CVector point) { return Nearest(AddedObjects, NbAddedObjects, nullptr, point); }

void ZOR::SetFrame() {
    Frames();
    const int W = NbWorldObjects < SCENE_OBJECTS ? NbWorldObjects : SCENE_OBJECTS;
    const int A = NbAddedObjects < SCENE_OBJECTS ? NbAddedObjects : SCENE_OBJECTS;
    // 1. World objects: only cleared here.
    for (int i = 0; i < W; i++) {
        ObjectFrame& f = WorldFrame[i];
        if (!WorldObjects[i]) {
            f.FrameVisible = f.FrameInView = 0;
            continue;
        }
        if (f.FrameVisible) f.FrameVisible = WorldShown[i] ? OcclusionWO(i, 1) : 0;
        f.FrameInView = OcclusionWO(i, 0);
    }
    // 2. Added objects, visibility.
    std::vector<ShadowLight> shadowLights;
    bool shadowLightsMade = false;
    for (int i = 0; i < A; i++) {
        ObjectFrame& f = AddedFrame[i];
        CObject3D* o = AddedObjects[i];
        if (!o || (AddedShown[i] != 1 && o->Rare->OnlyShadow == 0)) {
            f.FrameVisible = f.FrameInView = 0;
            continue;
        }
        CVector p = PlacePoint(o);
        const float reach = SC_VR_SCALINGFACTOR * ZFar + 1.5f * o->Radius;
        if (vdist2(p, SceneCamera) > reach * reach) {
            f.FrameVisible = f.FrameInView = 0;
        } else {
            f.FrameInView = 1;
            if (Navigation(o)) {
                NavigationVisibility(this, i, f);
            } else {
                if (!OcclusionSimple(p, o->Radius)) f.FrameVisible = 0;
                else if (OcclusionADDED(i, 1)) f.FrameVisible = 1;
                else f.FrameVisible = f.FrameInView = 0;
                if (!OcclusionSimple(p, 2 * o->Radius)) f.FrameInView = 0;
                // An object outside the view counts for shadows when its shadow may reach it.
                if (!f.FrameInView) {
                    if (!shadowLightsMade) shadowLights = FrameShadowLights(this);
                    shadowLightsMade = true;
                    f.FrameInView = ShadowReachesView(this, p, o->Radius, shadowLights) ? 1 : 0;
                }
            }
        }
        KeepForItsLight(this, o, f);
        if (o->Rare->DrawFlat) f.FrameVisible = f.FrameInView = 0;
    }
    // 3. Static world objects and whether one is exterior.
    DayLightFlag = 0;
    int statics = 0;
    bool exterior = false;
    for (int i = 0; i < W; i++)
        if (WorldObjects[i] && !WorldTrees[i]) {
            statics++;
            exterior = exterior || WorldKind(WorldObjects[i]) == 2;
        }
    // 4. Containers and lights of the visible added objects, and of those that count for
    // shadows only (their volumes and maps need their lights).
    for (int i = 0; i < A; i++) {
        ObjectFrame& f = AddedFrame[i];
        CObject3D* o = AddedObjects[i];
        if (!o || !(f.FrameVisible || f.FrameInView)) continue;
        const CVector p = PlacePoint(o);
        f.ContainerWO = WO_w_added(p);
        f.NearestWO = -1;
        if (f.ContainerWO >= 0) {
            Copy3(f.Lights, WorldObjects[f.ContainerWO]->LightSlots.data());
        } else {
            int l0, l1, l2;
            LightSort(nullptr, p, -1, &l0, &l1, &l2, this);
            if (Exterior(o)) {
                Set3(f.Lights, -666, l1, l2);
                f.NearestWO = WO_Close(p);
                if (f.FrameVisible && (f.NearestWO < 0 || WorldKind(WorldObjects[f.NearestWO]) >= 2)) exterior = true;
            } else {
                Set3(f.Lights, l1, l2, -1);
            }
        }
        if (statics == 0 && Exterior(o) && f.FrameVisible) DayLightFlag = 1;
    }
    // 5. Lone exterior added objects: near interior objects only, they lose the day light.
    for (int i = 0; i < A; i++) {
        ObjectFrame& f = AddedFrame[i];
        CObject3D* o = AddedObjects[i];
        if (!o || !(f.FrameVisible || f.FrameInView) || !Exterior(o) || f.ContainerWO != -1) continue;
        if (exterior) {
            if (f.NearestWO != -1 && f.FrameVisible) DayLightFlag = 1;
        } else if (f.Lights[0] == -666) {
            Set3(f.Lights, f.Lights[1], f.Lights[2], -1);
        }
    }
    // 6. World objects: exterior statics light the day; boned objects find their lights.
    for (int i = 0; i < W; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        ObjectFrame& f = WorldFrame[i];
        if (!WorldTrees[i]) {
            if (WorldKind(o) == 2) DayLightFlag = 1;
            continue;
        }
        CVector p = o->Coo;
        f.ContainerWO = WO_w_added(p);
        f.FrameVisible = WorldShown[i] ? Occlusion(p, o->Radius) : 0;
        if (f.ContainerWO >= 0) {
            Copy3(o->LightSlots.data(), WorldObjects[f.ContainerWO]->LightSlots.data());
            continue;
        }
        int l0, l1, l2;
        LightSort(nullptr, p, -1, &l0, &l1, &l2, this);
        const int w = WO_Close(p);
        const int a = w >= 0 ? -1 : ADD_Close(p);
        if ((w >= 0 && WorldKind(WorldObjects[w]) < 2) || (w < 0 && a >= 0 && !Exterior(AddedObjects[a]))) {
            Set3(o->LightSlots.data(), l1, l2, -1);
        } else {
            Set3(o->LightSlots.data(), -666, l1, l2);
            DayLightFlag = 1;
        }
    }
    // 7. Matrices.
    for (int i = 0; i < A; i++) {
        CObject3D* o = AddedObjects[i];
        const ObjectFrame& f = AddedFrame[i];
        if (!o || o->Placed == MATRIX_PLACEMENT) continue;
        if (f.FrameVisible || f.FrameInView || o->ObjectLights[0].Attenuation > 0 || o->Rare->DrawFlat || o->Rare->OnlyShadow)
            o->MatrixObj = PlacedMatrix(this, o, true);
    }
    for (int i = 0; i < W; i++)
        if (WorldObjects[i] && WorldFrame[i].FrameVisible) WorldObjects[i]->MatrixObj = PlacedMatrix(this, WorldObjects[i], false);
}

void ZOR::SetFrame(int n) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    Frames();
    ObjectFrame& f = AddedFrame[n];
    CObject3D* o = AddedObjects[n];
    if (AddedShown[n] != 1) {
        f.FrameVisible = f.FrameInView = 0;
    } else {
        f.FrameInView = 1;
        if (Navigation(o)) {
            NavigationVisibility(this, n, f);
        } else {
            CVector p = o->MatrixObj.Translation();
            if (OcclusionSimple(p, o->Radius) && OcclusionADDED(n, 1)) f.FrameVisible = 1;
            else f.FrameVisible = f.FrameInView = 0;
        }
        KeepForItsLight(this, o, f);
    }
    if (f.FrameVisible) {
        f.ContainerWO = WO_w_added(PlacePoint(o));
        if (f.ContainerWO >= 0) Copy3(f.Lights, WorldObjects[f.ContainerWO]->LightSlots.data());
        else Set3(f.Lights, Exterior(o) ? -666 : -1, -1, -1);
    }
    if (o->Placed != MATRIX_PLACEMENT && (f.FrameVisible || o->ObjectLights[0].Attenuation > 0))
        o->MatrixObj = PlacedMatrix(this, o, false);
}
