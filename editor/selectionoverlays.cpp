#include "editor/selectionoverlays.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "editor/selection.h"
#include "editor/viewframe.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "modelling/shaping.h"
#include "render/3d_api_base.h"
#include "render/surfaceink.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

unsigned char CARTOONTAG = 1;
unsigned char HALO_OVER_ITS_BOX = 1;
int HALO_BOXES = 0;

namespace {

constexpr int KIND_EMPTY = 0, KIND_GAUSSIAN_SPLATS = 88, KIND_SPLATS = 99;

// The common gate: the object when its overlays are drawn this frame, else null. `added` picks
// the table and the mode; `glow` adds the cartoon switch.
CObject3D* gate(int index, bool added, bool glow) {
    ZOR& z = Scene;
    if (SELECTSHAPE > 0) return nullptr;
    const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
    if (index < 0 || index >= n) return nullptr;
    CObject3D* o = added ? z.AddedObjects[index] : z.WorldObjects[index];
    if (!o || !LayerShown(z, o, !added)) return nullptr;
    if (glow && !CARTOONTAG) return nullptr;
    return o;
}

bool roleAndMode(int index, bool added) {
    const ZOR& z = Scene;
    if (index != z.CurrentWorldObject && index != z.PreviousWorldObject &&
        !(TOGGLE_SELECTION && index < 8192 && WorldObjectSelected[index]))
        return false;
    return (added ? TOGGLE_ADDED == 1 : TOGGLE_ADDED == 0) && ANIM == 0;
}

bool secondOnly(int index) {
    const ZOR& z = Scene;
    return index == z.PreviousWorldObject && z.PreviousWorldObject != z.CurrentWorldObject;
}

void setWorldViewProj(CVertexBuffer* e) {
    e->setMatrixWorld("WORLD");
    e->setMatrixViewProj("VIEWPROJ");
}

// The buffer drawn with a selection effect (when there is one), then the effect and its states
// taken off again.
void drawWithEffect(CVertexBuffer* e, CVertexBuffer* vb) {
    C3DAPI& R = Render;
    if (e) {
        setWorldViewProj(e);
        R.SetEffect(e);
        R.SetParams(21, 264);
        R.SetParams(21, 16);
        R.SetParams(11, 4);
        if (vb) {
            R.SetVertexBuffer(vb);
            R.DrawVertexBuffer();
        }
    }
    R.SetParams(21, 265);
    R.SetParams(11, 0);
    R.SetEffect(nullptr);
}

// The object's buffer drawn flat into the glow surface (world objects), alpha-tested, offset.
void flatIntoGlow(CObject3D* o, CVertexBuffer* vb, bool clear) {
    C3DAPI& R = Render;
    R.SetParams(4, o->Status == KIND_EMPTY ? 5 : 4);
    R.SetParams(9, GLOW_SURFACE);
    R.SetParams(8, 36);
    if (clear) R.ClearVideoAndZBuffer();
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrix(PlacementMatrix(o));
    R.SetParams(1, 1);
    drawWithEffect(eff_sel_ts, vb);
}

// The splat object's own draw, which its glow functions make in place of a silhouette.
void splatsAgain(int index, CObject3D* o) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    CVertexBuffer* e = z.SplatEffect(false);
    R.SetVertexBuffer(z.AddedVB[index]);
    R.SetParams(1, 1);
    if (e && z.AddedVB[index]) {
        e->setTexture("Noise", 999);
        e->setMatrixViewProj("VIEWPROJ");
        e->setMatrix("WORLD", PlacementMatrix(o));
        R.SetEffect(e);
        R.DrawVertexBuffer();
        R.SetParams(4, 4);
        R.DrawVertexBuffer();
    }
    R.SetParams(4, 5);
    R.SetEffect(nullptr);
    R.SetParams(1, 1);
    R.SetParams(6, 1);
}

