// The scripts' voxel volumes, entry by entry: the store, the blend tables and banks, the voxel
// edits and combinations, blending and stepping, the smoothing, the closed meshes of balls, and
// the loading of ERL files (the rows, the signatures, the refusals, the meshes of real models).
#include <gtest/gtest.h>

#include "scriptlib/tests/callargs.h"

#include "io/erl.h"
#include "io/exportfile.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "procedural/volum.h"
#include "render/vertexbuffer.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_volumes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace volumes_test {

using Args = CallArgs;
std::string takeError() { return TakeCallError(); }

int init() { return script_init_volum(Args()()); }
int newVolume(int n, int rez) { return script_new_volum(Args().i(0, n).i(1, rez)()); }
int poke(int n, int x, int y, int z, int val) { return script_poke_volum(Args().i(0, n).i(1, x).i(2, y).i(3, z).i(4, val)()); }
int peek(int n, int x, int y, int z) { return script_peek_volum(Args().i(0, n).i(1, x).i(2, y).i(3, z)()); }
int interpolate(int t, int k1, int k2, float division = 1.0f) {
    return script_interpol_volum(Args().i(0, t).i(1, k1).i(2, k2).f(3, division).i(4, 0)());
}
int step(int s, int k1, int k2) { return script_interpol_volum_step1(Args().i(0, s).i(1, k1).i(2, k2).f(3, 1.0f).i(4, 0)()); }

struct Volumes : ::testing::Test {
    ZOR scene;
    ZOR* previous = nullptr;
    void SetUp() override {
        previous = ActualScene;
        ActualScene = &scene;
        ResetVolumes();
        ClearScriptRuntimeError();
    }
    void TearDown() override {
        for (int k = 0; k < scene.NbAddedObjects; k++) {
            scene.AddedObjects[k]->Free();
            delete scene.AddedObjects[k];
        }
        scene.NbAddedObjects = 0;
        ResetVolumes();
        ActualScene = previous;
        ClearScriptRuntimeError();
    }
};

TEST_F(Volumes, TablesLevelsAndTheCommonResolution) {
    init();
    for (int d = 0; d < 256; d++) {
        EXPECT_EQ(interpol[255][d], d);
        EXPECT_EQ(interpol[0][d], 0);
    }
    EXPECT_EQ(interpol[128][100], 25);
    EXPECT_EQ(interpol[128][200], 50);
    EXPECT_EQ(interpol[128][255], 64);
    script_init_volum2(Args()());
    EXPECT_EQ(interpol[128][100], 6);
    EXPECT_EQ(interpol[128][200], 12);
    EXPECT_EQ(interpol[128][255], 16);
    script_seteq_volum(Args().i(0, 15)());
    EXPECT_FLOAT_EQ(VOLUM_EQ, 15.1f);
    script_seteq_volum(Args().i(0, 0)());
    EXPECT_FLOAT_EQ(VOLUM_EQ, 0.1f);
    // The common resolution: fixed by the first volumNew, reset by volumInit.
    EXPECT_EQ(newVolume(1, 32), 0);
    EXPECT_EQ(newVolume(0, 64), -1);
    EXPECT_EQ(script_getREZ_volum(Args().i(0, 0)()), 0);
    init();
    EXPECT_EQ(newVolume(0, 64), 0);
    // volumCreate takes any resolution and leaves the common one alone.
    EXPECT_EQ(script_create_volum(Args().i(0, 2).i(1, 16).vec(2, -2, -2, -2).vec(3, 2, 2, 2)()), 0);
    EXPECT_EQ(script_getREZ_volum(Args().i(0, 2)()), 16);
    EXPECT_EQ(volum_start, 64);
    // A released volume keeps its resolution.
    script_free_volum(Args()());
    EXPECT_EQ(script_getREZ_volum(Args().i(0, 0)()), 64);
    EXPECT_EQ(peek(0, 1, 1, 1), 0);
    // Numbers outside the set, banks outside 0 to 63, resolutions out of range: -1, nothing made.
    EXPECT_EQ(newVolume(32, 8), -1);
    EXPECT_EQ(newVolume(-1, 8), -1);
    EXPECT_EQ(newVolume(0, 0), -1);
    EXPECT_EQ(newVolume(0, 100000), -1);
    EXPECT_EQ(volum_start, -1);
    EXPECT_EQ(poke(40, 0, 0, 0, 1), -1);
    EXPECT_EQ(script_store_volum(Args().i(0, 64)()), -1);
    EXPECT_EQ(script_read_volum(Args().i(0, -1)()), -1);
    EXPECT_EQ(script_create_volum(Args().i(0, 3).i(1, 600).vec(2, 0, 0, 0).vec(3, 1, 1, 1)()), -1);
}

