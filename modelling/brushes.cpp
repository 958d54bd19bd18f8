// Brush images and the brush tool's surface queries.
#include "modelling/brushes.h"

#include "core/files.h"
#include "core/log.h"
#include "image/dispatch.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

brush Brushes[256];
int nBrushes = 0;
int selectedBrushes = 0;

namespace {

int folderScans = 0;

// What a listing saw of the folder: its path, whether it could be read, its modification time,
// and whether that time can stand for the folder's content (see listedState).
struct FolderState {
    std::string path;
    bool present = false;
    struct timespec mtime {};
    bool settled = false;
};
FolderState listed;

FolderState folderState(const char* folder)
{
    FolderState f;
    f.path = folder;
    struct stat st;
    if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) {
        f.present = true;
        f.mtime = st.st_mtim;
        // File times follow a coarse clock: a file added within a second of the listing may leave
        // the time as it was, so a folder changed that recently is listed again on the next ask.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        f.settled = now.tv_sec - f.mtime.tv_sec > 1;
    } else {
        f.settled = true;
    }
    return f;
}

bool sameFolder(const FolderState& a, const FolderState& b)
{
    return a.path == b.path && a.present == b.present && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// The pixel buffers of every record are released when the program ends.
struct BrushesAtExit {
    ~BrushesAtExit() { FreeBrushes(); }
} brushesAtExit;

void makeBrushTexture(brush& b)
{
    if (!b.rgba || !Render.Textures) return;
    Render.CreateTexture(1028, 256, 256, b.rgba, b.width, b.height, 0);
}

}  // namespace

void brush::load()
{
    if (rgba) return;
    IMAGE_DATAS im{};
    IMAGE_ClearReport();
    // The dispatcher looks for the lower-case extensions only: a.PNG is read by its own reader.
    if (!READ_IMAGE(path, &im, 0) || !im.data) {
        std::free(im.data);
        im = IMAGE_DATAS{};
        READ_IMAGESTRICT(path, &im, 0);
    }
    // A damaged or unsupported file may come back as a substitute picture: not a brush.
    const int kind = IMAGE_LastReport().kind;
    if (kind == IMAGE_DAMAGED || kind == IMAGE_UNSUPPORTED) {
        std::free(im.data);
        im.data = nullptr;
    }
    if (!im.data || im.X <= 0 || im.Y <= 0 || (int64_t)im.X * im.Y > (1 << 28)) {
        std::free(im.data);
        std::fprintf(stderr, "brush: cannot read the image '%s'\n", path);
        return;
    }
    const size_t n = (size_t)im.X * (size_t)im.Y;
    if (im.Grey) {
        unsigned char* c = (unsigned char*)std::malloc(n * 4);
        if (!c) {
            std::free(im.data);
            return;
        }
        for (size_t i = 0; i < n; i++) std::memset(c + 4 * i, im.data[i], 4);
        rgba = c;
        grey = im.data;
    } else {
        unsigned char* g = (unsigned char*)std::malloc(n);
        if (!g) {
            std::free(im.data);
            return;
        }
        for (size_t i = 0; i < n; i++) {
            const unsigned char* p = im.data + 4 * i;
            g[i] = (unsigned char)(int)(0.1f * (float)p[2] + (0.6f * (float)p[1] + 0.3f * (float)p[0]));
        }
        rgba = im.data;
        grey = g;
    }
    width = im.X;
    height = im.Y;
}

void FreeBrushes()
{
    for (int i = 0; i < 256; i++) {
        std::free(Brushes[i].rgba);
        std::free(Brushes[i].grey);
        std::memset(&Brushes[i], 0, sizeof(brush));
    }
    nBrushes = 0;
    selectedBrushes = 0;
}

int BrushFolderScans() { return folderScans; }

void LoadBrushesWhenChanged()
{
    if (nBrushes != 0) return;
    char folder[1024];
    const int fl = std::snprintf(folder, sizeof folder, "%s/Brushes", ExecutablePath);
    if (fl <= 0 || fl >= (int)sizeof folder) return;
    if (listed.settled && sameFolder(listed, folderState(folder))) return;
    LoadBrushes();
}