// An added object's silhouette into the glow surface; its copy's source first.
void addedIntoGlow(int index, CObject3D* o, bool clear) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    R.SetParams(9, GLOW_SURFACE);
    R.SetParams(8, 36);
    if (clear) R.ClearVideoAndZBuffer();
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrix(PlacementMatrix(o));
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetParams(1, 1);
    R.SetParams(4, 5);
    CVertexBuffer* e = o->Env ? eff_sel_tsN : eff_sel_ts;
    if (e) {
        setWorldViewProj(e);
        R.SetEffect(e);
        R.SetParams(11, 4);
        const int s = o->AddedReference;
        if (clear && s >= 0 && s < z.NbAddedObjects && z.AddedVB[s]) {
            R.SetParams(21, 264);
            R.SetParams(21, 16);
            R.SetVertexBuffer(z.AddedVB[s]);
            R.DrawVertexBuffer();
            R.SetParams(21, 265);
        }
        R.SetParams(21, 264);
        R.SetParams(21, 16);
        if (CVertexBuffer* vb = z.AddedVB[index]) {
            R.SetVertexBuffer(vb);
            R.DrawVertexBuffer();
        }
        R.SetParams(21, 265);
    }
    R.SetParams(11, 0);
    R.SetEffect(nullptr);
    R.SetParams(21, 265);
}

}  // namespace

namespace {

// The halo's quad samples the glow surface at the pixel and at rings of taps at most 0.008 of the
// surface away (eff_dof's two rings; eff_dof2's one is nearer), and a pixel whose taps all read
// zero is discarded: only the pixels near the silhouette can change. The view's scissor box (the
// whole view, from SetViewport) is narrowed to them, with a margin of texels for the blending
// between texels and pixels for the rounding; false (the box as it was) when the silhouette is
// empty or reaches so near an edge that taps might wrap round to the other side. Only on a
// processor-drawn context: on a graphics card the read-back would stall the frame.
bool narrowToHalo(C3DAPI& R) {
    if (!HALO_OVER_ITS_BOX || !SoftwareRasterizer() || R.ViewportMargin != 0 || RENDERX < 1 || RENDERY < 1) return false;
    SurfaceInk ink;
    if (!SecondaryInk(R, GLOW_SURFACE, &ink)) return false;
    const float W = (float)ink.width, H = (float)ink.height;
    const float reachX = 0.008f + 4 / W, reachY = 0.008f + 4 / H;
    const float fx0 = (float)ink.x0 / W - reachX, fx1 = (float)(ink.x1 + 1) / W + reachX;
    const float fy0 = (float)ink.y0 / H - reachY, fy1 = (float)(ink.y1 + 1) / H + reachY;
    if (fx0 <= 0 || fy0 <= 0 || fx1 >= 1 || fy1 >= 1) return false;
    // The view (its rows from the window's bottom) holds the surface stretched over it; the box
    // is taken with its mirror images too, so that it holds whichever way the quad's mapping turns.
    const int S = R.GetHeight(), bottom = S - RENDERY, margin = 3;
    const float left = std::fmin(fx0, 1 - fx1), right = std::fmax(fx1, 1 - fx0);
    const float lo = std::fmin(fy0, 1 - fy1), hi = std::fmax(fy1, 1 - fy0);
    const int x0 = std::max(0, (int)std::floor(left * (float)RENDERX) - margin);
    const int x1 = std::min(RENDERX, (int)std::ceil(right * (float)RENDERX) + margin);
    const int y0 = std::max(bottom, bottom + (int)std::floor(lo * (float)RENDERY) - margin);
    const int y1 = std::min(S, bottom + (int)std::ceil(hi * (float)RENDERY) + margin);
    if (x1 <= x0 || y1 <= y0) return false;
    R.SetScissor(x0, y0, x1 - x0, y1 - y0);
    HALO_BOXES++;
    return true;
}

}  // namespace

