/*
 * Runs one frame of the 3D view and draws its editing passes. UpdateFrame advances the counters,
 * the mini-play pose and the keyboard posing, loads the view matrix, draws either the rendered or
 * the editing view, then hands over to LaterPhases. The editing view has a fixed order:
 * EditingViewPrepare marks in Status5 which objects show and sorts both object lists into values
 * and valuesadd, and EditingViewPasses walks those tables, so they must match the current object
 * counts. The code works on the global Scene and Render, and a pass can leave its world matrix and
 * parameters in force for what follows. The metaball preview, the links and the view texts are
 * entry points of their own that UpdateFrame does not call directly.
 */
#include "editor/viewframe.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/str.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/deformablejoints.h"
#include "editor/hooks.h"
#include "editor/viewaids.h"
#include "editor/hoverpick.h"
#include "editor/objectdrawing.h"
#include "editor/selectedfaces.h"
#include "editor/selectionoverlays.h"
#include "editor/skinnedview.h"
#include "editor/hoveroutline.h"
#include "editor/guitextures.h"
#include "editor/infolabel.h"
#include "editor/init.h"
#include "editor/viewphases.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/selection.h"
#include "gui/panel.h"
#include "animation/keyframes.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/orientedboxes.h"
#include "modelling/spray.h"
#include "procedural/metaballs.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scriptlib/deformables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

float FRAME_CLIGNO = 0, KT = 0, angle = 0, T_MINIPLAY = 0, Ts = 0;
int count_tempwo = 0, TMPSELWO = -1;
int DONOTAFFECTTEMPNODE = 0, ScenexDep = 0, SceneyDep = 0, INITCERCLE = 0, SUPERRENDU = 0;
int MINIPLAY = 0, START_KEY_MINIPLAY = 0, END_KEY_MINIPLAY = 0;
int DRAW_UPDATEFRAME_VO = 1;
CMetaballs METABALLS;
int METABALLS_POTENTIEL = 7, METABALLS_PERCENT = 25, METABALLS_ITER = 4;
char str_tooltip_message_drawed[1024] = "";
// Draw orders of the world and the added objects: index points into the scene's table, key is the
// distance sorted on. Refilled by EditingViewPrepare at each call.
sort_value values[SCENE_OBJECTS], valuesadd[SCENE_OBJECTS];
// Number of added objects at the last EditingViewPrepare; a different number triggers the setup of
// the added objects there.
int prevsceneadded = 0;
// For added object j, the index of the added object named NAVADDj, or -1 when there is none.
int AddedNavMesh[SCENE_OBJECTS];

