// Light choice: the lights visible in the current view, the three lights of an object or a point,
// the lights a link walk finds, the day light at a point and the shadowing grid's answers; and the
// scene's sort of key/index records.
//
// Light numbers: 0 to the render device's light count - 1 index its light table, -1 is no light,
// -666 the day light. A light without shadow trees, or with a number outside the table, answers
// "no light" wherever a tree or a position is needed.
#include "scene/vegetal.h"
#include "scene/zor.h"

#include "collision/bsplight.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

int ZOR::DeviceLightCount() {
    if (!RenderDevice) return 0;
    const int n = RenderDevice->NumberOfLights;
    return n < 0 ? 0 : (n > NUMBER_OF_LIGHTS ? NUMBER_OF_LIGHTS : n);
}

const CLightAPI* ZOR::DeviceLight(int l) {
    return l >= 0 && l < DeviceLightCount() ? &RenderDevice->Lights[l] : nullptr;
}

// The shadow trees of light l, null when it has none.
static CBSPLight* Trees(ZOR* z, int l) { return l >= 0 && l < SCENE_LIGHT_BSPS ? z->LightBSPs[l] : nullptr; }

void ZOR::QuickSort(sort_value* values, int first, int last) {
    if (!values || first >= last) return;
    if (last >= 0)
        for (int i = 0; i <= last; i++)
            if (std::isnan(values[i].key)) values[i].key = 0.0f;
    QuickSortB(values, first, last);
}

void ZOR::QuickSortB(sort_value* values, int first, int last) {
    if (!values) return;
    // The partitions are disjoint, so the order in which they are sorted does not change the
    // result; the smaller one waits on a stack of ranges instead of the call stack.
    std::vector<std::pair<int, int>> ranges{{first, last}};
    while (!ranges.empty()) {
        int lo = ranges.back().first, hi = ranges.back().second;
        ranges.pop_back();
        while (lo < hi) {
            const float pivot = values[lo].key;
            int i = lo - 1, j = hi + 1;
            for (;;) {
                do j--;
                while (values[j].key < pivot && j > lo);
                do i++;
                while (values[i].key > pivot && i < hi);
                if (i < j) std::swap(values[i], values[j]);
                else break;
            }
            if (j - lo < hi - j) {
                ranges.push_back({j + 1, hi});
                hi = j;
            } else {
                ranges.push_back({lo, j});
                lo = j + 1;
            }
        }
    }
}

void ZOR::CalcVisibleLights() {
    VisibleLightCount = 0;
    float distance[1024];
    const int L = DeviceLightCount();
    for (int i = 0; i < L && VisibleLightCount < 1024; i++) {
        const CLightAPI& light = RenderDevice->Lights[i];
        CVector c = light.Position;
        if (!Occlusion(c, 1.1f * light.Range)) continue;
        const int e = VisibleLightCount++;
        VisibleLights[e] = i;
        VisibleLightSpheres[e] = {c.x, c.y, c.z, 1.2f * light.Range * light.Range};
        distance[e] = vdist2(c, SceneCamera);
    }
    for (int i = 0; i < VisibleLightCount; i++)
        for (int j = i + 1; j < VisibleLightCount; j++)
            if (distance[i] > distance[j]) {
                std::swap(distance[i], distance[j]);
                std::swap(VisibleLights[i], VisibleLights[j]);
                std::swap(VisibleLightSpheres[i], VisibleLightSpheres[j]);
            }
}

void ZOR::LightSort(CObject3D* obj, CVector p, int wo, int* l0, int* l1, int* l2, ZOR* scene, int extra) {
    if (!scene) scene = this;
    // Squared distance from p to light l; no light counts as 10^14.
    auto d2 = [&](int l) {
        const CLightAPI* light = DeviceLight(l);
        return light ? vdist2(p, light->Position) : 1e14f;
    };
    int L0, L1, L2;
    CObject3D* w = wo >= 0 && wo < scene->NbWorldObjects ? scene->WorldObjects[wo] : nullptr;
    if (w) {
        const int a = w->LightSlots[0], b = w->LightSlots[1], c = w->LightSlots[2];
        if (a == -666) {
            L0 = -666;
            const bool cFirst = d2(c) < d2(b);
            L1 = cFirst ? c : b;
            L2 = cFirst ? b : c;
        } else {
            const bool bFirst = d2(b) < d2(a);
            const int n = bFirst ? b : a, f = bFirst ? a : b;
            int m;
            if (d2(c) < d2(n)) {
                L0 = c;
                m = n;
            } else {
                L0 = n;
                m = c;
            }
            if (d2(m) < d2(f)) {
                L1 = m;
                L2 = f;
            } else {
                L1 = f;
                L2 = m;
            }
        }
    } else if (obj) {
        L0 = obj->LightSlots[0];
        L1 = obj->LightSlots[1];
        L2 = obj->LightSlots[2];
    } else {
        L0 = -666;
        L1 = extra == -666 ? -1 : extra;
        L2 = -1;
    }
    // The nearest visible light whose sphere holds p, other than the two given.
    auto nearest = [&](int x, int y) {
        float best = 10000000.0f;
        int found = -1;
        for (int e = 0; e < VisibleLightCount; e++) {
            const int n = VisibleLights[e];
            if (n == x || n == y) continue;
            const CVector4& s = VisibleLightSpheres[e];
            const float d = vdist2(p, vmake(s.x, s.y, s.z));
            if (d < s.w && d < best) {
                best = d;
                found = n;
            }
        }
        return found;
    };
    if (L1 == -1) {
        L1 = nearest(L0, L0);
        if (L1 != -1 && L2 == -1) L2 = nearest(L0, L1);
    } else if (L2 == -1) {
        L2 = nearest(L0, L1);
    }
    *l0 = L0;
    *l1 = L1;
    *l2 = L2;
}

