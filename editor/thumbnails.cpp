/*
 * Shows up to four stored objects as thumbnails in a panel and answers the mouse and Escape on it;
 * the bank view and the replicate view both run through the same routine, panel. The first call
 * builds a vertex buffer for each filled slot, and later calls draw those buffers one after the
 * other into a single secondary surface that is pasted back on the view. The buffers and the built
 * flag are shared by the two views, so a closing panel goes through ReleaseThumbnails before the
 * other can build its own.
 */
#include "editor/thumbnails.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/viewframe.h"
#include "effects/builtins.h"
#include "editor/guitextures.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CVertexBuffer* vbsshow[4] = {nullptr, nullptr, nullptr, nullptr};
int wait_draw_rep_bank = 0;

namespace {

constexpr int THUMBNAIL_SURFACE = 50038;  // secondary surface 0, drawn back as texture -1
// While this is true, panel draws the buffers it has and does not read the meshes again;
// ReleaseThumbnails clears it, which makes the next panel call rebuild them and restart the click
// wait.
bool thumbnailsBuilt = false;

// Takes the pointer by reference so that the caller's slot becomes null and counts as empty
// afterwards; a null slot is left alone.
void discard(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;  // its body's box tree and sphere tree go with it
    o = nullptr;
}

// The bank copy shows plain white when one of its faces names a slot the scene does not hold.
CObject3D* bankCopy(CObject3D* o) {
    // The white slot is written into a duplicate, so the bank object keeps its own face slots. The
    // caller owns the copy and must discard it.
    CObject3D* copy = o->Duplicate2();
    if (!copy) return nullptr;
    bool missing = false;
    for (int f = 0; f < copy->nFaces && !missing; f++) {
        const int s = copy->Faces[f].nT;
        missing = s < 0 || s >= SCENE_TEXTURES || !Scene.Textures[s].used;
    }
    if (missing)
        for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].nT = 1023;
    return copy;
}

// Paired with normalState around the panel's 2D quads. Queued quads have to be flushed before
// normalState, or they would be drawn with the wrong settings.
void overlayState() {
    C3DAPIBASE& R = Render;
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    R.SetParams(21, 264);
    R.SetParams(4, 5);
    R.SetTexture(1023);
}

void normalState() {
    C3DAPIBASE& R = Render;
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.SetParams(21, 265);
}