void LoadBrushes()
{
    folderScans++;
    char folder[1024];
    const int fl = std::snprintf(folder, sizeof folder, "%s/Brushes", ExecutablePath);
    // Taken before the listing: a change during it shows as a new time on the next ask.
    if (fl > 0 && fl < (int)sizeof folder) listed = folderState(folder);
    std::vector<std::string> names;
    // The folder is listed by its path: the working folder is left alone (other threads read it).
    DIR* d = fl > 0 && fl < (int)sizeof folder ? opendir(folder) : nullptr;
    if (d) {
        for (struct dirent* e; (e = readdir(d)) != nullptr;) {
            if (std::strcmp(getExt(e->d_name), "PNG") != 0) continue;
            if (names.size() >= 2048) {
                std::fprintf(stderr, "LoadBrushes: more than 2048 brush files; '%s' skipped\n", e->d_name);
                continue;
            }
            names.push_back(e->d_name);
        }
        closedir(d);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        });
        for (const std::string& n : names) {
            if (nBrushes >= 256) {
                std::fprintf(stderr, "LoadBrushes: the brush table is full; '%s' skipped\n", n.c_str());
                continue;
            }
            brush& b = Brushes[nBrushes];
            const int len = std::snprintf(b.path, sizeof b.path, "%s/Brushes/%s", ExecutablePath, n.c_str());
            if (len < 0 || len >= (int)sizeof b.path) {
                std::fprintf(stderr, "LoadBrushes: the path of '%s' is too long; skipped\n", n.c_str());
                b.path[0] = 0;
                continue;
            }
            nBrushes++;
        }
    }
    selectedBrushes = 0;
    if (nBrushes == 0) return;
    Brushes[0].load();
    makeBrushTexture(Brushes[0]);
}

void LoadSelectedBrush()
{
    if (selectedBrushes < 0 || selectedBrushes >= nBrushes) return;
    if (Render.Textures) Render.FreeTexture(1028);
    Brushes[selectedBrushes].load();
    makeBrushTexture(Brushes[selectedBrushes]);
}

namespace {

// The tagged faces by the cells of a grid across direction: a segment along direction can cross
// only the faces whose boxes, seen along it, hold the segment's trace. Faces too large for a few
// cells (or not finite) are listed apart and always tried. The cells take every tagged face whose
// box touches them, so the faces a point's cell lists are all those that can hold it.
class FacesAcross {
public:
    FacesAcross(const CObject3D* o, CVector direction)
    {
        e1.Base(direction, 0);
        e2.Base(direction, 1);
        std::vector<int> tagged;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300}, extent = 0;
        for (int j = 0; j < o->nFaces; j++) {
            if (o->Faces[j].tag == 0) continue;
            float b[4];
            if (!box(o->Faces[j], b)) {
                far.push_back(j);
                continue;
            }
            tagged.push_back(j);
            lo[0] = std::min(lo[0], (double)b[0]);
            lo[1] = std::min(lo[1], (double)b[1]);
            hi[0] = std::max(hi[0], (double)b[2]);
            hi[1] = std::max(hi[1], (double)b[3]);
            extent += (double)(b[2] - b[0]) + (double)(b[3] - b[1]);
        }
        if (tagged.empty()) return;
        cell = std::max(extent / (2.0 * (double)tagged.size()) * 2.0, 1e-12);
        origin[0] = lo[0];
        origin[1] = lo[1];
        // About two cells a face at most: a cell a face's mean size across, coarser when the
        // faces lie apart.
        const double most = 2.0 * (double)tagged.size() + 16;
        for (;;) {
            n[0] = (int)std::min(4096.0, std::floor((hi[0] - lo[0]) / cell) + 1);
            n[1] = (int)std::min(4096.0, std::floor((hi[1] - lo[1]) / cell) + 1);
            if ((double)n[0] * n[1] <= most) break;
            cell *= 1.5;
        }
        cells.assign((size_t)n[0] * n[1], {});
        for (int j : tagged) add(o->Faces[j], j);
    }
    // Face j (tagged now) taken in as an occluder.
    void add(const CFace& f, int j)
    {
        float b[4];
        if (cells.empty() || !box(f, b)) {
            far.push_back(j);
            return;
        }
        const int x0 = index(b[0], 0), x1 = index(b[2], 0), y0 = index(b[1], 1), y1 = index(b[3], 1);
        if ((int64_t)(x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
            far.push_back(j);
            return;
        }
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) cells[(size_t)y * n[0] + x].push_back(j);
    }
    // Calls f(j) on the tagged faces that may hold point p's trace (each once), while f is true.
    template <class F>
    void visit(CVector p, F f) const
    {
        if (!cells.empty()) {
            // Points beyond the grid read its edge cells, which hold the faces clamped into them.
            const float u = vdot(p, e1), v = vdot(p, e2);
            if (std::isfinite(u) && std::isfinite(v))
                for (int j : cells[(size_t)index(v, 1) * n[0] + index(u, 0)])
                    if (!f(j)) return;
        }
        for (int j : far)
            if (!f(j)) return;
    }

private:
    // The face's box across the direction, widened a little for the rounding of the crossing test.
    bool box(const CFace& f, float b[4]) const
    {
        float u[3], v[3];
        for (int k = 0; k < 3; k++) {
            u[k] = vdot(f.vp[k]->Calc, e1);
            v[k] = vdot(f.vp[k]->Calc, e2);
            if (!std::isfinite(u[k]) || !std::isfinite(v[k]) || std::fabs(u[k]) > 1e15f || std::fabs(v[k]) > 1e15f)
                return false;
        }
        b[0] = std::min(u[0], std::min(u[1], u[2]));
        b[1] = std::min(v[0], std::min(v[1], v[2]));
        b[2] = std::max(u[0], std::max(u[1], u[2]));
        b[3] = std::max(v[0], std::max(v[1], v[2]));
        const float m = 1e-4f * std::max(b[2] - b[0], b[3] - b[1]) + 1e-6f * (1 + std::fabs(b[0]) + std::fabs(b[1]));
        b[0] -= m;
        b[1] -= m;
        b[2] += m;
        b[3] += m;
        return true;
    }
    int index(float x, int a) const
    {
        const double t = std::floor(((double)x - origin[a]) / cell);
        return (int)std::max(0.0, std::min((double)(n[a] - 1), t));
    }

