// The form editor of scripts: the forms view, the plane point under the pointer and the nearest
// form point, one frame of interactive drawing, dragging and length editing, and the drawing of
// the grid and the forms.
#include "scriptlib/script_forms.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "render/3d_api_base.h"
#include "script/variable.h"
#include "scriptlib/form.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cmath>

// Both are set by GetFormCloser: Pointed is the plane point under the pointer, Ref the nearest
// form point in its form's own coordinates, without pos. Dragging needs the two together.
CVector2 Pointed, Ref;
int DRAWPOINTSFORMS = 1, DRAWNORMALSFORMS = 1, DRAWPOINTSFORMS2 = 1;
float FORMS_R = 1.0f, FORMS_G = 1.0f, FORMS_B = 1.0f;

namespace {

// The button's state at the previous frame of formShaperEdit: a press draws, closes or starts a
// drag in the frame it starts, not again in every frame it is held.
int buttonBefore = 0;

CMatrix formsView() {
    CMatrix m;
    m.Id();
    m.Translation(decalx, decaly, Zoom);
    return m;
}

CVector vec(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

// The plane point under the pointer; the camera c = (-decalx, -decaly, -Zoom). The ray is taken
// through the forms view whatever view the frame has loaded (a script may edit before it draws),
// over the render size, the forms view's viewport (the window is wider beside the panels).
CVector2 planePoint() {
    C3DAPIBASE& R = Render;
    CVector2 q;
    // Without a device the answer is the plane point straight ahead of the camera.
    q.Init(-decalx, -decaly);
    if (!R.DeviceObjectsCreated) return q;  // no projection to pick through
    const CMatrix kept = R.View;
    R.LoadViewMatrix(formsView());
    const CVector p = R.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY);
    R.LoadViewMatrix(kept);
    const CVector c = vec(-decalx, -decaly, -Zoom);
    // Follows the ray from the camera to the plane z = 0, which lies Zoom away, taking p as one
    // unit of depth from c. With decalx 2, Zoom 10 and p.x = -1.7, c.x is -2 and the result is 10
    // * 0.3 - 2 = 1.
    q.Init(Zoom * (p.x - c.x) - decalx, Zoom * (p.y - c.y) - decaly);
    return q;
}

// Leaves the forms view loaded, unlike planePoint, which puts the earlier view back.
void formsStates() {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.LoadViewMatrix(formsView());
    R.LoadWorldMatrixId();
    R.SetTexture(1023);
}

void segment(const CVector2& p, const CVector2& q, float dx, float dy, float r, float g, float b) {
    Render.Line(vec(p.x + dx, p.y + dy, 0.0f), vec(q.x + dx, q.y + dy, 0.0f), r, g, b);
}

// Expects formsStates to have run. The form's position goes into the world matrix, so points are
// drawn in their own coordinates, and the identity is put back at the end for whatever is drawn
// next.
void drawForm(CForm* f) {
    C3DAPIBASE& R = Render;
    CMatrix w;
    w.Id();
    w.Translation(f->pos.x, f->pos.y, 0.0f);
    R.LoadWorldMatrix(w);
    const bool selected = f == SelectedCF;
    auto marker = [&](int i) {
        if (!DRAWPOINTSFORMS) return;
        const bool red = selected && i == selected_vertex;
        // The selected vertex is red, the other points of the selected form blue, and points of
        // other forms black.
        FormDrawPoint(vec(f->pt[i].x, f->pt[i].y, 0.0f), red ? 1.0f : 0.0f, 0.0f, selected && !red ? 1.0f : 0.0f);
    };
    const bool open = f->tag == 1;
    // Four points make three segments when open and four when closed, the last one returning to
    // the first point through the modulo below.
    const int segments = f->nb <= 0 ? 0 : open ? f->nb - 1 : f->nb;
    float r = 0.0f, g = 1.0f, b = 1.0f;
    if (selected) r = FORMS_R, g = FORMS_G, b = FORMS_B;
    else if (f == OldCF) r = 1.0f, g = 0.0f, b = 1.0f;
    for (int i = 0; i < segments; i++) {
        const CVector2& P = f->pt[i];
        const CVector2& Q = f->pt[(i + 1) % f->nb];
        marker(i);
        if (selected && DRAWPOINTSFORMS2) {
            const float a = 0.02f / Zoom, c = 0.01f / Zoom;
            // The black copies, shifted to eight sides, come before the coloured line so that it
            // is drawn over them and they show as a border.
            segment(P, Q, 0, 0, 0, 0, 0);
            const float shifts[8][2] = {{a, 0}, {-a, 0}, {0, a}, {0, -a}, {c, 0}, {-c, 0}, {0, c}, {0, -c}};
            for (const auto& s : shifts) segment(P, Q, s[0], s[1], 0, 0, 0);
        }
        segment(P, Q, 0, 0, r, g, b);
        if (DRAWNORMALSFORMS) {
            // The normal is the segment turned a quarter: from (0,0) to (2,0) it is (0,-2), drawn
            // from the midpoint (1,0) towards negative y with the length stored for the segment's
            // first point.
            const float nx = Q.y - P.y, ny = P.x - Q.x, l = std::sqrt(nx * nx + ny * ny);
            if (l > 0.0f) {  // a segment of no length has no normal
                const float L = f->len[i];
                const CVector M = vec((P.x + Q.x) * 0.5f, (P.y + Q.y) * 0.5f, 0.0f);
                R.Line(M, vec(M.x + L * nx / l, M.y + L * ny / l, 0.0f), 0.0f, 0.5f, 0.0f);
            }
        }
    }
    // The loop marks the start of each segment, which misses the last point of an open form.
    if (open && f->nb > 0) marker(f->nb - 1);
    R.LoadWorldMatrixId();
}

bool drawing() { return Render.DeviceObjectsCreated != 0; }

}  // namespace

