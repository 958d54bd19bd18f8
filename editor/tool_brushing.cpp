#include "editor/tool_brushing.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/commands.h"
#include "editor/facepicking.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/brushing.h"
#include "modelling/current.h"
#include "modelling/replicate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

int PREV_BRUSH_MANIA = -1;
float* LengthZozizUzaze = nullptr;
CVertexBuffer* vb_brush = nullptr;

// The tool's own helpers (a named namespace: the editor is compiled in unity batches).
namespace brushtool {

constexpr int KEY_TAB = 9, KEY_SPACE = 32, KEY_PAGEUP = 300, KEY_PAGEDOWN = 301;
constexpr int KEY_LSHIFT = 329, KEY_RSHIFT = 330, KEY_LCONTROL = 332;

bool held(int k) { return TabKeys[k] != 0; }
bool letter(char c) { return TabKeys[(unsigned char)c] || TabKeys[(unsigned char)(c - 'A' + 'a')]; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The keys of the settings: LastKeyDown holds the last typed character until the key is let go, so
// a held key steps every frame; the clamps of a branch apply in its every frame.
void settingKeys() {
    if (KeyUp) {
        KeyUp = 0;
        LastKeyDown = 0;
    }
    if (KeyDown) BRUSH_UPDATE_OBJ = 1;
    const int c = LastKeyDown;
    if (held(KEY_LCONTROL)) {
        if (c == '*') FORCE_SLIDE_BRUSH += 0.002f;
        if (c == '/') FORCE_SLIDE_BRUSH -= 0.002f;
        FORCE_SLIDE_BRUSH = clampf(FORCE_SLIDE_BRUSH, 0, 0.2f);
        if (c == '+') angle_brush_slide -= 4;
        if (c == '-') angle_brush_slide += 4;
    } else if (held(KEY_SPACE)) {
        if (held(KEY_LSHIFT)) FORCE_BRUSH = 0.2f;
        if (held(KEY_RSHIFT)) FORCE_BRUSH = -0.2f;
    } else {
        if (c == '+') SCALE_BRUSH += 0.01f;
        if (c == '-') SCALE_BRUSH -= 0.01f;
        SCALE_BRUSH = clampf(SCALE_BRUSH, 0.05f, 1);
        if (c == '*') FORCE_BRUSH += 0.002f;
        if (c == '/') FORCE_BRUSH -= 0.002f;
        FORCE_BRUSH = clampf(FORCE_BRUSH, -0.2f, 0.2f);
    }
}

// The replicate stamp's turn and scale, 5 a frame while X, Y or Z is held; W resets both.
void replicateKeys() {
    CVector& v = held(KEY_LSHIFT) ? SCALING_BRUSH : ROTATION_BRUSH;
    if (letter('X')) v.x += 5;
    if (letter('Y')) v.y += 5;
    if (letter('Z')) v.z += 5;
    if (letter('W')) {
        ROTATION_BRUSH.Init(0, 0, 0);
        SCALING_BRUSH.Init(0, 0, 0);
    }
}

// The brush in use after a step of +1 or -1 through the table (wrapping), loaded into 1028.
void stepBrush(int step) {
    if (nBrushes <= 0) return;
    selectedBrushes += step;
    if (selectedBrushes >= nBrushes) selectedBrushes = 0;
    if (selectedBrushes < 0) selectedBrushes = nBrushes - 1;
    LoadSelectedBrush();
}

const brush* brushInUse() {
    if (selectedBrushes < 0 || selectedBrushes >= nBrushes) return nullptr;
    return &Brushes[selectedBrushes];
}


void freeBuffer() {
    if (!vb_brush) return;
    vb_brush->Release();
    delete vb_brush;
    vb_brush = nullptr;
}

// The brush icon (a click on it chooses the next brush), the force and the scale.
void headsUp() {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.SetParams(6, 0);
    if (held(KEY_TAB)) {
        stepBrush(held(KEY_LSHIFT) ? -1 : 1);
        TabKeys[KEY_TAB] = 0;
    }
    const float H = (float)SIZE_FILEBAR_H_TMP;
    R.SetTexture(1023);
    R.Quad(5, H + 5, 130, 130, 0, 0, 1, 1, 0, 0, 0);
    R.SetTexture(1028);
    R.Quad(6, H + 6, 128, 128, 0, 0, 1, 1, 1, 1, 1);
    R.SetParams(6, 1);
    float r = 0.5f, g = 0.5f, b = 0.5f;
    if (params_icons_family == 0) r = 1, g = 0.6f, b = 0;
    else if (params_icons_family == 1) r = 0.6f, g = 1, b = 0;
    else if (params_icons_family == 2) r = 1, g = 0.6f, b = 1;
    char text[128];
    std::snprintf(text, sizeof text, "Force: %3.3f / %3.3f", FORCE_BRUSH, FORCE_SLIDE_BRUSH);
    Rfont.AffString2(5, H + 140, text, 0.3f, r, g, b);
    std::snprintf(text, sizeof text, "Scale: %3.3f", SCALE_BRUSH);
    Rfont.AffString2(5, H + 160, text, 0.3f, r, g, b);
    R.SetParams(6, 0);
    R.QuadOffset[1] = 0;
    R.SetParams(1, 1);
}

// The vertex is under the brush as the preview measures it: within R of P (world positions).
bool underBrush(const CVertex& v, const BrushFrame& fr) {
    const CVector d = vsub(fr.P, v.Calc);
    return std::sqrt(vdot(d, d)) <= fr.R && fr.R > 0;
}

// The faces of o the preview can show, in o's order with their vertices (renumbered in o's
// order), placed as o: the faces to be split in four (tag 0) and those with a corner under the
// brush; null when none. The preview was made from a copy of the whole object (on 75,000 faces
// about a sixth of a stroke step) to draw the few hundred faces under the brush: made from these,
// its buffer holds the same triangles in the same order.
CObject3D* previewSource(CObject3D* o, const BrushFrame& fr, bool split) {
    std::vector<int> faces, at((size_t)o->nVertices, -1);
    std::vector<char> under((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) under[(size_t)i] = underBrush(o->Vertices[i], fr);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if ((split && f.tag == 0) || under[(size_t)f.v0] || under[(size_t)f.v1] || under[(size_t)f.v2]) faces.push_back(j);
    }
    if (faces.empty()) return nullptr;
    int nv = 0;
    for (int j : faces)
        for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2}) at[(size_t)v] = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (at[(size_t)i] == 0) at[(size_t)i] = nv++;
    CObject3D* c = new CObject3D;
    CopyObjectName(c, o);
    c->InitUncleared(nv, (int)faces.size());
    for (int i = 0; i < o->nVertices; i++)
        if (at[(size_t)i] >= 0) c->Vertices[at[(size_t)i]] = o->Vertices[i];
    for (size_t k = 0; k < faces.size(); k++) {
        CFace& f = c->Faces[k];
        f = o->Faces[faces[k]];
        f.v0 = at[(size_t)f.v0];
        f.v1 = at[(size_t)f.v1];
        f.v2 = at[(size_t)f.v2];
    }
    c->SetFaces();
    CopyCarriedSettings(c, o);
    return c;
}