    CVector e1{1, 0, 0}, e2{0, 1, 0};
    double cell = 1, origin[2] = {0, 0};
    int n[2] = {0, 0};
    std::vector<std::vector<int>> cells;
    std::vector<int> far;
};

}  // namespace

int SingleOccurent(CObject3D* o, CVector&, CVector& direction, float)
{
    // In face order, as the walk over every face did: a face found hidden hides the later ones too.
    FacesAcross across(o, direction);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag != 0) continue;
        CVector c = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
        CVector s = vadd(c, vscale(direction, 100));
        int count = 0;
        across.visit(c, [&](int j) {
            if (o->IntersectFace(s, c, &o->Faces[j])) count++;
            return count < 3;
        });
        if (count >= 3) {
            f.tag = 1;
            across.add(f, i);
        }
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
    return o->nFaces;
}

namespace {

// The faces whose bounding spheres may touch face k's, among the positions [from, to) of the
// y-sorted faces: a hashed grid of the centres, cells two mean radii wide, holds the faces whose
// radius is at most a cell; the larger ones (and those too far out for a cell number) are listed
// apart and always visited. Each position is
// visited at most once; the caller applies the exact touch test. A face whose sphere would cover
// too many cells (or is not finite) is answered by visiting the whole range.
class TouchGrid {
public:
    TouchGrid(const std::vector<CVector>& C, const std::vector<float>& R) : C(C), R(R)
    {
        const int n = (int)C.size();
        double sum = 0, lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        int count = 0;
        for (int p = 0; p < n; p++) {
            if (!finite(p)) continue;
            sum += R[(size_t)p];
            count++;
            const double c[3] = {C[(size_t)p].x, C[(size_t)p].y, C[(size_t)p].z};
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        if (count == 0) return;
        cell = 2 * sum / count;
        if (!(cell > 0) || !std::isfinite(cell)) return;
        for (int a = 0; a < 3; a++) {
            origin[a] = lo[a];
            if (!((hi[a] - lo[a]) / cell < 1e12)) return;  // cell numbers must stay small
        }
        usable = true;
        cells.reserve((size_t)count);
        for (int p = 0; p < n; p++) {
            if (!finite(p) || R[(size_t)p] > cell) {
                big.push_back(p);
                continue;
            }
            int64_t c[3];
            for (int a = 0; a < 3; a++) c[a] = cellOf(C[(size_t)p], a, 0);
            cells[key(c[0], c[1], c[2])].push_back(p);
        }
    }

    template <class Visit>
    void visit(int k, int from, int to, Visit body) const
    {
        const double reach = ((double)R[(size_t)k] + cell) * 1.001 + 1e-6;
        int64_t lo[3], hi[3];
        double cellsCovered = 1;
        const bool near = usable && finite(k) && reach / cell < 4;
        if (near)
            for (int a = 0; a < 3; a++) {
                lo[a] = cellOf(C[(size_t)k], a, -reach);
                hi[a] = cellOf(C[(size_t)k], a, reach);
                cellsCovered *= (double)(hi[a] - lo[a] + 1);
            }
        if (!near || cellsCovered > 512) {
            for (int m = from; m < to; m++) body(m);
            return;
        }
        for (int64_t z = lo[2]; z <= hi[2]; z++)
            for (int64_t y = lo[1]; y <= hi[1]; y++)
                for (int64_t x = lo[0]; x <= hi[0]; x++) {
                    auto it = cells.find(key(x, y, z));
                    if (it == cells.end()) continue;
                    for (int m : it->second)
                        if (m >= from && m < to) body(m);
                }
        for (int m : big)
            if (m >= from && m < to) body(m);
    }

private:
    bool finite(int p) const
    {
        const CVector& c = C[(size_t)p];
        return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(R[(size_t)p]) &&
               std::fabs(c.x) < 1e30 && std::fabs(c.y) < 1e30 && std::fabs(c.z) < 1e30;
    }
    int64_t cellOf(const CVector& c, int a, double d) const
    {
        const double x = a == 0 ? c.x : a == 1 ? c.y : c.z;
        return (int64_t)std::floor((x + d - origin[a]) / cell);
    }
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    }

