/*
 * Renders the scene or chosen objects into the PROBE_SURFACE secondary surface, reads the pixels
 * back and stores them in a free texture slot. ProcessSnapshotRequests drives it by turning the
 * two pending flags into calls of the two creation functions. Each of those checks the surface and
 * the slot before it draws, does its drawing inside a CaptureState block, and fills the slot only
 * after that block has closed.
 */
#include "editor/tool_snapshot.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/objectshot.h"
#include "editor/probes.h"
#include "editor/undo.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace snapshot {

constexpr int KEY_LSHIFT = 329, KEY_LCONTROL = 332;
const char* const FULL = "Every texture slot is in use: the picture cannot be stored.";

// The objects a snapshot draws: the selected ones of the mode's list, else the current one.
std::vector<CObject3D*> drawn() {
    std::vector<CObject3D*> out;
    int count = 0;
    CObject3D** objects = ModeObjects(count);
    if (TOGGLE_SELECTION) {
        // WorldObjectSelected has a fixed size, so objects past its end can't be selected and the
        // loop stops there. Null entries are skipped, which lets callers use every pointer
        // returned.
        for (int i = 0; objects && i < count && i < (int)(sizeof WorldObjectSelected / sizeof WorldObjectSelected[0]); i++)
            if (WorldObjectSelected[i] && objects[i]) out.push_back(objects[i]);
    } else if (CObject3D* o = CurrentObject()) {
        out.push_back(o);
    }
    return out;
}

bool surfaceSize(int* w, int* h) {
    // The Secondary arrays are indexed from SURFACE_SECONDARY, not by the surface constant itself.
    const int k = PROBE_SURFACE - SURFACE_SECONDARY;
    *w = Render.SecondaryWidth[k];
    *h = Render.SecondaryHeight[k];
    return *w > 0 && *h > 0 && Render.SecondaryTexture[k];
}

}  // namespace snapshot

int CreateNewTextureFromObject(CVector camera, CVector target, int drawMode, int saveFile, int fit) {
    C3DAPIBASE& R = Render;
    const std::vector<CObject3D*> objects = snapshot::drawn();
    int W = 0, H = 0;
    if (objects.empty() || !snapshot::surfaceSize(&W, &H)) return -1;
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        if (POK_INFO) POK_INFO(snapshot::FULL);
        return -1;
    }
    CVector dir = vsub(target, camera);
    dir.Normalise();
    char name[64];
    // The casts drop the fraction: a view along (0.5, 0, -0.5) is normalised to about 0.707 and
    // gives shot(180_0_-180). Views whose truncated directions agree share a file name.
    std::snprintf(name, sizeof name, "shot(%d_%d_%d)", (int)(dir.x * 255), (int)(dir.y * 255), (int)(dir.z * 255));
    // Zero filled, so the picture stays fully transparent if the readback returns nothing or
    // another size.
    std::vector<unsigned char> image((size_t)W * H * 4, 0);
    {
        CaptureState state(true);
        // The box starts inverted, low corner above high, so that the objects' own extents decide
        // it.
        CVector lo = vmake(1e6f, 1e6f, 1e6f), hi = vmake(-1e6f, -1e6f, -1e6f);
        if (fit)
            for (CObject3D* o : objects) BoxCalcC(o, lo, hi);
        ObjectCaptureView(W, H, camera, target, fit ? &lo : nullptr, &hi);
        for (CObject3D* o : objects) {
            const float sense = TOGGLE_ADDED ? 1.0f : o->Status != 0 ? -1.0f : 1.0f;
            DrawSingleObject(o, drawMode, sense);
        }
        unsigned char* px = nullptr;
        int rw = 0, rh = 0;
        R.GetDataSecondary(PROBE_SURFACE, &px, &rw, &rh);
        // The buffer holds exactly W * H * 4 bytes, hence the size test before copying. The
        // readback's memory belongs to this function and is freed either way.
        if (px && rw == W && rh == H) std::memcpy(image.data(), px, image.size());
        std::free(px);
        state.endDrawing();
        // MVIEW keeps the capture's view, as the view it was drawn with.
        const CMatrix kept = MVIEW;
        state.restore();
        MVIEW = kept;
    }
    if (saveFile) {
        char path[1024];
        // snprintf returns the length it needed, so n at or above the buffer size means a cut
        // path. Only the file is then skipped; the texture is still made.
        const int n = std::snprintf(path, sizeof path, "%s/%s.png", ExecutablePath, name);
        IMAGE_DATAS im = {image.data(), W, H, 1, 0};
        if (n > 0 && (size_t)n < sizeof path) SAVE_PNG(path, &im, 0);
        else if (POK_INFO) POK_INFO("The program folder's path is too long for the snapshot's file.");
    }
    Scene.InitTexture(slot, image.data(), W, H);
    return slot;
}

