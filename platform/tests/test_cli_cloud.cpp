#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"
#include "pointcloud/tests/cloud_fixtures.h"
#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include "mesh/object3d.h"
#include "pointcloud/matrix.h"
#include "scene/zor.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using cli_test::run;

// A write that failed (a full disk) fails the test here, not later as a wrong count.
void closeWritten(FILE* f, const std::string& path)
{
    const bool failed = std::ferror(f) != 0;
    EXPECT_FALSE(std::fclose(f) != 0 || failed) << "cannot write " << path;
}

void writeXyz(const std::string& path, const std::vector<float>& p)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < p.size(); i += 3) std::fprintf(f, "%.7g %.7g %.7g\n", p[i], p[i + 1], p[i + 2]);
    closeWritten(f, path);
}

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    closeWritten(f, path);
}

struct Result {
    int na = 0, nb = 0;
    float m[4][4] = {};
    int pairs = -1;
    float rms = -1, rmsPairs = -1;
};

// Parses the exact output lines: points, four matrix rows, rms.
Result parse(const std::string& out)
{
    Result r;
    std::istringstream in(out);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && std::sscanf(line.c_str(), "points %d %d", &r.na, &r.nb) == 2) << out;
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::getline(in, line)) << out;
        EXPECT_EQ(std::sscanf(line.c_str(), "%f %f %f %f", &r.m[i][0], &r.m[i][1], &r.m[i][2], &r.m[i][3]), 4) << line;
        // Each number printed as "%.6f".
        std::istringstream words(line);
        std::string w;
        while (words >> w) EXPECT_EQ(w.size() - w.find('.'), 7u) << w;
    }
    EXPECT_TRUE(std::getline(in, line) && std::sscanf(line.c_str(), "pairs %d", &r.pairs) == 1) << out;
    EXPECT_TRUE(std::getline(in, line) && std::sscanf(line.c_str(), "rms %f", &r.rms) == 1) << out;
    EXPECT_TRUE(std::getline(in, line) && std::sscanf(line.c_str(), "rms pairs %f", &r.rmsPairs) == 1) << out;
    EXPECT_FALSE(std::getline(in, line)) << "extra output: " << line;
    return r;
}

}  // namespace

// B is A moved by a known motion: both fits print that motion, and a small rms.
TEST(CliCloud, RegisterRecoversAKnownMotion)
{
    std::vector<float> a, normals;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", a, normals));
    const float size = CloudSize(a);
    Matrix R = RotationAxisAngle(0.2f, 1.0f, -0.4f, 8.0f / 57.2957795f);
    const float t[3] = {0.03f * size, -0.02f * size, 0.01f * size};
    writeXyz("a.xyz", a);
    writeXyz("b.xyz", MovePoints(a, R, t));
    for (const char* mode : {"point", "plane"}) {
        std::string out, err;
        ASSERT_EQ(run({"cloud", "register", "a.xyz", "b.xyz", mode}, &out, &err), 0) << err;
        Result r = parse(out);
        EXPECT_EQ(r.na, 5210);
        EXPECT_EQ(r.nb, 5210);
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) EXPECT_NEAR(r.m[i][j], R(i, j), 2e-3f) << mode;
            EXPECT_NEAR(r.m[i][3], t[i], 0.002f * size) << mode;
        }
        EXPECT_EQ(r.m[3][0], 0.0f);
        EXPECT_EQ(r.m[3][3], 1.0f);
        EXPECT_EQ(r.pairs, 5210);  // no trimming: every point in every step
        EXPECT_LT(r.rms, 0.001f * size);
    }
    // The OFF form of the same cloud onto itself: the identity (default fit: point).
    const std::string off = CgalDataFile("kitten.off");
    std::string out;
    ASSERT_EQ(run({"cloud", "register", off, "a.xyz"}, &out), 0);
    EXPECT_EQ(out.substr(0, 80), "points 5210 5210\n1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 ");
}

// Rotation between the printed matrix and R, in degrees.
float degreesOff(const Result& r, const Matrix& R)
{
    float trace = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) trace += r.m[i][j] * R(i, j);
    float c = std::max(-1.0f, std::min(1.0f, (trace - 1) / 2));
    return std::acos(c) * 57.2957795f;
}