void ZOR::LightSort(CObject3D* obj, CVector p, int wo, int* l0, int* l1, int* l2, ZOR* scene) {
    LightSort(obj, p, wo, l0, l1, l2, scene, -1);
}

void ZOR::LightSortExt(CObject3D* obj, CVector, int wo, int* l0, int* l1, int* l2, ZOR* scene) {
    if (!scene) scene = this;
    CObject3D* w = wo >= 0 && wo < scene->NbWorldObjects ? scene->WorldObjects[wo] : nullptr;
    *l0 = w ? w->LightSlots[0] : (obj ? obj->LightSlots[0] : -666);
    *l1 = *l2 = -1;
}

// The three lights of added object n's container ordered by distance from p (stable); false when
// the object has no container.
static bool ContainerLights(ZOR* z, int n, CVector p, int out[3]) {
    if (n < 0 || n >= z->NbAddedObjects || !z->AddedObjects[n]) return false;
    const int c = z->AddedObjects[n]->RefObject;
    if (c < 0 || c >= z->NbWorldObjects || !z->WorldObjects[c]) return false;
    float d[3];
    for (int k = 0; k < 3; k++) {
        out[k] = z->WorldObjects[c]->LightSlots[k];
        const CLightAPI* light = z->DeviceLight(out[k]);
        d[k] = light ? std::sqrt(vdist2(p, light->Position)) : 10000000.0f;
    }
    for (int i = 1; i < 3; i++)
        for (int j = i; j > 0 && d[j] < d[j - 1]; j--) {
            std::swap(d[j], d[j - 1]);
            std::swap(out[j], out[j - 1]);
        }
    return true;
}

int ZOR::GetLightAdded(int n, CVector p) {
    int l[3];
    return ContainerLights(this, n, p, l) ? l[0] : -1;
}

int ZOR::GetLightAddedSnd(int n, CVector p) {
    int l[3];
    return ContainerLights(this, n, p, l) ? l[1] : -1;
}

bool ZOR::TrivialTestAddedLightWO(int n, int light) {
    CBSPLight* trees = Trees(this, light);
    if (!trees || n < 0 || n >= NbAddedObjects || !AddedObjects[n]) return false;
    return trees->Lighted(AddedObjects[n]->Coo);
}

bool ZOR::PrimaryLight(int wo, int light) {
    if (light < 0) return true;
    if (NbWorldObjects <= 0 || wo < 0 || wo >= NbWorldObjects || !WorldObjects[wo]) return false;
    CBSPLight* trees = Trees(this, light);
    const int h = trees ? trees->Holder : -1;
    if (h < 0 || h >= NbWorldObjects || !WorldObjects[h]) return false;
    SceneWalk walk(this, "the light reach test");
    if (!walk.Held()) return false;
    Recurs_CheckVisibility(-1, h, 0, 2);
    if (h == wo) return true;
    const CVector P = WorldObjects[wo]->Coo;
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        if (o && o->VisitMark != 0 && (i == wo || InsideBox(P, o->Rare->BoxMinMax, 0.1f))) return true;
    }
    return false;
}

void ZOR::TabLight(int wo, int* out) {
    for (int k = 0; k < 6; k++) out[k] = -1;
    if (NbWorldObjects <= 0 || wo < 0 || wo >= NbWorldObjects || !WorldObjects[wo]) return;
    SceneWalk walk(this, "the light search");
    if (!walk.Held()) return;
    FoundLights.Free();
    Recurs_FindLights(-1, wo, 0, wo);
    for (int k = 0; k < 6; k++) {
        int best = -1, bestUpper = 0;
        for (int* key = FoundLights.GetFirst(); key; key = FoundLights.GetNext()) {
            const int light = *key & 0xFFFF, upper = *key >> 16;
            bool taken = false;
            for (int m = 0; m < k; m++) taken = taken || out[m] == light;
            if (!taken && (best < 0 || upper < bestUpper)) {
                best = light;
                bestUpper = upper;
            }
        }
        out[k] = best;
    }
    FoundLights.Free();
}

