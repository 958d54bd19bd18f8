// The mesh-modelling commands that keep a sound mesh sound, run as the frame runs them on every
// OFF mesh of libcgal-demo's data (scans, CAD parts, meshes with holes and voids), checked by
// properties: finite positions and normals, three distinct corners on every face, no face without
// area on a mesh that had none, a closed mesh closed by position with its volume (within what the
// command allows) enclosed on the outside, and a command that answers with a message leaves the
// mesh as it was. Under the sanitizers, the meshes of up to 3,000 faces.
#include "editor/tests/meshcommandtests.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/shapecheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace meshsweep {

using namespace memoryscene;
using namespace meshcommandtests;

// How a command is set up: on the whole object or on a patch of selected faces.
enum Setup { WHOLE, FACES };

struct Command {
    int id;
    const char* name;
    // How far the volume of a closed mesh may move, as a part of it; -1: not kept (a smoothing),
    // only still positive and closed.
    double volume;
    Setup setup = WHOLE;
    // The volume is checked on meshes of at least this many faces (a reduction of a cube to a
    // tetrahedron keeps no volume).
    int volumeFrom = 0;
    // How far the command may move the surface, in object units: the volume may move besides by
    // up to that times the area (a rebuild joins the points within that distance).
    double reach = 0;
};

const Command COMMANDS[] = {
    {40085, "Optimize", 1e-3},
    {16062, "Coplanars", 1e-3},
    {16608, "Triangles", 1e-3},
    {40153, "Linear", 1e-3},
    {263, "Linear Approx", 1e-3},
    {265, "Linear Mesh", 1e-3},
    {297, "Reduce", 0.05, WHOLE, 1000},
    {16815, "Reduce Plus", 0.05, WHOLE, 1000},
    {15729, "Reduce More", 0.05, WHOLE, 1000},
    {15836, "Reduce More Aggressive", 0.05, WHOLE, 1000},
    {16093, "Reduce with Edges", 0.05, WHOLE, 1000},
    {16816, "Reduce with Edges Plus", 0.05, WHOLE, 1000},
    {16045, "Reduce with Edges More", 0.05, WHOLE, 1000},
    {40151, "Tesselate", 1e-3},
    {15861, "Tesselate 2x", 1e-3},
    {57009, "Tesselate Faces", 1e-3, FACES},
    {57011, "Quick Nurbs", -1},
    {57013, "Quick Nurbs Simple", -1},
    {246, "Flip /x", 1e-3},
    {247, "Flip /y", 1e-3},
    {248, "Flip /z", 1e-3},
    {16266, "Flip Basic /x", 1e-3},
    {57105, "Buggy Faces for Degenerated", 1e-3},
    {305, "Rebuild", 0.05},
    {302, "Degenerated Face Elimination", 1e-3},
    // Join the points within 0.00316 at a seventh, a fifteenth, a fiftieth of the size.
    {304, "OEF Normal", 0, WHOLE, 0, 7 * 0.0031623},
    {315, "OEF Large", 0, WHOLE, 0, 15 * 0.0031623},
    {316, "OEF Extra Large", 0, WHOLE, 0, 50 * 0.0031623},
    // Cuts the edges back by up to 0.4.
    {519, "Bevel 0.4", 0, WHOLE, 0, 0.4},
};

// What a check compares: the positions (to the bit) and the corners, kept as they were (a digest
// of them, a byte at a time, was a tenth of a cheap row's time).
struct Shape {
    std::vector<CVector> positions;
    std::vector<int> corners;
};

