/*
 * Draws what comes on top of the editor's scene: marker and light icons, tool previews, selection
 * axes, animated clones, fog and the closing overlays. LaterPhases is the driver and fixes the
 * order of the stages, while DrawMarkerIcons is an entry of its own. Icons are placed by
 * projecting a world point to the window and queuing a screen quad at that depth. The stages share
 * the global Scene and the render states of the one device, and several leave their states set, so
 * a stage has to set the states it needs and flush queued quads before changing them.
 */
#include "editor/viewphases.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/str.h"
#include "editor/editmodes.h"
#include "editor/background.h"
#include "editor/globals.h"
#include "editor/animpaths.h"
#include "editor/hooks.h"
#include "editor/viewaids.h"
#include "editor/selectedfaces.h"
#include "editor/skinnedview.h"
#include "editor/objectoverlays.h"
#include "editor/infolabel.h"
#include "editor/messages.h"
#include "editor/objectselection.h"
#include "editor/picking.h"
#include "editor/init.h"
#include "editor/projection.h"
#include "editor/tool_brushing.h"
#include "editor/tool_facepatch.h"
#include "editor/tool_impostor.h"
#include "editor/tool_segment.h"
#include "editor/tool_sillyreplicate.h"
#include "editor/viewframe.h"
#include "fx/particleengine.h"
#include "fx/thunder.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
#include "script/fonction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int SHOW_DETAILS = 0;
// TAG_ANIM_DRAWENV is defined with the raytracer (softrender/raytrace.cpp), which reads it.

MarkerName MarkerObjectName(const CObject3D* o) {
    if (!o) return MARKER_NONE;
    const size_t n = strnlen(o->Name, sizeof o->Name);
    auto exactly = [&](const char* s) { return n == std::strlen(s) && std::memcmp(o->Name, s, n) == 0; };
    // A word may be followed by a space and more text: "CAMERA" and "CAMERA 2" both match,
    // "CAMERA2" does not. TAG and PLAYER have to be the whole name.
    auto word = [&](const char* s) {
        const size_t k = std::strlen(s);
        return n >= k && std::memcmp(o->Name, s, k) == 0 && (n == k || o->Name[k] == ' ');
    };
    if (exactly("TAG")) return MARKER_TAG;
    if (exactly("PLAYER")) return MARKER_PLAYER;
    if (word("CAMERA")) return MARKER_CAMERA;
    if (word("BOT")) return MARKER_BOT;
    return MARKER_NONE;
}