void LayGlowOverView(CVertexBuffer* Q) {
    C3DAPI& R = Render;
    R.SetParams(9, PRIMARY_RENDER);
    R.SetTexture(GLOW_TEXTURE);
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    if (Q) {
        Q->setFloat("BLEND", std::fmax(0.3f, std::sin(Ts)));
        R.SetOverClassQuadEffect(Q);
    }
    if (R.States.getState(74) == SURFACE_WINDOW) {
        const float o = R.QuadOffset[0];
        const bool narrowed = o == 0 && narrowToHalo(R);
        R.Quad(-o, 0, RENDERX + 2 * o, RENDERY, 0, 0, 1, 1, 1, 1, 1, 1);
        R.Flush();
        if (narrowed) R.SetScissor(0, R.GetHeight() - RENDERY, RENDERX, RENDERY);
    } else {
        R.Quad(0, 0, RENDERX, RENDERY, 0, 0, 1, 1, 1, 1, 1, 1);
    }
    R.Flush();
    R.SetOverClassQuadEffect(nullptr);
    R.Flush();
    R.SetParams(21, 265);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

void do_aff_sel_wo_select(int index) {
    CObject3D* o = gate(index, false, true);
    if (!o || !roleAndMode(index, false)) return;
    flatIntoGlow(o, Scene.WorldBonesVB[index], false);
}

void do_aff_sel_wo(int index) {
    CObject3D* o = gate(index, false, true);
    if (!o || !roleAndMode(index, false)) return;
    flatIntoGlow(o, Scene.WorldBonesVB[index], true);
    Render.SetParams(4, 5);
    LayGlowOverView(index == Scene.CurrentWorldObject ? eff_dof : eff_dof2);
    Render.SetParams(4, o->Status == KIND_EMPTY ? 5 : 4);
}

void do_aff_sel_wo2(int index) {
    CObject3D* o = gate(index, false, false);
    if (!o || !roleAndMode(index, false)) return;
    C3DAPI& R = Render;
    const int k = o->Status == KIND_EMPTY ? 5 : 4;
    R.LoadWorldMatrix(PlacementMatrix(o));
    R.SetParams(4, k);
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(6, 104);
    drawWithEffect(secondOnly(index) ? eff_sel2 : eff_sel, Scene.WorldBonesVB[index]);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.SetParams(4, k);
}

namespace {

// The added object of a glow pass, or null when it takes none: Gaussian splats never, other
// splats are drawn again in their own pass instead.
CObject3D* addedGlowObject(int index) {
    CObject3D* o = gate(index, true, true);
    if (!o || o->Status == KIND_GAUSSIAN_SPLATS) return nullptr;
    if (o->Status == KIND_SPLATS) {
        splatsAgain(index, o);
        return nullptr;
    }
    return roleAndMode(index, true) ? o : nullptr;
}

}  // namespace

void do_aff_sel_woadded_select(int index) {
    if (CObject3D* o = addedGlowObject(index)) addedIntoGlow(index, o, false);
}

void do_aff_sel_woadded(int index) {
    CObject3D* o = addedGlowObject(index);
    if (!o) return;
    addedIntoGlow(index, o, true);
    LayGlowOverView(index == Scene.CurrentWorldObject && TOGGLE_ADDED == 1 ? eff_dof : eff_dof2);
    Render.SetParams(4, 5);
}

void do_aff_sel_woadded2(int index) {
    CObject3D* o = gate(index, true, false);
    if (!o) return;
    C3DAPI& R = Render;
    R.SetParams(4, 5);
    if (!roleAndMode(index, true)) return;
    R.LoadWorldMatrix(PlacementMatrix(o));
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(4, 5);
    R.SetParams(6, 104);
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetParams(11, 8);
    const bool second = secondOnly(index);
    CVertexBuffer* e = nullptr;
    if (o->Env) {
        if (index < 8192 && WorldObjectSelected[index]) {
            e = eff_sel2N;
        } else if ((e = eff_selN)) {
            const float g = second ? 0.5f : 0.75f;
            e->setRGB("Color", g, g, g);
        }
    } else {
        e = second ? eff_sel2 : eff_sel;
    }
    drawWithEffect(e, Scene.AddedVB[index]);
    R.SetParams(1, 1);
    R.SetParams(6, 0);
    R.SetParams(21, 265);
    R.SetParams(4, 5);
}

void ANIM_SELECTION() {
    if (eff_sel_ts) eff_sel_ts->setRGB("Color", 1, 1, 1);
    if (eff_sel_tsN) eff_sel_tsN->setRGB("Color", 1, 1, 1);
    Ts += LEVELEDIT_TIME_DT * 0.05f;
    const CVector tint = HaloTint(params_icons_family);
    if (eff_dof) eff_dof->setRGB("TEINTE", tint.x, tint.y, tint.z);
    if (eff_dof2) eff_dof2->setRGB("TEINTE", tint.x, tint.y, tint.z);
}