// Returns true when the panel has to close, with the buffers already released. A click on Clean
// nulls entries of slots.
bool panel(CObject3D** slots, bool bank) {
    C3DAPIBASE& R = Render;
    if (!thumbnailsBuilt) {
        for (int k = 0; k < 4; k++) {
            if (!slots[k]) continue;
            CObject3D* source = bank ? bankCopy(slots[k]) : slots[k];
            if (!source) continue;
            DELETEVERTEXBUFFER(vbsshow[k]);
            vbsshow[k] = R.CreateMultiGroupFrom(source, 141);
            // The radius goes into the slot's own object, not the copy, because PreviewCamera
            // reads it from there at every draw. For replicates source is the slot's object
            // itself, which is why the discard below is for banks alone.
            slots[k]->Radius = slots[k]->CalculateRadius();
            if (bank) discard(source);
        }
        // Set even when a slot was empty or its copy failed, so the build is not retried on the
        // next frame.
        thumbnailsBuilt = true;
        wait_draw_rep_bank = 100;
    }
    int n = 0;
    for (int k = 0; k < 4; k++) n += slots[k] != nullptr;
    if (n == 0 || TabKeys[27]) {
        if (bank && n == 0) POK_INFO("No Bank Objects in memory.");
        if (bank) VIEW_BANK_OBJECTS = 0;
        ReleaseThumbnails();
        return true;
    }
    // With W = 1500 and n = 4, a thumbnail is t = 200 wide in a column of c = 220, the bar is b =
    // 25 high, and the background is 5 * 220 = 1100 wide from x0 = 200. The extra column leaves a
    // margin beside the thumbnails, which start at (1500 - 880) / 2 = 310.
    const float W = (float)RENDERX, H = (float)RENDERY;
    const float t = 0.13333334f * W, c = 0.14666667f * W, h = 0.07333334f * W, b = 0.016666668f * W;
    const float x0 = (W - (float)(n + 1) * c) / 2;
    overlayState();
    R.Quad(x0, H / 2 - h - b, (float)(n + 1) * c, b, 0, 0, 1, 1, 1, 1, 1, 0.8f);
    const float ty = H / 2 - 0.08166667f * W - 0.175f * (float)Rfont.height;
    // Centres the title between the right ends of the Clean button and of the bar: at W = 1500 and
    // n = 4, (1300 + 400) / 2 = 850.
    const int mid = ((int)(x0 + (float)(n + 1) * c) + (int)(x0 + t)) / 2;
    Rfont.AffString_c2((float)mid, ty, bank ? "Bank Objects" : "Replicates Added", 0.35f, 1, 1, 1);
    const bool overClean = (float)xMouse > x0 && (float)xMouse < x0 + t && (float)yMouse > H / 2 - h - b &&
                           (float)yMouse < H / 2 - h;
    R.SetTexture(1023);
    R.Quad(x0, H / 2 - h - b, t, b, 0, 0, 1, 1, 1, overClean ? 0.5f : 0.0f, 0, 0.8f);
    Rfont.AffString_c2(x0 + 0.06666667f * W, ty, "Clean", 0.35f, 1, 1, 0);
    R.SetTexture(1023);
    R.Quad(x0, H / 2 - h, (float)(n + 1) * c, t, 0, 0, 1, 1, 0, 0, 0, 0.8f);
    R.Flush();
    normalState();
    int j = 0;
    for (int k = 0; k < 4; k++) {
        if (!slots[k]) continue;
        // The thumbnails share one secondary surface, so this one has to be pasted and flushed
        // before the next slot overwrites it.
        QuickDrawSecondary(slots[k], vbsshow[k]);
        overlayState();
        R.SetTexture(-1);
        R.Quad((float)j * c + (W - (float)n * c) / 2, H / 2 - h, t, t, 0, 0, 1, 1, 1, 1, 1, 1);
        R.Flush();
        normalState();
        // j counts drawn thumbnails and k counts slots, so an empty slot leaves no gap in the row.
        j++;
    }
    // The call that builds sets 100 and already takes it to 99, so the hundredth call is the first
    // to accept a click. Until then Bouton[0] is left as it is.
    if (wait_draw_rep_bank > 0) wait_draw_rep_bank--;
    if (!Bouton[0] || wait_draw_rep_bank != 0) return false;
    const float bandX = (W - (float)n * c) / 2;
    Bouton[0] = 0;
    if ((float)yMouse > H / 2 - h && (float)yMouse < H / 2 + h && (float)xMouse > bandX &&
        (float)xMouse < bandX + (float)(n + 1) * c) {
        ReleaseThumbnails();
        return true;
    }
    if (overClean) {
        for (int k = 0; k < 4; k++) {
            if (!slots[k]) continue;
            discard(slots[k]);
            if (bank) {
                char path[1100];
                // The folder is capped at 1000 characters, so the 10 of "/bank0.tmp" and the
                // terminator fit in the buffer.
                std::snprintf(path, sizeof path, "%.1000s/bank%d.tmp", ExecutablePath, k);
                std::remove(path);
            }
        }
        ReleaseThumbnails();
        return true;
    }
    return false;
}

}  // namespace

void ReleaseThumbnails() {
    for (CVertexBuffer*& vb : vbsshow) {
        DELETEVERTEXBUFFER(vb);
        vb = nullptr;
    }
    thumbnailsBuilt = false;
}