// Clouds that overlap in part (each cut by a plane, so each holds a tenth of the points the
// other lacks): without trimming the unmatched points pull the fit off by degrees; --trim 3 leaves
// them out, and pairs tells how many remained.
TEST(CliCloud, TrimmedRegistrationOfPartlyOverlappingClouds)
{
    std::vector<float> all, normals;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", all, normals));
    const int n = (int)all.size() / 3;
    const float size = CloudSize(all);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 2; trial++) {
        const float dir[3] = {u(rng), u(rng), u(rng)};
        std::vector<float> along(n);
        for (int i = 0; i < n; i++) along[i] = all[3 * i] * dir[0] + all[3 * i + 1] * dir[1] + all[3 * i + 2] * dir[2];
        std::vector<float> sorted = along;
        std::sort(sorted.begin(), sorted.end());
        const float low = sorted[n / 10], high = sorted[n - n / 10];
        Matrix R = RotationAxisAngle(u(rng), u(rng), u(rng), (5.0f + 10.0f * trial) / 57.2957795f);
        const float t[3] = {0.02f * size * u(rng), 0.02f * size * u(rng), 0.02f * size * u(rng)};
        std::vector<float> a, b;
        for (int i = 0; i < n; i++) {
            const float* p = &all[3 * i];
            if (along[i] < high) a.insert(a.end(), p, p + 3);
            if (along[i] > low) b.insert(b.end(), p, p + 3);
        }
        writeXyz("part_a.xyz", a);
        writeXyz("part_b.xyz", MovePoints(b, R, t));
        for (const char* mode : {"point", "plane"}) {
            std::string out, err;
            ASSERT_EQ(run({"cloud", "register", "part_a.xyz", "part_b.xyz", mode}, &out, &err), 0) << err;
            Result plain = parse(out);
            ASSERT_EQ(run({"cloud", "register", "part_a.xyz", "part_b.xyz", mode, "--trim", "3"}, &out, &err), 0) << err;
            Result trimmed = parse(out);
            EXPECT_LT(degreesOff(trimmed, R), 0.5f) << mode << " " << trial << ": untrimmed " << degreesOff(plain, R);
            EXPECT_EQ(plain.pairs, plain.na);
            EXPECT_LT(trimmed.pairs, trimmed.na);
            EXPECT_GT(trimmed.pairs, trimmed.na * 3 / 4);
            // The pairs' rms tells the right fit: small for the trimmed one, whose rms over all
            // points (the unmatched rims far off) may exceed that of the pulled, wrong fit.
            EXPECT_EQ(plain.rmsPairs, plain.rms);
            EXPECT_LT(trimmed.rmsPairs, 0.003f * size) << mode << " " << trial;
            EXPECT_LT(trimmed.rmsPairs, plain.rmsPairs) << mode << " " << trial;
            EXPECT_LT(trimmed.rmsPairs, trimmed.rms) << mode << " " << trial;
        }
    }
}

// A template of six equal points is a singular point-to-plane system: the identity, not a turn.
// A coloured OFF (COFF) reads as its vertices.
TEST(CliCloud, SingularTemplateAndColouredOff)
{
    const std::string kitten = CgalDataFile("kitten.xyz");
    std::string same;
    for (int i = 0; i < 6; i++) same += "0.1 0.2 0.3\n";
    writeFile("same.xyz", same);
    std::string out, err;
    ASSERT_EQ(run({"cloud", "register", "same.xyz", kitten, "plane"}, &out, &err), 0) << err;
    Result r = parse(out);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(r.m[i][j], i == j ? 1.0f : 0.0f) << out;
    const std::string dino = CgalDataFile("meshes/dino.off");
    ASSERT_EQ(run({"cloud", "register", dino, dino}, &out, &err), 0) << err;
    EXPECT_EQ(parse(out).na, 3916);
}

