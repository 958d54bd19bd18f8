// The import and bank keywords through script_command: the lines the editor's import records
// replay to the same objects (an OBJ file of three groups, a 3DS file), names the file lacks,
// CLOSE without MERGE, added objects "WOA n", a file name with spaces; the banks loaded from a
// model, taken from the current object, the impostor keywords' forms, the shaping backup and the
// procedural remesh on an empty bank.
#include "editor/tests/meshcommandtests.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "modelling/shaping.h"
#include "scene/banks.h"

#include <filesystem>
#include <vector>

namespace {

using namespace meshcommandtests;
using memoryscene::Added;
using memoryscene::Box;
using memoryscene::RunLine;
using memoryscene::World;

const char* const OBJ_FILE = "/usr/share/assimp/models/OBJ/regr_3429812.obj";  // one mesh of four faces
const char* const TDS_FILE = "/usr/share/assimp/models/3DS/test1.3ds";          // several meshes

struct BankKeywordTest : MeshCommandTest {
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        emptyBanks();
        IMPORT_TO_ADDED = IMPORT_TEXTURES = IMPORT_MERGEALL = TAG_MULTISELECT = 0;
        Import.Free();
        Loaded = false;
        initLisBox();
    }
    void TearDown() override
    {
        emptyBanks();
        Import.Free();
        ActualBASIC3D.Free();
        MeshCommandTest::TearDown();
    }
    static void emptyBanks()
    {
        for (CObject3D*& b : Bank_Object) memoryscene::FreeObject(b), b = nullptr;
    }
    // The names of the meshes of the model an OPEN line read.
    static std::vector<std::string> meshNames()
    {
        std::vector<std::string> n;
        for (BASIC3D_Mesh* m = ActualBASIC3D.meshes.GetFirst(); m; m = ActualBASIC3D.meshes.GetNext())
            if (m->object) n.push_back(m->name);
        return n;
    }
    static std::vector<std::string> lines()
    {
        std::vector<std::string> l;
        for (int i = 0; i < ScriptEdit_Log.count; i++) l.push_back(ScriptEdit_Log.lines[i]);
        return l;
    }
};

// Every world object's face count and world vertex positions (the objects are unturned).
std::vector<std::vector<CVector>> worldShapes()
{
    std::vector<std::vector<CVector>> shapes;
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        const CObject3D* o = Scene.WorldObjects[i];
        std::vector<CVector> s;
        s.push_back(vmake((float)o->nFaces, 0, 0));
        for (int f = 0; f < o->nFaces; f++)
            for (int k : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) s.push_back(vadd(o->Vertices[k].Stok, o->Coo));
        shapes.push_back(s);
    }
    return shapes;
}

void expectSameShapes(const std::vector<std::vector<CVector>>& a, const std::vector<std::vector<CVector>>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        ASSERT_EQ(a[i].size(), b[i].size()) << i;
        for (size_t k = 0; k < a[i].size(); k++) {
            EXPECT_NEAR(a[i][k].x, b[i][k].x, 1e-4f) << i << " " << k;
            EXPECT_NEAR(a[i][k].y, b[i][k].y, 1e-4f) << i << " " << k;
            EXPECT_NEAR(a[i][k].z, b[i][k].z, 1e-4f) << i << " " << k;
        }
    }
}

TEST_F(BankKeywordTest, RecordedImportsReplayToTheSameObjects)
{
    for (const char* file : {OBJ_FILE, TDS_FILE}) {
        SCOPED_TRACE(file);
        memoryscene::Clear();
        ScriptEditClear();
        Scene.CurrentWorldObject = -1;
        ASSERT_TRUE(PreLoadImport(file));
        for (int i = 0; i < getNumberSub(); i++) selectSub(i, 1);
        ImportSubClassFile(file);
        const auto imported = worldShapes();
        ASSERT_FALSE(imported.empty());
        const std::vector<std::string> recorded = lines();
        ASSERT_GE(recorded.size(), 3u);
        EXPECT_EQ(recorded.front(), "IMPORT3D OPEN (" + std::string(file) + ")");
        EXPECT_EQ(recorded.back(), "IMPORT3D CLOSE");
        memoryscene::Clear();
        Scene.CurrentWorldObject = -1;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        for (const std::string& l : recorded) EXPECT_TRUE(RunLine(l)) << l;
        expectSameShapes(worldShapes(), imported);
        EXPECT_EQ(ActualBASIC3D.meshes.count, 0);  // closed
    }
}