namespace {

// Any non-zero ANIM counts as playing here, while LateSceneEffects asks for exactly 1 before it
// draws fog layers and particles.
bool playing() { return ANIM != 0; }

// CurrentWorldObject indexes the added list or the world list depending on TOGGLE_ADDED. An index
// outside the chosen list gives null, and so does an empty slot, so callers test the result.
CObject3D* currentObject() {
    const ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return i >= 0 && i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
}

CMatrix placement(const CVector& rot, const CVector& pos) {
    CMatrix m;
    m.Id();
    m.RotationDegre(rot.x, rot.y, rot.z);
    m.Translation(pos.x, pos.y, pos.z);
    return m;
}

// The states of a screen icon drawn at a projected depth: blended, depth-tested without writes.
void iconStates(int texture) {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(5, 1);
    R.SetParams(1, 17);
    R.SetTexture(texture);
}

void icon(const WindowPoint& s, float x, float y, float side, int texture, float r, float g, float b, float a) {
    iconStates(texture);
    Render.QuadZ(s.depth, 1, x, y, side, side, 0, 0, 1, 1, r, g, b, a);
    Render.Flush();  // queued quads are drawn with the states of their flush
    Render.SetParams(6, 0);
}

// The named marker's icon: a square of side 2s standing on the projected point, s grown when the
// mouse is at its foot.
void markerIcon(int i, const CObject3D* o, MarkerName kind) {
    const WindowPoint s = ProjectToWindow(Render, o->Coo);
    if (!s.front) return;
    const float blink = std::sin(0.1f * FRAME_CLIGNO);
    // The hover zone is a small box at the foot of the icon, not the icon itself: for a foot at
    // (100, 200) the mouse must be between 96 and 104 in x and between 192 and 201 in y, ends
    // excluded.
    const bool hover = xMouse > s.x - 4 && xMouse < s.x + 4 && yMouse > s.y - 8 && yMouse < s.y + 1;
    // Without TOGGLE_ADDED the current index belongs to the world list, and comparing it with i
    // would highlight an unrelated marker.
    const bool current = TOGGLE_ADDED && i == Scene.CurrentWorldObject;
    // These are the player's values, with a green that pulses between 0.4 and 0.8. The cases below
    // change only what differs, so a bot keeps the pulsing green and adds full blue.
    int texture = 1016;
    float size = hover ? 62.0f : 52.0f, r = 0, g = 0.6f + 0.2f * blink, b = 0, a = 0.6f;
    switch (kind) {
    case MARKER_TAG:
        texture = o->KeyNames && str_match(o->KeyNames, "CAMERA") ? 1017 : 1016;
        size = hover ? 50.0f : 40.0f;
        r = 1;
        g = current ? 0.5f + 0.2f * blink : 0.0f;
        a = current ? 0.5f : 0.3f;
        break;
    case MARKER_CAMERA:
        texture = 1017;
        r = g = b = 1;
        a = 0.9f + 0.1f * blink;
        break;
    case MARKER_BOT: b = 1; break;
    default: break;  // the player
    }
    // With size 52 and a foot at (100, 200) the square runs from (48, 96) to (152, 200), so its
    // bottom edge rests on the projected point.
    icon(s, s.x - size, s.y - 2 * size, 2 * size, texture, r, g, b, a);
}

// The marker above an instance: the referenced object's vertices take this instance's placement.
void instanceMarker(const CObject3D* o) {
    ZOR& z = Scene;
    const int r = o->AddedReference;
    if (r < 0 || r >= z.NbAddedObjects || !z.AddedObjects[r]) return;
    CObject3D* ref = z.AddedObjects[r];
    const CMatrix m = placement(o->Rot, o->Coo);
    // The search starts at the instance's own position and only y can change. The icon therefore
    // stays above that position in x and z, and a referenced object without vertices gets it at
    // the position itself.
    CVector p = o->Coo;
    for (int v = 0; v < ref->nVertices; v++) {
        // This overwrites Calc in the referenced object, which is left holding the instance's
        // placement when the function returns.
        ref->Vertices[v].Calc = vmulPoint(ref->Vertices[v].Stok, m);
        p.y = std::min(p.y, ref->Vertices[v].Calc.y);  // the world's up is -y
    }
    const WindowPoint s = ProjectToWindow(Render, p);
    if (s.front) icon(s, s.x - 27, s.y - 27, 54, 1016, 1, 0.1f, 1, 0.6f);
}

// A circle of n segments around (cx, cy): four copies shifted by a pixel, then the circle itself.
template <typename Segment>
void ringWithShadow(float cx, float cy, float radius, int n, Segment segment, const float shade[3],
                    const float colour[3]) {
    static const float shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Each step makes five line calls, so a circle of 100 segments costs 500. The last step ends
    // at the full turn and closes the ring.
    for (int k = 0; k < n; k++) {
        const double a = 2 * M_PI * k / n, b = 2 * M_PI * (k + 1) / n;
        const float x1 = cx + radius * (float)std::cos(a), y1 = cy + radius * (float)std::sin(a);
        const float x2 = cx + radius * (float)std::cos(b), y2 = cy + radius * (float)std::sin(b);
        for (const auto& s : shifts) segment(x1 + s[0], y1 + s[1], x2 + s[0], y2 + s[1], shade);
        segment(x1, y1, x2, y2, colour);
    }
}

// 16 to 100 segments, more for circles that are large on the surface.
int circleSegments(float radius, float surfaceWidth) {
    // A radius of 100 on a surface 1600 wide gives 64 * 0.25 + 16 = 32 segments. The cap of 100 is
    // reached once the radius is about 1.72 times the width.
    return std::min((int)(64.0f * std::sqrt(radius / surfaceWidth)) + 16, 100);
}

void lightIconsOfAddedObjects() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // Quads queued earlier have to be drawn before the states change. The icons of this loop share
    // one set of states, so a single flush after the loop is enough.
    R.Flush();
    iconStates(1018);
    for (int i = 0; i < z.NbAddedObjects; i++) {
        const CObject3D* o = z.AddedObjects[i];
        // An object is passed over only when both of its lights have a negative attenuation.
        if (!o || (o->ObjectLights[0].Attenuation < 0 && o->ObjectLights[1].Attenuation < 0)) continue;
        const CVector p = vmulPoint(o->ObjectLights[0].Position, placement(o->Rot, o->Coo));
        const WindowPoint s = ProjectToWindow(R, p);
        if (!s.front) continue;
        // The world's up is -y, so a light level with the object's origin or below it has the
        // larger or equal y. Its icon is then flipped by running the texture's v from 1 to 0.
        const bool upsideDown = p.y >= o->Coo.y;
        Render.QuadZ(s.depth, 1, s.x - 27, s.y - 27, 54, 54, 0, upsideDown ? 1.0f : 0.0f, 1, upsideDown ? 0.0f : 1.0f, 1,
                1, 1, 0.8f);
    }
    R.Flush();
    R.SetParams(6, 0);
}