TEST(CliCloud, RegisterRefusesBadInput)
{
    std::mt19937 rng(1);
    writeXyz("good.xyz", AsymmetricCloud(50, rng));
    writeFile("short.xyz", "1 2 3\n4 5\n");
    writeFile("word.xyz", "1 2 3\n4 5 six\n");
    writeFile("few.xyz", "1 2 3\n4 5 6\n");
    writeFile("huge.off", "OFF\n2000000000 0 0\n1 2 3\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"cloud", "register", "missing.xyz", "good.xyz"}, 1, "missing.xyz: cannot open"},
        {{"cloud", "register", "good.xyz", "short.xyz"}, 1, "short.xyz: line 2: expected x y z"},
        {{"cloud", "register", "word.xyz", "good.xyz"}, 1, "'six' is not a finite number"},
        {{"cloud", "register", "few.xyz", "good.xyz"}, 1, "at least 5"},
        {{"cloud", "register", "huge.off", "good.xyz"}, 1, "more than the file can hold"},
        {{"cloud", "register", "good.xyz", "good.xyz", "line"}, 1, "unknown fit 'line'"},
        {{"cloud", "register", "good.xyz", "good.ply"}, 1, "unknown cloud format"},
        {{"cloud", "register", "good.xyz"}, 2, "B is missing"},
        {{"cloud", "register", "good.xyz", "good.xyz", "--trim", "0.5"}, 1, "--trim K must be a number from 1"},
        {{"cloud", "register", "good.xyz", "good.xyz", "--trim"}, 2, "--trim needs K"},
        {{"cloud", "register", "good.xyz", "good.xyz", "point", "plane"}, 2, "too many arguments"},
        {{"cloud", "fit", "good.xyz", "good.xyz"}, 2, "unknown form"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[2];
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
    std::string out;
    EXPECT_EQ(run({"cloud", "register", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar cloud register A B [point|plane] [--trim K]"), std::string::npos);
}

// `cloud reconstruct`: the exact lines, the record written, and the refusals.
TEST(CliCloud, ReconstructPrintsItsMeasuresAndWritesTheMesh)
{
    const std::string in = CgalDataFile("oni.pwn");
    ASSERT_FALSE(in.empty());
    const std::string pwn = "cli_reconstruct_oni.pwn";
    std::rename(in.c_str(), pwn.c_str());
    struct Case {
        const char* method;
        const char* cells;
        float rmsShare;  // of the diagonal at most; 0: not checked (45 cells are finer than oni's
                         // points, which leaves the mesh in pieces)
    } cases[] = {{"grid", "20", 0.02f}, {"bpa", "20", 0.02f}, {"bpa-refine", "12", 0.1f}, {"grid", nullptr, 0},
                 {"mc", "0", 0.05f}, {"mc", nullptr, 0.05f}};
    for (const Case& c : cases) {
        const std::string out = std::string("cli_reconstruct_") + c.method + ".rec";
        std::remove(out.c_str());
        std::vector<std::string> args{"cloud", "reconstruct", pwn, out, c.method};
        if (c.cells) args.push_back(c.cells);
        std::string text, err;
        ASSERT_EQ(run(args, &text, &err), 0) << c.method << ": " << err;
        int points = -1, vertices = -1, faces = -1, open = -1;
        float rms = -1, diagonal = -1;
        char extra[8];
        ASSERT_EQ(std::sscanf(text.c_str(), "points %d\nvertices %d\nfaces %d\nopen edges %d\nrms %f\ndiagonal %f\n%7s", &points,
                              &vertices, &faces, &open, &rms, &diagonal, extra),
                  6)
            << text;
        EXPECT_EQ(points, 1435);
        EXPECT_GT(faces, 0);
        EXPECT_GE(open, 0);
        EXPECT_NEAR(diagonal, std::sqrt(0.588788 * 0.588788 + 1.0 + 0.753674 * 0.753674), 1e-5);
        if (c.rmsShare > 0) {
            EXPECT_LT(rms, c.rmsShare * diagonal) << c.method;
        }
        std::string info;
        ASSERT_EQ(run({"mesh", "info", out}, &info), 0);
        EXPECT_NE(info.find("faces " + std::to_string(faces)), std::string::npos) << info;
    }

    // Two points: the message on stderr, nothing written, exit status 1.
    writeXyz("cli_reconstruct_two.xyz", {0, 0, 0, 1, 1, 1});
    std::remove("cli_reconstruct_two.rec");
    std::string text, err;
    EXPECT_EQ(run({"cloud", "reconstruct", "cli_reconstruct_two.xyz", "cli_reconstruct_two.rec", "grid"}, &text, &err), 1);
    EXPECT_NE(err.find("The Point Cloud is not enough defined.\n"), std::string::npos) << err;
    EXPECT_TRUE(cli_test::read_all("cli_reconstruct_two.rec").empty());
    // A noisy sphere among outliers, every normal along +x, that marching cubes finds no face
    // along: the same refusal (an empty record was written and the measures printed, with rms -1).
    std::vector<float> sphere, none;
    ASSERT_TRUE(LoadCgalCloud("sphere_20k.xyz", sphere, none));
    FILE* f = std::fopen("cli_reconstruct_noisy.xyz", "w");
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < sphere.size(); i += 3) std::fprintf(f, "%.7g %.7g %.7g 1 0 0\n", sphere[i], sphere[i + 1], sphere[i + 2]);
    std::fclose(f);
    EXPECT_EQ(run({"cloud", "reconstruct", "cli_reconstruct_noisy.xyz", "cli_reconstruct_noisy.rec", "mc", "0"}, &text, &err), 1);
    EXPECT_EQ(err, "The Point Cloud is not enough defined.\n");
    EXPECT_TRUE(cli_test::read_all("cli_reconstruct_noisy.rec").empty());
    // An unknown method, a resolution out of range.
    EXPECT_EQ(run({"cloud", "reconstruct", pwn, "x.rec", "delaunay"}, &text, &err), 1);
    EXPECT_EQ(run({"cloud", "reconstruct", pwn, "x.rec", "grid", "0"}, &text, &err), 1);
    EXPECT_EQ(run({"cloud", "reconstruct", pwn, "x.rec", "mc", "6"}, &text, &err), 1);
    EXPECT_TRUE(cli_test::read_all("x.rec").empty());
}

// Clouds without normals (kitten.off's vertices, kitten.xyz's positions alone) get them estimated
// first, and it is said: every method meshes them, its faces along the scan's own normals (grid
// and marching cubes refused them as "not enough defined", though the help lists .off).
TEST(CliCloud, ReconstructEstimatesMissingNormals)
{
    std::vector<float> points, normals;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", points, normals));
    writeXyz("cli_bare_kitten.xyz", points);
    for (const std::string& in : {CgalDataFile("kitten.off"), std::string("cli_bare_kitten.xyz")})
        for (const char* method : {"grid", "mc", "bpa"}) {
            std::string text, err;
            ASSERT_EQ(run({"cloud", "reconstruct", in, "cli_bare.rec", method}, &text, &err), 0) << in << " " << method << ": " << err;
            EXPECT_NE(err.find("has no normals: estimated"), std::string::npos) << err;
            CObject3D* o = cli_read_record("cli_bare.rec", "test");
            ASSERT_NE(o, nullptr);
            EXPECT_GT(o->nFaces, 4000) << method;
            EXPECT_GE(NormalAgreement(o, points, normals), 0.9) << in << " " << method;
            o->Free();
            delete o;
        }
}

// Normals of a real cloud with its own normals: the lines printed, the file written, and the
// refusals.
TEST(CliCloud, NormalsOrientAndVoxel)
{
    const std::string kitten = CgalDataFile("kitten.xyz");
    std::vector<float> points, normals;
    std::string error;
    ASSERT_TRUE(ReadCloudFile(kitten.c_str(), points, normals, error)) << error;
    const size_t n = points.size() / 3;
    for (const char* method : {"orient", "voxel", "mesh1"}) {
        std::string out, err;
        ASSERT_EQ(run({"cloud", "normals", kitten, "normals_out.xyz", method}, &out, &err), 0) << err;
        int count = -1, flipped = -1;
        float agree = -1;
        ASSERT_EQ(std::sscanf(out.c_str(), "points %d\nflipped %d\nagree %f", &count, &flipped, &agree), 3) << out;
        EXPECT_EQ((size_t)count, n);
        EXPECT_GE(flipped, 0);
        // The scan's own normals are right: every method ends on their side (the estimate by a
        // vote over voxels ended on it for 35 to 44 % of the points, orient left 82 to 96 %).
        EXPECT_GE(agree, 99.0f) << method << "\n" << out;
        EXPECT_LE(agree, 100.0f) << out;
        std::printf("[ figures ] kitten %s: %s", method, out.c_str());
        std::vector<float> p2, n2;
        ASSERT_TRUE(ReadCloudFile("normals_out.xyz", p2, n2, error)) << error;
        ASSERT_EQ(p2.size(), points.size());
        ASSERT_EQ(n2.size(), points.size());
        for (size_t i = 0; i < n; i++) {
            const float l = n2[3 * i] * n2[3 * i] + n2[3 * i + 1] * n2[3 * i + 1] + n2[3 * i + 2] * n2[3 * i + 2];
            ASSERT_NEAR(l, 1.0f, 1e-3f) << i;
        }
    }
    writeFile("normals_bare.xyz", "1 2 3\n4 5 6\n7 8 9.5\n");
    writeFile("normals_none.xyz", "");
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"cloud", "normals", kitten, "o.xyz", "sideways"}, 1},
        {{"cloud", "normals", "normals_bare.xyz", "o.xyz", "orient"}, 1},  // orient needs normals
        {{"cloud", "normals", CgalDataFile("meshes/dino.off"), "o.xyz", "voxel"}, 1},
        {{"cloud", "normals", "missing.xyz", "o.xyz", "voxel"}, 1},
        {{"cloud", "normals", "normals_none.xyz", "o.xyz", "voxel"}, 1},  // no point: an empty OUT was written
        {{"cloud", "normals", kitten, "o.xyz"}, 2},  // a usage error
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args.back();
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(out.empty()) << out;
    }
    std::string out, err;
    ASSERT_EQ(run({"cloud", "normals", "normals_bare.xyz", "bare_out.xyz", "voxel"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("agree"), std::string::npos) << out;
}

namespace {

// The mesh as an OFF file, every vertex moved by (dx, dy, dz) (the mesh code's triangles
// listed back in OFF's order).
void writeOff(const std::string& path, const CObject3D* o, float dx, float dy, float dz)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "OFF\n%d %d 0\n", o->nVertices, o->nFaces);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        std::fprintf(f, "%.7g %.7g %.7g\n", p.x + dx, p.y + dy, p.z + dz);
    }
    for (int j = 0; j < o->nFaces; j++) std::fprintf(f, "3 %d %d %d\n", o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
    std::fclose(f);
}

struct Placement {
    int index = -1, faces = -1;
    float p[3] = {}, r[3] = {};
};

// The exact lines "scan K position X Y Z rotation A B C faces F", numbers in "%.6f".
std::vector<Placement> parseAlign(const std::string& out)
{
    std::vector<Placement> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Placement s;
        EXPECT_EQ(std::sscanf(line.c_str(), "scan %d position %f %f %f rotation %f %f %f faces %d", &s.index, &s.p[0],
                              &s.p[1], &s.p[2], &s.r[0], &s.r[1], &s.r[2], &s.faces),
                  8)
            << line;
        std::istringstream words(line);
        std::string w;
        int k = 0;
        while (words >> w) {
            const bool number = k >= 3 && k != 6 && k <= 9;
            if (number) {
                EXPECT_EQ(w.size() - w.find('.'), 7u) << w;
            }
            k++;
        }
        v.push_back(s);
    }
    return v;
}

}  // namespace