namespace {

bool playing() { return ANIM != 0; }

bool finite(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The object's world matrix from its Euler angles (degrees) and position, loaded.
void loadPlacement(const CObject3D* o) {
    CMatrix m;
    m.Id();
    m.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    m.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    Render.LoadWorldMatrix(m);
}

bool kindPasses(const CObject3D* o) { return o->Status == 2 ? FILTER_FULL != 0 : FILTER_VOID != 0; }

// Distance keys: the far side of each object from the camera, farthest first.
void sortByDistance(CObject3D** table, int n, sort_value* out) {
    for (int i = 0; i < n; i++) {
        const CObject3D* o = table[i];
        // An empty slot keeps key 0 and its index, so out holds exactly n entries and the passes
        // must test for null themselves.
        float key = 0;
        if (o) {
            const CVector d = vsub(o->Coo, Camera);
            const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            // An object 5 units away with radius 2 gets key 7. The d2 > 0 test also turns a
            // distance that is not a number into 0.
            key = (d2 > 0 ? std::sqrt(d2) : 0.0f) + o->Radius;
        }
        out[i].key = key;
        out[i].index = i;
    }
    if (n > 0) Scene.QuickSort(out, 0, n - 1);  // keys that are not numbers count as 0
}

// The silhouettes of the pre-pass laid over the view, always through the second halo effect.
void compositeGlow() {
    Render.SetParams(4, 5);
    LayGlowOverView(eff_dof2);
}

void clearGlowSurface() {
    Render.SetParams(9, GLOW_SURFACE);
    Render.SetParams(8, 36);
    Render.ClearVideoAndZBuffer();
}

// One world object of a pass: drawn, not kind 3, culling by kind, the kind filter.
CObject3D* worldForPass(int i) {
    // The position is tested before loadPlacement, so a coordinate that is not finite never
    // reaches the world matrix. The kind filter comes last: a null result may still have changed
    // the matrix and the culling.
    ZOR& z = Scene;
    CObject3D* o = z.WorldObjects[i];
    if (!o || o->Status5 != 1 || !finite(o->Coo)) return nullptr;
    loadPlacement(o);
    if (o->Status == 3) return nullptr;
    Render.SetParams(4, o->Status == 0 ? 5 : 4);
    return kindPasses(o) ? o : nullptr;
}

// With glow on, the selection is drawn as silhouettes in a loop of its own and laid over the view
// before any object; without it, do_aff_sel_wo draws each selected object's mark just before the
// object.
void worldPasses() {
    ZOR& z = Scene;
    const int n = z.NbWorldObjects;
    const bool glow = TOGGLE_SELECTION && !TOGGLE_ADDED;
    // A scene may have no tree table at all; both cases read as an object without a tree.
    auto tree = [&](int i) { return z.WorldTrees ? z.WorldTrees[i] : nullptr; };
    // Only the current object shows its selected faces, and not while one of the tools tested here
    // is active. It relies on the world matrix worldForPass has just loaded.
    auto faces = [&](int i, CObject3D* o) {
        if (!TOGGLE_GREEN && !TOGGLE_ADDED && !MAPPEREDIT_MANIA && !SPRAY_MANIA && i == z.CurrentWorldObject)
            drawSelectedFaces(o);
    };
    if (glow) {
        clearGlowSurface();
        for (int k = 0; k < n; k++) {
            const int i = values[k].index;
            CObject3D* o = worldForPass(i);
            if (!o || tree(i)) continue;  // skinned objects stay out of the silhouettes
            if (SelectedForView(i) && !playing()) do_aff_sel_wo_select(i);
        }
        compositeGlow();
    }
    for (int k = 0; k < n; k++) {
        const int i = values[k].index;
        // The sculpted object is left out of this loop in both modes. With glow it is skipped
        // before worldForPass, so its matrix and culling are not loaded; without glow the test
        // below skips it after they were.
        if (glow && i == z.CurrentWorldObject && SCULPT_MANIA == 1) continue;
        CObject3D* o = worldForPass(i);
        if (!o) continue;
        if (!glow && i == z.CurrentWorldObject && SCULPT_MANIA == 1) continue;
        const bool selected = !TOGGLE_ADDED && SelectedForView(i);
        if (CTree* t = tree(i)) {
            do_aff_objtree(i);
            if (!glow) drawSelectedFacesTree(o);
            // A skinned object is complete once its tree is drawn. An object whose tree is not
            // skinned goes on and gets its own mesh and selection drawn as well.
            if (t->Skinned == 1) continue;
        }
        if (!glow && selected && !playing()) do_aff_sel_wo(i);
        do_aff_wo(i);
        if (selected && !playing()) do_aff_sel_wo2(i);
        faces(i, o);
    }
    // The current index can be negative or past the list, so it is checked before it is used on
    // the object and node tables.
    const int c = z.CurrentWorldObject;
    if (c >= 0 && c < n && z.WorldObjects[c] && z.NbNodes && z.NbNodes[c] > 0)
        drawSelectedFacesSelectedNode(z.WorldObjects[c]);
    // The last object may have left the other culling value set by worldForPass.
    Render.SetParams(4, 5);
}

void addedPasses() {
    ZOR& z = Scene;
    const int m = z.NbAddedObjects;
    // Unlike worldForPass, this only tests the object and loads no matrix; the draw calls below
    // get just the index.
    auto drawn = [&](int i) {
        CObject3D* o = z.AddedObjects[i];
        return o && o->Status5 == 1 && z.AddedVisible[i] && finite(o->Coo) ? o : nullptr;
    };
    const bool glow = TOGGLE_SELECTION && TOGGLE_ADDED;
    if (glow) {
        clearGlowSurface();
        for (int k = 0; k < m; k++) {
            const int i = valuesadd[k].index;
            if (drawn(i) && TOGGLE_ADDED == 1 && SelectedForView(i) && !playing()) do_aff_sel_woadded_select(i);
        }
        compositeGlow();
    }
    for (int k = 0; k < m; k++) {
        const int i = valuesadd[k].index;
        CObject3D* o = drawn(i);
        if (!o) continue;
        if (!glow && TOGGLE_ADDED == 1 && SelectedForView(i) && !playing()) do_aff_sel_woadded(i);
        do_aff_woadded(i);
        // Status 88 and up is what Tag2SetDownDrawArtefact shows under the splats switch; those
        // objects get no second selection drawing.
        if (o->Status <= 87 && !playing()) do_aff_sel_woadded2(i);
        if (TOGGLE_ADDED == 1 && !TOGGLE_GREEN && !MAPPEREDIT_MANIA && !SPRAY_MANIA && i == z.CurrentWorldObject)
            drawSelectedFaces(o);
    }
}

// The frame counters of the first phase.
void counters() {
    ZOR& z = Scene;
    FRAME_CLIGNO += LEVELEDIT_TIME_DT;
    // Counts 0, 1, 2, 3, 0: the object under the mouse is forgotten, and looked up again by
    // EditingViewPrepare, on every fourth call and kept in between.
    count_tempwo = (count_tempwo + 1) & 3;
    if (count_tempwo == 0) TMPSELWO = -1;
    if (!playing() && z.WorldTrees)
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (z.WorldTrees[i]) z.WorldTrees[i]->MaxId = -1;
    DONOTAFFECTTEMPNODE = 0;
    // While the button is up the view angles are recorded, so they hold the angles at the press.
    // Pressed at 30 and dragged to 32, the view counts as orbiting. The flag has to be settled
    // before SelectionTempNode runs below.
    if (!Bouton[0]) {
        ScenexDep = z.ViewAngleA;
        SceneyDep = z.ViewAngleB;
    } else if (z.ViewAngleA != ScenexDep || z.ViewAngleB != SceneyDep) {
        DONOTAFFECTTEMPNODE = 1;  // an orbit, not a click on a bone node
    }
    const int c = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && c >= 0 && c < z.NbWorldObjects && z.WorldObjects[c] && z.NbNodes && z.NbNodes[c] > 0)
        SelectionTempNode();
    // With a time step of 1, KT climbs from 0 to 2 in 40 frames and then starts over.
    KT += LEVELEDIT_TIME_DT * 0.05f;
    while (KT > 2) KT -= 2;
}

// The pose of the current object's tree loops over the mini-play key range.
void miniPlay() {
    ZOR& z = Scene;
    const int n = END_KEY_MINIPLAY - START_KEY_MINIPLAY;
    const int c = z.CurrentWorldObject;
    // A range of no length must stop here: n is the divisor of the modulus below and the step of
    // the wrapping loop, which would not end with 0.
    if (!MINIPLAY || n <= 0 || c < 0 || c >= z.NbWorldObjects || !z.WorldTrees || !z.WorldTrees[c]) return;
    const int k = (int)T_MINIPLAY;
    // The last step blends back to the start key. With keys 10 to 14, n is 4; at T_MINIPLAY 3.25,
    // k is 3 and the pose lies a quarter of the way from key 13 to key 10.
    z.WorldTrees[c]->InterpolateKeys(START_KEY_MINIPLAY + k, START_KEY_MINIPLAY + (k + 1) % n, T_MINIPLAY - (float)k);
    // Advanced after posing, so this frame shows the position the previous one left.
    T_MINIPLAY += LEVELEDIT_TIME_DT * 0.1f;
    while (T_MINIPLAY > (float)n) T_MINIPLAY -= (float)n;
}

// Return in added mode loads the current added object's virtual object (command 16782).
void returnShortcut() {
    if (!TOGGLE_ADDED || Scene.CurrentWorldObject < 0 || edscript || ANIM || edshaders || TABCOMMAND) return;
    if (!TabKeys[13]) return;
    // Return counts only when pressed without any of these keys.
    for (int k : {329, 32, 332, 330, 333})
        if (TabKeys[k]) return;
    // The key is taken before the command is posted, so one press gives one command and later
    // readers of TabKeys do not see it.
    TabKeys[13] = 0;
    if (SendMessage) SendMessage(0, 666, 16782, 0);
}

// The sky dome while playing, turned upside down about z.
void environmentSphere(bool primary) {
    C3DAPIBASE& R = Render;
    CMatrix m;
    m.Id();
    m.RotationDegre(0, 0, 180);
    // This matrix stays loaded, even when there is no dome buffer; UpdateFrame loads the identity
    // right after the call.
    R.LoadWorldMatrix(m);
    R.SetParams(1, 0);
    if (!vbEnv) return;
    vbEnv->setTexture("Tex", primary ? 1100 : 1101);
    vbEnv->setMatrixWorldViewProj("MODEL");
    R.SetVertexBuffer(vbEnv);
    R.SetEffect(vbEnv);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
}

// A circle of r pixels around the screen projection of p, in 16 screen lines.
void screenCircle(const CVector& p, float r, float red, float green, float blue) {
    // The radius is in pixels, so the circle keeps its size whatever the distance of p. Each line
    // spans 22.5 degrees, and the last one ends at the full turn, closing the circle.
    const CVector2 c = Render.Project2D(p);
    for (int i = 0; i < 16; i++) {
        const double a = 2 * M_PI * i / 16, b = 2 * M_PI * (i + 1) / 16;
        Render.Line(c.x + r * (float)std::cos(a), c.y + r * (float)std::sin(a), c.x + r * (float)std::cos(b),
                    c.y + r * (float)std::sin(b), red, green, blue);
    }
}

// A red capsule from pA (radius rA) to pB (radius rB): two rings, 16 lines along it, two domes.
void capsule(const CVector& pA, float rA, const CVector& pB, float rB) {
    CVector d = vsub(pB, pA);
    d.Normalise();
    CVector u, v;
    u.Base(d, 0);
    v.Base(d, 1);
    auto around = [&](const CVector& centre, float r, float a) {
        // The point at angle a on a circle of radius r about centre, in the plane of u and v.
        // Rings and long lines share it, so the lines start and end on ring points.
        return vadd(centre, vscale(vadd(vscale(u, std::cos(a)), vscale(v, std::sin(a))), r));
    };
    for (int i = 0; i < 16; i++) {
        const float a = (float)i * (float)M_PI / 8, a2 = (float)(i + 1) * (float)M_PI / 8;
        Render.Line2(around(pA, rA, a), around(pB, rB, a), 1, 0, 0);
        Render.Line2(around(pA, rA, a), around(pA, rA, a2), 1, 0, 0);
        Render.Line2(around(pB, rB, a), around(pB, rB, a2), 1, 0, 0);
    }
    // Domes bulging away from the other end, closing at r beyond it.
    auto dome = [&](const CVector& centre, float r, float side, int j, float a) {
        const float h = (float)j / 8, rho = std::sqrt(std::cos((float)j * (float)M_PI / 16));
        return around(vadd(centre, vscale(d, side * r * h)), r * rho, a);
    };
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 16; i++) {
            const float a = (float)i * (float)M_PI / 8;
            Render.Line2(dome(pA, rA, -1, j, a), dome(pA, rA, -1, j + 1, a), 1, 0, 0);
            Render.Line2(dome(pB, rB, 1, j, a), dome(pB, rB, 1, j + 1, a), 1, 0, 0);
        }
}

