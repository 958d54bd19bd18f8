// Brush images and the brush tool's queries.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "../../mesh/tests/scratchdatafolder.h"

#include "core/log.h"
#include "image/dispatch.h"
#include "image/png.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace mfix;

namespace {

void writePng(const std::string& path, int w, int h, bool grey, unsigned char v)
{
    std::vector<unsigned char> px((size_t)w * h * (grey ? 1 : 4), v);
    if (!grey)
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    IMAGE_DATAS im{px.data(), w, h, grey ? 0 : 1, grey ? 1 : 0};
    SAVE_PNG(path.c_str(), &im, 0);
}

// One object holding a quad in the plane y = h for every height, face pairs in order.
CObject3D* quads(const std::vector<float>& heights)
{
    CObject3D* all = nullptr;
    for (float h : heights) {
        CObject3D* q = new CObject3D;
        q->Quad(vmake(-1, h, -1), vmake(1, h, -1), vmake(1, h, 1), vmake(-1, h, 1));
        for (int i = 0; i < q->nVertices; i++) q->Vertices[i].Stok = q->Vertices[i].Calc;
        placed(q);
        if (!all) {
            all = q;
        } else {
            all->Add(q);
            release(q);
        }
    }
    return placed(all);
}

}  // namespace

TEST(Brushes, FolderOrderImagesAndBadFiles)
{
    char cwd[1024];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
    mkdir("Brushes", 0755);
    writePng("Brushes/b.png", 8, 4, false, 200);
    writePng("Brushes/a.PNG", 6, 6, true, 77);
    writePng("Brushes/B2.png", 3, 3, false, 0);
    FILE* f = std::fopen("Brushes/c.txt", "w");
    std::fputs("not a brush", f);
    std::fclose(f);
    f = std::fopen("Brushes/z.png", "w");
    std::fputs("not a picture", f);
    std::fclose(f);

    FreeBrushes();
    LoadBrushes();
    ASSERT_EQ(nBrushes, 4);
    const char* order[4] = {"B2.png", "a.PNG", "b.png", "z.png"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(std::string(Brushes[i].path), std::string(cwd) + "/Brushes/" + order[i]);
    EXPECT_EQ(selectedBrushes, 0);
    ASSERT_TRUE(Brushes[0].rgba);
    EXPECT_EQ(Brushes[0].grey[0], 0);

    Brushes[1].load();
    ASSERT_TRUE(Brushes[1].rgba);
    EXPECT_EQ(Brushes[1].width, 6);
    for (int k = 0; k < 4; k++) EXPECT_EQ(Brushes[1].rgba[4 * 35 + k], 77) << "grey PNG: alpha too";
    Brushes[2].load();
    const unsigned char* first = Brushes[2].rgba;
    Brushes[2].load();
    EXPECT_EQ(Brushes[2].rgba, first) << "read once";
    EXPECT_EQ(Brushes[2].grey[31], 200);
    Brushes[3].load();
    EXPECT_EQ(Brushes[3].rgba, nullptr) << "unreadable brush stays unloaded";

    LoadBrushes();  // a second call appends
    EXPECT_EQ(nBrushes, 8);
    FreeBrushes();
    EXPECT_EQ(nBrushes, 0);
}

// The brush tool asks for brushes every frame while it has none: the folder is listed again only
// when it changed (or appeared), and a file added later is found on the next ask.
TEST(Brushes, AnEmptyFolderIsListedOnlyWhenItChanges)
{
    const testsupport::ScratchDataFolder data("brushesempty");
    ASSERT_TRUE(data.made());
    const std::string folder = data.path("Brushes");
    FreeBrushes();

    // No folder: one listing, then none while it stays missing.
    const int start = BrushFolderScans();
    for (int frame = 0; frame < 100; frame++) LoadBrushesWhenChanged();
    EXPECT_EQ(BrushFolderScans() - start, 1);

    // The folder appears, empty (its time set an hour back, as a folder made long ago).
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::SetAnHourBack(folder));
    for (int frame = 0; frame < 100; frame++) LoadBrushesWhenChanged();
    EXPECT_EQ(BrushFolderScans() - start, 2);
    EXPECT_EQ(nBrushes, 0);

    // A brush added: found on the next ask.
    writePng(folder + "/late.png", 4, 4, true, 9);
    LoadBrushesWhenChanged();
    EXPECT_EQ(BrushFolderScans() - start, 3);
    ASSERT_EQ(nBrushes, 1);
    EXPECT_EQ(std::string(Brushes[0].path), folder + "/late.png");
    ASSERT_TRUE(Brushes[0].grey);
    EXPECT_EQ(Brushes[0].grey[0], 9);
    FreeBrushes();
}