// The preview copy of the object's faces under the brush, split in four when they are few,
// coloured red and mapped by the brush-plane coordinates; null when no face is under the brush.
CObject3D* previewCopy(CObject3D* o, const BrushFrame& fr) {
    const bool split = fr.nIn <= 199;
    CObject3D* source = previewSource(o, fr, split);
    if (!source) return nullptr;
    CObject3D* c = source;
    if (split) {
        c = source->TesselateSelected2(0);
        ReleaseObject(source);
    }
    if (!c) return nullptr;
    if (!TOGGLE_ADDED && o->Status != 0) c->InverseOrientation();
    c->Calculate();
    const float inv = fr.R > 0 ? 1.0f / fr.R : 0.0f;
    for (int i = 0; i < c->nVertices; i++) {
        CVertex& v = c->Vertices[i];
        const CVector d = vsub(fr.P, v.Calc);
        v.tag = underBrush(v, fr) ? 0 : 1;
        v.Map.Init(0.5f * vdot(fr.e1, d) * inv + 0.5f, 0.5f * vdot(fr.e2, d) * inv + 0.5f);
        v.SetDiffuse(1, 0, 0, 1);
    }
    bool any = false;
    for (int j = 0; j < c->nFaces; j++) {
        CFace& f = c->Faces[j];
        f.tag = f.p0->tag == 1 && f.p1->tag == 1 && f.p2->tag == 1 ? 1 : 0;
        any = any || f.tag == 0;
    }
    if (!any) {
        ReleaseObject(c);
        return nullptr;
    }
    return c;
}