// Link records hold plain indices; one that is out of range gives null here and DrawLinks skips
// that child.
CObject3D* objectAt(CObject3D** table, int count, int i) { return i >= 0 && i < count ? table[i] : nullptr; }

}  // namespace

namespace {

// Builds the whole metaball surface from nothing: tubes from the links first, then single balls
// from the remaining objects. The threshold and the cell size must be set before Calculate.
void rebuildMetaballs(ZOR& z) {
    CMetaballs& m = METABALLS;
    m.nBalls = m.nTubes = 0;
    m.Centered = m.VertexBuffer = 0;
    // One flag per world object, set by the tube loop and read by the ball loop. The extra entry
    // keeps the table from being empty.
    std::vector<unsigned char> inTube((size_t)z.NbWorldObjects + 1, 0);
    auto world = [&](int i) { return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr; };
    // Both loops stop at the fixed table sizes as well as at the stored counts, so a count that is
    // too large reads nothing past the records.
    for (int l = 0; l < z.NbLinks && l < SCENE_LINKS; l++) {
        const LinkRecord& link = z.Links[l];
        // A zero WorldLink joins added objects, as in DrawLinks. Of the others, a positive one
        // adds its tube to the surface and a negative one carves it out.
        if (link.WorldLink == 0) continue;
        for (int k = 0; k < std::min((int)link.NbChildren, LINK_CHILDREN); k++) {
            CObject3D* A = world(link.Parent);
            CObject3D* B = world(link.Children[k]);
            if (!A || !B) continue;
            // Marked whatever the object's Status is, and even for several links: an object of
            // Status 666 at a tube's end adds no ball of its own.
            inTube[(size_t)link.Parent] = inTube[(size_t)link.Children[k]] = 1;
            const float ra = A->CalculateRadius(), rb = B->CalculateRadius();
            if (link.WorldLink > 0)
                m.AddMetaballTube(A->Coo, B->Coo, ra, rb);
            else
                m.SubMetaballTube(A->Coo, B->Coo, ra, rb);
        }
    }
    // Objects of a tube take part through it only.
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || inTube[(size_t)i]) continue;
        if (o->Status == 666) m.AddMetaball(o->Coo, o->CalculateRadius());
        if (o->Status == 667) m.SubMetaball(o->Coo, o->CalculateRadius());
    }
    // The starting potential of 7 gives a threshold of 0.1.
    m.SetEquipotentielle((float)METABALLS_POTENTIEL / 70.0f, 0.0001f);
    // The percentage sets the cell size: 0 gives 0.5, the starting 25 gives 2.9875, 100 gives
    // 10.45.
    m.cell = (float)METABALLS_PERCENT * 0.0995f + 0.5f;
    m.Calculate();
}

}  // namespace