TEST_F(Volumes, BanksShareTheirStorage) {
    init();
    newVolume(0, 8);
    poke(0, 1, 2, 3, 5);
    script_store_volum(Args().i(0, 0)());
    newVolume(0, 8);  // fresh, cleared storage; the old block stays in the bank
    EXPECT_EQ(peek(0, 1, 2, 3), 0);
    poke(0, 1, 2, 3, 9);
    script_store_volum(Args().i(0, 1)());
    script_free_volum(Args()());  // releases the live descriptors only
    script_read_volum(Args().i(0, 0)());
    EXPECT_EQ(peek(0, 1, 2, 3), 5);
    EXPECT_EQ(volum_start, 8);
    script_read_volum(Args().i(0, 1)());
    EXPECT_EQ(peek(0, 1, 2, 3), 9);
    // A bank never stored: empty descriptors, a zero table, resolution 0, level 0.
    script_read_volum(Args().i(0, 9)());
    EXPECT_EQ(script_getREZ_volum(Args().i(0, 0)()), 0);
    EXPECT_EQ(volum_start, 0);
    EXPECT_EQ(VOLUM_EQ, 0.0f);
    EXPECT_EQ(interpol[255][255], 0);
}

TEST_F(Volumes, VoxelEdits) {
    init();
    const int N = 8;
    newVolume(0, N);
    poke(0, 1, 1, 1, 300);
    EXPECT_EQ(peek(0, 1, 1, 1), 44);
    poke(0, 2, 1, 1, -1);
    EXPECT_EQ(peek(0, 2, 1, 1), 255);
    poke(0, 8, 0, 0, 7);  // outside: dropped
    EXPECT_EQ(peek(0, 8, 0, 0), 0);
    EXPECT_EQ(peek(0, -1, 0, 0), 0);
    poke(0, 2, 0, 0, 77);
    EXPECT_EQ(script_peek_volumV(Args().i(0, 0).vec(1, 2.9f, 0.5f, -0.5f)()), 77);
    script_clear_volum(Args().i(0, 0)());
    // The digital line stops before its end.
    script_line_volum(Args().i(0, 0).vec(1, 0, 0, 0).vec(2, 4, 2, 0).i(3, 1)());
    int line = 0;
    for (int z = 0; z < N; z++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) line += peek(0, x, y, z);
    EXPECT_EQ(line, 4);
    for (const int* p : {(const int[]){0, 0, 0}, (const int[]){1, 0, 0}, (const int[]){2, 1, 0}, (const int[]){3, 1, 0}})
        EXPECT_EQ(peek(0, p[0], p[1], p[2]), 1);
    script_clear_volum(Args().i(0, 0)());
    script_line_volum(Args().i(0, 0).vec(1, 3.2f, 3, 3).vec(2, 3.7f, 3, 3).i(3, 1)());
    EXPECT_EQ(peek(0, 3, 3, 3), 0);
    script_line_volum(Args().i(0, 0).vec(1, 0, 0, 0).vec(2, 1e30f, 0, 0).i(3, 1)());  // no endless walk
    // The box excludes its upper bound: the last layer of each axis stays.
    script_cube_volum(Args().i(0, 0).vec(1, 0, 0, 0).vec(2, N, N, N).i(3, 9)());
    EXPECT_EQ(peek(0, N - 2, N - 2, N - 2), 9);
    EXPECT_EQ(peek(0, N - 1, 0, 0), 0);
    EXPECT_EQ(peek(0, 0, N - 1, 0), 0);
    script_clear_volum(Args().i(0, 0)());
    script_cube_volum(Args().i(0, 0).vec(1, 2, 2, 2).vec(2, 2, 5, 5).i(3, 9)());  // a flat box: empty
    script_cube_volum(Args().i(0, 0).vec(1, -1e30f, 0, 0).vec(2, 1e30f, 1, 1).i(3, 4)());
    EXPECT_EQ(peek(0, 0, 0, 0), 4);
    EXPECT_EQ(peek(0, 2, 2, 2), 0);
    script_clear_volum(Args().i(0, 0)());
    // Balls: R 0 writes nothing, R 1 the centre alone.
    script_ball_volum(Args().i(0, 0).vec(1, 4, 4, 4).i(2, 0).i(3, 8)());
    EXPECT_EQ(peek(0, 4, 4, 4), 0);
    script_ball_volum(Args().i(0, 0).vec(1, 4, 4, 4).i(2, 1).i(3, 8)());
    int ball = 0;
    for (int z = 0; z < N; z++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) ball += peek(0, x, y, z) != 0;
    EXPECT_EQ(ball, 1);
    EXPECT_EQ(peek(0, 4, 4, 4), 8);
    // The combinations, voxel by voxel; the target may be a source.
    newVolume(1, N);
    newVolume(2, N);
    const struct {
        int (*op)(Variable*);
        int a, b, result;
    } cases[] = {
        {script_bool_add_volum, 200, 100, 255},  {script_bool_add_volum, 100, 154, 254},
        {script_bool_adds_volum, 255, 254, 254}, {script_bool_adds_volum, 0, 0, 0},
        {script_bool_sub_volum, 10, 20, 0},      {script_bool_sub_volum, 30, 20, 10},
        {script_bool_subs_volum, 7, 0, 7},       {script_bool_subs_volum, 7, 1, 0},
    };
    for (const auto& c : cases) {
        poke(1, 3, 3, 3, c.a);
        poke(2, 3, 3, 3, c.b);
        EXPECT_EQ(c.op(Args().i(0, 0).i(1, 1).i(2, 2)()), 0);
        EXPECT_EQ(peek(0, 3, 3, 3), c.result) << c.a << " " << c.b;
    }
    script_bool_add_volum(Args().i(0, 1).i(1, 1).i(2, 2)());
    EXPECT_EQ(peek(1, 3, 3, 3), 7 + 1);
    // A source of another resolution is refused; a volume without storage ignores it all.
    script_create_volum(Args().i(0, 3).i(1, 4).vec(2, 0, 0, 0).vec(3, 1, 1, 1)());
    EXPECT_EQ(script_bool_add_volum(Args().i(0, 0).i(1, 1).i(2, 3)()), -1);
    EXPECT_EQ(peek(0, 3, 3, 3), 0);  // as the last combination left it
    EXPECT_EQ(script_bool_add_volum(Args().i(0, 5).i(1, 1).i(2, 2)()), 0);
}