int CreateNewTexturePose(Fonction* draw) {
    C3DAPIBASE& R = Render;
    int W = 0, H = 0;
    if (!snapshot::surfaceSize(&W, &H)) return -1;
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        if (POK_INFO) POK_INFO(snapshot::FULL);
        return -1;
    }
    ZOR& z = Scene;
    // Done before the capture, so that earlier pose quads don't show up in the new picture.
    for (int i = 0; i < z.NbAddedObjects; i++) {
        const CObject3D* o = z.AddedObjects[i];
        if (o && o->nVertices == 5 && o->nFaces == 2 && z.AddedVisible) z.AddedVisible[i] = 0;
    }
    unsigned char* px = nullptr;
    int rw = 0, rh = 0;
    CVector eye = Camera, dir = vsub(Target, Camera);
    {
        CaptureState state(TabKeys[snapshot::KEY_LSHIFT] != 0);
        // With H / 2 as the focal length, half the picture's height subtends atan(1), or 45
        // degrees, which gives 90 degrees from top to bottom.
        CaptureView(PROBE_SURFACE, Camera, dir, draw, W, H, (float)(H / 2));
        R.GetDataSecondary(PROBE_SURFACE, &px, &rw, &rh);
        state.endDrawing();
    }
    if (!px || rw < 1 || rh < 1) {
        std::free(px);
        return -1;
    }
    for (size_t k = 0; k < (size_t)rw * rh; k++) px[4 * k + 3] = 255;
    z.InitTexture(slot, px, rw, rh);
    std::free(px);
    CObject3D* q = new CObject3D;
    q->Init(5, 2);
    std::snprintf(q->Name, sizeof q->Name, "%s", "5-QUAD");
    // Integer division comes before the cast: 1024 by 768 pixels gives half sides of 10 and 7, so
    // a quad 20 by 14 units.
    const float w = (float)(rw / 100), h = (float)(rh / 100);
    // Each row is x, y, z, u, v. No face uses vertex 0; it brings the count to the 5 vertices by
    // which the hiding loop above recognises a pose quad.
    const float corners[5][5] = {{0, 0, -h, 0.5f, 0.5f}, {-w, -h, 0, 0, 0}, {w, -h, 0, 1, 0}, {w, h, 0, 1, 1}, {-w, h, 0, 0, 1}};
    for (int k = 0; k < 5; k++) {
        CVertex& v = q->Vertices[k];
        v = CVertex();
        v.Stok = vmake(corners[k][0], corners[k][1], corners[k][2]);
        v.Map.Init(corners[k][3], corners[k][4]);
        v.Diffuse.Init(1, 1, 1, 1);
        v.tag = k == 0 ? 1 : 0;
    }
    const int faces[2][3] = {{1, 2, 3}, {1, 3, 4}};
    for (int f = 0; f < 2; f++) {
        q->Faces[f] = CFace();
        q->Faces[f].Init(faces[f][0], faces[f][1], faces[f][2]);
        q->Faces[f].nT = (short)slot;
        q->Faces[f].flag = 0;
        q->Faces[f].tag2 = 0;
    }
    q->SetFaces();
    q->CalculateNormals(-1);
    CMatrix M;
    M.Id();
    M.RotationDegre(0, 0, -90);
    M.Orientation_z(vmake(0, 0, 0), dir);
    float ax = 0, ay = 0, az = 0;
    // The object stores its rotation as angles, so the matrix built from the view direction is
    // converted back to degrees.
    M.EulersDegrees(&ax, &ay, &az);
    q->Rot = vmake(ax, ay, az);
    q->Coo = eye;
    q->KeyNames = static_cast<char*>(std::malloc(sizeof "DRAWFLAT"));
    if (q->KeyNames) std::memcpy(q->KeyNames, "DRAWFLAT", sizeof "DRAWFLAT");
    const int index = z.NbAddedObjects;
    z.AddedObjects[index] = q;
    if (z.AddedVisible) z.AddedVisible[index] = 1;
    z.CreateVertexBufferAdded(index);
    FSM_Execute(&z, index, 0);
    // Raised last, once the object is stored, visible and has its vertex buffer.
    z.NbAddedObjects = index + 1;
    return slot;
}

uint32_t SnapshotUndoRecord = 0;

void ProcessSnapshotRequests() {
    // The flags are left set here, so a request made during an animation waits until it ends.
    if (ANIM) return;
    const int request = TAG_SNAPSHOT_OBJECT;
    if (request) {
        TAG_SNAPSHOT_OBJECT = 0;
        const int mode = TabKeys[snapshot::KEY_LCONTROL] ? 0 : -1;
        const int fit = request == 11 || request == 33;
        if (request == 1 || request == 11) {
            CreateNewTextureFromObject(Camera, Target, mode, 1, fit);
        } else if (request == 3 || request == 33) {
            const CVector centre = Target;
            // The axis views keep the camera's present distance: with Target at the origin and
            // Camera at (3, 4, 0), d is 5 and the first two views are taken from (-5, 0, 0) and
            // (5, 0, 0).
            const float d = vsub(Camera, Target).Norme();
            const CVector axes[3] = {vmake(1, 0, 0), vmake(0, 1, 0), vmake(0, 0, 1)};
            const bool negative = TabKeys[snapshot::KEY_LSHIFT] != 0;
            for (int a = 0; a < 3; a++)
                for (int sign : {-1, 1}) {
                    if (negative && sign > 0) continue;
                    CreateNewTextureFromObject(vadd(centre, vscale(axes[a], (float)sign * d)), centre, mode, 1, fit);
                }
        }
        // Reached for any nonzero request, after its last snapshot, so the record covers all the
        // slots filled. Zeroing the id keeps a later request from finishing the same record again.
        FinishDeferredUndoRecord(SnapshotUndoRecord);
        SnapshotUndoRecord = 0;
    }
    if (TAG_PROBE_POSE) {
        TAG_PROBE_POSE = 0;
        CreateNewTexturePose(nullptr);
    }
}
