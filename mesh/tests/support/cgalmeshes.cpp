// The helpers of mesh/tests/cgalmeshes.h that do the work of reading and checking the archive's
// meshes, compiled once and optimised as the libraries are: the test programs compile their own
// sources unoptimised, and these loops over whole meshes took most of some tests' time there.
#include "mesh/tests/cgalmeshes.h"

#include <climits>
#include <map>
#include <mutex>

namespace cgalmesh {

const std::vector<Closed>& ClosedMeshes()
{
    static const std::vector<Closed> list = {
        {"3torus", 46},         {"P", 52},
        {"anchor", 1050},       {"anchor_dense", 7598},
        {"armadillo", 52000},   {"beam", 12},
        {"bear", 27648},        {"bear_bis", 20188},
        {"blob-closed", 276},   {"blobby", 4050},
        {"bones", 4204, true},        {"bull", 12396, true},
        {"bunny00", 75408},     {"cactus", 1236},
        {"camel", 19536, true},       {"cheese", 17786},
        {"cheese-box", 12},     {"corner", 28},
        {"corner_poly", 20},    {"corner_with_sharp_edge", 30},
        {"couplingdown", 3714}, {"cow", 5804, true},
        {"cross", 76},          {"cross_quad", 76},
        {"cube", 12},           {"cube-meshed", 1728},
        {"cube_poly", 12},      {"cube_quad", 12},
        {"dino", 7828},         {"double-torus-example", 466},
        {"dragknob", 318},      {"eight", 634},
        {"elephant", 5558},     {"elk", 3290, true},
        {"ellipe0.003", 3108},  {"ellipsoid", 320},
        {"fandisk", 12946},     {"fandisk-box", 12},
        {"fandisk_large", 31682}, {"femur", 7798},
        {"geosphere", 320},     {"hand", 2390},
        {"handle", 2326},       {"hedra", 8},
        {"helmet", 1000},       {"hole", 40},
        {"homer", 9856},        {"horizons-domain", 12},
        {"icosahedron", 20},    {"itemb", 320},
        {"joint", 446},         {"knot", 4160},
        {"knot1", 6400},        {"knot2", 11520},
        {"larger_sphere", 1620}, {"man", 34986, true},
        {"mpi", 180},           {"mpi_triang", 180},
        {"oblong", 840},        {"octahedron", 8},
        {"part", 346},          {"pinion", 1300},
        {"pinion_small", 1300}, {"pipe", 320},
        {"prim", 12},           {"pyramid", 6},
        {"quint_tris", 20},
        {"reference_tetrahedron", 4}, {"refined_elephant", 88928},
        {"retinal", 7282},      {"rotor", 1200},
        {"rotor_small", 4800},  {"small_cube", 12},
        {"sphere", 320},        {"sphere966", 1848},
        {"spool", 1294},        {"star", 24},
        {"tetrahedron", 4},     {"torus_quad", 50},
        {"translated-cube", 12}, {"triceratops", 5660},
        {"tripod", 44},         {"turbine", 18460},
        {"u", 168},
    };
    return list;
}

// The closed meshes of at most maxFaces faces (every step'th of them; with solidsOnly, not those
// whose faces cross) dealt into `count` groups
// of about equal face counts (largest first into the lightest group), for sweeps of one test per
// group: a test per mesh would pay a test process's start for each (seconds under the
// sanitizers).
std::vector<std::vector<std::string>> ClosedGroups(int maxFaces, int count, int step, bool solidsOnly)
{
    std::vector<Closed> list;
    int k = 0;
    for (const Closed& c : ClosedMeshes())
        if (c.faces <= maxFaces && !(solidsOnly && c.crossing) && k++ % step == 0) list.push_back(c);
    std::stable_sort(list.begin(), list.end(), [](const Closed& a, const Closed& b) { return a.faces > b.faces; });
    std::vector<std::vector<std::string>> groups((size_t)count);
    std::vector<long> load((size_t)count, 0);
    for (const Closed& c : list) {
        const size_t g = (size_t)(std::min_element(load.begin(), load.end()) - load.begin());
        groups[g].push_back(c.name);
        load[g] += c.faces + 200;  // each mesh also costs its reading
    }
    return groups;
}

// Signed volume of the faces (positive for the mesh code's outward winding), from local positions.
double Volume(const CObject3D* o) { return shapecheck::volume(o); }

// One number per distinct exact position (-0 taken as 0), for each vertex, by sorting rather than
// hashing (see ClosedByPosition).
static std::vector<uint32_t> positionIds(const CObject3D* o)
{
    using Key = std::array<uint32_t, 3>;
    const size_t nv = (size_t)std::max(o->nVertices, 0);
    std::vector<std::pair<Key, int>> keys(nv);
    for (size_t i = 0; i < nv; i++) {
        const CVector& p = o->Vertices[i].Stok;
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::memcpy(keys[i].first.data(), c, sizeof c);
        keys[i].second = (int)i;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> ids(nv);
    uint32_t next = 0;
    for (size_t k = 0; k < nv; k++) {
        if (k > 0 && keys[k].first != keys[k - 1].first) next++;
        ids[(size_t)keys[k].second] = next;
    }
    return ids;
}

// Whether every directed edge is met exactly once and its reverse exactly once, vertices compared
// by exact position, and no face has two corners at one point. The edges are bucketed by their
// first point (a counting sort) and each point's few ends sorted in place: a hash map's node for
// every edge cost an allocation each (most of reading an archive mesh under the sanitizers), and
// looking each reverse up in one sorted array of every edge took most of a mesh sweep's checks.
bool ClosedByPosition(const CObject3D* o)
{
    const std::vector<uint32_t> ids = positionIds(o);
    const size_t nf = (size_t)std::max(o->nFaces, 0);
    const size_t points = ids.empty() ? 0 : (size_t)*std::max_element(ids.begin(), ids.end()) + 1;
    // first[p] .. first[p + 1]: the ends of the edges from point p.
    std::vector<uint32_t> first(points + 1, 0);
    for (size_t j = 0; j < nf; j++) {
        const CFace& f = o->Faces[j];
        const uint32_t v[3] = {ids[(size_t)f.v0], ids[(size_t)f.v1], ids[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) {
            if (v[e] == v[(e + 1) % 3]) return false;
            first[v[e] + 1]++;
        }
    }
    for (size_t p = 0; p < points; p++) first[p + 1] += first[p];
    std::vector<uint32_t> ends(3 * nf), at(first.begin(), first.end() - 1);
    for (size_t j = 0; j < nf; j++) {
        const CFace& f = o->Faces[j];
        const uint32_t v[3] = {ids[(size_t)f.v0], ids[(size_t)f.v1], ids[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) ends[at[v[e]]++] = v[(e + 1) % 3];
    }
    for (size_t p = 0; p < points; p++) {
        const auto b = ends.begin() + first[p], e = ends.begin() + first[p + 1];
        std::sort(b, e);
        if (std::adjacent_find(b, e) != e) return false;
    }
    for (size_t p = 0; p < points; p++)
        for (uint32_t k = first[p]; k < first[p + 1]; k++) {
            const uint32_t q = ends[k];
            if (!std::binary_search(ends.begin() + first[q], ends.begin() + first[q + 1], (uint32_t)p)) return false;
        }
    return nf > 0;
}

int OpenByPosition(const CObject3D* o)
{
    const std::vector<uint32_t> ids = positionIds(o);
    // Each edge as (lower point, higher point), with +1 when it runs from the lower one.
    std::vector<std::pair<uint64_t, int>> edges;
    edges.reserve((size_t)std::max(o->nFaces, 0) * 3);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const uint32_t v[3] = {ids[(size_t)f.v0], ids[(size_t)f.v1], ids[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) {
            const uint32_t a = v[e], b = v[(e + 1) % 3];
            if (a != b) edges.push_back({(uint64_t)std::min(a, b) << 32 | std::max(a, b), a < b ? 1 : -1});
        }
    }
    std::sort(edges.begin(), edges.end());
    int open = 0;
    for (size_t i = 0; i < edges.size();) {
        int balance = 0;
        size_t k = i;
        for (; k < edges.size() && edges[k].first == edges[i].first; k++) balance += edges[k].second;
        open += std::abs(balance);
        i = k;
    }
    return open;
}

int EdgesOfMoreThanTwoFaces(const CObject3D* o)
{
    const std::vector<uint32_t> ids = positionIds(o);
    std::vector<uint64_t> edges;
    edges.reserve((size_t)std::max(o->nFaces, 0) * 3);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const uint32_t v[3] = {ids[(size_t)f.v0], ids[(size_t)f.v1], ids[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) {
            const uint32_t a = v[e], b = v[(e + 1) % 3];
            edges.push_back((uint64_t)std::min(a, b) << 32 | std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    int many = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t k = i;
        while (k < edges.size() && edges[k] == edges[i]) k++;
        many += k - i > 2;
        i = k;
    }
    return many;
}

// Triangles of a polygon of more than three corners (counter-clockwise seen from outside, as OFF
// lists them) in the mesh code's winding, cut by ear clipping in the polygon's own plane: a fan
// would fold a concave polygon over itself. False when no ear is left to cut (the fan is used).
static bool polygonTriangles(const std::vector<CVector>& points, const std::vector<int>& c, std::vector<int>& tris)
{
    const size_t n = c.size();
    double N[3] = {0, 0, 0};
    for (size_t k = 0; k < n; k++) {
        const CVector &a = points[(size_t)c[k]], &b = points[(size_t)c[(k + 1) % n]];
        N[0] += ((double)a.y - b.y) * ((double)a.z + b.z);
        N[1] += ((double)a.z - b.z) * ((double)a.x + b.x);
        N[2] += ((double)a.x - b.x) * ((double)a.y + b.y);
    }
    // Two axes of the plane, so that the polygon turns counter-clockwise in (x, y).
    const int drop = std::fabs(N[0]) >= std::fabs(N[1]) && std::fabs(N[0]) >= std::fabs(N[2]) ? 0 : (std::fabs(N[1]) >= std::fabs(N[2]) ? 1 : 2);
    const int ax = (drop + 1) % 3, ay = (drop + 2) % 3;
    const double flip = N[drop] < 0 ? -1 : 1;
    auto X = [&](int k) { const CVector& p = points[(size_t)c[(size_t)k]]; return (double)(&p.x)[ax]; };
    auto Y = [&](int k) { const CVector& p = points[(size_t)c[(size_t)k]]; return flip * (double)(&p.x)[ay]; };
    auto orient = [&](int a, int b, int d) { return (X(b) - X(a)) * (Y(d) - Y(a)) - (Y(b) - Y(a)) * (X(d) - X(a)); };
    std::vector<int> ring;
    for (size_t k = 0; k < n; k++) ring.push_back((int)k);
    std::vector<int> t;
    while (ring.size() > 3) {
        bool cut = false;
        for (size_t k = 0; k < ring.size() && !cut; k++) {
            const int a = ring[(k + ring.size() - 1) % ring.size()], b = ring[k], d = ring[(k + 1) % ring.size()];
            if (orient(a, b, d) <= 0) continue;
            bool empty = true;
            for (int q : ring)
                if (q != a && q != b && q != d && orient(a, b, q) >= 0 && orient(b, d, q) >= 0 && orient(d, a, q) >= 0) empty = false;
            if (!empty) continue;
            // Counter-clockwise seen from outside: reversed into the mesh code's winding.
            t.insert(t.end(), {c[(size_t)a], c[(size_t)d], c[(size_t)b]});
            ring.erase(ring.begin() + (long)k);
            cut = true;
        }
        if (!cut) return false;
    }
    t.insert(t.end(), {c[(size_t)ring[0]], c[(size_t)ring[2]], c[(size_t)ring[1]]});
    tris.insert(tris.end(), t.begin(), t.end());
    return true;
}

// The points and triangles of the OFF file FOLDER + NAME + ".off"; false with a test failure when
// it cannot be read.
static bool readMesh(const std::string& dir, const std::string& name, std::vector<CVector>& points, std::vector<int>& tris)
{
    std::ifstream in(dir + name + ".off", std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "no mesh " << name << " in the archive";
        return false;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    // The significant lines, comments and blank lines dropped, as [begin, end) of text.
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        size_t stop = at;
        while (stop < end && text[stop] != '#') stop++;
        size_t mark = at;
        while (mark < stop && (text[mark] == ' ' || text[mark] == '\t' || text[mark] == '\r')) mark++;
        if (mark < stop) lines.push_back({at, stop});
        at = end + 1;
    }
    // The numbers of one line (at most max), into v (one buffer for every line: an allocation a
    // line cost more than the parsing under the sanitizers).
    auto numbers = [&](size_t k, size_t max, std::vector<double>& v) -> const std::vector<double>& {
        v.clear();
        const char* p = text.c_str() + lines[k].first;
        const char* e = text.c_str() + lines[k].second;
        while (p < e && v.size() < max) {
            char* q = nullptr;
            const double x = std::strtod(p, &q);
            if (q == p || q > e) break;
            v.push_back(x);
            p = q;
        }
        return v;
    };
    if (lines.empty()) return false;
    size_t at = 0;
    // "OFF" alone on its line or followed by the counts; also COFF, NOFF...
    const std::string first = text.substr(lines[0].first, lines[0].second - lines[0].first);
    const size_t off = first.find("OFF");
    if (off == std::string::npos) {
        ADD_FAILURE() << name << ": not an OFF file";
        return false;
    }
    std::vector<double> head;
    {
        const std::string rest = first.substr(off + 3);
        const char* p = rest.c_str();
        for (char* q = nullptr;; p = q) {
            const double x = std::strtod(p, &q);
            if (q == p) break;
            head.push_back(x);
        }
        at = 1;
    }
    if (head.empty() && at < lines.size()) numbers(at++, 3, head);
    if (head.size() < 2) {
        ADD_FAILURE() << name << ": no counts";
        return false;
    }
    const int nv = (int)head[0], nf = (int)head[1];
    if (nv < 0 || nf < 0 || at + (size_t)nv + (size_t)nf > lines.size()) {
        ADD_FAILURE() << name << ": counts " << nv << " " << nf << " beyond the file";
        return false;
    }
    std::vector<double> line;
    points.assign((size_t)nv, CVector{});
    for (int i = 0; i < nv; i++) {
        const std::vector<double>& w = numbers(at++, 3, line);
        if (w.size() < 3) {
            ADD_FAILURE() << name << ": short vertex line " << i;
            return false;
        }
        points[(size_t)i].Init((float)w[0], (float)w[1], (float)w[2]);
    }
    std::vector<int> c;
    tris.clear();
    for (int j = 0; j < nf; j++) {
        const std::vector<double>& w = numbers(at++, 64, line);
        const int n = w.empty() ? 0 : (int)w[0];
        if (n < 3 || (int)w.size() < n + 1) {
            ADD_FAILURE() << name << ": bad face line " << j;
            return false;
        }
        c.resize((size_t)n);
        for (int k = 0; k < n; k++) {
            c[(size_t)k] = (int)w[(size_t)k + 1];
            if (c[(size_t)k] < 0 || c[(size_t)k] >= nv) {
                ADD_FAILURE() << name << ": face " << j << " names vertex " << c[(size_t)k];
                return false;
            }
        }
        if (n > 3 && polygonTriangles(points, c, tris)) continue;
        // The fan, reversed into the mesh code's winding.
        for (int k = 1; k + 1 < n; k++) tris.insert(tris.end(), {c[0], c[(size_t)k + 1], c[(size_t)k]});
    }
    return true;
}

int PolygonsFrom(const std::string& dir, const std::string& name)
{
    std::ifstream in(dir + name + ".off", std::ios::binary);
    std::string line;
    bool seenOff = false;
    while (std::getline(in, line)) {
        // The significant part of the line, as readMesh takes it.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!seenOff) {
            const size_t off = line.find("OFF");
            if (off == std::string::npos) return -1;
            seenOff = true;
            line = line.substr(off + 3);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        }
        long vertices = 0, polygons = -1;
        if (std::sscanf(line.c_str(), "%ld %ld", &vertices, &polygons) != 2 || polygons < 0 || polygons > INT_MAX) return -1;
        return (int)polygons;
    }
    return -1;
}

// A mesh as read once (points, triangles, and whether they wind inwards): the sweeps load every
// archive mesh once for each of their rows, and reading the text took a fifth of a row.
struct ReadMesh {
    std::vector<CVector> points;
    std::vector<int> tris;
    bool inwards = false;
};

// The mesh's object, wound outwards.
static CObject3D* meshObject(const ReadMesh& m)
{
    const int nv = (int)m.points.size(), nt = (int)m.tris.size() / 3;
    CObject3D* o = new CObject3D;
    o->Init(nv, nt);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nt);
    for (int i = 0; i < nv; i++) o->Vertices[i].Stok = m.points[(size_t)i];
    for (int j = 0; j < nt; j++) {
        const int* t = &m.tris[(size_t)3 * j];
        if (m.inwards)
            o->Faces[j].Init(t[0], t[2], t[1]);
        else
            o->Faces[j].Init(t[0], t[1], t[2]);
    }
    return o;
}

CObject3D* LoadFrom(const std::string& dir, const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, ReadMesh> read;
    CObject3D* o = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto it = read.find(dir + name);
        if (it != read.end()) {
            o = meshObject(it->second);
        } else {
            ReadMesh m;
            if (!readMesh(dir, name, m.points, m.tris)) return nullptr;
            o = meshObject(m);
            m.inwards = ClosedByPosition(o) && Volume(o) < 0;
            if (m.inwards)
                for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
            read.emplace(dir + name, std::move(m));
        }
    }
    std::snprintf(o->Name, sizeof o->Name, "%s", name.c_str());
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// Frees a mesh of Load (it has no physics trees).
void Release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Whether any vertex position or normal is not a finite number.
bool HasNaN(const CObject3D* o)
{
    auto bad = [](const CVector& v) { return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z); };
    for (int i = 0; i < o->nVertices; i++)
        if (bad(o->Vertices[i].Stok)) return true;
    for (int j = 0; j < o->nFaces; j++)
        if (bad(o->Faces[j].Norm)) return true;
    return false;
}

// Open edges by vertex index, as `mesh info` counts them: directed edges without a face running
// back along them.
int OpenEdgesByIndex(CObject3D* o)
{
    int open = 0, closed = 0;
    o->CountEdgesD(&open, &closed);
    return open;
}

}  // namespace cgalmesh