    const std::vector<CVector>& C;
    const std::vector<float>& R;
    bool usable = false;
    double cell = 1;
    double origin[3] = {0, 0, 0};
    std::vector<int> big;
    std::unordered_map<uint64_t, std::vector<int>> cells;
};

}  // namespace

void DissociateFacesSpheres(CObject3D* o, int seed, float)
{
    if (seed < 0 || seed >= o->nFaces) return;
    auto centre = [&](const CFace& f) { return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f); };
    const CVector S = centre(o->Faces[seed]);
    std::vector<int> face;
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag == 0) face.push_back(j);
    const int n = (int)face.size();
    std::vector<CVector> C((size_t)n);
    std::vector<float> R((size_t)n), D((size_t)n);
    float ymin = 100000.0f, ymax = -100000.0f;
    for (int k = 0; k < n; k++) {
        const CFace& f = o->Faces[face[(size_t)k]];
        C[(size_t)k] = centre(f);
        R[(size_t)k] = std::sqrt(vdist2(f.p0->Stok, C[(size_t)k]));
        D[(size_t)k] = vdist2(C[(size_t)k], S);
        ymin = std::fmin(ymin, C[(size_t)k].y);
        ymax = std::fmax(ymax, C[(size_t)k].y);
    }
    std::vector<int> order((size_t)n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return C[(size_t)a].y < C[(size_t)b].y; });
    std::vector<CVector> Cs((size_t)n);
    std::vector<float> Rs((size_t)n), Ds((size_t)n);
    std::vector<int> Fs((size_t)n);
    for (int k = 0; k < n; k++) {
        const int s = order[(size_t)k];
        Cs[(size_t)k] = C[(size_t)s];
        Rs[(size_t)k] = R[(size_t)s];
        Ds[(size_t)k] = D[(size_t)s];
        Fs[(size_t)k] = face[(size_t)s];
    }
    const float lo = ymin - SMALLF2, span = ymax - ymin + 2 * SMALLF2, bucket = span / 16;
    auto bucketOf = [&](float y) { return std::min(15, std::max(0, (int)(16 * (y - lo) / span))); };
    int first[16], last[16];
    for (int b = 0; b < 16; b++) {
        first[b] = 100000;
        last[b] = -100000;
    }
    for (int p = 0; p < n; p++) {
        const int b = bucketOf(Cs[(size_t)p].y);
        first[b] = std::min(first[b], p);
        last[b] = std::max(last[b], p);
    }
    // Eligibility marks in the faces' third tags (the face tags hold the caller's tagging).
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag3 = 0;
    o->Faces[seed].tag3 = 1;
    // Marks only rise and the touch test of a pair never changes, so a face that was tested in an
    // earlier pass cannot reach anything new: each pass tests only the faces reached in the pass
    // before (the seed first). The reached set is the same as retesting every marked face.
    const TouchGrid touching(Cs, Rs);
    std::vector<int> frontier, next;
    for (int k = 0; k < n; k++)
        if (Fs[(size_t)k] == seed) frontier.push_back(k);
    while (!frontier.empty()) {
        next.clear();
        for (int k : frontier) {
            const double wd = std::trunc(2.0 * Ds[(size_t)k] / bucket + 1.0);
            int from = 0, to = n;
            if (wd > 0 && wd < 64) {
                // A window end in an empty bucket moves inward to the nearest filled one (k's own
                // bucket at worst), instead of leaving the window empty.
                const int w = (int)wd, b = bucketOf(Cs[(size_t)k].y);
                int lo_b = b - w, hi_b = b + w;
                if (lo_b >= 0) {
                    while (lo_b < b && first[lo_b] == 100000) lo_b++;
                    from = first[lo_b];
                }
                if (hi_b < 16) {
                    while (hi_b > b && last[hi_b] == -100000) hi_b--;
                    to = last[hi_b] + 1;
                }
                from = std::max(0, from);
                to = std::min(to, n);
            }
            touching.visit(k, from, to, [&](int m) {
                if (o->Faces[Fs[(size_t)m]].tag3 != 0) return;
                if (Ds[(size_t)k] < Ds[(size_t)m] &&
                    std::sqrt(vdist2(Cs[(size_t)k], Cs[(size_t)m])) < Rs[(size_t)k] + Rs[(size_t)m]) {
                    o->Faces[Fs[(size_t)m]].tag3 = 2;
                    next.push_back(m);
                }
            });
        }
        std::sort(next.begin(), next.end());
        for (int m : next) o->Faces[Fs[(size_t)m]].tag3 = 1;
        frontier.swap(next);
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag != 0 || o->Faces[j].tag3 != 0)
            o->Vertices[f.v0].group = o->Vertices[f.v1].group = o->Vertices[f.v2].group = 1;
        else
            f.tag = 1;
    }
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].group == 0) o->Vertices[i].tag = 1;
}