void MetaballPreview() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    bool any = false;
    for (int i = 0; i < z.NbWorldObjects && !any; i++) any = z.WorldObjects[i] && z.WorldObjects[i]->Status > 665;
    // A pending request is dropped when world objects exist but none is a metaball; in a scene
    // without world objects it stays pending.
    if (z.NbWorldObjects > 0 && !any) CALC_METABALLS = 0;
    if (any) {
        // The surface is computed only on request. In other frames the mesh of the last
        // calculation is drawn again, even if the objects have moved since.
        if (CALC_METABALLS) {
            CALC_METABALLS = 0;
            rebuildMetaballs(z);
        }
        const CObject3D& mesh = METABALLS.Object;
        CMatrix m;
        m.Id();
        m.Translation(mesh.Coo.x, mesh.Coo.y, mesh.Coo.z);
        R.LoadWorldMatrix(m);
        R.SetParams(5, 0);
        R.SetTexture(1023);
        for (int f = 0; f < mesh.nFaces; f++) {
            // Every face draws its three sides, so an edge shared by two faces is drawn twice.
            const CFace& face = mesh.Faces[f];
            R.Line(face.p0->Stok, face.p1->Stok, 0, 0, 1);
            R.Line(face.p1->Stok, face.p2->Stok, 0, 0, 1);
            R.Line(face.p2->Stok, face.p0->Stok, 0, 0, 1);
        }
    }
    R.SetParams(1, 0);
    R.SetParams(21, 265);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    // Takes back the mesh's translation, so that later drawing is in world coordinates again.
    R.LoadWorldMatrixId();
}