TEST_F(Volumes, BlendingSteppingAndSmoothing) {
    init();
    const int N = 12;
    // No storage: the error, -1.
    EXPECT_EQ(interpolate(10, 0, 1), -1);
    EXPECT_EQ(takeError(), "Parameters not initialized.");
    newVolume(0, N);
    newVolume(1, N);
    // Stepping without a working grid started: -1.
    buferls.reset();
    EXPECT_EQ(step(4, 0, 1), -1);
    // 10 toward 0 by 4: 6, 2, 0, then still; the call that arrives returns 1, the next 0.
    poke(0, 5, 5, 5, 10);
    EXPECT_EQ(step(0, 0, 1), 1);
    EXPECT_EQ(volum_stepmax, 10);
    const size_t at = 5 + N * (5 + N * 5);
    const int expect[] = {6, 2, 0, 0};
    const int results[] = {1, 1, 1, 0};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(step(4, 0, 1), results[k]);
        ASSERT_TRUE(buferls);
        EXPECT_EQ((*buferls)[at], expect[k]);
    }
    EXPECT_EQ(volum_step, 16);
    EXPECT_EQ(step(255, 0, 1), 0);
    // The blend of one voxel: 0 toward 200 at 128 is 50; 200 toward 0 is 49 (the square law).
    EXPECT_EQ(VolumeBlend(0, 200, 128), 50);
    EXPECT_EQ(VolumeBlend(200, 0, 128), 49);
    EXPECT_EQ(VolumeBlend(17, 200, 0), 17);
    EXPECT_EQ(VolumeBlend(17, 200, 255), 200);
    EXPECT_EQ(VolumeBlend(230, 3, 255), 3);
    EXPECT_EQ(interpolate(128, 0, 1), 0);
    EXPECT_FALSE(buferls);  // released after the blend
    // t 0 and 255 give the sources' own meshes and boxes; t out of range is clamped.
    script_clear_volum(Args().i(0, 0)());
    script_clear_volum(Args().i(0, 1)());
    script_ball_volum(Args().i(0, 0).vec(1, 6, 6, 6).i(2, 4).i(3, 255)());
    script_ball_volum(Args().i(0, 1).vec(1, 6, 6, 6).i(2, 2).i(3, 255)());
    script_setmax_volum(Args().i(0, 1).f(1, 3).f(2, 3).f(3, 3)());
    auto meshOf = [&](int t, int k1, int k2) {
        interpolate(t, k1, k2);
        return std::make_pair(VOLUM.Object.nVertices, VOLUM_COO.x);
    };
    EXPECT_EQ(meshOf(0, 0, 1), meshOf(0, 0, 0));
    EXPECT_EQ(meshOf(255, 0, 1), meshOf(255, 1, 1));
    EXPECT_EQ(meshOf(-40, 0, 1), meshOf(0, 0, 0));
    EXPECT_EQ(meshOf(900, 0, 1), meshOf(255, 1, 1));
    ASSERT_NE(VB_VOLUM, nullptr);
    EXPECT_EQ(VB_VOLUM->nVertices, VOLUM.Object.nVertices);
    // The uploaded copy stands where the mesh does; a later placement moves only the drawn mesh.
    const int first = script_upload_volum(Args().i(0, 3).i(1, 7)());
    const int second = script_upload_volum(Args().i(0, 3).i(1, 7)());
    ASSERT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(scene.AddedObjects[0]->Faces[0].nT2, 7);
    script_volum_xyz(Args().f(0, 9).f(1, 9).f(2, 9)());
    EXPECT_NE(scene.AddedObjects[0]->Coo.x, 9.0f);
    // One voxel of 255 far from the faces smooths to 24, its six neighbours to 3.
    script_clear_volum(Args().i(0, 0)());
    poke(0, 6, 6, 6, 255);
    script_smooth_volum(Args().i(0, 0)());
    EXPECT_EQ(peek(0, 6, 6, 6), 24);
    for (const int* d : {(const int[]){1, 0, 0}, (const int[]){-1, 0, 0}, (const int[]){0, 1, 0}, (const int[]){0, -1, 0},
                         (const int[]){0, 0, 1}, (const int[]){0, 0, -1}})
        EXPECT_EQ(peek(0, 6 + d[0], 6 + d[1], 6 + d[2]), 3);
    // A grid smaller than the kernel: clipped on both sides, the result symmetric.
    std::vector<unsigned char> small(125, 0);
    small[2 + 5 * (2 + 5 * 2)] = 255;
    const std::vector<unsigned char> s = SmoothVolum(5, small.data());
    for (int z = 0; z < 5; z++)
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++) EXPECT_EQ(s[x + 5 * (y + 5 * z)], s[(4 - x) + 5 * ((4 - y) + 5 * (4 - z))]);
    EXPECT_EQ(s[62], 24);
}

