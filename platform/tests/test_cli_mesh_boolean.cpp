#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "scene/stream/datacontainer.h"

namespace {

using cli_test::run;

// A unit box with outward faces, placed by its position Coo (the command works in world positions).
void writeBox(const std::string& path, float x, float y, float z)
{
    CObject3D* o = fixtures::cube();
    o->InverseOrientation(0);
    o->Coo.Init(x, y, z);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    CDataContainer c;
    o->store(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.getData(), 1, (size_t)c.getLength(), f);
    std::fclose(f);
    fixtures::destroy(o);
}

double volumeOf(const std::string& path, int* open)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::vector<char> bytes;
    int ch;
    while ((ch = std::getc(f)) != EOF) bytes.push_back((char)ch);
    std::fclose(f);
    CDataReader r;
    r.get(bytes.data(), (int)bytes.size());
    CObject3D o;
    if (!o.read(&r)) return -1;
    int closed = 0;
    o.CountEdgesD(open, &closed);
    const double v = shapecheck::volume(&o);
    o.Free();
    return v;
}

}  // namespace

TEST(CliMeshBoolean, CombinesStoredRecords)
{
    writeBox("bool_a.rec", 0, 0, 0);
    writeBox("bool_b.rec", 0.5f, 0.25f, 0.125f);
    struct Case {
        const char* op;
        double volume;
    } cases[] = {{"union", 2 - 0.5 * 0.75 * 0.875}, {"intersect", 0.5 * 0.75 * 0.875}, {"subtract", 1 - 0.5 * 0.75 * 0.875}};
    for (const Case& c : cases) {
        std::remove("bool_out.rec");
        std::string out;
        ASSERT_EQ(run({"mesh", "boolean", c.op, "bool_a.rec", "bool_b.rec", "bool_out.rec"}, &out), 0) << c.op;
        EXPECT_EQ(out, "");
        int open = -1;
        EXPECT_NEAR(volumeOf("bool_out.rec", &open), c.volume, 1e-4) << c.op;
        EXPECT_EQ(open, 0) << c.op;
    }
}

// Apart operands: the union keeps both and the difference the first; only the intersection is
// empty, which prints "empty" and writes nothing.
TEST(CliMeshBoolean, ApartOperandsPrintEmptyAndWriteNothing)
{
    writeBox("bool_a.rec", 0, 0, 0);
    writeBox("bool_far.rec", 5, 0, 0);
    const std::pair<const char*, double> kept[] = {{"union", 2.0}, {"subtract", 1.0}};
    for (const auto& c : kept) {
        std::remove("bool_out.rec");
        std::string out;
        ASSERT_EQ(run({"mesh", "boolean", c.first, "bool_a.rec", "bool_far.rec", "bool_out.rec"}, &out), 0) << c.first;
        EXPECT_EQ(out, "");
        int open = -1;
        EXPECT_NEAR(volumeOf("bool_out.rec", &open), c.second, 1e-5) << c.first;
        EXPECT_EQ(open, 0) << c.first;
    }
    std::remove("bool_none.rec");
    std::string out;
    EXPECT_EQ(run({"mesh", "boolean", "intersect", "bool_a.rec", "bool_far.rec", "bool_none.rec"}, &out), 0);
    EXPECT_EQ(out, "empty\n");
    EXPECT_EQ(std::fopen("bool_none.rec", "rb"), nullptr);
    EXPECT_EQ(run({"mesh", "boolean", "xor", "bool_a.rec", "bool_far.rec", "bool_none.rec"}), 2);
    EXPECT_EQ(run({"mesh", "boolean", "union", "bool_a.rec", "missing.rec", "bool_none.rec"}), 1);
}

// A skeleton of bones pushed into each other, united with a moved copy: no closed result exists
// (before, the result was written with 392 open edges and no word). Refused, naming two faces
// that cross, and nothing is written.
TEST(CliMeshBoolean, AnObjectWhoseFacesCrossIsRefused)
{
    CObject3D* o = cgalmesh::Load("bones");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(cli_write_record(o, "bones_a.rec", "test"));
    CVector mn, mx;
    StokBox(o, mn, mx);
    o->Coo.Init((mx.x - mn.x) / 7, (mx.y - mn.y) / 11, (mx.z - mn.z) / 9);
    ASSERT_TRUE(cli_write_record(o, "bones_b.rec", "test"));
    cgalmesh::Release(o);
    std::remove("bones_out.rec");
    std::string out, err;
    EXPECT_EQ(run({"mesh", "boolean", "union", "bones_a.rec", "bones_b.rec", "bones_out.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("kestomar mesh boolean: the faces of the first object cross each other (faces "), std::string::npos)
        << err;
    EXPECT_EQ(std::fopen("bones_out.rec", "rb"), nullptr);
    for (const char* f : {"bones_a.rec", "bones_b.rec"}) std::remove(f);
}
