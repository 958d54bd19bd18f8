#include "editor/pathkeys.h"

#include "animation/anim.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/projection.h"
#include "editor/vertexselection.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstring>

int tag_anim_camera[PATH_TAG_SLOTS];
int tag_anim_target[PATH_TAG_SLOTS];
int tag_anim_world[PATH_TAG_SLOTS];
int tag_anim_added[PATH_TAG_SLOTS];

namespace {

constexpr int CLEARED_KEYS = 1000;  // a rectangle clears this many entries of each array

// The last key index the tags reach: the frame count, held to the arrays; -1 tags nothing.
int lastTaggedKey() { return std::min(Anim.nbFrames, PATH_TAG_SLOTS - 1); }

// The current object's tracks and tags (TOGGLE_ADDED chooses the kind); false without one.
struct ObjectPath {
    CVector* position = nullptr;
    CVector* rotation = nullptr;
    int* tags = nullptr;
};
bool currentPath(ObjectPath& path) {
    const int i = Scene.CurrentWorldObject;
    if (!CurrentObject() || i < 0 || i >= ANIM_SLOTS) return false;
    if (TOGGLE_ADDED) {
        path = {Anim.positionAddedKeys[i], Anim.rotationAddedKeys[i], tag_anim_added};
    } else {
        path = {Anim.positionKeys[i], Anim.rotationKeys[i], tag_anim_world};
    }
    return path.position && path.rotation;
}

}  // namespace

void SelectVerticesPaths(int x1, int y1, int x2, int y2) {
    anim_class& a = Anim;
    if (!a.cameraKeys || !a.targetKeys || !a.decalKeys) return;
    for (int* tags : {tag_anim_camera, tag_anim_target, tag_anim_world, tag_anim_added})
        std::memset(tags, 0, CLEARED_KEYS * sizeof(int));
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetTexture(1023);
    R.SetParams(6, 1);
    // The fill takes the corners as they come (a negative width or height when dragged back).
    R.Quad((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1), 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
    R.SetParams(6, 0);
    DrawRectangleOutline(x1, y1, x2, y2);
    const float xmin = (float)std::min(x1, x2), xmax = (float)std::max(x1, x2);
    const float ymin = (float)std::min(y1, y2), ymax = (float)std::max(y1, y2);
    // Strictly inside; a projection that is not a number fails every comparison.
    auto inside = [&](const CVector& p) {
        const WindowPoint s = ProjectToWindow(R, p);
        return xmin < s.x && s.x < xmax && ymin < s.y && s.y < ymax ? 1 : 0;
    };
    const int last = lastTaggedKey();
    for (int k = 0; k <= last; k++) tag_anim_camera[k] = inside(vadd(a.cameraKeys[k], a.decalKeys[k]));
    for (int k = 0; k <= last; k++) tag_anim_target[k] = inside(a.targetKeys[k]);
    ObjectPath path;
    if (!currentPath(path)) return;
    for (int k = 0; k <= last; k++) {
        // A quarter unit along the object's up direction (the world's up is -y).
        CMatrix r;
        r.Id();
        r.RotationDegre(path.rotation[k]);
        path.tags[k] = inside(vadd(path.position[k], vmulDir(vmake(0, -0.25f, 0), r)));
    }
}

void DoACTPaths(int action, int) {
    anim_class& a = Anim;
    if (action < 0 || action > 11 || !a.cameraKeys || !a.targetKeys) return;
    const bool space = TabKeys[32] != 0;
    const float p = space ? 0.5f : 0.05f, q = space ? 10.0f : 1.0f;
    const int axis = (action % 6) / 2;
    const float sign = action % 2 ? 1.0f : -1.0f;
    auto move = [axis](CVector& v, float d) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) += d; };
    ObjectPath path;
    const bool object = currentPath(path);
    const int last = lastTaggedKey();
    for (int k = 0; k <= last; k++) {
        if (action < 6) {
            if (tag_anim_camera[k]) move(a.cameraKeys[k], sign * p);
            if (tag_anim_target[k]) move(a.targetKeys[k], sign * p);
            if (object && path.tags[k]) move(path.position[k], sign * p);
        } else if (object && path.tags[k]) {
            move(path.rotation[k], sign * q);
        }
    }
}