// Seeded random balls give closed meshes.
TEST_F(Volumes, BallsGiveClosedMeshes) {
    std::mt19937 random(139);
    for (int run = 0; run < 12; run++) {
        init();
        // Balls inside the cells the mesher covers, smoothing's reach included.
        const int N = 32;
        newVolume(0, N);
        const int balls = 1 + (int)(random() % 4);
        for (int b = 0; b < balls; b++) {
            const float c[3] = {(float)(11 + random() % 10), (float)(11 + random() % 10), (float)(11 + random() % 10)};
            script_ball_volum(Args().i(0, 0).vec(1, c[0], c[1], c[2]).i(2, 2 + (int)(random() % 5)).i(3, 255)());
        }
        if (run % 2) script_smooth_volum(Args().i(0, 0)());
        ASSERT_EQ(interpolate(255, 0, 0, 1.0f + (float)(run % 3)), 0);
        CObject3D& m = VOLUM.Object;
        ASSERT_GT(m.nFaces, 0) << run;
        EXPECT_TRUE(cgalmesh::ClosedByPosition(&m)) << run;
        EXPECT_FALSE(cgalmesh::HasNaN(&m)) << run;
    }
}

// An ERL file of resolution R with the given rays (x, y, crossings), the others empty.
struct Ray {
    int x, y;
    std::vector<int> depths;
};
std::string erlFile(const char* magic, int R, const std::vector<Ray>& rays, float lo = -1, float hi = 1) {
    std::string b(magic, 13);
    auto i32 = [&](int32_t v) { b.append((const char*)&v, 4); };
    auto f32 = [&](float v) { b.append((const char*)&v, 4); };
    auto u16 = [&](int v) {
        b += (char)(v & 0xFF);
        b += (char)((v >> 8) & 0xFF);
    };
    i32(R);
    for (int k = 0; k < 3; k++) f32(lo);
    for (int k = 0; k < 3; k++) f32(hi);
    for (int x = 0; x < R; x++)
        for (int y = 0; y < R; y++) {
            const Ray* r = nullptr;
            for (const Ray& q : rays)
                if (q.x == x && q.y == y) r = &q;
            const int n = r ? (int)r->depths.size() : 0;
            u16(n);
            // Colours in versions 1.0 and 1.2 alone (any other signature reads depths only).
            const bool v10 = std::memcmp(magic, ERL_MAGIC_10, 13) == 0, v12 = std::memcmp(magic, ERL_MAGIC_12, 13) == 0;
            for (int k = 0; k < n; k++) {
                u16(r->depths[(size_t)k]);
                if (v10 || v12) u16(0xABC);
                if (v10 && k == 0) b += (char)0;
            }
        }
    return b;
}

