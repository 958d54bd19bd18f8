// Form built-ins and the triangle built-ins.
#include "scriptlib/script_forms.h"

#include "core/vector.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/form.h"
#include "scriptlib/scriptargs.h"
#include "scriptlib/script_folders.h"
#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "textures/bumpmaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

int SELECTED_CLF = -1;
int PARAM_DEF = 16;
int PARAM_MISC = 4;
float PARAM_RAYON = 4.0f;
float decalx = 0.0f, decaly = 0.0f, Zoom = 12.0f;
int selected_vertex = 0, SelectedNormal = -1;
uint8_t EDIT_FORM = 0, FORM_MOVING = 0, EDIT_NORMALS = 0;
float HEIGHTS[64], HEIGHTS2[64];
char str_image_filename[4096];

namespace {

// Appends a group holding a copy of f.
int newGroupWith(CForm* f) {
    CLForm* g = Formes.InsertLast();
    g->List.Add(*f);
    return 0;
}

// Form cf of group clf (both clamped), or null when there is no group or it holds no form.
CForm* formAt(const Variable& clf, const Variable& cf) {
    CLForm* g = Formes.Get(ScriptWhole(clf));
    return g ? g->List.Get(ScriptWhole(cf)) : nullptr;
}

bool pointOf(const CForm* f, int n) { return f && n >= 0 && n < f->nb; }

int writePoint(CForm* f, const Variable& n, Variable& v) {
    const int i = ScriptWhole(n);
    if (pointOf(f, i)) {
        CVector c;
        c.Init(f->pt[i].x, f->pt[i].y, 0.0f);
        ScriptWriteVector(v, c);
    }
    return 0;
}

float lengthOf(const CForm* f, const Variable& n) {
    const int i = ScriptWhole(n);
    return pointOf(f, i) ? f->len[i] : 0.0f;
}

int combine(void (*op)(CForm*, CForm*)) {
    if (!SelectedCF || !OldCF || SelectedCF == OldCF) return 0;
    op(SelectedCF, OldCF);
    return newGroupWith(&Result);
}

}  // namespace

int script_form_param_get_def(Variable*) { return PARAM_DEF; }
int script_form_param_set_def(Variable* a) {
    PARAM_DEF = ScriptWhole(a[0]);
    return 0;
}
int script_form_param_get_misc(Variable*) { return PARAM_MISC; }
int script_form_param_set_misc(Variable* a) {
    PARAM_MISC = ScriptWhole(a[0]);
    return 0;
}
int script_form_param_get_rayon(Variable*) { return (int)PARAM_RAYON; }
int script_form_param_set_rayon(Variable* a) {
    PARAM_RAYON = (float)ScriptWhole(a[0]);
    return 0;
}

int script_form_create_circle(Variable*) {
    CForm f;
    f.circle(PARAM_RAYON, PARAM_DEF);
    return newGroupWith(&f);
}
int script_form_create_quad(Variable*) {
    CForm f;
    f.quad(PARAM_RAYON, PARAM_RAYON);
    return newGroupWith(&f);
}
int script_form_create_spiral(Variable*) {
    CForm f;
    f.spiral(PARAM_DEF, PARAM_MISC, PARAM_RAYON);
    return newGroupWith(&f);
}
int script_form_create_tri(Variable*) {
    CForm f;
    return newGroupWith(f.tri(PARAM_RAYON));
}
int script_form_create_copy(Variable*) {
    if (!SelectedCF) return 0;
    CForm f;
    f.copy(SelectedCF);
    f.tag = SelectedCF->tag;
    return newGroupWith(&f);
}
int script_form_subdivise(Variable*) {
    if (!SelectedCF) return 0;
    CForm f;
    f.subdivise(SelectedCF);
    return newGroupWith(&f);
}
int script_form_func7(Variable*) {
    const int n = Formes.count;
    Formes.InsertLast();
    return n;
}
int script_form_func6(Variable* a) {
    CLForm* g = Formes.Get(ScriptWhole(a[0]));
    if (!g) return 0;
    const int n = g->List.count;
    g->List.InsertLast();
    return n;
}

