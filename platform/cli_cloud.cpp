// `kestomar cloud`: point-cloud tools.
#include "platform/cli.h"

#include "image/image.h"

#include "core/messages.h"

#include "mesh/object3d.h"
#include "pointcloud/cloudfile.h"
#include "pointcloud/icp.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/scanregistration.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/triangulate.h"
#include "pointcloud/voxelnormals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads a cloud, naming the file in the message on failure.
bool readCloud(const char* path, std::vector<float>& points)
{
    std::vector<float> normals;
    std::string error;
    if (!ReadCloudFile(path, points, normals, error)) {
        std::fprintf(stderr, "kestomar cloud register: %s: %s\n", path, error.c_str());
        return false;
    }
    if (points.size() / 3 < 5) {
        std::fprintf(stderr, "kestomar cloud register: %s: %zu points, a fit needs at least 5\n", path,
                     points.size() / 3);
        return false;
    }
    return true;
}

// Fits A onto B from the identity and prints the motion, the pairs of the last step and the
// remaining distances. trim > 0 leaves out the pairs farther than trim times the median distance.
int cloud_register(const char* pathA, const char* pathB, const char* mode, float trim)
{
    const bool plane = std::strcmp(mode, "plane") == 0;
    if (!plane && std::strcmp(mode, "point") != 0) {
        std::fprintf(stderr, "kestomar cloud register: unknown fit '%s' (point or plane)\n", mode);
        return 1;
    }
    std::vector<float> A, B;
    if (!readCloud(pathA, A) || !readCloud(pathB, B)) return 1;
    const int nA = (int)(A.size() / 3), nB = (int)(B.size() / 3);

    // B is the model that stays, A the template carried onto it: x -> R x + t.
    std::unique_ptr<Icp> icp;
    if (plane) {
        auto* p = new IcpPointToPlane(B.data(), nB, 3);
        p->normals = p->computeNormals(10, 5.0f);
        icp.reset(p);
    } else {
        icp.reset(new IcpPointToPoint(B.data(), nB, 3));
    }
    Matrix R = Matrix::eye(3), t(3, 1);
    icp->trimFactor = trim;
    icp->fit(A.data(), nA, R, t, -1.0f);
    if (icp->failure) {
        std::fprintf(stderr, "kestomar cloud register: %s: %s\n", pathA, icp->failure);
        return 1;
    }

    // rms of the moved A points' distances to their nearest B points, over all of them and over
    // the pairs the fit uses (with --trim, those within K times the median distance). Over all
    // points alone, a right fit of clouds overlapping in part printed a larger rms than a wrong
    // one: its unmatched rims lie far from the other cloud.
    double sum = 0.0;
    std::vector<float> d2((size_t)nA, 0.0f);
    kdtree::KDTreeResult item;
    kdtree::KDTreeResultVector res(&item, 1);
    for (int i = 0; i < nA; i++) {
        const float* x = &A[3 * (size_t)i];
        float q[3];
        for (int j = 0; j < 3; j++) q[j] = R(j, 0) * x[0] + R(j, 1) * x[1] + R(j, 2) * x[2] + t(j, 0);
        icp->modelTree->n_nearest(q, 1, res);
        if (res.len) sum += d2[(size_t)i] = item.dist2;
    }
    double used = sum;
    int usedCount = nA;
    if (trim > 0) {
        std::vector<float> sorted = d2;
        std::nth_element(sorted.begin(), sorted.begin() + nA / 2, sorted.end());
        const double bound = (double)trim * trim * sorted[(size_t)nA / 2];
        used = 0;
        usedCount = 0;
        for (float d : d2)
            if ((double)d <= bound) used += d, usedCount++;
    }
    // Values that print as zero print without a sign.
    auto v = [](float x) { return std::fabs(x) < 5e-7f ? 0.0 : (double)x; };
    std::printf("points %d %d\n", nA, nB);
    for (int i = 0; i < 3; i++) std::printf("%.6f %.6f %.6f %.6f\n", v(R(i, 0)), v(R(i, 1)), v(R(i, 2)), v(t(i, 0)));
    std::printf("%.6f %.6f %.6f %.6f\n", 0.0, 0.0, 0.0, 1.0);
    std::printf("pairs %d\n", icp->lastPairs);
    std::printf("rms %.6f\n", std::sqrt(sum / nA));
    std::printf("rms pairs %.6f\n", usedCount ? std::sqrt(used / usedCount) : 0.0);
    return 0;
}