TEST(BrushQueries, FacesBehindTaggedFaces)
{
    // Faces 0-1 at y = 0, then quads at y = 1, 2, 3 tagged: behind three it is tagged.
    for (int tagged : {2, 3}) {
        std::vector<float> h{0};
        for (int k = 1; k <= tagged; k++) h.push_back((float)k);
        CObject3D* o = quads(h);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = j >= 2;
        CVector p = vmake(0, 0, 0), dir = vmake(0, 1, 0);
        SingleOccurent(o, p, dir, 0);
        EXPECT_EQ(o->Faces[0].tag, tagged >= 3 ? 1 : 0);
        EXPECT_EQ(o->Faces[1].tag, tagged >= 3 ? 1 : 0);
        EXPECT_EQ(o->Vertices[0].tag, tagged >= 3 ? 1 : 0);
        EXPECT_EQ(o->Vertices[o->nVertices - 1].tag, 1);
        release(o);
    }
}

TEST(BrushQueries, SpheresGrowOutwardFromTheSeed)
{
    // A grid and a far quad: growth from the grid's middle reaches the grid, not the quad.
    CObject3D* o = new CObject3D;
    o->FlatGrid(4, 4, 8);
    CObject3D* far = quads({0});
    for (int i = 0; i < far->nVertices; i++) far->Vertices[i].Stok = vadd(far->Vertices[i].Stok, vmake(20, 0, 0));
    o->Add(far);
    release(far);
    placed(o);
    const int grid = o->nFaces - 2;
    for (int pass = 0; pass < 2; pass++) {
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        const int seed = grid / 2 + 4;
        if (pass == 1) o->Faces[seed].tag = 1;  // a tagged seed reaches nothing
        DissociateFacesSpheres(o, seed, 1);
        for (int j = 0; j < grid; j++) EXPECT_EQ(o->Faces[j].tag, pass == 0 ? (j == seed ? 0 : 0) : 1) << j;
        EXPECT_EQ(o->Faces[grid].tag, 1);
        EXPECT_EQ(o->Faces[grid + 1].tag, 1);
        EXPECT_EQ(o->Vertices[o->nVertices - 1].tag, 1);
        if (pass == 0) {
            EXPECT_EQ(o->Vertices[0].tag, 0);
        }
    }
    release(o);
}

TEST(BrushQueries, DistanceAlongALine)
{
    CObject3D* c = cube(1);
    const CVector one = vmake(1, 1, 1), none = vmake(0, 0, 0);
    EXPECT_NEAR(GetDistanceReplicateMax(vmake(0, 0, 0), c, none, vmake(0, 1, 0), none, one), 100.5f, 1e-3f);
    EXPECT_NEAR(GetDistanceReplicateMax(vmake(0, 0, 0), c, vmake(0, 3, 0), vmake(0, 1, 0), vmake(0, 45, 0), vmake(2, 2, 2)),
                104.0f, 1e-3f);
    EXPECT_EQ(GetDistanceReplicateMax(vmake(5, 0, 0), c, none, vmake(0, 1, 0), none, one), 0.0f);
    release(c);
}

TEST(BrushQueries, SphereGrowthMatchesEveryPassRetesting)
{
    // The growth retests only the faces reached in the pass before; the reference below retests
    // every reached face in every pass, as the tool's description reads.
    std::mt19937 rng(4);
    for (int r = 0; r < 6; r++) {
        CObject3D* o = r % 2 ? sphere(1, 10 + r) : torus(1, 0.4f, 8 + r);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = rng() % 7 == 0;
        const int seed = (int)(rng() % (unsigned)o->nFaces);
        std::vector<int> tags0;
        for (int j = 0; j < o->nFaces; j++) tags0.push_back(o->Faces[j].tag);
        DissociateFacesSpheres(o, seed, 1);
        std::vector<int> got;
        for (int j = 0; j < o->nFaces; j++) got.push_back(o->Faces[j].tag3);

        // Reference without y windows (every window covers all candidates when widened).
        std::vector<int> mark((size_t)o->nFaces, 0);
        auto centre = [&](int j) {
            const CFace& f = o->Faces[j];
            return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
        };
        const CVector S = centre(seed);
        mark[(size_t)seed] = 1;
        for (bool changed = true; changed;) {
            changed = false;
            for (int k = 0; k < o->nFaces; k++) {
                if (tags0[(size_t)k] || mark[(size_t)k] != 1) continue;
                const CVector ck = centre(k);
                const float rk = std::sqrt(vdist2(o->Faces[k].p0->Stok, ck)), dk = vdist2(ck, S);
                for (int m = 0; m < o->nFaces; m++) {
                    if (tags0[(size_t)m] || mark[(size_t)m] != 0) continue;
                    const CVector cm = centre(m);
                    if (dk < vdist2(cm, S) && std::sqrt(vdist2(ck, cm)) < rk + std::sqrt(vdist2(o->Faces[m].p0->Stok, cm))) {
                        mark[(size_t)m] = 2;
                        changed = true;
                    }
                }
            }
            for (int& m : mark)
                if (m) m = 1;
        }
        // The tool's y windows may only narrow the reach, never widen it.
        for (int j = 0; j < o->nFaces; j++) {
            if (got[(size_t)j]) {
                EXPECT_TRUE(mark[(size_t)j]) << j;
            }
        }
        release(o);
    }
}