int script_forms_add(Variable*) { return combine(Add); }
int script_forms_merge(Variable*) {
    if (!SelectedCF || !OldCF || SelectedCF == OldCF) return 0;
    BOOLEAN_ADD = 1;
    return combine(Boolean);
}
int script_forms_subtract(Variable*) {
    if (!SelectedCF || !OldCF || SelectedCF == OldCF) return 0;
    BOOLEAN_ADD = 0;
    return combine(Boolean);
}
int script_form_tag(Variable*) {
    if (SelectedCF) SelectedCF->tag = (!SelectedCF->tag) & 1;
    return 0;
}
int script_form_invert(Variable*) {
    if (SelectedCF) SelectedCF->reverse();
    return 0;
}
int script_form_scale(Variable* a) {
    if (SelectedCF) FORM_SCALE(SelectedCF, ScriptNumber(a[0]), ScriptNumber(a[1]));
    return 0;
}
int script_form_rotate(Variable* a) {
    if (SelectedCF) FORM_ROTATE(SelectedCF, ScriptNumber(a[0]));
    return 0;
}
int script_form_delete(Variable* a) {
    FormsDelGroup(ScriptWhole(a[0]));
    return 0;
}

int script_form_nb_clforms(Variable*) { return Formes.count; }
int script_form_nb_forms_in_clform(Variable* a) {
    CLForm* g = Formes.Get(ScriptWhole(a[0]));
    return g ? g->List.count : 0;
}
int script_form_func1(Variable* a) {
    if (CForm* f = formAt(a[0], a[1])) f->del(ScriptWhole(a[2]));
    return 0;
}
int script_form_func2(Variable* a) { return writePoint(formAt(a[0], a[1]), a[2], a[3]); }
int script_form_func3(Variable* a) {
    CForm* f = formAt(a[0], a[1]);
    const int i = ScriptWhole(a[2]);
    if (pointOf(f, i)) {
        const CVector v = ScriptReadVector(a[3]);
        f->pt[i].Init(v.x, v.y);
    }
    return 0;
}
int script_form_func4(Variable* a) {
    CForm* f = formAt(a[0], a[1]);
    const int n = ScriptWhole(a[2]);
    if (!f || n < 0 || n > FORM_MAX_POINTS) return 0;
    // Points the count takes in afresh start as zero points of length 1.0, not as what a
    // shorter form left there.
    for (int i = f->nb; i < n; i++) {
        f->pt[i].Init(0.0f, 0.0f);
        f->len[i] = 1.0f;
    }
    f->nb = n;
    return 0;
}
int script_form_func5(Variable* a) {
    if (CForm* f = formAt(a[0], a[1])) f->tag = ScriptWhole(a[2]);
    return 0;
}

int script_form_select(Variable* a) {
    if (!Formes.first) return 0;
    OldCF = SelectedCF;
    CLForm* g = Formes.Get(ScriptWhole(a[0]));
    SelectedCF = g ? g->List.Get(ScriptWhole(a[1])) : nullptr;
    return 0;
}
int script_selected_cf_num(Variable*) { return SELECTED_CLF; }
int script_form_selget_nb(Variable*) { return SelectedCF ? SelectedCF->nb : 0; }
int script_form_selget_point(Variable* a) { return writePoint(SelectedCF, a[0], a[1]); }
float script_form_selget_len(Variable* a) { return lengthOf(SelectedCF, a[0]); }
int script_form_selset_point(Variable* a) {
    const int i = ScriptWhole(a[0]);
    if (pointOf(SelectedCF, i)) SelectedCF->pt[i].Init(ScriptNumber(a[1]), ScriptNumber(a[2]));
    return 0;
}
int script_form_selset_len(Variable* a) {
    const int i = ScriptWhole(a[0]);
    if (pointOf(SelectedCF, i)) SelectedCF->len[i] = ScriptNumber(a[1]);
    return 0;
}
int script_form_oldget_nb(Variable*) { return OldCF ? OldCF->nb : 0; }
int script_form_oldget_point(Variable* a) { return writePoint(OldCF, a[0], a[1]); }
float script_form_oldget_len(Variable* a) { return lengthOf(OldCF, a[0]); }