// A real scan and a copy shifted by under 1 % of its diagonal: the copy comes back by each method,
// and every scan is written as a record that reads back with its placement.
TEST(CliCloud, AlignBringsShiftedScansBack)
{
    CObject3D* elephant = cgalmesh::Load("elephant");
    ASSERT_NE(elephant, nullptr);
    CVector mn, mx;
    elephant->Calculate();
    BoxCalc(elephant, mn, mx);
    const float d = vsub(mx, mn).Norme();
    writeOff("e0.off", elephant, 0, 0, 0);
    const float shift[3] = {0.006f * d, -0.004f * d, 0.005f * d};
    writeOff("e1.off", elephant, shift[0], shift[1], shift[2]);
    for (const char* method : {"greedy", "frustum", "full"}) {
        std::string out, err;
        ASSERT_EQ(run({"cloud", "align", method, "al", "e0.off", "e1.off"}, &out, &err), 0) << err;
        std::vector<Placement> s = parseAlign(out);
        ASSERT_EQ(s.size(), 2u) << out;
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(s[k].index, k);
            EXPECT_EQ(s[k].faces, elephant->nFaces);
        }
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(s[0].p[a], 0.0f) << method;
            // The shifted copy moves back by the shift.
            EXPECT_NEAR(s[1].p[a], -shift[a], 0.002f * d) << method << " axis " << a;
            EXPECT_LT(std::fabs(s[1].r[a]), 0.2f) << method;
        }
        CObject3D* back = cli_read_record("al-1.rec", "test");
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(back->Coo.x, s[1].p[0], 1e-5f);
        EXPECT_EQ(back->nFaces, elephant->nFaces);
        back->Free();
        delete back;
    }
    cgalmesh::Release(elephant);
}