TEST_F(BankKeywordTest, ImportSequencesAndTheirEdges)
{
    const std::string open = "IMPORT3D OPEN (" + std::string(TDS_FILE) + ")";
    // A name the file lacks adds nothing; CLOSE without SET MERGE adds nothing and closes.
    RunLine(open);
    const std::vector<std::string> names = meshNames();
    ASSERT_GE(names.size(), 2u);
    RunLine("IMPORT3D GET (nothing)");
    RunLine("IMPORT3D CLOSE");
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(ActualBASIC3D.meshes.count, 0);
    // GET and CLOSE without OPEN do nothing.
    EXPECT_TRUE(RunLine("IMPORT3D GET (" + names[0] + ")"));
    EXPECT_TRUE(RunLine("IMPORT3D CLOSE"));
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    // Two GETs into the added list after three added objects: WOA 3 and WOA 4.
    for (int k = 0; k < 3; k++) Added(Box(vmake(0, 0, 0)));
    RunLine(open);
    RunLine("IMPORT3D SET TO ADDED");
    RunLine("IMPORT3D GET (" + names[0] + ")");
    RunLine("IMPORT3D GET (" + names[1] + ")");
    RunLine("IMPORT3D CLOSE");
    ASSERT_EQ(Scene.NbAddedObjects, 5);
    EXPECT_STREQ(added(3)->Name, "WOA 3");
    EXPECT_STREQ(added(4)->Name, "WOA 4");
    EXPECT_GT(added(3)->nFaces, 0);
    // SET MERGE: one world object of the meshes taken, made at CLOSE.
    RunLine(open);
    RunLine("IMPORT3D SET MERGE ALL");
    RunLine("IMPORT3D GET (" + names[0] + ")");
    RunLine("IMPORT3D GET (" + names[1] + ")");
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    RunLine("IMPORT3D CLOSE");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(world(0)->nFaces, added(3)->nFaces + added(4)->nFaces);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    // A file name with spaces stays one word.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bankkeywords a b";
    std::filesystem::create_directories(dir);
    const std::filesystem::path spaced = dir / "one mesh.obj";
    std::filesystem::copy_file(OBJ_FILE, spaced, std::filesystem::copy_options::overwrite_existing);
    memoryscene::Clear();
    RunLine("IMPORT3D OPEN (" + spaced.string() + ")");
    const std::vector<std::string> objNames = meshNames();
    ASSERT_EQ(objNames.size(), 1u);
    RunLine("IMPORT3D GET (" + objNames[0] + ")");
    RunLine("IMPORT3D CLOSE");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(world(0)->nFaces, 4);
    std::filesystem::remove_all(dir);
}

TEST_F(BankKeywordTest, LoadBankCentresTheMeshesOnTheGround)
{
    RunLine("LOADBANK (2) OPEN (" + std::string(TDS_FILE) + ")");
    const std::vector<std::string> names = meshNames();
    ASSERT_GE(names.size(), 2u);
    RunLine("LOADBANK TOP");
    RunLine("LOADBANK GET (" + names[0] + ")");
    RunLine("LOADBANK GET (" + names[1] + ")");
    RunLine("LOADBANK GET (missing)");
    RunLine("LOADBANK CLOSE");
    CObject3D* b = Bank_Object[2];
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->nFaces, 0);
    float miny = 1e9f;
    double sx = 0, sz = 0;
    for (int v = 0; v < b->nVertices; v++) {
        miny = std::min(miny, b->Vertices[v].Stok.y);
        sx += b->Vertices[v].Stok.x;
        sz += b->Vertices[v].Stok.z;
    }
    EXPECT_NEAR(miny, 0.0f, 1e-6f);
    EXPECT_NEAR(sx / b->nVertices, 0.0, 1e-3);
    EXPECT_NEAR(sz / b->nVertices, 0.0, 1e-3);
    // An unreadable file and a bank number outside 0 to 3 leave the banks as they were.
    for (const std::string& bad : {std::string("LOADBANK (1) OPEN (/nonexistent/model.obj)"),
                                  "LOADBANK (7) OPEN (" + std::string(TDS_FILE) + ")"}) {
        SCOPED_TRACE(bad);
        RunLine(bad);
        RunLine("LOADBANK GET (" + names[0] + ")");
        RunLine("LOADBANK CLOSE");
        EXPECT_EQ(Bank_Object[1], nullptr);
        EXPECT_EQ(Bank_Object[2], b);
    }
}

TEST_F(BankKeywordTest, GetBankAndTheImpostorForms)
{
    CObject3D* w = Box(vmake(3, 0, 0), 2);
    Scene.CurrentWorldObject = World(w);
    RunLine("GETBANK 1");
    ASSERT_NE(Bank_Object[1], nullptr);
    EXPECT_EQ(Bank_Object[1]->Faces[0].v1, w->Faces[0].v2);  // reversed
    EXPECT_EQ(Bank_Object[1]->Coo.x, 0.0f);
    w->Status = 0;
    RunLine("GETBANK 3");
    EXPECT_EQ(Bank_Object[3]->Faces[0].v1, w->Faces[0].v1);
    EXPECT_TRUE(RunLine("GETBANK 9"));  // ignored
    // "VERTICALIMPOSTORS" without "BANK" is not this keyword's.
    EXPECT_FALSE(RunLine("VERTICALIMPOSTORS FOO 1 50 50 10 1 0"));
    // An empty bank's scattering adds nothing.
    EXPECT_TRUE(RunLine("IMPOSTORS BANK 0 50 50 10 1 0"));
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    // PROCEDURALBANK3 on an empty bank changes nothing but its settings.
    CObject3D* before = world(0);
    EXPECT_TRUE(RunLine("PROCEDURALBANK3 0 2000 150 2000"));
    EXPECT_EQ(world(0), before);
}

TEST_F(BankKeywordTest, ShapeBackupRoundTrip)
{
    SHAPING.Free();
    for (int k = 0; k < 9000; k++) SHAPING.Add(vmake((float)k, 1, 2));  // more than 8192: all kept
    RunLine("BACKUPSHAPE");
    RunLine("RESETSHAPE");
    EXPECT_EQ(SHAPING.count, 0);
    RunLine("SHAPE 1 0 0");
    EXPECT_EQ(SHAPING.count, 1);
    RunLine("RESTORESHAPE");
    ASSERT_EQ(SHAPING.count, 9000);
    EXPECT_EQ(SHAPING.Get(8999)->x, 8999.0f);
    SHAPING.Free();
}

}  // namespace