void FormDrawPoint(CVector p, float r, float g, float b) {
    C3DAPIBASE& R = Render;
    R.SetTexture(1023);
    const CVector a = vec(p.x - 0.1f, p.y - 0.1f, p.z), c = vec(p.x + 0.1f, p.y + 0.1f, p.z);
    const CVector b1 = vec(c.x, a.y, p.z), d = vec(a.x, c.y, p.z);
    R.Line(a, b1, r, g, b);
    R.Line(b1, c, r, g, b);
    R.Line(c, d, r, g, b);
    R.Line(d, a, r, g, b);
}

// Besides returning the point's index, or -1, this moves the selection: SelectedCF, SELECTED_CLF
// and Ref follow the nearest point found, and stay as they were when none is. A null form searches
// all groups; otherwise only that form's points count.
int GetFormCloser(CForm* form) {
    Pointed = planePoint();
    if (!Formes.first) return -1;
    // Distances are squared, so points more than about 316 units away are not found. The strict
    // comparison below lets the first of two equally near points win.
    float best = 100000.0f;
    int result = -1, group = 0;
    for (CElement<CLForm>* g = Formes.first; g; g = g->next, group++)
        for (CElement<CForm>* e = g->data.List.first; e; e = e->next) {
            CForm* f = &e->data;
            if (form && f != form) continue;
            for (int i = 0; i < f->nb; i++) {
                const float dx = f->pt[i].x + f->pos.x - Pointed.x, dy = f->pt[i].y + f->pos.y - Pointed.y;
                const float d = dx * dx + dy * dy;
                if (d < best) {
                    best = d;
                    Ref = f->pt[i];
                    SelectedCF = f;
                    SELECTED_CLF = group;
                    result = i;
                }
            }
        }
    return result;
}

int script_forms_setview(Variable* a) {
    decalx = ScriptNumber(a[0]);
    decaly = ScriptNumber(a[1]);
    Zoom = ScriptNumber(a[2]);
    return 0;
}

int script_form_drawgrid(Variable*) {
    if (!drawing()) return 0;
    formsStates();
    // 65 lines each way, 1.5 apart, from -48 to 48.
    for (int i = -32; i <= 32; i++) {
        const float s = 1.5f * (float)i;
        Render.Line(vec(s, -48.0f, 0.0f), vec(s, 48.0f, 0.0f), 0.2f, 0.2f, 0.2f);
        Render.Line(vec(-48.0f, s, 0.0f), vec(48.0f, s, 0.0f), 0.2f, 0.2f, 0.2f);
    }
    return 0;
}

int script_forms_draw(Variable* a) {
    CLForm* g = Formes.Get(ScriptWhole(a[0]));
    if (!g || !drawing()) return 0;
    formsStates();
    for (CElement<CForm>* e = g->List.first; e; e = e->next) drawForm(&e->data);
    return 0;
}

int script_form_draw(Variable* a) {
    CLForm* g = Formes.Get(ScriptWhole(a[0]));
    CForm* f = g ? g->List.Get(ScriptWhole(a[1])) : nullptr;
    if (!f || !drawing()) return 0;
    formsStates();
    drawForm(f);
    return 0;
}

int script_form_drawoption1(Variable* a) {
    DRAWNORMALSFORMS = ScriptWhole(a[0]);
    return 0;
}
int script_form_drawoption2(Variable* a) {
    DRAWPOINTSFORMS = ScriptWhole(a[0]);
    return 0;
}
int script_form_drawoption3(Variable* a) {
    DRAWPOINTSFORMS2 = ScriptWhole(a[0]);
    return 0;
}
int script_edit_normals(Variable* a) {
    EDIT_NORMALS = (uint8_t)(ScriptWhole(a[0]) != 0);
    return 0;
}

int script_form_startedit(Variable*) {
    // The earlier selection becomes OldCF, which the sweep takes as its path and the new form as
    // its section; a script therefore draws the path first.
    OldCF = SelectedCF;
    CLForm* g = Formes.InsertLast();
    CForm* f = g->List.InsertLast();
    f->nb = 0;
    f->tag = 1;
    f->pos.Init(0.0f, 0.0f);
    SelectedCF = f;
    EDIT_FORM = 1;
    return 0;
}