// The averaged method bakes the placements into the vertices (every scan prints the origin); the
// ring bakes the rotations (the scans sit about their common centre) and may remove faces the
// shifted copy repeats of the first scan.
TEST(CliCloud, AlignAverageAndChain)
{
    CObject3D* elephant = cgalmesh::Load("elephant");
    ASSERT_NE(elephant, nullptr);
    writeOff("c0.off", elephant, 0, 0, 0);
    writeOff("c1.off", elephant, 0.01f, 0, 0);
    for (const char* method : {"average", "chain"}) {
        std::string out, err;
        ASSERT_EQ(run({"cloud", "align", method, "ch", "c0.off", "c1.off"}, &out, &err), 0) << err;
        std::vector<Placement> s = parseAlign(out);
        ASSERT_EQ(s.size(), 2u) << out;
        for (const Placement& p : s)
            for (int a = 0; a < 3; a++) {
                if (std::string(method) == "average") {
                    EXPECT_EQ(p.p[a], 0.0f);
                }
                EXPECT_EQ(p.r[a], 0.0f) << method;
            }
        for (const Placement& p : s) EXPECT_LE(p.faces, elephant->nFaces) << method;
        EXPECT_EQ(s[0].faces + s[1].faces > 0, true);
    }
    cgalmesh::Release(elephant);
}

TEST(CliCloud, AlignRefusesBadInput)
{
    writeFile("tri.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    writeFile("badface.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"cloud", "align", "greedy", "x", "tri.off"}, "at least two scans"},
        {{"cloud", "align", "spin", "x", "tri.off", "tri.off"}, "unknown method 'spin'"},
        {{"cloud", "align", "greedy", "x", "tri.off", "badface.off"}, "badface.off: line 6: corner '7'"},
        {{"cloud", "align", "greedy", "x", "tri.off", "missing.rec"}, "missing.rec"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), 1) << c.args[2];
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