Shape shapeOf(const CObject3D* o)
{
    Shape s;
    s.positions.resize((size_t)std::max(o->nVertices, 0));
    for (size_t v = 0; v < s.positions.size(); v++) s.positions[v] = o->Vertices[v].Stok;
    s.corners.reserve(3 * (size_t)std::max(o->nFaces, 0));
    for (int f = 0; f < o->nFaces; f++) s.corners.insert(s.corners.end(), {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
    return s;
}

bool sameShape(const CObject3D* o, const Shape& s)
{
    if ((size_t)std::max(o->nVertices, 0) != s.positions.size() || 3 * (size_t)std::max(o->nFaces, 0) != s.corners.size())
        return false;
    for (size_t v = 0; v < s.positions.size(); v++)
        if (std::memcmp(&o->Vertices[v].Stok, &s.positions[v], sizeof(CVector)) != 0) return false;
    for (int f = 0; f < o->nFaces; f++) {
        const int c[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
        if (std::memcmp(c, &s.corners[3 * (size_t)f], sizeof c) != 0) return false;
    }
    return true;
}

::testing::AssertionResult finite(const CObject3D* o)
{
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        const CVector& n = o->Vertices[v].Norm;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(n.x) ||
            !std::isfinite(n.y) || !std::isfinite(n.z))
            return ::testing::AssertionFailure() << "vertex " << v << " is not finite";
    }
    return ::testing::AssertionSuccess();
}

// A patch of about a twentieth of the faces around face 0, selected.
void selectPatch(CObject3D* o)
{
    auto centre = [o](int f) {
        const CFace& F = o->Faces[f];
        const CVector &a = o->Vertices[F.v0].Stok, &b = o->Vertices[F.v1].Stok, &c = o->Vertices[F.v2].Stok;
        return vmake((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    };
    const CVector c0 = centre(0);
    std::vector<std::pair<float, int>> by;
    for (int f = 0; f < o->nFaces; f++) by.emplace_back(vdist2(centre(f), c0), f);
    std::sort(by.begin(), by.end());
    const size_t n = std::max<size_t>(1, by.size() / 20);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    for (size_t k = 0; k < n; k++) o->Faces[by[k].second].tag2 = 1;
}

// What a row compares its result with: the mesh as read, the same for every row, so worked out
// once a process (each row took it again for every mesh).
struct AsRead {
    bool closed;
    double volume, area;
    int flat;
};

const AsRead& asRead(const std::string& name, const CObject3D* o)
{
    static std::map<std::string, AsRead> known;
    auto it = known.find(name);
    if (it == known.end())
        it = known.emplace(name, AsRead{cgalmesh::ClosedByPosition(o), cgalmesh::Volume(o), shapecheck::area(o),
                                        shapecheck::facesWithoutArea(o)}).first;
    return it->second;
}

class MeshSweep : public MeshCommandTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeshSweep, EveryMeshStaysSound)
{
    const Command& c = COMMANDS[GetParam()];
    SCOPED_TRACE(c.name);
    int ran = 0, changed = 0;
    for (const std::string& name : cgalmesh::AllNames()) {
        SCOPED_TRACE(name);
        if (cgalmesh::SANITIZED && cgalmesh::MoreFacesThan(name, 3000)) continue;
        // A command may leave a mode on (an extrusion turns the vertex selection on).
        Clear();
        modes();
        FreeUndo();
        InitUndo();
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        if (cgalmesh::SANITIZED && o->nFaces > 3000) {
            cgalmesh::Release(o);
            continue;
        }
        o->CalculateNormals(-1);
        const AsRead& read = asRead(name, o);
        const bool closed = read.closed;
        const double volume = read.volume, area = read.area;
        const int flat = read.flat, faces = o->nFaces;
        World(o);
        Scene.CurrentWorldObject = 0;
        if (c.setup == FACES) {
            selectPatch(o);
            Scene.FaceSelectionMode = 1;
        }
        const Shape before = shapeOf(o);
        QueueMacroAnswer("0.5");
        run(c.id);
        ClearMacroAnswers();
        ran++;
        for (bool list : {false, true}) {
            const int n = list ? Scene.NbAddedObjects : Scene.NbWorldObjects;
            for (int i = 0; i < n; i++) {
                const CObject3D* r = list ? added(i) : world(i);
                if (!r) continue;
                EXPECT_TRUE(SoundObject(r)) << "list " << list << " " << i;
                EXPECT_TRUE(finite(r)) << "list " << list << " " << i;
            }
        }
        const int at = Scene.CurrentWorldObject >= 0 && Scene.CurrentWorldObject < Scene.NbWorldObjects ? Scene.CurrentWorldObject : 0;
        CObject3D* r = Scene.NbWorldObjects > 0 ? world(at) : nullptr;
        if (!r) {
            ADD_FAILURE() << "no object left";
            continue;
        }
        const bool same = sameShape(r, before);
        changed += !same;
        if (str_Attention[0] && !same) ADD_FAILURE() << "changed with the message: " << str_Attention;
        // A face of no area split (the tessellations) gives faces of no area.
        if (flat == 0) {
            EXPECT_EQ(shapecheck::facesWithoutArea(r), 0);
        }
        if (closed && !same) {
            EXPECT_TRUE(cgalmesh::ClosedByPosition(r)) << "open " << cgalmesh::OpenByPosition(r);
            const double v = cgalmesh::Volume(r);
            if (c.volume >= 0) {
                if (faces >= c.volumeFrom) {
                    EXPECT_NEAR(v, volume, c.volume * volume + c.reach * area);
                }
            } else {
                EXPECT_GT(v, 0);
            }
        }
    }
    // A command refused on every mesh would pass every check.
    EXPECT_GT(changed, 0) << ran << " meshes";
    RecordProperty("meshes", ran);
    RecordProperty("changed", changed);
}

INSTANTIATE_TEST_SUITE_P(Commands, MeshSweep, ::testing::Range(0, (int)(sizeof COMMANDS / sizeof COMMANDS[0])));

}  // namespace meshsweep