// The marks and normals of the object that the footprint writes and a scene file stores: kept
// from the frame's start, so that a frame without a stroke leaves the object as it was and the
// press's undo step holds the object as it was before the press.
struct StoredMarks {
    std::vector<int> faceTag, vertexTag;
    std::vector<float> coef;
    std::vector<short> group;
    std::vector<CVector> faceNorm, vertexNorm;
    void keep(const CObject3D* o) {
        faceTag.resize((size_t)o->nFaces);
        coef.resize((size_t)o->nFaces);
        faceNorm.resize((size_t)o->nFaces);
        for (int j = 0; j < o->nFaces; j++) {
            faceTag[(size_t)j] = o->Faces[j].tag;
            coef[(size_t)j] = o->Faces[j].coef;
            faceNorm[(size_t)j] = o->Faces[j].Norm;
        }
        vertexTag.resize((size_t)o->nVertices);
        group.resize((size_t)o->nVertices);
        vertexNorm.resize((size_t)o->nVertices);
        for (int i = 0; i < o->nVertices; i++) {
            vertexTag[(size_t)i] = o->Vertices[i].tag;
            group[(size_t)i] = o->Vertices[i].group;
            vertexNorm[(size_t)i] = o->Vertices[i].Norm;
        }
    }
    // The object's face and vertex normals are the kept ones, bit for bit.
    bool sameNormals(const CObject3D* o) const {
        if (faceNorm.size() != (size_t)o->nFaces || vertexNorm.size() != (size_t)o->nVertices) return false;
        for (int j = 0; j < o->nFaces; j++)
            if (std::memcmp(&faceNorm[(size_t)j], &o->Faces[j].Norm, sizeof(CVector)) != 0) return false;
        for (int i = 0; i < o->nVertices; i++)
            if (std::memcmp(&vertexNorm[(size_t)i], &o->Vertices[i].Norm, sizeof(CVector)) != 0) return false;
        return true;
    }
    // Exchanges the kept values with the object's (twice gives the object its own back).
    void swap(CObject3D* o) {
        for (int j = 0; j < o->nFaces; j++) {
            std::swap(faceTag[(size_t)j], o->Faces[j].tag);
            std::swap(coef[(size_t)j], o->Faces[j].coef);
            std::swap(faceNorm[(size_t)j], o->Faces[j].Norm);
        }
        for (int i = 0; i < o->nVertices; i++) {
            std::swap(vertexTag[(size_t)i], o->Vertices[i].tag);
            std::swap(group[(size_t)i], o->Vertices[i].group);
            std::swap(vertexNorm[(size_t)i], o->Vertices[i].Norm);
        }
    }
};

}  // namespace brushtool

using namespace brushtool;

int ManageZozizUzaze() {
    if (BRUSH_MANIA == 0 && PREV_BRUSH_MANIA == 1 && LengthZozizUzaze) {
        delete[] LengthZozizUzaze;
        LengthZozizUzaze = nullptr;
    }
    PREV_BRUSH_MANIA = BRUSH_MANIA;
    return BRUSH_MANIA;
}