void renderLightMarker(int i, float focal, float surfaceWidth) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    const CLightAPI& light = R.Lights[i];
    const WindowPoint s = ProjectToWindow(R, light.Position, -0.4f);
    if (s.front) {
        // The side is one world unit seen at the light's depth: with a focal of 768 and a depth of
        // 8 it is 96 pixels.
        const float z0 = s.viewZ, side = focal / z0;
        R.SetParams(4, 1);
        R.SetParams(4, 5);
        R.SetParams(6, 18);
        R.SetParams(1, 17);
        R.SetTexture(1022);
        Render.QuadZ(s.depth, 1, s.x - side / 2, s.y - side / 2, side, side, 0, 0, 1, 1, 1, 1, 1);
        R.SetParams(5, 0);
        R.SetParams(14, 0);
        R.SetParams(6, 0);
        if (z.RenderMode == 0 && !playing()) {
            // The ring shows a world radius of 1 / (attenuation * scale). With focal 768, depth 8,
            // attenuation 0.1 and scale 1 it is 768 / 0.8 = 960 pixels. A zero attenuation gives
            // infinity and a negative one a negative radius, and the test below drops both.
            const float radius = focal / (z0 * light.Attenuation * z.AttenuationScale);
            if (std::isfinite(radius) && radius > 0) {
                // Screen lines take the window depth that a depth quad at s.depth gets.
                const float depth = 0.5f - s.depth / 2;
                auto line3 = [&](float x1, float y1, float x2, float y2, const float c[3]) {
                    R.Line(x1, y1, depth, 1, x2, y2, depth, 1, c[0], c[1], c[2]);
                };
                const float outerShade[3] = {0, 0.5f, 0.5f}, outer[3] = {0, 1, 1};
                const float innerShade[3] = {0.25f, 0.25f, 0.25f}, inner[3] = {0.5f, 0.5f, 0.5f};
                ringWithShadow(s.x, s.y, radius, circleSegments(radius, surfaceWidth), line3, outerShade, outer);
                ringWithShadow(s.x, s.y, 0.9f * radius, circleSegments(0.9f * radius, surfaceWidth), line3,
                               innerShade, inner);
            }
        }
        if (TOGGLE_AMPOULES && SelectedLight == i) {
            // Half the side makes the selection ring touch the edges of the light's quad. It uses
            // the line call without a depth, unlike the two range rings.
            const float h = side / 2;
            auto line2 = [&](float x1, float y1, float x2, float y2, const float c[3]) {
                R.Line(x1, y1, x2, y2, c[0], c[1], c[2]);
            };
            const float shade[3] = {0.5f, 0.5f, 0}, colour[3] = {1, 1, 0};
            ringWithShadow(s.x, s.y, h, circleSegments(h, surfaceWidth), line2, shade, colour);
        }
    }
    if (!playing() && TOGGLE_INFOS_USER_FRIENDLY) {
        R.Flush();
        // The light is projected again without the offset used above, so this point needs its own
        // test for being in front. The flush before it draws what is queued before icon() changes
        // the states.
        const WindowPoint b = ProjectToWindow(R, light.Position);
        if (!b.front) return;
        const bool selected = SelectedLight == i;
        icon(b, b.x - 48, b.y - 48, 96, 1018, 1, selected ? 0.7f : 1.0f, selected ? 0.7f : 1.0f, 0.8f);
    }
}

}  // namespace