// The input of a reconstruction as an object: a cloud file (.xyz, .off: white points, with the
// file's normals when it has them) or an object record.
CObject3D* readReconstructInput(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const bool cloud = dot && (std::strcmp(dot, ".xyz") == 0 || std::strcmp(dot, ".off") == 0 ||
                               std::strcmp(dot, ".pwn") == 0);
    if (!cloud) return cli_read_record(path, "kestomar cloud reconstruct");
    std::vector<float> points, normals;
    std::string error;
    if (!ReadCloudFile(path, points, normals, error)) {
        std::fprintf(stderr, "kestomar cloud reconstruct: %s: %s\n", path, error.c_str());
        return nullptr;
    }
    const int n = (int)(points.size() / 3);
    CObject3D* o = new CObject3D();
    o->Init(n, 0);
    for (int i = 0; i < n; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(points[3 * (size_t)i], points[3 * (size_t)i + 1], points[3 * (size_t)i + 2]);
        if (normals.empty()) v.Norm.Init(0, 0, 0);
        else v.Norm.Init(normals[3 * (size_t)i], normals[3 * (size_t)i + 1], normals[3 * (size_t)i + 2]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    return o;
}

// A whole number from lo to hi, the whole text.
bool parseCount(const char* text, int lo, int hi, int* value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *value = (int)v;
    return true;
}

int cloud_reconstruct(int argc, char** argv)
{
    const char* in = argv[2];
    const char* out = argv[3];
    const char* method = argv[4];
    const bool grid = std::strcmp(method, "grid") == 0, bpa = std::strcmp(method, "bpa") == 0,
               refine = std::strcmp(method, "bpa-refine") == 0, mc = std::strcmp(method, "mc") == 0;
    if (!grid && !bpa && !refine && !mc) {
        std::fprintf(stderr, "kestomar cloud reconstruct: unknown method '%s' (grid, bpa, bpa-refine, mc)\n", method);
        return 1;
    }
    int n = mc ? 1 : 45;
    if (argc >= 6 && !parseCount(argv[5], mc ? 0 : 1, mc ? 5 : 4096, &n)) {
        std::fprintf(stderr, "kestomar cloud reconstruct: N must be a whole number from %s, not '%s'\n",
                     mc ? "0 to 5 (the quality)" : "1 to 4096", argv[5]);
        return 1;
    }
    if (argc > 6) {
        std::fprintf(stderr, "kestomar cloud reconstruct: too many arguments (IN OUT METHOD [N])\n");
        return 2;
    }
    std::unique_ptr<CObject3D, void (*)(CObject3D*)> source(readReconstructInput(in), [](CObject3D* o) {
        if (o) o->Free();
        delete o;
    });
    if (!source) return 1;
    // A cloud without normals (an .xyz of positions, an OFF file's vertices) gets them estimated
    // and oriented first: the grid front and marching cubes follow the normals, and refused such
    // a cloud as "not enough defined".
    bool normals = false;
    for (int i = 0; i < source->nVertices && !normals; i++) {
        const CVector& m = source->Vertices[i].Norm;
        normals = m.x != 0 || m.y != 0 || m.z != 0;
    }
    if (!normals && source->nVertices > 0) {
        CalculateNormalsVertices(source.get());
        std::fprintf(stderr, "kestomar cloud reconstruct: %s has no normals: estimated from the 5 nearest points and oriented\n", in);
    }
    std::vector<float> points;
    points.reserve((size_t)source->nVertices * 3);
    for (int i = 0; i < source->nVertices; i++) {
        const CVector& p = source->Vertices[i].Stok;
        points.insert(points.end(), {p.x, p.y, p.z});
    }
    // The failure message goes to stderr, and the copy of the source it comes with is not kept.
    bool failed = false;
    void (*info)(const char*) = POK_INFO;
    static bool* failedFlag;
    failedFlag = &failed;
    POK_INFO = [](const char* text) {
        std::fprintf(stderr, "%s\n", text);
        *failedFlag = true;
    };
    CObject3D* result = mc ? MarchingCubesPointCloud(source.get(), n, 0)
                           : ReModelizeObjectTriangulateOnlyVertices(source.get(), n, -1, grid ? 0 : 1, 0, 0, refine ? 1 : 0);
    POK_INFO = info;
    std::unique_ptr<CObject3D, void (*)(CObject3D*)> mesh(result, [](CObject3D* o) {
        if (o) o->Free();
        delete o;
    });
    if (failed) return 1;
    // A mesh without a face is no result either (marching cubes over a cloud scattered among
    // outliers found none, and an empty record was written as a success).
    if (!mesh || mesh->nFaces == 0) {
        std::fprintf(stderr, "The Point Cloud is not enough defined.\n");
        return 1;
    }
    if (!cli_write_record(mesh.get(), out, "kestomar cloud reconstruct")) return 1;

    float lo[3] = {3e38f, 3e38f, 3e38f}, hi[3] = {-3e38f, -3e38f, -3e38f};
    for (size_t i = 0; i < points.size(); i += 3)
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], points[i + k]);
            hi[k] = std::max(hi[k], points[i + k]);
        }
    const double diagonal = points.empty() ? 0.0
                                           : std::sqrt((double)(hi[0] - lo[0]) * (hi[0] - lo[0]) + (double)(hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                                       (double)(hi[2] - lo[2]) * (hi[2] - lo[2]));
    std::printf("points %d\n", (int)(points.size() / 3));
    std::printf("vertices %d\nfaces %d\nopen edges %d\n", mesh->nVertices, mesh->nFaces, cli_open_edges(mesh.get()));
    std::printf("rms %.6f\n", PointsToMeshRMS(points, mesh.get()));
    std::printf("diagonal %.6f\n", diagonal);
    return 0;
}