// ---------------------------------------------------------------------------------------------
// The backup file.

namespace {

std::string backupPath() { return std::string(parentdir) + "/forms.dat"; }

// The program's own backup file, at its fixed place: written by the program, not a path a script
// names (scripts never write in the user data folder). Through a temporary file and a rename in
// the folder, neither followed through a link.
bool writeBackup(const std::string& bytes) {
    const int dir = ::open(parentdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const int fd = ::openat(dir, ".forms.dat.part", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        at += n > 0 ? (size_t)n : 0;
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) ok = ::renameat(dir, ".forms.dat.part", dir, "forms.dat") == 0;
    if (!ok) ::unlinkat(dir, ".forms.dat.part", 0);
    ::close(dir);
    return ok;
}

template <class T>
void put(std::string* b, const T& v) {
    b->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads the file's fields in order; false at the first one that passes its end.
struct BackupReader {
    const std::string& bytes;
    size_t at = 0;
    template <class T>
    bool get(T* v) {
        if (bytes.size() - at < sizeof *v) return false;
        std::memcpy(v, bytes.data() + at, sizeof *v);
        at += sizeof *v;
        return true;
    }
};

}  // namespace

int script_form_backup(Variable*) {
    std::string b(str_image_filename, 1024);
    put(&b, (int32_t)Formes.count);
    for (CElement<CLForm>* g = Formes.first; g; g = g->next) {
        put(&b, (int32_t)g->data.List.count);
        for (CElement<CForm>* e = g->data.List.first; e; e = e->next) {
            const CForm& f = e->data;
            put(&b, (int32_t)f.tag);
            put(&b, (int32_t)f.nb);
            put(&b, (int32_t)f.reserved);
            put(&b, f.pos.x);
            put(&b, f.pos.y);
            put(&b, (int32_t)f.reserved);
            for (int i = 0; i < f.nb; i++) {
                put(&b, f.pt[i].x);
                put(&b, f.pt[i].y);
            }
            for (int i = 0; i < f.nb; i++) put(&b, f.len[i]);
        }
    }
    writeBackup(b);
    return 0;
}

int script_form_restore(Variable*) {
    std::string bytes;
    if (!ScriptReadFile("formsRestore", backupPath(), &bytes) || bytes.size() < 1024) return 0;
    // The whole file is read into a list of its own first, so that a refused file changes nothing.
    BackupReader r{bytes, 1024};
    CList<CLForm> read;
    int32_t groups = 0;
    if (!r.get(&groups) || groups < 0 || groups > FORM_MAX_POINTS || (size_t)groups > (bytes.size() - r.at) / 4) return 0;
    for (int32_t g = 0; g < groups; g++) {
        int32_t forms = 0;
        // a form takes at least 24 bytes: a count the rest of the file cannot hold is refused
        // before anything is made for it
        if (!r.get(&forms) || forms < 0 || forms > FORM_MAX_POINTS || (size_t)forms > (bytes.size() - r.at) / 24) return 0;
        CLForm* group = read.InsertLast();
        for (int32_t k = 0; k < forms; k++) {
            CForm* f = group->List.InsertLast();
            int32_t tag, nb, reserved, reserved2;
            if (!r.get(&tag) || !r.get(&nb) || !r.get(&reserved) || !r.get(&f->pos.x) || !r.get(&f->pos.y) || !r.get(&reserved2))
                return 0;
            if (nb < 0 || nb > FORM_MAX_POINTS) return 0;
            f->tag = tag;
            f->nb = nb;
            f->reserved = reserved2;
            for (int i = 0; i < nb; i++)
                if (!r.get(&f->pt[i].x) || !r.get(&f->pt[i].y)) return 0;
            for (int i = 0; i < nb; i++)
                if (!r.get(&f->len[i])) return 0;
        }
    }
    if (r.at != bytes.size()) return 0;
    std::memcpy(str_image_filename, bytes.data(), 1024);
    str_image_filename[1023] = 0;  // a name of 1024 bytes or more keeps its end
    for (CElement<CLForm>* g = read.first; g; g = g->next) *Formes.InsertLast() = g->data;
    return 0;
}

int script_form_reset(Variable*) {
    Formes.Free();
    FORM_MOVING = 0;
    SelectedNormal = -1;
    selected_vertex = 0;
    SELECTED_CLF = -1;
    EDIT_NORMALS = 0;
    decalx = decaly = 0.0f;
    Zoom = 12.0f;
    PARAM_DEF = 16;
    PARAM_MISC = 4;
    PARAM_RAYON = 4.0f;
    SelectedCF = OldCF = nullptr;
    for (int i = 0; i < 64; i++) HEIGHTS[i] = HEIGHTS2[i] = 0.0f;
    return 0;
}

int script_form_clear(Variable*) {
    if (SelectedCF) {
        SelectedCF->nb = 0;
        SelectedCF->tag = 1;
        SelectedCF->pos.Init(0.0f, 0.0f);
    }
    return 0;
}

int script_set_form_image_file(Variable* a) {
    const char* t = a[0].text ? a[0].text : "";
    std::strncpy(str_image_filename, t, sizeof str_image_filename - 1);
    str_image_filename[sizeof str_image_filename - 1] = 0;
    return 0;
}

int script_get_form_image_file(Variable* a) {
    // into the string's own storage, cut to it
    if (a[0].type == VAR_STRING && a[0].text && a[0].length > 0) {
        std::strncpy(a[0].text, str_image_filename, (size_t)a[0].length - 1);
        a[0].text[a[0].length - 1] = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Triangles.

namespace {

CVector vecSub(const CVector& a, const CVector& b) {
    CVector c;
    c.Init(a.x - b.x, a.y - b.y, a.z - b.z);
    return c;
}

// The unit vector of v: the reciprocal square root with one Newton step.
CVector unitOf(const CVector& v) {
    const float l2 = v.Norme2();
    if (l2 <= 0.0f) return v;
    float r = 1.0f / std::sqrt(l2);
    r = r * (1.5f - 0.5f * l2 * r * r);
    CVector u;
    u.Init(v.x * r, v.y * r, v.z * r);
    return u;
}

float det3(const CVector& a, const CVector& b, const CVector& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

}  // namespace

namespace {

// What the circle through A, B and a third point takes from A and B alone: AB, its unit vector
// and the offset of its bisector plane (the triangulation makes these once for every pair).
struct CircleBase {
    CVector A, ab, u1;
    float d1;
};

CircleBase circleBase(const CVector& A, const CVector& B) {
    CircleBase c;
    c.A = A;
    c.ab = vecSub(B, A);
    c.u1 = unitOf(c.ab);
    c.d1 = c.u1.x * (A.x + B.x) * 0.5f + c.u1.y * (A.y + B.y) * 0.5f + c.u1.z * (A.z + B.z) * 0.5f;
    return c;
}

// The circle through the base's A and B and through C, given AC and its unit vector u2: the
// bisector planes of AB and AC and the triangle's plane solved by Cramer's rule.
void circleThrough(const CircleBase& c, const CVector& C, const CVector& ac, const CVector& u2, CVector& centre, float& r2) {
    const CVector &A = c.A, &u1 = c.u1;
    CVector n;
    n.cross(c.ab, ac);
    n = unitOf(n);
    const float d1 = c.d1;
    const float d2 = u2.x * (A.x + C.x) * 0.5f + u2.y * (A.y + C.y) * 0.5f + u2.z * (A.z + C.z) * 0.5f;
    const float d3 = n.dot(A);
    const float det = det3(u1, u2, n);
    // Points on one line have no circle: the system is singular.
    if (det == 0.0f || !std::isfinite(det)) {
        r2 = 0.0f;
        return;
    }
    CVector r1, rr2, r3;  // the rows with one column replaced by the right-hand side
    r1.Init(d1, u1.y, u1.z);
    rr2.Init(d2, u2.y, u2.z);
    r3.Init(d3, n.y, n.z);
    const float x = det3(r1, rr2, r3) / det;
    r1.Init(u1.x, d1, u1.z);
    rr2.Init(u2.x, d2, u2.z);
    r3.Init(n.x, d3, n.z);
    const float y = det3(r1, rr2, r3) / det;
    r1.Init(u1.x, u1.y, d1);
    rr2.Init(u2.x, u2.y, d2);
    r3.Init(n.x, n.y, d3);
    const float z = det3(r1, rr2, r3) / det;
    centre.Init(x, y, z);
    r2 = vecSub(A, centre).Norme2();
}

}  // namespace

void squareCircumCenter(CVector& A, CVector& B, CVector& C, CVector& centre, float& r2) {
    const CVector ac = vecSub(C, A);
    circleThrough(circleBase(A, B), C, ac, unitOf(ac), centre, r2);
}

float script_aire_tri(Variable* a) { return Area(ScriptReadVector(a[0]), ScriptReadVector(a[1]), ScriptReadVector(a[2])); }

float script_circum_center(Variable* a) {
    CVector A = ScriptReadVector(a[0]), B = ScriptReadVector(a[1]), C = ScriptReadVector(a[2]);
    CVector X;
    X.Init((A.x + B.x + C.x) / 3.0f, (A.y + B.y + C.y) / 3.0f, (A.z + B.z + C.z) / 3.0f);
    float r2 = 0.0f;
    squareCircumCenter(A, B, C, X, r2);
    ScriptWriteVector(a[3], X);
    return r2 > 0.0f ? std::sqrt(r2) : 0.0f;
}

namespace {

double orient(const CVector& a, const CVector& b, const CVector& c) {
    return ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
}

}  // namespace

bool TrianglesOverlap(const CVector* P, const int* t, const int* u) {
    int shared = 0;
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) shared += t[a] == u[b];
    if (shared == 3) return true;
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            const int p = t[a], q = t[(a + 1) % 3], r = u[b], s = u[(b + 1) % 3];
            if (p == r || p == s || q == r || q == s) continue;
            const double d1 = orient(P[p], P[q], P[r]), d2 = orient(P[p], P[q], P[s]);
            const double d3 = orient(P[r], P[s], P[p]), d4 = orient(P[r], P[s], P[q]);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
        }
    const auto inside = [&](const int* tri, int v) {
        if (v == tri[0] || v == tri[1] || v == tri[2]) return false;
        const double a = orient(P[tri[0]], P[tri[1]], P[v]), b = orient(P[tri[1]], P[tri[2]], P[v]),
                     c = orient(P[tri[2]], P[tri[0]], P[v]);
        return (a > 0 && b > 0 && c > 0) || (a < 0 && b < 0 && c < 0);
    };
    for (int a = 0; a < 3; a++)
        if (inside(t, u[a]) || inside(u, t[a])) return true;
    return false;
}

int DelaunayTriangles(const CVector* P, int nb, int* out, long slots) {
    if (nb < 3) return 0;
    // A pass writes the smallest triple, first in loop order among equals, that passes every
    // test against the triangles written before it. The tests on the triple alone (area,
    // winding, empty circle) never change from pass to pass, and those against the triangles
    // written (a directed edge repeated, an overlap) only refuse more as triangles are added: a
    // triple refused once is refused in every later pass. So the triples passing the first
    // tests, sorted by area then loop order, are walked once, each written when it passes the
    // others: the passes' triangles in their order, for one pass's cost in place of one a
    // triangle.
    struct Candidate {
        float area;
        int i, j, k;
    };
    std::vector<Candidate> candidates;
    const float minArea = SMALLF3;
    for (int i = 0; i < nb; i++)
        for (int j = 0; j < nb; j++) {
            if (j == i) continue;
            // The point found in the last circle of this pair: the next circles, through the
            // same two points, mostly hold it too.
            int blocker = -1;
            const CircleBase base = circleBase(P[i], P[j]);
            for (int k = 0; k < nb; k++) {
                if (k == i || k == j) continue;
                // Plainly clockwise in the x-y plane (the winding test below, of unit vectors,
                // is negative by far more than its rounding): refused without the unit vectors.
                const double ux = (double)P[j].x - P[i].x, uy = (double)P[j].y - P[i].y, uz = (double)P[j].z - P[i].z;
                const double vx = (double)P[k].x - P[i].x, vy = (double)P[k].y - P[i].y, vz = (double)P[k].z - P[i].z;
                const double cz = ux * vy - vx * uy;
                if (cz < 0.0 && cz * cz > 1e-8 * (ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz)) continue;
                const float area = Area(P[i], P[j], P[k]);
                if (!(area < 100000.0f) || area < minArea) continue;
                const CVector ac = vecSub(P[k], P[i]);
                const CVector &e1 = base.u1, e2 = unitOf(ac);
                if (e1.x * e2.y - e2.x * e1.y < 0.0f) continue;
                CVector X;
                X.Init(0.0f, 0.0f, 0.0f);
                float r2 = 0.0f;
                circleThrough(base, P[k], ac, e2, X, r2);
                // A circle shrunk to 0.94 of its squared radius let triangles through whose
                // circles hold points, which overlap the Delaunay ones (on 20 random points
                // up to 146 overlapping pairs): the circle is shrunk by rounding alone, and a
                // triple over a triangle already written (four points on one circle within
                // rounding) is refused, so the triangles tile the hull.
                const float limit = DELAUNAY_CIRCLE * r2;
                if (blocker >= 0 && vecSub(P[blocker], X).Norme2() < limit) continue;
                int q = 0;
                while (q < nb && !(vecSub(P[q], X).Norme2() < limit)) q++;
                if (q < nb) {
                    blocker = q;
                    continue;
                }
                candidates.push_back({area, i, j, k});
            }
        }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.area < b.area; });
    std::unordered_set<uint64_t> edges;  // directed edges of the triangles written
    const auto edge = [](int p, int q) { return ((uint64_t)(uint32_t)p << 32) | (uint32_t)q; };
    int count = 0;
    for (const Candidate& c : candidates) {
        if (count >= slots) break;
        if (edges.count(edge(c.i, c.j)) || edges.count(edge(c.j, c.k)) || edges.count(edge(c.k, c.i))) continue;
        const int tri[3] = {c.i, c.j, c.k};
        bool clear = true;
        for (int w = 0; w < count && clear; w++) clear = !TrianglesOverlap(P, tri, out + 3 * w);
        if (!clear) continue;
        out[3 * count] = c.i;
        out[3 * count + 1] = c.j;
        out[3 * count + 2] = c.k;
        edges.insert(edge(c.i, c.j));
        edges.insert(edge(c.j, c.k));
        edges.insert(edge(c.k, c.i));
        count++;
    }
    return count;
}

int script_delaunay(Variable* a) {
    Fonction* fn = function_in_execution;
    Variable* pv = fn && a[1].text ? fn->QuelleVar(a[1].text) : nullptr;
    Variable* iv = fn && a[2].text ? fn->QuelleVar(a[2].text) : nullptr;
    if (!pv || !iv) return -1;
    const int nb = ScriptWhole(a[0]);
    // The points the first variable holds: vectors of a vector array, or floats by threes.
    long held = -1;
    if (pv->type == VAR_BLOCK && pv->structIndex == 0 && pv->floatData) held = pv->count > 1 ? pv->count : 1;
    else if (pv->type == VAR_FLOAT_ARRAY && pv->floatData) held = (long)pv->length * (pv->dim2 > 1 ? pv->dim2 : 1) / 3;
    if (held < 0 || nb > held) return -1;
    // The greedy walk weighs every triple of points: its time grows as the cube of the count, so
    // a count past this bound (seconds already) is refused rather than left to run for hours.
    constexpr int DELAUNAY_POINTS_MAX = 512;
    if (nb > DELAUNAY_POINTS_MAX) return -1;
    if (iv->type != VAR_INT_ARRAY || !iv->intData) return -1;
    const long slots = (long)iv->length * (iv->dim2 > 1 ? iv->dim2 : 1) / 3;
    if (nb < 3) return 0;
    std::vector<CVector> P(nb);
    for (int i = 0; i < nb; i++) P[i].Init(pv->floatData[3 * i], pv->floatData[3 * i + 1], pv->floatData[3 * i + 2]);
    return DelaunayTriangles(P.data(), nb, iv->intData, slots);
}