void DrawMarkerIcons() {
    ZOR& z = Scene;
    Render.Flush();
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        const MarkerName kind = MarkerObjectName(o);
        if (kind != MARKER_NONE) {
            z.AddedVisible[i] = 1;  // drawable again, whether the icon is in front or not
            markerIcon(i, o, kind);
        }
        // Only the selected added object gets this one, and an object that is both a named marker
        // and an instance gets both icons.
        if (o->AddedReference >= 0 && TOGGLE_ADDED && i == z.CurrentWorldObject) instanceMarker(o);
    }
}

void FogLayerStates() {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(5, 0);
    R.SetParams(14, 0);
    R.SetParams(5, 1);
    R.SetParams(6, 1);
    R.SetParams(4, 5);
}

void DrawFogLayers(float w, float h) {
    const int n = BROUILLARD_NB;
    // The layers go from FOG_zfar2 towards FOG_zfar1, which is never reached. With 4 layers
    // between 100 and 500 they lie at 500, 400, 300 and 200. A count of zero skips the loop, and
    // with it the division.
    for (int i = n; i >= 1; i--) {
        const float t = (float)i / (float)n;
        DrawBrouillard(w, h, (1 - t) * FOG_zfar1 + t * FOG_zfar2);
    }
}

// Marks in Tag3 the selected faces under the mouse and outlines them in red. When
// Window_MapperMania_IN() is true, the marks are cleared on the whole object and nothing is drawn.
void MapperManiaFaceCursor() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    CObject3D* o = currentObject();
    if (!o) return;
    if (Window_MapperMania_IN()) {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = 0;
        return;
    }
    float sign = 1.0f;
    if (TOGGLE_ADDED) {
        drawSelectedFaces4(o, 1.0f);
    } else {
        // A world object with a non-zero Status has its facing reversed. The same sign goes to the
        // face drawing, the facing test and the intersection, which have to agree.
        sign = o->Status == 0 ? 1.0f : -1.0f;
        const int i = z.CurrentWorldObject;
        // The index needs no check of its own: currentObject() returned an object from the world
        // list, so it is within range.
        if (z.WorldTrees && z.WorldTrees[i]) drawSelectedFacesTree4(o, sign);
        else drawSelectedFaces4(o, sign);
    }
    CVector d = mousevector;
    d.Normalise();
    CVector a = Camera, b = vadd(Camera, vscale(d, 100.0f));
    R.LoadWorldMatrixId();
    R.SetParams(1, 0);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        face.Tag3 = 0;
        // The cheap tests come first and the intersection last. A face is kept when its signed
        // normal points against the ray: normal (0, 0, -1) and direction (0, 0, 1) give -1, which
        // passes with sign 1 and fails with sign -1. The loop does not stop at a hit, so each face
        // the ray meets is marked, not just the nearest.
        if (!face.tag2 || !(vdot(face.NormCalc, d) * sign < 0) || !IntersectFaceSigned(o, sign, a, b, &face)) continue;
        face.Tag3 = 1;
        const CVector p[3] = {o->Vertices[face.v0].Calc, o->Vertices[face.v1].Calc, o->Vertices[face.v2].Calc};
        for (int k = 0; k < 3; k++) R.Line(p[k], p[(k + 1) % 3], 1, 0, 0);
    }
}

// At most one preview is drawn per call, in this order of priority. Select modes without a case of
// their own, such as 4, fall to the default, which needs at least one world object.
void ToolPreviews() {
    if (ADD_REP_SEGMENT) {
        AddSegment();
    } else if (ADD_PET_ON_FACE) {
        AddPetOnFace();
    } else if (TOGGLE_POZADDED && WhereIsItTheMouse() == 1) {
        switch (POZADDED_SELECTMODE) {
        case 1: DrawSillyReplicate(); break;
        case 2: DrawImpostor(); break;
        case 3: DrawImpostorQuad(); break;
        case 5: DrawInflate(); break;
        default:
            if (Scene.NbWorldObjects > 0) PoseAddedDraw();
        }
    }
}

