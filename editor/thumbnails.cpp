#include "editor/thumbnails.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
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

#include <cstdio>

CVertexBuffer* vbsshow[4] = {nullptr, nullptr, nullptr, nullptr};
int wait_draw_rep_bank = 0;

namespace {

constexpr int THUMBNAIL_SURFACE = 50038;  // secondary surface 0, drawn back as texture -1
bool thumbnailsBuilt = false;

void discard(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;  // its body's box tree and sphere tree go with it
    o = nullptr;
}

// The bank copy shows plain white when one of its faces names a slot the scene does not hold.
CObject3D* bankCopy(CObject3D* o) {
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

bool panel(CObject3D** slots, bool bank) {
    C3DAPIBASE& R = Render;
    if (!thumbnailsBuilt) {
        for (int k = 0; k < 4; k++) {
            if (!slots[k]) continue;
            CObject3D* source = bank ? bankCopy(slots[k]) : slots[k];
            if (!source) continue;
            DELETEVERTEXBUFFER(vbsshow[k]);
            vbsshow[k] = R.CreateMultiGroupFrom(source, 141);
            slots[k]->Radius = slots[k]->CalculateRadius();
            if (bank) discard(source);
        }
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
    const float W = (float)RENDERX, H = (float)RENDERY;
    const float t = 0.13333334f * W, c = 0.14666667f * W, h = 0.07333334f * W, b = 0.016666668f * W;
    const float x0 = (W - (float)(n + 1) * c) / 2;
    overlayState();
    R.Quad(x0, H / 2 - h - b, (float)(n + 1) * c, b, 0, 0, 1, 1, 1, 1, 1, 0.8f);
    const float ty = H / 2 - 0.08166667f * W - 0.175f * (float)Rfont.height;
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
        QuickDrawSecondary(slots[k], vbsshow[k]);
        overlayState();
        R.SetTexture(-1);
        R.Quad((float)j * c + (W - (float)n * c) / 2, H / 2 - h, t, t, 0, 0, 1, 1, 1, 1, 1, 1);
        R.Flush();
        normalState();
        j++;
    }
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

void QuickDrawSecondary(CObject3D* object, CVertexBuffer* vb) {
    C3DAPIBASE& R = Render;
    R.Flush();
    R.SetParams(9, THUMBNAIL_SURFACE);
    const int w = R.GetWidth(), h = R.GetHeight();
    R.SetViewport(0, 0, w, h);
    R.SetParams(1, 1);
    R.ClearVideoAndZBuffer(0.25f, 0.25f, 0.25f, 1);
    if (object && vb) {
        const float r = object->Radius > 0 ? object->Radius : 1.0f;
        CMatrix view;
        view.Id();
        view.View(vmake(0, -0.5f * r, -2.2f * r), vmake(0, 0.5f * r, 2.2f * r), 0);
        R.SetProjectionFov(45.0f, 1.0f);
        R.LoadViewMatrix(view);
        CMatrix world, id;
        world.Id();
        id.Id();
        R.LoadWorldMatrix(world);
        // Lit by one light from the upper left over half ambient, the scene's bump-less effect.
        CVertexBuffer* effect = Scene.EffectSlots[effect_BUMPWO_D_AMB];
        if (effect) {
            effect->setMatrix("REFLEC", id);
            effect->setMatrixViewProj("VIEWPROJ");
            effect->setMatrix("WORLD", world);
            effect->setVector4("LightDir", CVector4{0.70710677f, -0.70710677f, 0, 0});
            effect->setVector4("Color", CVector4{1, 1, 1, 1});
            effect->setVector4("Ambient", CVector4{0.5f, 0.5f, 0.5f, 1});
        }
        R.SetParams(4, 0);
        R.SetVertexBuffer(vb);
        R.SetEffect(effect);
        R.DrawVertexBuffer();
        R.SetEffect(nullptr);
        R.SetParams(4, 5);
    }
    R.Flush();
    R.SetParams(9, 13);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection();
}

bool ViewBankObjects() { return panel(Bank_Object, true); }
bool ViewReplicatesAdded() {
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
        discard(Bank_Object[k]);
        Bank_Object[k] = LoadBank(k);
    }
}

void SaveBanks() {
    for (int k = 0; k < 4; k++) SaveBank(k);
}