namespace {

// Four pieces of a mesh cut across x, neighbours overlapping by a quarter of a piece, each
// vertex's number in the source kept in its mapping (u) to find it again, the pieces written as
// object records "NAME-K.rec". moved 0: in place; 1: pieces 1 to 3 shifted by 1 % of the
// diagonal; 2: turned by 3 degrees about their centres.
struct BunnyPieces {
    std::vector<CVector> truth;  // the source's vertices
    float diagonal = 0;
};

BunnyPieces writeBunnyPieces(const char* mesh, const std::string& name, int moved)
{
    BunnyPieces out;
    CObject3D* bunny = cgalmesh::Load(mesh);
    EXPECT_NE(bunny, nullptr);
    if (!bunny) return out;
    CVector lo = bunny->Vertices[0].Stok, hi = lo;
    for (int i = 0; i < bunny->nVertices; i++) {
        const CVector& p = bunny->Vertices[i].Stok;
        out.truth.push_back(p);
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    out.diagonal = vsub(hi, lo).Norme();
    const float w = (hi.x - lo.x) / 4;
    std::mt19937 rng(29);
    std::normal_distribution<float> g;
    for (int k = 0; k < 4; k++) {
        const float a = lo.x + k * w - w / 8, b = lo.x + (k + 1) * w + w / 8;
        std::vector<int> faces, index((size_t)bunny->nVertices, -1), used;
        for (int f = 0; f < bunny->nFaces; f++) {
            const CFace& F = bunny->Faces[f];
            const float x = (bunny->Vertices[F.v0].Stok.x + bunny->Vertices[F.v1].Stok.x + bunny->Vertices[F.v2].Stok.x) / 3;
            if (x < a || x > b) continue;
            faces.push_back(f);
            for (int v : {F.v0, F.v1, F.v2})
                if (index[(size_t)v] < 0) {
                    index[(size_t)v] = (int)used.size();
                    used.push_back(v);
                }
        }
        CObject3D o;
        o.Init((int)used.size(), (int)faces.size());
        std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * used.size());
        std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * faces.size());
        CVector centre = vmake(0, 0, 0);
        for (int v : used) centre = vadd(centre, bunny->Vertices[v].Stok);
        centre = vscale(centre, 1.0f / (float)used.size());
        CVector axis = vmake(g(rng), g(rng), g(rng)), shift = vmake(g(rng), g(rng), g(rng));
        axis = vdirection(axis);
        shift = vscale(vdirection(shift), 0.01f * out.diagonal);
        const float angle = 3.0f * 3.14159265f / 180.0f, c = std::cos(angle), s = std::sin(angle);
        for (size_t i = 0; i < used.size(); i++) {
            CVector p = bunny->Vertices[used[i]].Stok;
            if (k > 0 && moved == 1) p = vadd(p, shift);
            if (k > 0 && moved == 2) {
                // Rodrigues' rotation about the centre.
                const CVector r = vsub(p, centre);
                p = vadd(centre, vadd(vadd(vscale(r, c), vscale(vcross(axis, r), s)), vscale(axis, vdot(axis, r) * (1 - c))));
            }
            o.Vertices[i].Stok = p;
            o.Vertices[i].Map.Init((float)used[i], 0);
            o.Vertices[i].Diffuse.Init(1, 1, 1, 1);
        }
        for (size_t j = 0; j < faces.size(); j++) {
            const CFace& F = bunny->Faces[faces[j]];
            o.Faces[j].Init(index[(size_t)F.v0], index[(size_t)F.v1], index[(size_t)F.v2]);
        }
        o.SetFaces();
        o.CalculateNormals(-1);
        o.Coo.Init(0, 0, 0);
        o.Rot.Init(0, 0, 0);
        EXPECT_TRUE(cli_write_record(&o, (name + "-" + std::to_string(k) + ".rec").c_str()));
        o.Free();
    }
    cgalmesh::Release(bunny);
    return out;
}

// How far the scans written as PREFIX-K.rec lie from one another: every vertex's placed position
// against its place in the source, after the rigid motion that best carries the source onto them
// all (a motion of the whole set is no misplacement), over the diagonal: the rms over the
// vertices, and the farthest a scan's centre lies from its place.
struct Misplacement {
    double rms = 1e9, centre = 1e9;
};
Misplacement misplacement(const std::string& prefix, const BunnyPieces& b)
{
    std::vector<CVector> from, to;
    std::vector<int> piece;
    for (int k = 0; k < 4; k++) {
        CObject3D* o = cli_read_record((prefix + "-" + std::to_string(k) + ".rec").c_str(), "test");
        EXPECT_NE(o, nullptr);
        if (!o) return {};
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) {
            const int id = (int)o->Vertices[i].Map.x;
            if (id < 0 || id >= (int)b.truth.size()) continue;
            from.push_back(b.truth[(size_t)id]);
            to.push_back(o->Vertices[i].Calc);
            piece.push_back(k);
        }
        o->Free();
        delete o;
    }
    // Kabsch: the rotation from the cross-covariance's singular vectors.
    CVector ca = vmake(0, 0, 0), cb = vmake(0, 0, 0);
    for (size_t i = 0; i < from.size(); i++) {
        ca = vadd(ca, from[i]);
        cb = vadd(cb, to[i]);
    }
    ca = vscale(ca, 1.0f / (float)from.size());
    cb = vscale(cb, 1.0f / (float)from.size());
    Matrix H(3, 3);
    for (size_t i = 0; i < from.size(); i++) {
        const float p[3] = {from[i].x - ca.x, from[i].y - ca.y, from[i].z - ca.z};
        const float q[3] = {to[i].x - cb.x, to[i].y - cb.y, to[i].z - cb.z};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) H(r, c) += p[r] * q[c];
    }
    Matrix U, W, V;
    H.svd(U, W, V);
    Matrix R = V * ~U;
    if (R.det() < 0) {
        for (int r = 0; r < 3; r++) V(r, 2) = -V(r, 2);
        R = V * ~U;
    }
    double sum = 0, off[4][3] = {}, count[4] = {};
    for (size_t i = 0; i < from.size(); i++) {
        const float p[3] = {from[i].x - ca.x, from[i].y - ca.y, from[i].z - ca.z};
        for (int r = 0; r < 3; r++) {
            const double q = R(r, 0) * p[0] + R(r, 1) * p[1] + R(r, 2) * p[2] + (&cb.x)[r];
            sum += (q - (&to[i].x)[r]) * (q - (&to[i].x)[r]);
            off[piece[i]][r] += (&to[i].x)[r] - q;
        }
        count[piece[i]]++;
    }
    Misplacement m;
    m.rms = std::sqrt(sum / (double)from.size()) / b.diagonal;
    m.centre = 0;
    for (int k = 0; k < 4; k++)
        if (count[k] > 0)
            m.centre = std::fmax(m.centre, std::sqrt(off[k][0] * off[k][0] + off[k][1] * off[k][1] + off[k][2] * off[k][2]) /
                                               count[k] / b.diagonal);
    return m;
}

}  // namespace