void SelectionAxes() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // Calls come in pairs around the arrows. Switching off disables the two lights and clears
    // parameter 10, but the other parameters stay as they were set.
    auto lights = [&](bool on) {
        if (on) {
            CVector a = vmake(1, 1, 1), b = vmake(-1, 1, -1);
            a.Normalise();
            b.Normalise();
            R.SetLightDirectionnal(666, a, 1, 1, 1);
            R.SetLightDirectionnal(667, b, 1, 1, 1);
            R.EnableLight(666);
            R.EnableLight(667);
            R.SetParams(10, 1);
            R.SetParams(15, 1);
            R.SetParams(6, 0);
            R.SetParams(1, 1);
            R.SetParams(4, 5);
        } else {
            R.DisableLight(666);
            R.DisableLight(667);
            R.SetParams(10, 0);
        }
    };
    // The three arrows: x, y and z by their textures; rot is the object's own turn, if any.
    auto arrows = [&](const CVector* rot, const CVector& pos) {
        static const float turns[3][3] = {{0, 90, 0}, {90, 0, 0}, {0, 180, 0}};
        for (int k = 0; k < 3; k++) {
            CMatrix m;
            m.Id();
            m.RotationDegre(turns[k][0], turns[k][1], turns[k][2]);
            // Each arrow is first turned to its axis and then by the object's rotation, so the
            // three show the object's own axes. With a null rot they keep to the world's.
            if (rot) m.RotationDegre(rot->x, rot->y, rot->z);
            m.Translation(pos.x, pos.y, pos.z);
            R.LoadWorldMatrix(m);
            R.SetTexture(1090 + k);
            if (vbArrow) {
                R.SetVertexBuffer(vbArrow);
                R.DrawVertexBuffer();
            }
        }
    };
    if (TOGGLE_GREEN) {
        const int p = z.CurrentWorldObject;
        CVegetal* plant = p >= 0 && p < z.NbVegetals && z.Vegetals ? z.Vegetals[p][0] : nullptr;
        if (plant) {
            lights(true);
            arrows(nullptr, plant->position);  // plants' arrows are never turned
            lights(false);
            R.LoadWorldMatrixId();
            CubeEng(plant);
        }
    } else if (CObject3D* o = currentObject()) {
        R.SetParams(5, 1);
        lights(true);
        arrows(&o->Rot, o->Coo);
        lights(false);
        // The arrows leave the matrix of the last one loaded, so the identity has to be put back
        // before CubeEng.
        R.LoadWorldMatrixId();
        const MarkerName kind = TOGGLE_ADDED ? MarkerObjectName(o) : MARKER_NONE;
        // Only added objects are checked for marker names, so a world object called "TAG" still
        // gets CubeEng. Of the markers, the player gets it too.
        if (kind != MARKER_TAG && kind != MARKER_CAMERA && kind != MARKER_BOT) CubeEng(o);
    }
}

void ClonePoses() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    if (!z.Clones) return;
    const int stencil = STENCILSHADOW_MANIA;
    // Stencil shadows are off while the clones are drawn and the saved value is put back at the
    // end. An early return added in between would leave them off.
    STENCILSHADOW_MANIA = 0;
    // Records past those prepared hold zeroes, which would name world object 0: each would draw
    // it again in its tree's pose, over a deformable's skin and at the cost of a whole skinning.
    const int prepared = std::min(z.ClonesPrepared, 16384);
    for (int s = 0; s < prepared && playing(); s++) {
        if (!z.CloneInUse(s)) continue;  // a free slot; slots are never compacted
        const InfoClone& c = z.Clones[s];
        const int i = c.WO;
        // setCloneAnim keeps its factor in T; T1 is the first animation's when two are blended.
        const float factor = c.TwoAnims ? c.T1 : c.T;
        // A clone with a physics body takes its matrix from the body, and its stored rotation and
        // position are then not used for it.
        R.LoadWorldMatrix(c.Physics ? c.Physics->ActualMatrix() : placement(c.Rotation, c.Position));
        R.SetParams(1, 1);
        // The type also decides which list WO indexes: world objects for 0 and 1, added objects
        // for 2 and 3.
        switch (c.Type) {
        case 0:
            if (i < z.NbWorldObjects && z.WorldTrees && z.WorldTrees[i]) {
                // The tree belongs to the world object, not to the clone. It has to be drawn right
                // after it is posed, before another clone of the same object poses it again.
                z.WorldTrees[i]->InterpolateKeys(c.Key1, c.Key2, factor);
                do_aff_objtree2(s, c.Position);
            }
            break;
        case 1:
            if (i < z.NbWorldObjects) DrawKeyMorphObject(i, c.Position, c.Key1, c.Key2, factor);
            break;
        case 3:
            if (i < z.NbAddedObjects) DrawKeyMorphObjectAdded(i, c.Position, c.Key1, c.Key2, factor);
            break;
        case 2:
            if (i < z.NbAddedObjects && z.AddedVB[i]) {
                z.AddedVB[i]->RefPosition = Camera;
                R.SetParams(21, 264);
                R.SetParams(21, 16);
                R.SetVertexBuffer(z.AddedVB[i]);
                R.DrawVertexBuffer();
                R.SetParams(21, 265);
            }
            break;
        default: break;
        }
    }
    STENCILSHADOW_MANIA = stencil;
}

