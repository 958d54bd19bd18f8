// `kestomar cloud`: point-cloud tools.
#include "platform/cli.h"

#include "pointcloud/cloudfile.h"
#include "pointcloud/icp.h"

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

    // rms of the moved A points' distances to their nearest B points.
    double sum = 0.0;
    kdtree::KDTreeResult item;
    kdtree::KDTreeResultVector res(&item, 1);
    for (int i = 0; i < nA; i++) {
        const float* x = &A[3 * (size_t)i];
        float q[3];
        for (int j = 0; j < 3; j++) q[j] = R(j, 0) * x[0] + R(j, 1) * x[1] + R(j, 2) * x[2] + t(j, 0);
        icp->modelTree->n_nearest(q, 1, res);
        if (res.len) sum += item.dist2;
    }
    // Values that print as zero print without a sign.
    auto v = [](float x) { return std::fabs(x) < 5e-7f ? 0.0 : (double)x; };
    std::printf("points %d %d\n", nA, nB);
    for (int i = 0; i < 3; i++) std::printf("%.6f %.6f %.6f %.6f\n", v(R(i, 0)), v(R(i, 1)), v(R(i, 2)), v(t(i, 0)));
    std::printf("%.6f %.6f %.6f %.6f\n", 0.0, 0.0, 0.0, 1.0);
    std::printf("pairs %d\n", icp->lastPairs);
    std::printf("rms %.6f\n", std::sqrt(sum / nA));
    return 0;
}

}  // namespace

int cli_cloud(int argc, char** argv)
{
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