void Zozizuzaze() {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    // 1, 2. The brush list (listed again while empty, when the folder changed) and the keys.
    LoadBrushesWhenChanged();
    settingKeys();
    // 3. A click on the icon's square chooses the next brush and starts no stroke.
    if (Bouton[0] && xMouse >= 1 && xMouse <= 127 && yMouse >= 1 && yMouse <= 127) {
        Bouton[0] = 0;
        stepBrush(1);
    }
    // 4. The object; without one the mode ends.
    int count = 0;
    CObject3D** objects = ModeObjects(count);
    const int n = z.CurrentWorldObject;
    CObject3D* o = objects && n >= 0 && n < count ? objects[n] : nullptr;
    if (BRUSH_WITH_REPLICATE) replicateKeys();
    if (!o) {
        BRUSH_MANIA = 0;
        headsUp();
        return;
    }
    // 5. The face under the mouse.
    if (GetFaceObjectMouse() != n || FACE < 0 || FACE >= o->nFaces) {
        headsUp();
        return;
    }
    const CVector P = Pointer;
    const int F = FACE;
    // 6. The cursor spot. The pick has just brought the object's world positions up to date (for
    // the footprint too), and nothing has moved it since.
    R.LoadWorldMatrixId();
    const WindowPoint spot = ProjectToWindow(R, P);
    DrawCursorSpot(spot, 64);
    const bool down = Bouton[0] != 0;
    if (!down) count_degrade_zozizuzaze = 0;
    // 7, 8. The footprint and the preview copy.
    const float sign = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    static StoredMarks kept;
    kept.keep(o);
    // The frame's buffer shows the object as the frame found it.
    const bool shown = o->Modified == 0;
    BrushFrame fr;
    BrushFootprint(o, P, F, sign, down, z.FaceSelectionMode != 0, z.VertexSelection != 0, fr, false);
    // The footprint makes every normal again: the same ones, unless the object had others.
    const bool normalsShown = down && shown && kept.sameNormals(o);
    CObject3D* copy = previewCopy(o, fr);
    if (!copy) {
        kept.swap(o);
        headsUp();
        return;
    }
    // 9. The preview buffer of the copy's faces under the brush.
    vb_brush = new CVertexBuffer;
    vb_brush->SetAPI(&R);
    vb_brush->CreateFrom(copy, 0, 391);
    // 10. The selection restriction.
    BrushSelectionRestriction(o);
    // 11. The preview, textured by the radial fade, then the spot again.
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 17);
    R.SetParams(11, 8);
    R.SetParams(6, 1);
    R.SetParams(21, 264);
    R.SetParams(21, 128);
    R.SetTexture(1027);
    R.LoadWorldMatrix(copy->MatrixObj);
    R.SetVertexBuffer(vb_brush);
    R.DrawVertexBuffer();
    R.SetParams(11, 0);
    R.SetParams(21, 265);
    R.SetParams(1, 0);
    R.SetTexture(1026);
    R.SetParams(6, 18);
    R.Quad(spot.x - 64, spot.y - 64, 128, 128, 0, 0, 1, 1, 1, 1, 0);
    // 12. The slide arrow, and the slide direction S from P to its tip.
    BrushInput in;
    if (BRUSH_WITH_SLIDE) {
        CVector2 a, b, c;
        a.Init(0.2f, 0);
        b.Init(-0.2f, 0);
        c.Init(0, 1);
        a.RotateDeg(angle_brush_slide);
        b.RotateDeg(angle_brush_slide);
        c.RotateDeg(angle_brush_slide);
        const float k = 0.1875f * std::sqrt(vdist2(P, Camera));
        auto corner = [&](CVector2 q) { return vadd(P, vscale(vadd(vscale(fr.e1, q.x), vscale(fr.e2, q.y)), k)); };
        const CVector A = corner(a), B = corner(b), C = corner(c);
        R.LoadWorldMatrixId();
        R.Tri_Flat(A, B, C, 0, 0.78f, 1);
        R.Tri_Flat(A, C, B, 0, 0.78f, 1);
        in.S = vsub(C, P);
        in.S.Normalise();
    }
    // 13.
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    freeBuffer();
    // 14. The replicate stamp's preview, then the stroke or the release.
    if (BRUSH_WITH_REPLICATE && ReplicateAdded) {
        vb_brush = new CVertexBuffer;
        vb_brush->SetAPI(&R);
        vb_brush->CreateFrom(ReplicateAdded, 0, 0x200087);
        R.SetParams(4, 1);
        R.SetParams(4, 5);
        R.SetParams(1, 17);
        R.SetParams(11, 8);
        R.SetParams(6, 1);
        CMatrix M;
        M.Id();
        M.Scaling(SCALING_BRUSH);
        M.RotationDegre(ROTATION_BRUSH);
        M.Translation(P);
        R.LoadWorldMatrix(M);
        R.SetParams(21, 264);
            R.SetParams(21, 128);
        R.SetTexture(1023);
        R.SetVertexBuffer(vb_brush);
        R.DrawVertexBuffer();
        R.SetParams(11, 0);
        R.SetParams(21, 265);
        R.SetParams(1, 0);
        freeBuffer();
        R.SetParams(6, 0);
        R.SetParams(1, 1);
        R.LoadWorldMatrixId();
    }
    if (down) {
        in.shift = held(KEY_LSHIFT);
        in.axis = letter('Z') ? 3 : letter('Y') ? 2 : letter('X') ? 1 : 0;
        // The press's undo step, of the object as the frame found it.
        if (count_undo_zozizuzaze) {
            kept.swap(o);
            if (backup_undo) backup_undo(888111, 0);
            kept.swap(o);
            count_undo_zozizuzaze = 0;
        }
        CObject3D* stroked = BrushCommit(&objects[n], BrushStroke(o, fr, brushInUse(), in));
        // A stroke that moved a few hundred vertices of the object in place updates those in its
        // frame buffer (the buffer's rebuild made and sent the whole object's, on 75,000 faces
        // about a sixth of a stroke step); any other change is left to the rebuild.
        const BrushChange& change = BrushLastChange();
        if (stroked == o && change.object == o && normalsShown && objects == z.WorldObjects && !BRUSH_WITH_FORMS)
            UpdateWorldVerticesInPlace(n, change.vertices, change.faces, change.radius);
        FLAG_NEWOBJECT = 999;
    } else {
        BrushRelease(o, true);
        kept.swap(o);
    }
    ReleaseObject(copy);
    // 15.
    headsUp();
}