void LightMarkers(bool primary) {
    C3DAPIBASE& R = Render;
    R.SetParams(10, 0);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(6, 18);
    R.SetParams(1, 17);
    // The states above are set before this return, so they are in force for what follows even when
    // no marker is drawn.
    if (!primary || (playing() && TAG_ANIM_LIGHTS != 1)) return;
    if (!playing() && TOGGLE_INFOS_USER_FRIENDLY) lightIconsOfAddedObjects();
    const float focal = R.IsPrimarySurface() ? R.Focal : 768.0f;
    const float width = (float)R.GetWidth();
    for (int i = 0; i < std::min(R.NumberOfLights, NUMBER_OF_LIGHTS); i++) renderLightMarker(i, focal, width);
}

void LateSceneEffects(bool primary) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    const float W = (float)R.GetWidth(), H = (float)R.GetHeight();
    if (z.RenderMode != 1) DrawVegetauxShadowMapsandLightmaps();
    // The layers need the primary view and ANIM equal to 1, so they do not appear in a still
    // editing view.
    if (FOG_set && primary && ANIM == 1) {
        FogLayerStates();
        DrawFogLayers(W, H);
        R.SetParams(6, 1);
    }
    R.LoadWorldMatrixId();
    R.SetParams(1, 1);
    R.SetParams(11, 0);
    R.SetParams(6, 0);
    if (z.RenderMode != 0 && function_after_draw) function_after_draw->intExecute(nullptr, nullptr);
    // Whatever the script's function did, the view is the editor's again.
    const bool window = R.IsPrimarySurface() && R.WindowProjWidth > 0;
    // On the primary surface the projection window's size is used when it is set, otherwise the
    // size of the surface.
    const int w = window ? R.WindowProjWidth : (int)W, h = window ? R.WindowProjHeight : (int)H;
    R.SetViewport(0, 0, w, h);
    R.SetProjection(w, h);
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrixId();
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(4, 5);
    if (ANIM == 1) drawParticleBank(Camera, R.Far);
    R.SetParams(1, 1);
    R.SetParams(6, 18);
    // The bank number is used as an array index, so a value outside the banks draws nothing.
    if (ThunderBoltsBank >= 0 && ThunderBoltsBank < THUNDER_BANKS) BanksOfThunderBolts[ThunderBoltsBank].AffThunderBolts();
}

void LaterPhases(bool primary, bool sceneDrawn) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // These aids depend on a scene having been drawn in this frame. The stages after the block run
    // without it.
    if (sceneDrawn) {
        R.SetParams(4, 1);
        R.SetParams(4, 5);
        if (MAPPEREDIT_MANIA && currentObject()) MapperManiaFaceCursor();
        if (TOGGLE_POZGREEN && z.NbWorldObjects > 0) PoseGreenVegetalsDraw();
        ToolPreviews();
        if (primary && (!playing() || TAG_ANIM_OBJINFOS == 1) && TOGGLE_GRID == 1) SelectionAxes();
    }
    R.SetParams(10, 0);
    R.SetParams(4, 5);
    // Clones and paths exclude each other: clones are posed only while playing in render mode 0,
    // paths are drawn only when nothing plays.
    if (z.RenderMode == 0 && playing()) ClonePoses();
    if (!playing()) DrawPaths();
    // Skipping the scene also skips the after-draw script function and the resetting of the
    // viewport, projection and view matrix that follows it in LateSceneEffects.
    if (!SKIP_RENDERSCENE) {
        LightMarkers(primary);
        LateSceneEffects(primary);
    }
    // The closing overlays run whatever the two flags say, and they come last so that they are
    // drawn after the scene and its effects.
    ObjectSelectionDrag();
    if (z.NbWorldObjects > 0) MetaballPreview();
    DrawViewTexts(primary);
    DrawLinks();
    InformationLabel();
    CreateToolTipDynamicInfoProcess();
}