// Four pieces of bunny00 (elephant under the sanitizers) overlapping by a quarter, in place,
// shifted by 1 % of the diagonal and turned by 3 degrees. The fits keep the pairs of the overlap
// alone (the trimmed fit's estimate of it) and a scan in place never moves: every method ends
// with the pieces in place or shifted within 0.5 % of the diagonal of their places, the rigid
// ones (full, chain) also the turned pieces (a translation cannot undo a turn: greedy and frustum
// leave those centres 0.9 % off, average, whose pairs pass each piece's turn on to the next,
// 4.3 %). The fits took every point, so the unmatched three quarters pulled: greedy and frustum
// ended 6.4 to 6.7 % off, full 51 to 55 % with rotations up to 125 degrees, average moved
// nothing and chain 6 to 7 %.
class AlignPieces : public ::testing::TestWithParam<int> {};

TEST_P(AlignPieces, EndInPlace)
{
    const int moved = GetParam();
    const char* scenario[3] = {"in place", "shifted", "turned"};
    const BunnyPieces b = writeBunnyPieces(cgalmesh::SANITIZED ? "elephant" : "bunny00", "pieces", moved);
    ASSERT_GT(b.diagonal, 0);
    const Misplacement given = misplacement("pieces", b);
    std::printf("[ figures ] %s as given: rms %.3f %%, centres %.3f %% of the diagonal\n", scenario[moved], 100 * given.rms,
                100 * given.centre);
    for (const char* method : {"greedy", "frustum", "full", "average", "chain"}) {
        const bool rigid = std::strcmp(method, "full") == 0 || std::strcmp(method, "chain") == 0;
        if (moved == 2 && !rigid) continue;
        std::string out, err;
        ASSERT_EQ(run({"cloud", "align", method, "aligned", "pieces-0.rec", "pieces-1.rec", "pieces-2.rec", "pieces-3.rec"}, &out,
                      &err),
                  0)
            << method << ": " << err;
        const Misplacement off = misplacement("aligned", b);
        std::printf("[ figures ] %s, %s: rms %.3f %%, centres %.3f %% of the diagonal\n", scenario[moved], method,
                    100 * off.rms, 100 * off.centre);
        // In place nothing moves; the chain's trimming welds its new borders a vertex away.
        const double limit = moved == 0 ? (std::strcmp(method, "chain") == 0 ? 0.0005 : 1e-5) : 0.005;
        EXPECT_LE(off.rms, limit) << scenario[moved] << ", " << method;
        EXPECT_LE(off.centre, limit) << scenario[moved] << ", " << method;
        if (moved == 0 && std::strcmp(method, "chain") != 0) {
            EXPECT_NE(out.find("scan 1 position 0.000000 0.000000 0.000000"), std::string::npos) << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bunny, AlignPieces, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& i) {
    return std::string(i.param == 0 ? "InPlace" : i.param == 1 ? "Shifted" : "Turned");
});

namespace {

// A texture slot of w x h texels, red along x and green along y, as a loaded picture fills one.
int pictureSlot(int w, int h)
{
    const int s = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[s];
    t.pixels = static_cast<unsigned char*>(std::malloc((size_t)w * h * 4));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &t.pixels[4 * ((size_t)y * w + x)];
            p[0] = (unsigned char)(40 + 200 * x / w);
            p[1] = (unsigned char)(40 + 200 * y / h);
            p[2] = 120;
            p[3] = 255;
        }
    t.width = w;
    t.height = h;
    t.used = 1;
    t.opacity = 100;
    return s;
}

// A sphere mapped spherically onto slot (-1: untextured) at p. With whiskers, two tiny triangles
// 40 units away on either side along x: they stretch the box whose diagonal scales the texturing's
// patches, which keeps the texture small.
CObject3D* texturedBall(const char* name, int slot, CVector p, bool whiskers)
{
    CObject3D s;
    s.Sphere(1.0f, 6);
    s.SphericalMapping();
    CObject3D* o = new CObject3D;
    const int extra = whiskers ? 2 : 0;
    o->Init(s.nVertices + 3 * extra, s.nFaces + extra);
    for (int v = 0; v < s.nVertices; v++) o->Vertices[v] = s.Vertices[v];
    for (int f = 0; f < s.nFaces; f++) {
        o->Faces[f].Init(s.Faces[f].v0, s.Faces[f].v1, s.Faces[f].v2);
        o->Faces[f].mp0 = s.Faces[f].mp0;
        o->Faces[f].mp1 = s.Faces[f].mp1;
        o->Faces[f].mp2 = s.Faces[f].mp2;
    }
    for (int w = 0; w < extra; w++) {
        const float x = w == 0 ? -40.0f : 40.0f;
        const int v = s.nVertices + 3 * w;
        o->Vertices[v].Stok.Init(x, 0, 0);
        o->Vertices[v + 1].Stok.Init(x, 0.01f, 0);
        o->Vertices[v + 2].Stok.Init(x, 0, 0.01f);
        o->Faces[s.nFaces + w].Init(v, v + 1, v + 2);
    }
    s.Free();
    o->SetFaces();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)slot;
    o->CalculateNormals(-1);
    o->Coo = p;
    std::strcpy(o->Name, name);
    return o;
}

}  // namespace