void aaDissociateFacesSpheres(CObject3D* o, int seed, float size)
{
    if (seed < 0 || seed >= o->nFaces) return;
    auto centre = [&](const CFace& f) { return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f); };
    const CVector S = centre(o->Faces[seed]);
    CVector N = vmake(0, 0, 0);
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.Center = centre(f);
        if (std::sqrt(vdist2(f.Center, S)) < 0.6f * size && !f.p0->tag && !f.p1->tag && !f.p2->tag) vaccum(N, f.Norm);
    }
    N.Normalise();
    if (o->nFaces == 0) return;
    float l = vdot(o->Faces[0].Center, N);
    for (int j = 1; j < o->nFaces; j++) l = std::fmin(l, vdot(o->Faces[j].Center, N));
    for (int i = 0; i < o->nVertices; i++)
        if (vdot(o->Vertices[i].Stok, N) - l > 0) o->Vertices[i].tag = 0;
}

float GetDistanceReplicateMax(CVector point, CObject3D* o, CVector position, CVector direction, CVector rotation,
                              CVector scale)
{
    CVector a = vsub(point, vscale(direction, 100)), b = vadd(point, vscale(direction, 100));
    CMatrix M, T;
    M.Id();
    M.Scaling(scale);
    M.RotationDegre(rotation);
    M.Translation(position);
    T.Id();
    T.RotationDegre(rotation);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Calc = vmulPoint(v.Stok, M);
        v.NormCalc = vmulDir(v.Norm, T);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = vmulDir(o->Faces[j].Norm, T);
    float best = 0;
    for (int j = 0; j < o->nFaces; j++)
        if (o->IntersectFace(a, b, &o->Faces[j])) best = std::fmax(best, std::sqrt(vdist2(a, o->Rare->HitPoint)));
    return best;
}