const char* PlayIndicatorText(float blink) {
    // A negative blink gives null, which hides the word for that part of the cycle; the caller
    // must test for it. 0 gives PLAY, 25 PLAY>, 50 PLAY>> and 75 or more PLAY>>>.
    if (blink < 0) return nullptr;
    return blink < 25 ? "PLAY" : blink < 50 ? "PLAY>" : blink < 75 ? "PLAY>>" : "PLAY>>>";
}

// On a surface 600 high with a texture strip of 100, the message sits at 475 while the strip is
// shown (toggle 1) and at 575 while it is hidden (0).
int TooltipMessageY(int surfaceHeight) { return surfaceHeight - SIZE_TRENDER_Y * TOGGLE_SHOWTEXTURES - 25; }

void DrawViewTexts(bool primary) {
    C3DAPIBASE& R = Render;
    // While an animation is being saved none of the texts or strokes are drawn; only the parameter
    // at the end is set.
    if (!SAVE_ANIM_DIRECTX_RENDERING) {
        if (ANIM && TAG_ANIM_SHOWINFOS && primary) {
            R.SetParams(6, 1);
            if (const char* text = PlayIndicatorText(cligno)) Rfont.AffString2(10, 0, text, 0.5f, 1, 1, 1);
            Rfont.AffString2(10, 30, TAG_ANIM_SINGLE ? "(single)" : "(looping)", 0.35f, 1, 1, 1);
            R.SetParams(6, 0);
        }
        if (temp_str_tooltip_message_drawed > 0) {
            R.SetParams(6, 1);
            Rfont.AffString_c2((float)(R.GetWidth() / 2), (float)TooltipMessageY(R.GetHeight()),
                               str_tooltip_message_drawed, 0.45f, 1, 1, 1);
            R.SetParams(6, 0);
        }
        const int n = shape_artistmesh.count;
        if (TOGGLE_ARTIST_MESH == 2 && n > 0)
            for (int k = 0; k < n; k++) {
                // An open stroke: the last point is joined to itself, not to the first.
                const ArtistPoint a = *shape_artistmesh.Get(k);
                // The index is held at n - 1, so Get is not asked for a point past the stroke; a
                // stroke of one point gives a line of no length.
                const ArtistPoint b = *shape_artistmesh.Get(k + 1 < n ? k + 1 : n - 1);
                R.SetTexture(1023);
                R.Line((float)a.x, (float)a.y, (float)b.x, (float)b.y, 0, 0, 0.7f);
            }
    }
    R.SetParams(1, 1);
}