// The file with another resolution in its header (its rows as they were).
std::string withResolution(std::string f, int32_t R) {
    std::memcpy(&f[13], &R, 4);
    return f;
}

int loadInside(ZOR& scene, int n, const std::string& bytes, const char* name = "v.erl") {
    scene.DeleteInsideFile(name);
    scene.SavingInsideFile(name, bytes.data(), (int)bytes.size());
    return script_load_volum(Args().i(0, n).s(1, name)());
}

TEST_F(Volumes, LoadingRowsSignaturesAndRefusals) {
    init();
    // Each layout: the pairs (3, 7) and, at 64, (10, 65535); a single crossing fills nothing.
    for (const char* magic : {ERL_MAGIC_10, ERL_MAGIC_11, ERL_MAGIC_12, "SOMETHINGELSE"}) {
        for (int R : {16, 64}) {
            init();
            const std::vector<Ray> rays = {{2, 3, {3, 7}}, {5, 5, {10, 65535}}, {8, 1, {4}}};
            ASSERT_EQ(loadInside(scene, 0, erlFile(std::strcmp(magic, "SOMETHINGELSE") ? magic : "ERLv9.9(c)QVX", R, rays)), 0)
                << magic << " " << R;
            std::vector<unsigned char> solid((size_t)R * R * R, 0);
            for (int z = 3; z < 7; z++) solid[2 + R * (3 + R * z)] = 255;
            for (int z = 10; z < std::min(R - 1, 65535); z++) solid[5 + R * (5 + R * z)] = 255;
            const std::vector<unsigned char> expect = SmoothVolum(R, solid.data());
            ASSERT_TRUE(erls[0].data);
            EXPECT_EQ(*erls[0].data, expect) << magic << " " << R;
            EXPECT_EQ(volum_start, R);
            EXPECT_EQ(erls[0].mini.x, -1.0f);
            // The file's box (-1 to 1) has its R rays 1/(R - 1) apart: the volume's box holds R
            // samples 1/R apart.
            EXPECT_FLOAT_EQ(erls[0].maxi.z, -1.0f + 2.0f * (float)R / (float)(R - 1));
        }
    }
    // A file of 32 fixes the common resolution: volumNew of 64 is refused, 32 accepted; a second
    // file of another resolution is refused without a message.
    init();
    ASSERT_EQ(loadInside(scene, 1, erlFile(ERL_MAGIC_12, 32, {})), 0);
    EXPECT_EQ(newVolume(0, 64), -1);
    EXPECT_EQ(newVolume(0, 32), 0);
    EXPECT_EQ(loadInside(scene, 2, erlFile(ERL_MAGIC_12, 16, {})), -1);
    EXPECT_EQ(takeError(), "");
    EXPECT_EQ(loadInside(scene, 2, erlFile(ERL_MAGIC_12, 32, {{1, 1, {2, 9}}})), 0);
    // Damaged files change nothing: shorter than the rows, a ray over 2,048 crossings, a
    // resolution of 0 or past the limit, a header cut short.
    init();
    newVolume(3, 16);
    poke(3, 1, 1, 1, 99);
    const std::string whole = erlFile(ERL_MAGIC_12, 16, {{1, 1, {2, 9}}});
    std::vector<int> many(2049);
    for (int k = 0; k < 2049; k++) many[(size_t)k] = k % 16;
    std::vector<int> most(2048, 3);
    const std::string refused[] = {
        whole.substr(0, whole.size() - 1),
        erlFile(ERL_MAGIC_12, 16, {{0, 0, many}}),
        erlFile(ERL_MAGIC_12, 0, {}),
        withResolution(erlFile(ERL_MAGIC_12, 1, {}), 100000),
        erlFile(ERL_MAGIC_12, -5, {}),
        whole.substr(0, 30),
    };
    for (const std::string& f : refused) {
        EXPECT_EQ(loadInside(scene, 3, f), -1) << f.size();
        EXPECT_EQ(peek(3, 1, 1, 1), 99);
        EXPECT_EQ(volum_start, 16);
    }
    EXPECT_EQ(loadInside(scene, 3, erlFile(ERL_MAGIC_12, 16, {{0, 0, most}})), 0);
    EXPECT_EQ(loadInside(scene, 40, whole), -1);
    // A missing file of the scene's folder: the message with its path.
    char kept[sizeof str_directory_zor];
    std::memcpy(kept, str_directory_zor, sizeof kept);
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", KESTOMAR_TEST_SCRATCH);
    EXPECT_EQ(script_load_volum(Args().i(0, 0).s(1, "no such volume.erl")()), -1);
    EXPECT_NE(takeError().find("no such volume.erl not found."), std::string::npos);
    std::memcpy(str_directory_zor, kept, sizeof kept);
}

