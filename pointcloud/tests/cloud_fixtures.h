// Generated clouds, known motions and the real clouds of Debian's libcgal-demo for the tests.
#pragma once

#include "cmake/test_paths.h"
#include "pointcloud/cloudfile.h"
#include "pointcloud/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

// Heavy property loops run fewer cases under the sanitizers.
const int FIXTURE_SCALE = KESTOMAR_SANITIZED ? 4 : 1;

// Heavy single-threaded tests are covered by the release and ASan runs; under ThreadSanitizer,
// which runs every test of this threaded library at a fraction of the speed, they step aside.
#if defined(__SANITIZE_THREAD__)
#define SKIP_HEAVY_UNDER_TSAN() GTEST_SKIP() << "single-threaded; run by the release and ASan builds"
#else
#define SKIP_HEAVY_UNDER_TSAN() (void)0
#endif

// A rotation about a unit axis by an angle in radians (column-vector convention: x -> R x).
inline Matrix RotationAxisAngle(float ax, float ay, float az, float angle)
{
    float l = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= l;
    ay /= l;
    az /= l;
    const float c = std::cos(angle), s = std::sin(angle), C = 1 - c;
    const float r[9] = {c + ax * ax * C,      ax * ay * C - az * s, ax * az * C + ay * s,
                        ay * ax * C + az * s, c + ay * ay * C,      ay * az * C - ax * s,
                        az * ax * C - ay * s, az * ay * C + ax * s, c + az * az * C};
    return Matrix(3, 3, r);
}

// Angle in degrees of the rotation A B' (how far A is from B).
inline float RotationDistanceDegrees(const Matrix& A, const Matrix& B)
{
    Matrix D = A * ~B;
    float tr = D(0, 0) + D(1, 1) + D(2, 2);
    float c = (tr - 1.0f) * 0.5f;
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    return std::acos(c) * 57.2957795f;
}

// Moves 3-float points by x -> R x + t.
inline std::vector<float> MovePoints(const std::vector<float>& p, const Matrix& R, const float* t)
{
    std::vector<float> q(p.size());
    for (size_t i = 0; i < p.size(); i += 3)
        for (int j = 0; j < 3; j++) q[i + j] = R(j, 0) * p[i] + R(j, 1) * p[i + 1] + R(j, 2) * p[i + 2] + t[j];
    return q;
}

// Largest extent of the points' box.
inline float CloudSize(const std::vector<float>& p)
{
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < p.size(); i += 3)
        for (int j = 0; j < 3; j++) {
            lo[j] = std::min(lo[j], p[i + j]);
            hi[j] = std::max(hi[j], p[i + j]);
        }
    return std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
}

// An asymmetric surface cloud: points on a bumpy, lopsided sheet-and-ridge shape with no symmetry
// an ICP could slide along.
inline std::vector<float> AsymmetricCloud(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> p;
    p.reserve((size_t)n * 3);
    for (int i = 0; i < n; i++) {
        float x = u(rng), z = u(rng) * 0.7f;
        float y = 0.35f * std::sin(2.3f * x + 0.4f) * std::cos(3.1f * z) + 0.25f * x * x * x + 0.15f * z;
        if (i % 4 == 0) y += 0.4f * std::exp(-8.0f * ((x - 0.4f) * (x - 0.4f) + (z + 0.2f) * (z + 0.2f)));
        p.insert(p.end(), {x, y, z});
    }
    return p;
}

// A file of Debian's libcgal-demo data archive (data/points_3/NAME), extracted once per test
// program into its scratch folder and copied into the test's own folder; empty with a test
// failure when the archive is missing. The extraction (a quarter of a second of decompression for
// most files) goes to a name of this process first and is then renamed into place, so that the
// program's other tests and its batches' processes copy a whole file.
inline std::string CgalDataFile(const std::string& name)
{
    const std::string archive = "/usr/share/doc/libcgal-dev/data.tar.gz";
    // A name with a folder ("meshes/dino.off") is taken from data/, any other from data/points_3/.
    const std::string member = name.find('/') != std::string::npos ? "data/" + name : "data/points_3/" + name;
    std::string out = "cgal_" + name;
    for (char& c : out) c = c == '/' ? '_' : c;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        std::fclose(f);
        return out;
    }
    const std::string shared = std::string(KESTOMAR_TEST_SCRATCH) + "/" + out;
    if (FILE* f = std::fopen(shared.c_str(), "rb")) {
        std::fclose(f);
    } else {
        if (FILE* a = std::fopen(archive.c_str(), "rb")) {
            std::fclose(a);
        } else {
            ADD_FAILURE() << archive << " is missing: install libcgal-demo (scripts/install-deps)";
            return "";
        }
        const std::string own = shared + "." + std::to_string(getpid());
        const std::string cmd = "tar -xzOf " + archive + " --occurrence " + member + " > " + own;
        if (std::system(cmd.c_str()) != 0 || std::rename(own.c_str(), shared.c_str()) != 0) {
            std::remove(own.c_str());
            ADD_FAILURE() << "cannot extract " << member;
            return "";
        }
    }
    // Through a name of its own and a rename too: a copy cut short (a full disk) is never taken
    // for the file by a later run of the test in the same folder.
    const std::string part = out + ".part";
    std::error_code copied;
    std::filesystem::copy_file(shared, part, std::filesystem::copy_options::overwrite_existing, copied);
    if (!copied) std::filesystem::rename(part, out, copied);
    if (copied) {
        std::remove(part.c_str());
        ADD_FAILURE() << "cannot copy " << shared << " to the test's folder: " << copied.message();
        return "";
    }
    return out;
}