// The hidden-face test through the grid across the direction tags the faces the walk over every
// face tagged (faces found hidden hiding the later ones too), on real meshes, random taggings and
// directions.
TEST(BrushQueries, HiddenFacesMatchTheWalkOverEveryFace)
{
    // Each face asks only the faces whose bounding sphere comes within reach of its line: the
    // others cannot meet its segment (the reach leaves room for the rounding of the segment's end
    // and of the hit test), and asking every face made the walk most of the test's time.
    auto walk = [](CObject3D* o, CVector direction) {
        const double d[3] = {direction.x, direction.y, direction.z};
        const double a[3] = {std::fabs(d[0]) < 0.9 ? 1.0 : 0.0, std::fabs(d[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        double e1[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
        const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        for (double& x : e1) x /= l1;
        const double e2[3] = {d[1] * e1[2] - d[2] * e1[1], d[2] * e1[0] - d[0] * e1[2], d[0] * e1[1] - d[1] * e1[0]};
        auto across = [&](const double p[3]) {
            return std::make_pair(p[0] * e1[0] + p[1] * e1[1] + p[2] * e1[2], p[0] * e2[0] + p[1] * e2[1] + p[2] * e2[2]);
        };
        double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30}, far = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const double p[3] = {o->Vertices[v].Calc.x, o->Vertices[v].Calc.y, o->Vertices[v].Calc.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
                far = std::max(far, std::fabs(p[k]));
            }
        }
        const double diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) + (hi[2] - lo[2]) * (hi[2] - lo[2]));
        const double margin = 1e-3 * diagonal + 1e-4 * (far + 100);
        struct Ball {
            double u, w, r;
            int face;
        };
        std::vector<Ball> balls;
        double reach = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& g = o->Faces[j];
            const CVector* c[3] = {&g.p0->Calc, &g.p1->Calc, &g.p2->Calc};
            const double m[3] = {(c[0]->x + c[1]->x + c[2]->x) / 3, (c[0]->y + c[1]->y + c[2]->y) / 3, (c[0]->z + c[1]->z + c[2]->z) / 3};
            double r = 0;
            for (const CVector* q : c)
                r = std::max(r, std::sqrt((q->x - m[0]) * (q->x - m[0]) + (q->y - m[1]) * (q->y - m[1]) + (q->z - m[2]) * (q->z - m[2])));
            const auto uw = across(m);
            balls.push_back({uw.first, uw.second, r + margin, j});
            reach = std::max(reach, r + margin);
        }
        std::sort(balls.begin(), balls.end(), [](const Ball& x, const Ball& y) { return x.u < y.u; });
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag != 0) continue;
            CVector c = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
            CVector s = vadd(c, vscale(direction, 100));
            const double p[3] = {c.x, c.y, c.z};
            const auto uw = across(p);
            auto b = std::lower_bound(balls.begin(), balls.end(), uw.first - reach, [](const Ball& x, double u) { return x.u < u; });
            int count = 0;
            for (; b != balls.end() && b->u <= uw.first + reach && count < 3; ++b) {
                const int j = b->face;
                if ((b->u - uw.first) * (b->u - uw.first) + (b->w - uw.second) * (b->w - uw.second) > b->r * b->r) continue;
                if (j != i && o->Faces[j].tag != 0 && o->IntersectFace(s, c, &o->Faces[j])) count++;
            }
            if (count >= 3) f.tag = 1;
        }
    };
    std::mt19937 rng(5);
    for (const char* name : {"knot1", "elephant"}) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_TRUE(o);
        for (int round = 0; round < 2; round++) {
            std::uniform_real_distribution<float> u(-1, 1);
            CVector d = vmake(u(rng), u(rng), u(rng));
            d.Normalise();
            std::vector<int> tags((size_t)o->nFaces);
            for (int j = 0; j < o->nFaces; j++) tags[(size_t)j] = rng() % 3 == 0 ? 0 : 1;
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = tags[(size_t)j];
            walk(o, d);
            std::vector<int> want((size_t)o->nFaces);
            for (int j = 0; j < o->nFaces; j++) want[(size_t)j] = o->Faces[j].tag;
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = tags[(size_t)j];
            CVector p = vmake(0, 0, 0);
            SingleOccurent(o, p, d, 0);
            int hidden = 0;
            for (int j = 0; j < o->nFaces; j++) {
                ASSERT_EQ(o->Faces[j].tag, want[(size_t)j]) << name << " " << round << " " << j;
                hidden += want[(size_t)j] != tags[(size_t)j];
            }
            EXPECT_GT(hidden, 0) << name << " " << round;
        }
        cgalmesh::Release(o);
    }
}