// Random damage to a file read by both callers of the one row reader: never a crash, and a read
// that passes gives a volume of the file's resolution.
TEST_F(Volumes, ShapelessFilesAreRefusedByBothReaders) {
    std::mt19937 random(76);
    const std::string base = erlFile(ERL_MAGIC_12, 12, {{1, 1, {2, 9}}, {3, 4, {1, 5, 6, 11}}, {7, 7, {0, 65535}}});
    const std::string path = std::string(::testing::TempDir()) + "fuzz_" + std::to_string(getpid()) + ".erl";
    for (int run = 0; run < 300; run++) {
        std::string f = base;
        const int edits = 1 + (int)(random() % 6);
        for (int e = 0; e < edits; e++) {
            const size_t at = random() % f.size();
            switch (random() % 3) {
            case 0: f[at] = (char)random(); break;
            case 1: f.erase(at, 1 + random() % 8); break;
            default: f.insert(at, std::string(1 + random() % 8, (char)random())); break;
            }
            if (f.empty()) f = "E";
        }
        init();
        if (loadInside(scene, 0, f) == 0) {
            EXPECT_EQ(erls[0].data->size(), (size_t)volum_start * volum_start * volum_start);
        }
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
        if (CObject3D* o = LOAD_ERL(path.c_str())) {
            EXPECT_FALSE(cgalmesh::HasNaN(o));
            o->Free();
            delete o;
        }
    }
    std::remove(path.c_str());
    Scene.Clean();  // the colour textures the reader made
}

}  // namespace volumes_test