void DrawLinks() {
    ZOR& z = Scene;
    // Set before the early return, so it holds even when there are no links to draw.
    Render.SetParams(1, 1);
    if (z.RenderMode != 0 || z.NbLinks <= 0) return;
    for (int l = 0; l < z.NbLinks && l < SCENE_LINKS; l++) {
        const LinkRecord& link = z.Links[l];
        const int n = std::min((int)link.NbChildren, LINK_CHILDREN);
        for (int k = 0; k < n; k++) {
            // WorldLink also decides which table the indices belong to: world objects when it is
            // not zero, added objects when it is.
            if (link.WorldLink) {
                CObject3D* A = objectAt(z.WorldObjects, z.NbWorldObjects, link.Parent);
                CObject3D* B = objectAt(z.WorldObjects, z.NbWorldObjects, link.Children[k]);
                if (!A || !B) continue;
                screenCircle(A->Coo, 10 * A->BoundingRadius, 1, 0, 0);
                screenCircle(B->Coo, 10 * B->BoundingRadius, 1, 0, 0);
                capsule(A->Coo, A->BoundingRadius, B->Coo, B->BoundingRadius);
            } else {
                CObject3D* O = objectAt(z.AddedObjects, z.NbAddedObjects, link.Parent);
                CObject3D* M = objectAt(z.AddedObjects, z.NbAddedObjects, link.Children[k]);
                if (!O || !M) continue;
                CMatrix R;
                R.Id();
                R.RotationDegre(O->Rot.x, O->Rot.y, O->Rot.z);
                // The offset is held in the parent's own axes, so the anchor turns and moves with
                // the parent. Without rotation, a parent at (10, 0, 0) with offset (0, 5, 0) has
                // its anchor at (10, 5, 0).
                const CVector P = vadd(O->Coo, vmulDir(link.Offsets[k], R));
                screenCircle(P, 10, 1, 1, 0);
                Render.Line2(P, M->Coo, 1, 0, 0);
            }
        }
    }
}