namespace {

void endEdit(int tag) {
    // A second call after the drawing has ended must do nothing, or it would set edited normal
    // lengths back to 1.
    if (!EDIT_FORM) return;
    if (SelectedCF) {
        SelectedCF->tag = tag;
        for (int i = 0; i < SelectedCF->nb; i++) SelectedCF->len[i] = 1.0f;
    }
    EDIT_FORM = 0;
}

void append(CForm* f, float x, float y) {
    // Points past the capacity are dropped without notice.
    if (f->nb >= FORM_MAX_POINTS) return;
    f->pt[f->nb].Init(x, y);
    f->nb++;
}

}  // namespace

int script_form_endedit(Variable*) {
    endEdit(1);
    return 0;
}
int script_form_endeditclose(Variable*) {
    endEdit(0);
    return 0;
}

int script_forms_editadd(Variable* a) {
    if (SelectedCF) append(SelectedCF, ScriptNumber(a[0]), ScriptNumber(a[1]));
    return 0;
}

int script_form_translate(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (SelectedCF && n >= 0 && n < SelectedCF->nb) {
        SelectedCF->pt[n].x += ScriptNumber(a[1]);
        SelectedCF->pt[n].y += ScriptNumber(a[2]);
    }
    return 0;
}

int script_form_getvertex(Variable*) { return selected_vertex; }

int script_form_get_coo(Variable* a) {
    if (SelectedCF) ScriptWriteVector(a[0], vec(SelectedCF->pos.x, SelectedCF->pos.y, 0.0f));
    return 0;
}

int script_form_get_pointed(Variable* a) {
    const CVector2 q = planePoint();
    ScriptWriteVector(a[0], vec(q.x, q.y, 0.0f));
    return 0;
}

int script_form_getcloser(Variable*) { return GetFormCloser(SelectedCF); }

// Meant to run once a frame. Normal editing takes the whole frame when it is on; otherwise a new
// press adds a point, closes the form or grabs one, and holding the button drags what was grabbed.
int script_form_shaper_editor(Variable*) {
    const int down = Bouton[0];
    const bool pressed = down && !buttonBefore;
    // Keeps the state read on entry, not Bouton[0], which the code below may clear.
    buttonBefore = down;
    if (EDIT_NORMALS) {
        if (down) {
            SelectedNormal = selected_vertex = GetFormCloser(SelectedCF);
            Bouton[0] = 0;
        }
        // The search can return -1 and there may be no form at all, so the index is checked before
        // len is used.
        const bool editable = SelectedCF && SelectedNormal >= 0 && SelectedNormal < SelectedCF->nb;
        if (TabKeys[256]) {
            // Clearing the key makes one press count as one step of 0.1. The length stops at 5, so
            // 4.95 goes to 5, and at 0 on the way down.
            TabKeys[256] = 0;
            if (editable) SelectedCF->len[SelectedNormal] = std::fmin(SelectedCF->len[SelectedNormal] + 0.1f, 5.0f);
        }
        if (TabKeys[257]) {
            TabKeys[257] = 0;
            if (editable) SelectedCF->len[SelectedNormal] = std::fmax(SelectedCF->len[SelectedNormal] - 0.1f, 0.0f);
        }
        return 0;
    }
    SelectedNormal = -1;
    // Drawing into no form (formsReset cleared the selection while drawing) ends the drawing.
    if (EDIT_FORM && !SelectedCF) EDIT_FORM = 0;
    if (pressed && !FORM_MOVING) {
        if (EDIT_FORM) {
            const CVector2 q = planePoint();
            Camera = vec(-decalx, -decaly, -Zoom);
            CForm* f = SelectedCF;
            const float reach = Zoom * 0.01f;
            // A press near the first point closes the form, but not before it has three points.
            // The reach grows with the distance: 0.5 at Zoom 50. The form's pos is left out
            // because script_form_startedit set it to zero.
            if (f->nb >= 3 && std::fabs(q.x - f->pt[0].x) < reach && std::fabs(q.y - f->pt[0].y) < reach) {
                // FORM_MOVING is still 0 here, so the press that closes the form does not also
                // drag it.
                EDIT_FORM = 0;
                f->tag = 0;
                for (int i = 0; i < f->nb; i++) f->len[i] = 1.0f;
            } else {
                append(f, q.x, q.y);
                Bouton[0] = 0;
                return 0;
            }
        } else {
            // Must come before the search, which replaces SelectedCF. Clicking one form and then
            // another leaves the first as OldCF.
            OldCF = SelectedCF;
            selected_vertex = GetFormCloser(nullptr);
            FORM_MOVING = 1;
        }
    }
    if (Bouton[0] && FORM_MOVING && !EDIT_FORM) {
        // The nearest vertex is looked up again in every frame of the drag, so a fast move can
        // change which one is held. The form is then placed to put that vertex under the pointer:
        // Pointed (5,3) and Ref (1,1) give pos (4,2).
        selected_vertex = GetFormCloser(SelectedCF);
        if (SelectedCF) SelectedCF->pos.Init(Pointed.x - Ref.x, Pointed.y - Ref.y);
    }
    if (!Bouton[0]) FORM_MOVING = 0;
    return 0;
}