// Computes or orients a cloud's normals and writes x y z nx ny nz lines through a temporary file
// and a rename.
int cloud_normals(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "kestomar cloud normals: IN OUT.xyz METHOD (voxel, orient, mesh1, mesh2)\n");
        return 2;
    }
    const char *in = argv[2], *out = argv[3], *method = argv[4];
    const int level = std::strcmp(method, "mesh1") == 0 ? 1 : std::strcmp(method, "mesh2") == 0 ? 2 : 0;
    const bool orient = std::strcmp(method, "orient") == 0;
    if (!level && !orient && std::strcmp(method, "voxel") != 0) {
        std::fprintf(stderr, "kestomar cloud normals: unknown method '%s' (voxel, orient, mesh1, mesh2)\n", method);
        return 1;
    }
    const char* dot = std::strrchr(in, '.');
    if (!dot || std::strcmp(dot, ".xyz") != 0) {
        std::fprintf(stderr, "kestomar cloud normals: %s: not an .xyz cloud\n", in);
        return 1;
    }
    std::vector<float> points, normals;
    std::string error;
    if (!ReadCloudFile(in, points, normals, error)) {
        std::fprintf(stderr, "kestomar cloud normals: %s: %s\n", in, error.c_str());
        return 1;
    }
    if (points.empty()) {  // an empty OUT was written and reported as done
        std::fprintf(stderr, "kestomar cloud normals: %s: no point\n", in);
        return 1;
    }
    if (orient && normals.empty()) {
        std::fprintf(stderr, "kestomar cloud normals: %s: orient needs a normal on every line\n", in);
        return 1;
    }
    const int n = (int)(points.size() / 3);
    std::unique_ptr<CObject3D, void (*)(CObject3D*)> cloud(new CObject3D(), [](CObject3D* o) {
        o->Free();
        delete o;
    });
    cloud->Init(n, 0);
    for (int i = 0; i < n; i++) {
        CVertex& v = cloud->Vertices[i];
        v.Stok.Init(points[3 * (size_t)i], points[3 * (size_t)i + 1], points[3 * (size_t)i + 2]);
        if (normals.empty()) v.Norm.Init(0, 0, 0);
        else v.Norm.Init(normals[3 * (size_t)i], normals[3 * (size_t)i + 1], normals[3 * (size_t)i + 2]);
    }
    int flipped = orient ? CalculateNormalsVerticesAround(cloud.get()) : CalculateNormalsVertices(cloud.get());
    // Four passes, as the editor's remesh orientation commands run them.
    for (int k = 0; level && k < 4; k++) flipped += CalculateNormalsVerticesGen(cloud.get(), level);

    IMAGE_LogName as("kestomar cloud normals");
    const bool ok = IMAGE_WriteFileAtomic(out, "cloud", [&](const char* tmp) {
        FILE* f = std::fopen(tmp, "w");
        bool written = f != nullptr;
        for (int i = 0; written && i < n; i++) {
            const CVertex& v = cloud->Vertices[i];
            written = std::fprintf(f, "%.6f %.6f %.6f %.6f %.6f %.6f\n", v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x,
                                   v.Norm.y, v.Norm.z) > 0;
        }
        return f && std::fclose(f) == 0 && written;
    });
    if (!ok) return 1;
    std::printf("points %d\nflipped %d\n", n, flipped);
    if (!normals.empty()) {
        int same = 0;
        for (int i = 0; i < n; i++) {
            const CVector& m = cloud->Vertices[i].Norm;
            const float* t = &normals[3 * (size_t)i];
            if (m.x * t[0] + m.y * t[1] + m.z * t[2] > 0.0f) same++;
        }
        std::printf("agree %.2f\n", n ? 100.0 * same / n : 0.0);
    }
    return 0;
}


