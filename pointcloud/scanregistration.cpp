#include "pointcloud/scanregistration.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "pointcloud/frustumfits.h"
#include "pointcloud/objectfits.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int MAX_SCANS = 8192;

std::vector<int> selectedList(CObject3D** objects, int count, const int* selected)
{
    std::vector<int> list;
    if (!objects || !selected) return list;
    for (int i = 0; i < count && (int)list.size() < MAX_SCANS; i++)
        if (selected[i] && objects[i]) list.push_back(i);
    return list;
}

struct ScanBox {
    CVector min, max;
    float diagonal() const { return vsub(max, min).Norme(); }
};

ScanBox worldBox(CObject3D* o)
{
    o->Calculate();
    ScanBox b;
    BoxCalc(o, b.min, b.max);
    return b;
}

// The overlap of candidate box c with placed box p enlarged by m: its length, 0 when they do
// not meet.
float overlap(const ScanBox& c, const ScanBox& p, float m)
{
    float len2 = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float cmin = (&c.min.x)[k], cmax = (&c.max.x)[k];
        const float pmin = (&p.min.x)[k] - m, pmax = (&p.max.x)[k] + m;
        if (cmax < pmin || cmin > pmax) return 0.0f;
        const float d = std::fmin(cmax, pmax) - std::fmax(cmin, pmin);
        len2 += d * d;
    }
    return std::sqrt(len2);
}

// The first placed scan (largest diagonal, the first among equals; 0 never qualifies) and the
// margin; false when none qualifies.
bool firstPlaced(CObject3D** objects, const std::vector<int>& list, int& first, float& margin)
{
    float best = 0.0f;
    first = -1;
    for (size_t k = 0; k < list.size(); k++) {
        const float d = worldBox(objects[list[k]]).diagonal();
        if (d > best) {
            best = d;
            first = (int)k;
        }
    }
    margin = 0.25f * best;
    return first >= 0;
}

using Fit = std::function<void(CObject3D* moving, CObject3D* reference)>;

void greedy(CObject3D** objects, int count, const int* selected, const Fit& fit)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    if (list.size() < 2) return;
    int first;
    float m;
    if (!firstPlaced(objects, list, first, m)) return;
    std::vector<char> placed(list.size(), 0);
    placed[(size_t)first] = 1;
    for (;;) {
        std::vector<ScanBox> boxes;
        for (int i : list) boxes.push_back(worldBox(objects[i]));
        float best = 0.0f;
        int bj = -1, bi = -1;
        for (size_t i = 0; i < list.size(); i++) {
            if (!placed[i]) continue;
            for (size_t j = 0; j < list.size(); j++) {
                if (placed[j]) continue;
                const float o = overlap(boxes[j], boxes[i], m);
                if (o > best) {
                    best = o;
                    bj = (int)j;
                    bi = (int)i;
                }
            }
        }
        if (bj < 0) return;
        fit(objects[list[(size_t)bj]], objects[list[(size_t)bi]]);
        placed[(size_t)bj] = 1;
    }
}

}  // namespace

void ApplyFitPointCloudTranslate(CObject3D** objects, int count, const int* selected, int type)
{
    greedy(objects, count, selected, [type](CObject3D* j, CObject3D* i) { ICP_FIT_FRUSTUM(j, i, type); });
}

void ApplyFitPointCloudFull(CObject3D** objects, int count, const int* selected)
{
    greedy(objects, count, selected, [](CObject3D* j, CObject3D* i) { ICP_FIT(j, i); });
}

void ApplyFitPointCloudTranslateFull(CObject3D** objects, int count, const int* selected, int type, int immediate)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    if (list.size() < 2) return;
    int first;
    float m;
    if (!firstPlaced(objects, list, first, m)) return;
    std::vector<char> placed(list.size(), 0);
    placed[(size_t)first] = 1;
    // Every fit places a scan, so at most list.size() - 1 fits happen in all.
    for (bool fitted = true; fitted;) {
        fitted = false;
        for (size_t i = 0; i < list.size(); i++) {
            if (!placed[i]) continue;
            const ScanBox bi = worldBox(objects[list[i]]);
            float best = 0.0f;
            int bj = -1;
            for (size_t j = 0; j < list.size(); j++) {
                if (placed[j]) continue;
                const float o = overlap(worldBox(objects[list[j]]), bi, m);
                if (o > best) {
                    best = o;
                    bj = (int)j;
                    if (immediate) break;
                }
            }
            if (bj < 0) continue;
            ICP_FIT_FRUSTUM(objects[list[(size_t)bj]], objects[list[i]], type);
            placed[(size_t)bj] = 1;
            fitted = true;
        }
    }
}

void ApplyFitPointCloudTranslateSelected(CObject3D** objects, int count, const int* selected, int type)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    if (list.empty()) return;
    float largest = 0.0f;
    for (int s : list) largest = std::fmax(largest, worldBox(objects[s]).diagonal());
    const float m = 0.25f * largest;
    for (int u = 0; u < count; u++) {
        if (selected[u] || !objects[u]) continue;
        const ScanBox bu = worldBox(objects[u]);
        for (int s : list)
            if (overlap(worldBox(objects[s]), bu, m) > 0.0f) ICP_FIT_FRUSTUM(objects[s], objects[u], type);
    }
}