void PreviewCamera(const CObject3D* object, CVector& eye, CVector& target) {
    // The bounds start inverted and stay so without vertices, hence the vertex test in
    // previewIntoSecondary. A cube from -1 to 1 with radius 1.732 gives diag 2.828 and distance
    // 0.5 * (1.443 + 1 + 2.828) = 2.64, with the eye at (0, -0.5, 2.64) and the target at the
    // origin.
    CVector lo = vmake(1000, 1000, 1000), hi = vmake(-1000, -1000, -1000);
    for (int i = 0; i < object->nVertices; i++) {
        const CVector& p = object->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const CVector size = vsub(hi, lo);
    const float diag = std::max(2.0f, std::sqrt(size.x * size.x + size.z * size.z));
    const float distance = 0.5f * (0.8333333f * object->Radius + 0.5f * size.y + diag);
    eye = vmake(0, hi.y - 0.5f - 0.5f * size.y, distance);
    target = vmake(0, eye.y + 0.5f, 0);  // the object's vertical centre
}

namespace {

// The object drawn from vb into secondary surface 0, framed by its local bounds and stored radius,
// turned by angle and lit by one light from the upper right over half ambient; the device left on
// the primary surface with the view's viewport, projection and view, blending off and no effect.
// An object without vertices, or no buffer, only clears the surface.
void previewIntoSecondary(CObject3D* object, CVertexBuffer* vb) {
    C3DAPIBASE& R = Render;
    R.Flush();  // what is queued belongs to the surface being left
    R.SetParams(9, THUMBNAIL_SURFACE);
    R.SetParams(8, 37);
    R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    // Cleared before the test below, so a missing object, buffer or effect leaves an empty picture
    // and not the previous one.
    R.ClearVideoAndZBuffer();
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    CVertexBuffer* effect = Scene.EffectSlots[effect_BUMPWO_D_AMB];
    if (object && object->nVertices > 0 && vb && effect) {
        CVector eye, target;
        PreviewCamera(object, eye, target);
        CMatrix view, id, world;
        view.Id();
        view.View(eye, vsub(target, eye), 0);
        id.Id();
        world.Id();
        world.RotationDegre(0, angle, 0);
        effect->setMatrix("REFLEC", id);
        R.SetProjection();
        R.LoadViewMatrix(view);
        // Takes no matrix argument, so the projection and the preview's view are loaded into the
        // device first.
        effect->setMatrixViewProj("VIEWPROJ");
        R.SetEffect(effect);
        effect->setMatrix("WORLD", world);
        CVector light = vmake(1, -1, 0);
        light.Normalise();
        effect->setVector4("LightDir", CVector4{light.x, light.y, light.z, 0});
        effect->setVector4("Color", CVector4{1, 1, 1, 1});
        effect->setVector4("Ambient", CVector4{0.5f, 0.5f, 0.5f, 1});
        R.SetParams(21, 264);
        R.SetParams(21, 16);
        R.SetParams(21, 257);
        R.SetParams(6, 1);
        R.SetParams(1, 1);
        R.SetVertexBuffer(vb);
        R.DrawVertexBuffer();
    }
    // Runs whether or not something was drawn, since the surface was switched in both cases.
    R.SetParams(21, 265);
    R.SetParams(6, 0);  // the view's next draws must not inherit the preview's blending
    R.SetEffect(nullptr);
    R.SetEffectContext(nullptr);
    R.SetParams(9, 13);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
}

}  // namespace

void QuickDrawSecondary(CObject3D* object, CVertexBuffer* vb) { previewIntoSecondary(object, vb); }

void ReplicateDrawSecondary(CObject3D* object) {
    if (!object || object->nVertices <= 0) {
        previewIntoSecondary(nullptr, nullptr);
        return;
    }
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(object, 141);
    object->Radius = object->CalculateRadius();
    previewIntoSecondary(object, vb);
    // This buffer belongs to the call, unlike those in vbsshow; a null one has just given a
    // cleared surface.
    if (vb) {
        vb->Release();
        delete vb;
    }
}

bool ViewBankObjects() { return panel(Bank_Object, true); }
bool ViewReplicatesAdded() {
    // The replicates are four separate globals, so panel works on an array of them. The copy back
    // is needed because Clean deletes the objects and nulls the array's entries alone; without it
    // the globals would point at freed objects.
    CObject3D* slots[4] = {ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4};
    const bool closed = panel(slots, false);
    ReplicateAdded = slots[0];
    ReplicateAdded2 = slots[1];
    ReplicateAdded3 = slots[2];
    ReplicateAdded4 = slots[3];
    return closed;
}

void LoadBanks() {
    for (int k = 0; k < 4; k++) {
        // The object held so far is freed before its slot is overwritten, so loading again does
        // not leak it.
        discard(Bank_Object[k]);
        Bank_Object[k] = LoadBank(k);
    }
}

void SaveBanks() {
    for (int k = 0; k < 4; k++) SaveBank(k);
}