// Registers the scans (all selected, in argument order) by METHOD, writes each as
// OUT_PREFIX-K.rec and prints its placement.
int cloud_align(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "kestomar cloud align: METHOD and OUT_PREFIX are missing (kestomar cloud align METHOD OUT_PREFIX SCAN...)\n");
        return 2;
    }
    if (argc < 6) {
        std::fprintf(stderr, "kestomar cloud align: METHOD OUT_PREFIX SCAN... needs at least two scans\n");
        return 1;
    }
    const std::string method = argv[2];
    const char* prefix = argv[3];
    if (method != "greedy" && method != "frustum" && method != "full" && method != "average" && method != "chain") {
        std::fprintf(stderr, "kestomar cloud align: unknown method '%s' (greedy, frustum, full, average, chain)\n",
                     method.c_str());
        return 1;
    }
    std::vector<CObject3D*> scans;
    auto release = [&scans]() {
        for (CObject3D* o : scans) {
            o->Free();
            delete o;
        }
    };
    for (int i = 4; i < argc; i++) {
        CObject3D* o = cli_read_mesh(argv[i], "kestomar cloud align");
        if (!o) {
            release();
            return 1;
        }
        scans.push_back(o);
    }
    const int n = (int)scans.size();
    std::vector<int> selected((size_t)n, 1);
    if (method == "greedy") ApplyFitPointCloudTranslate(scans.data(), n, selected.data(), 0);
    else if (method == "frustum") ApplyFitPointCloudTranslate(scans.data(), n, selected.data(), 1);
    else if (method == "full") ApplyFitPointCloudFull(scans.data(), n, selected.data());
    else if (method == "average") ApplyFitPointCloudTranslateAverage(scans.data(), n, selected.data());
    else ApplyFitPointCloud(scans.data(), n, selected.data());
    bool ok = true;
    for (int k = 0; ok && k < n; k++) {
        const std::string out = std::string(prefix) + "-" + std::to_string(k) + ".rec";
        ok = cli_write_record(scans[(size_t)k], out.c_str(), "kestomar cloud align");
    }
    if (ok) {
        for (int k = 0; k < n; k++) {
            const CObject3D* o = scans[(size_t)k];
            std::printf("scan %d position %.6f %.6f %.6f rotation %.6f %.6f %.6f faces %d\n", k, o->Coo.x, o->Coo.y,
                        o->Coo.z, o->Rot.x, o->Rot.y, o->Rot.z, o->nFaces);
        }
    }
    release();
    return ok ? 0 : 1;
}

}  // namespace

int cli_cloud(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "normals") == 0) return cloud_normals(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "align") == 0) return cloud_align(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "reconstruct") == 0) return cloud_reconstruct(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "register") == 0) {
        const char* mode = nullptr;
        float trim = 0.0f;
        for (int i = 4; i < argc; i++) {
            if (std::strcmp(argv[i], "--trim") == 0) {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "kestomar cloud register: --trim needs K\n");
                    return 2;
                }
                char* end = nullptr;
                double k = std::strtod(argv[++i], &end);
                // Below 1 would leave out half the pairs or more in every step.
                if (!*argv[i] || *end || !(k >= 1.0 && k <= 1000.0)) {
                    std::fprintf(stderr, "kestomar cloud register: --trim K must be a number from 1 to 1000, not '%s'\n",
                                 argv[i]);
                    return 1;
                }
                trim = (float)k;
            } else if (!mode) {
                mode = argv[i];
            } else {
                std::fprintf(stderr, "kestomar cloud register: too many arguments (A B [point|plane] [--trim K])\n");
                return 2;
            }
        }
        return cloud_register(argv[2], argv[3], mode ? mode : "point", trim);
    }
    std::fprintf(stderr, "kestomar cloud: unknown form (see 'kestomar cloud --help')\n");
    return 2;
}

CObject3D* cli_read_mesh(const char* path, const char* command)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strcmp(dot, ".off") != 0) return cli_read_record(path, command);
    std::vector<float> points;
    std::vector<int> triangles;
    std::string error;
    if (!ReadOffMesh(path, points, triangles, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", command, path, error.c_str());
        return nullptr;
    }
    const int nv = (int)(points.size() / 3), nf = (int)(triangles.size() / 3);
    CObject3D* o = new CObject3D();
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (int i = 0; i < nv; i++) {
        o->Vertices[i].Stok.Init(points[3 * (size_t)i], points[3 * (size_t)i + 1], points[3 * (size_t)i + 2]);
        o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    for (int j = 0; j < nf; j++)
        o->Faces[j].Init(triangles[3 * (size_t)j], triangles[3 * (size_t)j + 1], triangles[3 * (size_t)j + 2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}