// The index belongs to the world or the added list, whichever the caller walks; TOGGLE_ADDED keeps
// the two apart in the passes. Objects from 8192 on have no flag and count only as the current or
// previous object.
bool SelectedForView(int i) {
    const ZOR& z = Scene;
    return i == z.CurrentWorldObject || i == z.PreviousWorldObject || (i >= 0 && i < 8192 && WorldObjectSelected[i]);
}

CVector HaloTint(int family) {
    switch (family) {
    case 0: return vmake(1.0f, 0.4f, 0.0f);
    case 1: return vmake(0.3f, 0.8f, 0.0f);
    case 2: return vmake(0.8f, 0.4f, 0.8f);
    default: return vmake(0.5f, 0.5f, 0.5f);
    }
}

void EditingViewPrepare() {
    ZOR& z = Scene;
    const int m = z.NbAddedObjects;
    // Runs only when the number of added objects changes. It makes every added object visible
    // again, finds the NAVADD objects anew and clears the painting flags.
    if (m != prevsceneadded) {
        prevsceneadded = m;
        for (int i = 0; i < m; i++) {
            CObject3D* o = z.AddedObjects[i];
            z.AddedVisible[i] = 1;
            if (!o) continue;
            if (std::strcmp(o->Name, "TAG") == 0 || str_cmp_match(o->Name, "NAV")) {
                // 1023 is the white marker texture; both texture slots of each face get it.
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = o->Faces[f].nT2 = 1023;
                o->Modified = 1;
            }
        }
        for (int j = 0; j < m; j++) {
            char name[32];
            std::snprintf(name, sizeof name, "NAVADD%d", j);
            AddedNavMesh[j] = -1;
            // The first object with the name wins: for added object 3 the search is for NAVADD3.
            for (int i = 0; i < m; i++)
                if (z.AddedObjects[i] && std::strcmp(z.AddedObjects[i]->Name, name) == 0) {
                    AddedNavMesh[j] = i;
                    break;
                }
            if (z.AddedObjects[j]) z.AddedObjects[j]->painting = 0;
        }
    }
    // counters() has stepped count_tempwo earlier in the frame. The pick is left out while another
    // tool or mode uses the mouse, and TMPSELWO then stays -1.
    if (count_tempwo == 0) {
        TMPSELWO = -1;
        if (!toggle_bank_select && MegaBoutonGaucheReleased == 0 && !GEOMETRY_BLENDING && !ANIM && !GEOMETRY_TAPING &&
            !MAPPEREDIT_MANIA && !z.FaceSelectionMode && !z.VertexSelection && !edscript)
            TMPSELWO = TempGetObjectMouseCloser();
    }
    // Added objects can move during play, so each one's RefObject is looked up again from its
    // present position in every frame.
    if (playing())
        for (int i = 0; i < m; i++)
            if (z.AddedObjects[i]) z.AddedObjects[i]->RefObject = z.WO_w_added(z.AddedObjects[i]->Coo);
    // Must come before the passes, which skip each object whose Status5 is not 1.
    Tag2SetDownDrawArtefact(&z);
    sortByDistance(z.AddedObjects, m, valuesadd);
    sortByDistance(z.WorldObjects, z.NbWorldObjects, values);
}

void EditingViewPasses() {
    worldPasses();
    addedPasses();
    ANIM_SELECTION();
    DrawVertexBuffersPOB();
    DrawDeformableJoints();
}