void DrawInflate() {
    C3DAPIBASE& R = Render;
    if (TabKeys[KEY_PAGEUP]) RADIUS_IMPOSTORS_PATCH += 0.01f;
    if (TabKeys[KEY_PAGEDOWN]) RADIUS_IMPOSTORS_PATCH -= 0.01f;
    if (!(RADIUS_IMPOSTORS_PATCH >= 0.2f)) RADIUS_IMPOSTORS_PATCH = 0.2f;
    if (RADIUS_IMPOSTORS_PATCH > 32) RADIUS_IMPOSTORS_PATCH = 32;
    CObject3D* o = CurrentObject();
    if (!o) return;
    const int n = Scene.CurrentWorldObject;
    if (GetFaceObjectMouse() != n || n < 0) return;
    const float radius = RADIUS_IMPOSTORS_PATCH;
    // The sphere's outside in cyan, its inside in white.
    R.SetParams(1, 1);
    R.SetParams(6, 1);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    DrawBoule(Pointer, radius, 0, 1, 1, 0.5f);
    R.SetParams(4, 4);
    DrawBoule(Pointer, radius, 1, 1, 1, 0.5f);
    R.LoadWorldMatrixId();
    // s = the integer part of radius x 64: 128 pixels across for a radius of 1.
    DrawCursorSpot(ProjectToWindow(R, Pointer), (float)(int)(radius * 64));
    if (Bouton[0]) {
        Bouton[0] = 0;
        if (backup_undo) backup_undo(40222, 0);
        float strength = TOGGLE_ADDED || o->Status == 0 ? 1.0f : -1.0f;
        if (TabKeys[KEY_LSHIFT]) strength = -strength;
        InflateObj(o, Pointer, radius, strength);
        // The normals follow the moved vertices: stale ones would light the old shape and make
        // the next pick miss the swollen faces.
        o->CalculateNormals(-1);
        FLAG_NEWOBJECT = 999;
    }
}

// ------------------------------------------------------------------ command 57275

namespace brushtool {

// "toggle brush": the mode on and off; refused on a world object whose bone tree has no node.
void brushToggle(int, int) {
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldTrees && z.WorldTrees[n] &&
        z.WorldTrees[n]->NbNodes() == 0) {
        POK_NOTHING();
        return;
    }
    BRUSH_MANIA = BRUSH_MANIA ? 0 : 1;
    if (BRUSH_MANIA) {
        // Opening the tool lists the folder afresh: the frames list it only when it changes.
        if (nBrushes == 0) LoadBrushes();
        count_undo_zozizuzaze = 1;
        std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", "BRUSHING");
        WAIT_TOOLTIP = 50.0f;
    }
    SetEnablingStateToolBar();
    if (SendMessage) SendMessage(1, 12, 57275, BRUSH_MANIA ? 3 : 1);
}

const CommandRow BRUSHING_ROWS[] = {
    {57275, brushToggle, false},
};

}  // namespace brushtool

const CommandRow* BrushingCommands(int& count) {
    count = (int)(sizeof brushtool::BRUSHING_ROWS / sizeof brushtool::BRUSHING_ROWS[0]);
    return brushtool::BRUSHING_ROWS;
}