// The points (and normals, when the file has them) of a libcgal-demo cloud.
inline bool LoadCgalCloud(const std::string& name, std::vector<float>& points, std::vector<float>& normals)
{
    const std::string path = CgalDataFile(name);
    if (path.empty()) return false;
    std::string error;
    if (!ReadCloudFile(path.c_str(), points, normals, error)) {
        ADD_FAILURE() << name << ": " << error;
        return false;
    }
    return true;
}

// `count` points spread by area over a libcgal-demo mesh (meshes/NAME.off), each with its face's
// unit normal, the true normal of the surface there (outward on a closed mesh); seeded, so the same on every run. scale multiplies the
// positions (a copy in other units).
inline bool SampleCgalMesh(const std::string& name, int count, unsigned seed, std::vector<float>& points,
                           std::vector<float>& normals, float scale = 1.0f)
{
    const std::string path = CgalDataFile("meshes/" + name + ".off");
    if (path.empty()) return false;
    std::vector<float> v;
    std::vector<int> t;
    std::string error;
    if (!ReadOffMesh(path.c_str(), v, t, error)) {
        ADD_FAILURE() << name << ": " << error;
        return false;
    }
    const size_t nf = t.size() / 3;
    std::vector<double> cumulative(nf);
    std::vector<std::array<float, 3>> nrm(nf);
    double total = 0;
    auto at = [&](size_t j, int c, int k) { return v[3 * (size_t)t[3 * j + c] + k]; };
    for (size_t j = 0; j < nf; j++) {
        float e1[3], e2[3];
        for (int k = 0; k < 3; k++) {
            e1[k] = at(j, 1, k) - at(j, 0, k);
            e2[k] = at(j, 2, k) - at(j, 0, k);
        }
        const double n[3] = {(double)e1[1] * e2[2] - (double)e1[2] * e2[1], (double)e1[2] * e2[0] - (double)e1[0] * e2[2],
                             (double)e1[0] * e2[1] - (double)e1[1] * e2[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; k++) nrm[j][k] = l > 0 ? (float)(n[k] / l) : 0.0f;
        cumulative[j] = total += 0.5 * l;
    }
    // Some files list a closed mesh inside out: its normals are turned to enclose a positive
    // volume.
    double volume = 0;
    for (size_t j = 0; j < nf; j++)
        volume += at(j, 0, 0) * ((double)at(j, 1, 1) * at(j, 2, 2) - (double)at(j, 1, 2) * at(j, 2, 1)) -
                  at(j, 0, 1) * ((double)at(j, 1, 0) * at(j, 2, 2) - (double)at(j, 1, 2) * at(j, 2, 0)) +
                  at(j, 0, 2) * ((double)at(j, 1, 0) * at(j, 2, 1) - (double)at(j, 1, 1) * at(j, 2, 0));
    if (volume < 0)
        for (auto& n : nrm)
            for (float& x : n) x = -x;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    points.clear();
    normals.clear();
    for (int i = 0; i < count; i++) {
        const size_t j = std::min(nf - 1, (size_t)(std::lower_bound(cumulative.begin(), cumulative.end(), u(rng) * total) -
                                                  cumulative.begin()));
        double r1 = u(rng), r2 = u(rng);
        if (r1 + r2 > 1) {
            r1 = 1 - r1;
            r2 = 1 - r2;
        }
        for (int k = 0; k < 3; k++) {
            const double a = at(j, 0, k), b = at(j, 1, k), d = at(j, 2, k);
            points.push_back(scale * (float)(a + r1 * (b - a) + r2 * (d - a)));
            normals.push_back(nrm[j][k]);
        }
    }
    return true;
}