void UpdateFrame(bool primary) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    counters();
    R.SetParams(5, 0);
    R.SetParams(5, 1);
    R.SetParams(4, 1);
    // Outside play both far distances are put back to 10000 in every frame; during play they keep
    // the values they have.
    if (!playing()) z.ZFar = z.ZFar3 = 10000.0f;
    miniPlay();
    R.SetParams(11, 0);
    R.SetParams(4, 5);
    // The spray tool's request of group 7 (264 or 265) is dropped: group 7 takes neither value.
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    do_check_key_wotree();
    returnShortcut();
    R.SetParams(1, 1);
    // The circle tables are generated once, in the first frame.
    if (!INITCERCLE) {
        INITCERCLE = 1;
        GenereCercles();
    }
    angle += 0.2f;
    R.SetParams(4, 5);
    R.LoadViewMatrix(MVIEW);
    R.SetAmbient(0.1f, 0.1f, 0.3f);
    if (playing() && TAG_ANIM_DRAWENV && !SKIP_RENDERSCENE) environmentSphere(primary);
    R.LoadWorldMatrixId();
    R.SetParams(10, 0);
    // A scene that holds only secondary scenes is not empty, so its passes still run.
    const bool empty = z.NbWorldObjects == 0 && z.NbAddedObjects == 0 && z.SecondaryScenes.count == 0;
    const bool sceneDrawn = !empty && !SKIP_RENDERSCENE;
    if (sceneDrawn) {
        // Trees whose nodes follow physics bodies take their node matrices from them.
        if (z.WorldTrees)
            for (int i = 0; i < z.NbWorldObjects; i++)
                if (z.WorldTrees[i] && z.WorldTrees[i]->DeformableBase >= 0) MappingWOTree(i);
        // Only mode 1 takes the rendered passes; any other value draws the editing view. Prepare
        // must come first, since the passes read its tables and Status5.
        if (z.RenderMode == 1) {
            RenderedViewPasses(primary);
        } else {
            EditingViewPrepare();
            EditingViewPasses();
        }
        if (z.FaceCreationMode) DrawCreateFace();
        if (!playing() && TOGGLE_INFOS_USER_FRIENDLY) {
            R.Flush();
            if (z.NbAddedObjects > 0 && primary) DrawMarkerIcons();
        }
        if (z.RenderMode == 0 && DRAW_UPDATEFRAME_VO && z.NbAddedObjects > 0) DrawVirtualObjects();
    }
    // The passes leave the last object's matrix loaded; what follows draws in world coordinates.
    R.LoadWorldMatrixId();
    SUPERRENDU = z.RenderMode;
    // sceneDrawn tells the later phases whether the passes above ran, which they do not for an
    // empty scene or under SKIP_RENDERSCENE.
    LaterPhases(primary, sceneDrawn);
}

void Tag2SetDownDrawArtefact(ZOR*) {
    ZOR& z = Scene;
    const bool worlds = DRAW_UPDATEFRAME_WORLDOBJECTS, clouds = DRAW_UPDATEFRAME_POINTCLOUDS;
    const bool added = DRAW_UPDATEFRAME_ADDITIONNALS, splats = DRAW_UPDATEFRAME_SPLATS;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        // An object without faces is a point cloud. With only the world switch on, meshes show and
        // clouds do not; with only the cloud switch on, the reverse; with both on, everything
        // shows.
        if (o) o->Status5 = (worlds && clouds) || (worlds && o->nFaces != 0) || (clouds && o->nFaces == 0) ? 1 : 0;
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        // Status 88 and up follows the splats switch, anything lower the added switch.
        bool shown = (added && splats) || (splats && o->Status >= 88) || (added && o->Status < 88);
        const bool impostor = o->AddedReference >= 0;
        // Applies only while the added switch is on: with splats alone, a copy of Status 88 or
        // more stays shown. TAG_DONTDRAWIMP below hides copies in either case.
        if (added && !z.ShowAddedCopies && impostor) shown = false;
        if (TAG_DONTDRAWIMP == 1 && impostor) shown = false;
        o->Status5 = shown ? 1 : 0;
    }
}