void ZOR::Recurs_FindLights(int from, int wo, int depth, int target) {
    if (NbWorldObjects <= 0 || wo < 0 || wo >= NbWorldObjects || !WorldObjects[wo]) return;
    if (target < 0 || target >= NbWorldObjects || !WorldObjects[target]) return;
    SceneWalk walk(this, "the light search");
    if (!walk.Held()) return;
    // The walk keeps its own visited marks, so the containers of the world objects stay intact.
    if (depth == 0) {
        LightWalkVisited.assign((size_t)NbWorldObjects, 0);
        for (unsigned char& t : LightTaken) t = 0;
    }
    if (depth > LightSearch[2] || (size_t)NbWorldObjects > LightWalkVisited.size()) return;
    const CVector P = WorldObjects[target]->Coo;
    const float reach = BoxParameter;
    const int L = DeviceLightCount() < SCENE_LIGHT_BSPS ? DeviceLightCount() : SCENE_LIGHT_BSPS;
    // Finds the untaken lights held by world object k near P.
    auto find = [&](int k) {
        for (int l = 0; l < L; l++) {
            if (LightTaken[l] || !LightBSPs[l] || LightBSPs[l]->Holder != k) continue;
            const CVector v = vsub(P, RenderDevice->Lights[l].Position);
            const float d = v.Norme();
            if (d < 2.5f * reach && std::fabs(v.y) < 0.7f * reach) {
                FoundLights.Add(depth * (1 << 24) + l + (int)d * (1 << 16));
                LightTaken[l] = 1;
            }
        }
    };
    if (!LightWalkVisited[wo]) find(wo);
    LightWalkVisited[wo] = 1;
    const ZoneLinks& links = ZoneNeighbours[wo];
    for (int k = 0; k < links.NbNeighbours; k++)
        if (links.Neighbours[k] != from) find(links.Neighbours[k]);
    for (int k = 0; k < links.NbNeighbours; k++)
        if (links.Neighbours[k] != from) Recurs_FindLights(wo, links.Neighbours[k], depth + 1, target);
}

bool ZOR::ExteriorLighted(CVector& p) {
    if (NbWorldObjects <= 0 || !BaseBSP) return true;
    if (ShadowGrid) return ArrayBoxesLighted(p);
    if (NbVegetals > 0) {
        if (BaseBSP->Trees.count == 0) return true;
        if (!BaseBSP->Lighted(p)) return false;
        // Plants nearer than 20 shade through their leaf boxes (coarse) or their maps.
        const int n = std::min(NbVegetals, SCENE_OBJECTS);
        for (int k = 0; k < n; k++) {
            const CVegetal* v = Vegetals[k][0];
            if (!v || vdist2(v->position, p) >= 20.0f * 20.0f) continue;
            if (CoarseVegetalShadowTest ? ShadowedByVegetalsGruge(k, p, 0.0f) : ShadowedByVegetals(k, p, 3.0f))
                return false;
        }
        return true;
    }
    return BaseBSP->Lighted(p);
}

// The shadowing grid's byte at p, the point clamped into the grid; -1 without a grid.
static int GridCell(ZOR* z, CVector p) {
    if (!z->ShadowGrid) return -1;
    const float v[3] = {p.x - z->ShadowGridMin.x, p.y - z->ShadowGridMin.y, p.z - z->ShadowGridMin.z};
    long long idx[3];
    for (int k = 0; k < 3; k++) {
        const float f = v[k] * z->ShadowGridScale[k];
        const int n = z->ShadowGridSize[k];
        idx[k] = !(f >= 0.0f) ? 0 : (f >= (float)n ? n - 1 : (long long)f);
    }
    return z->ShadowGrid[(idx[2] * z->ShadowGridSize[1] + idx[1]) * z->ShadowGridSize[0] + idx[0]];
}

bool ZOR::ArrayBoxesLighted(CVector p) {
    const int cell = GridCell(this, p);
    if (cell < 0) return ExteriorLighted(p);  // without a grid the trees answer
    return (cell & 1) != 0;
}

bool ZOR::ArrayBoxesLightedLightWO(int wo, CVector p, int light) {
    if (wo < 0 || wo >= NbWorldObjects || !WorldObjects[wo] || light < 0) return false;
    const int* slots = WorldObjects[wo]->LightSlots.data();
    int bit = 0;
    for (int s = 0; s < 3 && !bit; s++)
        if (slots[s] == light) bit = 2 << s;
    if (!bit) return false;
    const int cell = GridCell(this, p);
    if (cell >= 0) return (cell & bit) != 0;
    CBSPLight* trees = Trees(this, light);
    return trees && trees->Lighted(p);
}

bool ZOR::ArrayBoxesLightedLight(CVector p, int light) {
    const int w = WO_w(p);
    return w >= 0 && ArrayBoxesLightedLightWO(w, p, light);
}
