// The second stage into the current object bank.
#include "iofixtures.h"

#include "scene/banks.h"
#include "scene/zor.h"

using namespace iofix;

namespace {

struct BankImport : ::testing::Test {
    void SetUp() override {
        ClearEditorServiceLog();
        Import.Free();
        Loaded = false;
        MD2 = f3DS = XML = 0;
        IMPORT_MERGEALL = 1;
        BANK_OBJ_NUMBER = 2;
        initLisBox();
    }
    void TearDown() override {
        for (CObject3D*& o : Bank_Object) DeleteSceneMesh(o);
        Import.Free();
        IMPORT_MERGEALL = 0;
    }
};

}  // namespace

TEST_F(BankImport, NothingSelected) {
    CObject3D* before = Cube();
    Bank_Object[2] = before;
    AddListed(Import, 0, "cube", Cube(), false);
    Loaded = true;
    ImportBankSubClassFile("cube.obj");
    EXPECT_EQ(Bank_Object[2], before);
    EXPECT_EQ(MacroLines(), std::vector<std::string>{"IMPORTBANK CLOSE"});
    EXPECT_EQ(Import.meshes.count, 0);
}

// The selected meshes merge into the bank (its old object released); a 3DS mesh keeps its morph
// keys as read and is not moved by its mesh matrix; tags are cleared.
TEST_F(BankImport, MergeReplacesTheBankObject) {
    Bank_Object[2] = Cube();
    CObject3D* o = Cube();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].tag2 = 5;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 7;
    AddListed(Import, 0, "a", o);
    AddListed(Import, 1, "b", Cube());
    AddListed(Import, 2, "c", Cube(), false);
    Import.GetMesh("b")->position.Init(100, 0, 0);  // its result matrix would move it by 100
    Loaded = true;
    f3DS = 1;
    ImportBankSubClassFile("model.3ds");
    ASSERT_NE(Bank_Object[2], nullptr);
    const CObject3D* bank = Bank_Object[2];
    EXPECT_EQ(bank->nFaces, 24);
    for (int i = 0; i < bank->nVertices; i++) {
        EXPECT_LT(std::fabs(bank->Vertices[i].Stok.x), 10.0f);
        EXPECT_EQ(bank->Vertices[i].tag, 0);
    }
    for (int i = 0; i < bank->nFaces; i++) EXPECT_EQ(bank->Faces[i].tag2, 0);
    EXPECT_EQ(MacroLines(), (std::vector<std::string>{"IMPORTBANK OPEN (model.3ds)", "IMPORTBANK GET (a)",
                                                      "IMPORTBANK GET (b)", "IMPORTBANK CLOSE"}));
    // Without IMPORT_MERGEALL the merged result is dropped and the bank keeps its object.
    IMPORT_MERGEALL = 0;
    initLisBox();
    AddListed(Import, 0, "d", Cube());
    Loaded = true;
    ImportBankSubClassFile("model.3ds");
    EXPECT_EQ(Bank_Object[2], bank);
}