// The texturings from the previous object (16490) and from the added quads (16601) rebuild the
// current world object on a new texture slot; the frame's Command+Z after them gives the scene its
// bytes back (the object, the slot, the previous object's face marks).
TEST(CliCloud, TexturingsAreUndoneToTheSavedBytes)
{
    Scene.Clean();
    const int slot = pictureSlot(32, 16);
    Scene.WorldObjects[0] = texturedBall("TARGET", -1, vmake(0, 0, 0), true);
    Scene.WorldObjects[1] = texturedBall("REFERENCE", slot, vmake(0, 0, 0), false);
    Scene.NbWorldObjects = 2;
    // The quads in front of the target cast their picture.
    CObject3D* quad = new CObject3D;
    quad->Init(4, 2);
    const float X[4] = {-2, 2, 2, -2}, Y[4] = {-2, -2, 2, 2}, U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    for (int v = 0; v < 4; v++) quad->Vertices[v].Stok.Init(X[v], Y[v], -3);
    quad->Faces[0].Init(0, 1, 2);
    quad->Faces[1].Init(0, 2, 3);
    for (int f = 0; f < 2; f++) {
        CFace& F = quad->Faces[f];
        F.nT = (short)slot;
        CVector2* m[3] = {&F.mp0, &F.mp1, &F.mp2};
        const int k[3] = {F.v0, F.v1, F.v2};
        for (int c = 0; c < 3; c++) m[c]->Init(U[k[c]], V[k[c]]);
    }
    quad->SetFaces();
    quad->CalculateNormals(-1);
    std::strcpy(quad->Name, "QUAD");
    Scene.AddedObjects[0] = quad;
    Scene.NbAddedObjects = 1;
    // The macro run moves into the scene's folder: the files by their whole path.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string zor = std::string(here) + "/cli_texturing.zor", mac = std::string(here) + "/cli_texturing.mac";
    ASSERT_TRUE(Scene.Save(zor.c_str(), false, 0, false, 0));
    Scene.Clean();
    for (const char* command : {"16490", "16601"}) {
        writeFile(mac, std::string("@select world 1\n@select world 0\n@digest before\n@command ") + command +
                                           "\n@digest done\n@print\n@keys command z\n@frame 1\n@digest undone\n@print\n");
        std::string out, err;
        ASSERT_EQ(run({"macro", "run", zor, mac}, &out, &err), 0) << command << out << err;
        auto digest = [&](const std::string& name) {
            const size_t at = out.find("digest " + name + " ");
            return at == std::string::npos ? std::string() : out.substr(at + name.size() + 8, 16);
        };
        ASSERT_FALSE(digest("before").empty()) << out;
        EXPECT_NE(digest("done"), digest("before")) << command << ": the texturing changed nothing\n" << out;
        EXPECT_EQ(digest("undone"), digest("before")) << command << "\n" << out;
        EXPECT_NE(out.find("undo 1\n"), std::string::npos) << command << out;
        EXPECT_NE(out.find("undo 0\n"), std::string::npos) << command << out;
    }
    std::remove(zor.c_str());
    std::remove(mac.c_str());
}
