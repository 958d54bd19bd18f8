/*
 * Checks a Program's tables one thread at a time: structure layouts and limits, globals, the
 * function list, recursion frames and name lookups. Script text goes in through ReadProgramText,
 * or a bare structure body through readStructure, and the tests then read the resulting tables
 * directly instead of running the script. User structures start at slot 4, after the four built-in
 * ones, so the slot numbers in a test follow from the order of its successful reads. The debug log
 * is shared state: the reads done here switch it on, copy its entries and switch it off again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/opnode.h"
#include "script/program.h"
#include "script/tests/scripttest.h"
#include "script/udstructure.h"
#include "script/virtualtextfile.h"

namespace {

// Reads body into the first unused structure slot and raises structureCount only on success. A
// refused body has its slot freed and the count left alone, so the next read uses the same slot.
// Each structure gets the name "s", which is why tests that nest one rename it first. When
// messages is given, its old contents are replaced.
bool readStructure(Program& p, const char* body, std::vector<std::string>* messages = nullptr) {
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(body);
    bool ok = p.structures[p.structureCount].ReadStructureFromFile("s", &f, &p);
    f.Free();
    if (ok) p.structureCount++;
    else p.structures[p.structureCount].Free();
    if (messages) *messages = DebugEntries();
    CleanDebug();
    ActiveDebug(0);
    return ok;
}

}  // namespace

// The second round runs on the released program: Release must drop "point" and leave the four
// built-in structures in place, or the count check at the top of the loop fails.
GTEST_TEST(Program, FreshAndReleasedProgramsKnowTheBuiltInStructures) {
    Program p;
    const char* names[] = {"vector", "matrix", "pixel", "quaternion"};
    // Sizes are in bytes with four to a member: a vector is 3 * 4 = 12, a matrix 16 * 4 = 64.
    int sizes[] = {12, 64, 8, 16};
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(p.structureCount, 4);
        for (int s = 0; s < 4; s++) {
            EXPECT_STREQ(p.structures[s].name, names[s]);
            EXPECT_EQ(p.structures[s].size, sizes[s]);
        }
        // The first digit of a matrix member varies fastest: a41 is the fourth member (index 3)
        // and a12 follows it at index 4.
        EXPECT_EQ(p.structures[1].GetPtr("a41"), 3);
        EXPECT_EQ(p.structures[1].GetPtr("a12"), 4);
        ASSERT_TRUE(ReadProgramText(p, "struct point\n{\nfloat x,y;\n}\nvoid LOOP()\n{\n}\n"));
        EXPECT_EQ(p.structureCount, 5);
        EXPECT_STREQ(p.structures[4].name, "point");
        p.Release();
    }
}

GTEST_TEST(Program, GlobalCapacityAndTheLifeCycle) {
    Program panel(16);
    std::string src;
    // Seventeen globals for a capacity of sixteen: g0 to g15 are kept with their values although
    // the read as a whole fails, and only g16 is reported.
    for (int i = 0; i < 17; i++) src += "int g" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    std::vector<std::string> m;
    EXPECT_FALSE(ReadProgramText(panel, src, &m));
    EXPECT_EQ(panel.globalCount, 16);
    ASSERT_EQ(m.size(), 1u) << Joined(m);
    EXPECT_TRUE(HasMessage(m, "[Maximum number of variables.]"));
    EXPECT_TRUE(HasMessage(m, "g16"));
    EXPECT_EQ(panel.globals[5].initialInt, 5);
    // ReInit copies the initial value back over the running one, so 99 becomes 5 again.
    panel.globals[5].intValue = 99;
    panel.ReInit();
    EXPECT_EQ(panel.globals[5].intValue, 5);
    panel.Release();

    Program p;
    ASSERT_TRUE(ReadProgramText(p, "float t[3][4];\nstring s = \"abc\";\nvector v = {1,2,3};\n"
                              "void a()\n{\n}\nvoid b()\n{\n}\nvoid LOOP()\n{\n}\n"));
    Variable& t = p.globals[p.FindGlobal("t")];
    // The two dimensions lie in one flat block, 3 * 4 = 12 floats, and the cleanup has to clear
    // them all, not just the first row.
    for (int i = 0; i < 12; i++) t.floatData[i] = 1;
    p.CleanupVariableGlobale("t");
    for (int i = 0; i < 12; i++) EXPECT_EQ(t.floatData[i], 0);
    p.CleanupVariableGlobale("s");
    EXPECT_EQ(p.globals[p.FindGlobal("s")].text[0], 0);
    p.CleanupVariableGlobale("nothing");
    // deleting the first user function makes the second the head
    EXPECT_STREQ(p.functions->name, "a");
    EXPECT_EQ(p.DeleteFunc("a"), 1);
    EXPECT_STREQ(p.functions->name, "b");
    // The table closes up after a deletion: b moves to entry 0 and no stale pointer stays in entry
    // 1. LOOP, though still defined, does not appear there.
    EXPECT_EQ(p.functionTable[0], p.functions);
    EXPECT_EQ(p.functionTable[1], nullptr);
    // The result is 1 for an unknown name too, so it does not tell whether a function was deleted.
    EXPECT_EQ(p.DeleteFunc("nothing"), 1);
    p.WaitParallels();
    p.Release();
    // A second Release on an already emptied program must be harmless.
    p.Release();
    EXPECT_EQ(p.globalCount, 0);
    EXPECT_EQ(p.functions, nullptr);
}

GTEST_TEST(Program, StructureBodiesAndTheirLayouts) {
    Program p;
    ASSERT_TRUE(readStructure(p, "{\nfloat a,b;\nvector v;\nint n[4];\n}\n"));
    UDStructure& s = p.structures[4];
    // Offsets and extents count four-byte units, while size counts bytes. The nested v has a row
    // of its own that shares offset 2 with v.x, and n starts at 2 + 3 = 5. That makes 7 rows and
    // (2 + 3 + 4) * 4 = 36 bytes.
    struct {
        const char* name;
        int offset, kind, extent;
    } fields[] = {{"a", 0, FIELD_FLOAT, 1}, {"b", 1, FIELD_FLOAT, 1},       {"v", 2, FIELD_NESTED, 3},
                  {"v.x", 2, FIELD_FLOAT, 1}, {"v.y", 3, FIELD_FLOAT, 1}, {"v.z", 4, FIELD_FLOAT, 1},
                  {"n", 5, FIELD_INT_ARRAY, 4}};
    ASSERT_EQ(s.nbFields, 7);
    for (auto& f : fields) {
        // GetPtr gives the row of a field, not its offset: v.x is in row 3 but at offset 2. An
        // unknown name gives -1.
        int i = s.GetPtr(f.name);
        ASSERT_GE(i, 0) << f.name;
        EXPECT_EQ(s.fieldOffsets[i], f.offset) << f.name;
        EXPECT_EQ(s.fieldKinds[i], f.kind) << f.name;
        EXPECT_EQ(s.fieldExtents[i], f.extent) << f.name;
    }
    EXPECT_EQ(s.size, 36);
    EXPECT_EQ(s.GetPtr("w"), -1);

    ASSERT_TRUE(readStructure(p, "{\nchar label[10];\n}\n"));
    // Ten characters are rounded up to whole four-byte units, hence 12.
    EXPECT_EQ(p.structures[5].size, 12);
    // a user structure with a pixel field, nested: its members but no marker w.p
    ASSERT_TRUE(readStructure(p, "{\nint k;\npixel p;\n}\n"));
    std::string inner = "{\n" + std::string(p.structures[6].name) + " w;\n}\n";
    free(p.structures[6].name);
    // The new name must come from strdup because names are released with free. The next body can
    // then use "inner" as a field type.
    p.structures[6].name = strdup("inner");
    ASSERT_TRUE(readStructure(p, "{\ninner w;\n}\n"));
    UDStructure& o = p.structures[7];
    EXPECT_GE(o.GetPtr("w.p.x"), 0);
    EXPECT_GE(o.GetPtr("w.p.y"), 0);
    EXPECT_EQ(o.GetPtr("w.p"), -1);
    // Four bytes for k and eight for the pixel.
    EXPECT_EQ(o.size, 12);
    // fields on the closing line are read, those on the opening line are not
    ASSERT_TRUE(readStructure(p, "{ float no;\nfloat yes; }\n"));
    EXPECT_EQ(p.structures[8].GetPtr("no"), -1);
    EXPECT_GE(p.structures[8].GetPtr("yes"), 0);
    // a blank after the comma: only the last word is a name
    ASSERT_TRUE(readStructure(p, "{\nfloat a, b;\n}\n"));
    EXPECT_EQ(p.structures[9].nbFields, 1);
    EXPECT_GE(p.structures[9].GetPtr("b"), 0);
}

GTEST_TEST(Program, StructureBodyMessages) {
    struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"{\nfloat a\n}\n", "field syntax error..."},
        {"{\nvector v[2];\n}\n", "structure arrays not allowed..."},
        {"{\nchar c;\n}\n", "field syntax error only static chars allowed..."},
        {"{\nfloat ,;\n}\n", "field syntax error..."},
    };
    for (auto& c : cases) {
        // A fresh program for each case, so no refused body can affect the next one.
        Program p;
        std::vector<std::string> m;
        EXPECT_FALSE(readStructure(p, c.body, &m)) << c.body;
        EXPECT_TRUE(HasMessage(m, c.message)) << c.body << Joined(m);
    }
    // nesting a structure with a character field or an array field
    Program p;
    ASSERT_TRUE(readStructure(p, "{\nchar t[4];\n}\n"));
    ASSERT_TRUE(readStructure(p, "{\nfloat q[2];\n}\n"));
    std::vector<std::string> m;
    // Both structures were read under the name "s"; distinct names let the bodies below pick one
    // or the other.
    free(p.structures[4].name), p.structures[4].name = strdup("withchar");
    free(p.structures[5].name), p.structures[5].name = strdup("witharray");
    EXPECT_FALSE(readStructure(p, "{\nwithchar a;\n}\n", &m));
    EXPECT_TRUE(HasMessage(m, "char Strings can not be subclassed..."));
    EXPECT_FALSE(readStructure(p, "{\nwitharray a;\n}\n", &m));
    EXPECT_TRUE(HasMessage(m, "arrays can not be subclassed..."));
    // 256 fields, flattened members included: refused, never past the field slots
    std::string big = "{\n";
    // Each matrix flattens to at least its 16 members, so forty need 640 rows or more, far over
    // the limit.
    for (int i = 0; i < 40; i++) big += "matrix m" + std::to_string(i) + ";\n";
    big += "}\n";
    EXPECT_FALSE(readStructure(p, big.c_str(), &m));
    EXPECT_TRUE(HasMessage(m, "structures are limited to 256 fields and derivates..."));
    std::string wide = "{\nmatrix ";
    // The same overflow within a single declaration. The names are joined without blanks, since
    // after a blank only the last word would count as a name.
    for (int i = 0; i < 60; i++) wide += (i ? "," : "") + std::string("m") + std::to_string(i);
    wide += ";\n}\n";
    EXPECT_FALSE(readStructure(p, wide.c_str(), &m));
    EXPECT_LE(p.structures[p.structureCount].nbFields, 256);
}

// The field limit at its edge, reached by any kind of field: a structure of 255 fields is read,
// one that would have 256 or more is refused with the message, and the refused read writes no
// row past the tables (the names and the count after them are intact).
GTEST_TEST(Program, StructureFieldLimitAtItsEdge) {
    struct Case {
        int floats;        // "float fK;" lines first
        const char* last;  // then this line
        int fields;        // fields read: 0 when refused
    } cases[] = {
        {255, "", 255},
        {256, "", 0},
        {257, "", 0},
        {400, "", 0},
        {251, "vector v;", 255},  // a marker and three members
        {252, "vector v;", 0},    // its members cross the limit
        {254, "char c[8];", 255},
        {255, "char c[8];", 0},
        {254, "int n[3];", 255},
        {255, "int n[3];", 0},
        {250, "float a,b,c,d,e;", 255},
        {250, "float a,b,c,d,e,g;", 0},
    };
    for (const Case& c : cases) {
        std::string body = "{\n";
        for (int i = 0; i < c.floats; i++) body += "float f" + std::to_string(i) + ";\n";
        body += std::string(c.last) + "\n}\n";
        SCOPED_TRACE(std::to_string(c.floats) + " floats, then \"" + c.last + "\"");
        Program p;
        ActiveDebug(2);
        SetDebugFileName("");
        VirtualTextFile f;
        f.Mem(body.c_str());
        // The slot is read directly, not through readStructure, because that helper frees a
        // refused structure and the rows it left are examined below.
        UDStructure& s = p.structures[p.structureCount];
        const bool ok = s.ReadStructureFromFile("wide", &f, &p);
        f.Free();
        std::vector<std::string> m = DebugEntries();
        CleanDebug();
        ActiveDebug(0);
        EXPECT_EQ(ok, c.fields > 0);
        EXPECT_EQ(HasMessage(m, "structures are limited to 256 fields and derivates..."), !ok) << Joined(m);
        ASSERT_GE(s.nbFields, 1);
        ASSERT_LE(s.nbFields, STRUCT_FIELD_SLOTS);
        if (ok) {
            EXPECT_EQ(s.nbFields, c.fields);
        }
        ASSERT_NE(s.fieldNames[0], nullptr);
        EXPECT_STREQ(s.fieldNames[0], "f0");
        EXPECT_EQ(s.fieldKinds[0], FIELD_FLOAT);
        for (int i = 0; i < s.nbFields; i++) EXPECT_NE(s.fieldNames[i], nullptr) << i;
        // Rows filled before the refusal stay readable: f254 is the 255th float, so it is found in
        // row 254 whenever at least 255 floats come first, even in a refused body.
        EXPECT_EQ(s.GetPtr("f254"), c.floats > 254 ? 254 : -1);
        // structureCount was never raised for this slot, so the test frees the fields itself.
        s.Free();
    }
}

GTEST_TEST(Program, RecursionFramesAndLocalResets) {
    Program p;
    ASSERT_TRUE(ReadProgramText(p, "int f(int n)\n{\nint a[2] = {7, 8};\nfloat z[2][3];\nint k;\nreturn f(n);\n}\n"
                              "void LOOP()\n{\n}\n"));
    Fonction* f = p.functions;
    ASSERT_TRUE(f->recursive);
    ASSERT_EQ(f->nbLocals, 3);
    f->POP();  // without a PUSH: nothing changes
    EXPECT_EQ(f->frameDepth(), 0);
    Variable& k = f->locals[2];
    // Each PUSH saves the values of that moment, and the POPs below must return them in reverse
    // order: k comes back as 2, 1, 0. The parameter and an array element are changed as well,
    // which shows that a frame keeps array contents along with plain values.
    for (int level = 0; level < 3; level++) {
        k.intValue = level;
        f->params[0].intValue = 10 + level;
        f->locals[0].intData[0] = 100 + level;
        ASSERT_TRUE(f->PUSH());
    }
    EXPECT_EQ(f->frameDepth(), 3);
    for (int level = 2; level >= 0; level--) {
        f->POP();
        EXPECT_EQ(k.intValue, level);
        EXPECT_EQ(f->params[0].intValue, 10 + level);
        EXPECT_EQ(f->locals[0].intData[0], 100 + level);
    }
    while (f->frameDepth() < RECURSION_FRAMES) ASSERT_TRUE(f->PUSH());
    EXPECT_FALSE(f->PUSH());  // the frames are all in use
    while (f->frameDepth() > 0) f->POP();

    // Every local array is made to differ from its start state first, so the checks after
    // CleanupVars prove a real reset: a returns to its initializer {7, 8}, and z, which has none,
    // to zeros.
    for (int i = 0; i < 6; i++) f->locals[1].floatData[i] = 3;
    f->locals[0].intData[1] = 0;
    f->CleanupVars();
    EXPECT_EQ(f->locals[0].intData[0], 7);
    EXPECT_EQ(f->locals[0].intData[1], 8);
    for (int i = 0; i < 6; i++) EXPECT_EQ(f->locals[1].floatData[i], 0);
    // a live replacement keeps the name
    ASSERT_TRUE(f->HOTRelease());
    EXPECT_STREQ(f->name, "f");
    EXPECT_EQ(f->nbStatements, 0);
    EXPECT_EQ(f->statements, nullptr);
    // The function stays in the program's list without its statements, so a lookup by name still
    // finds it at index 0.
    EXPECT_EQ(p.functions->QuelleFonction("f"), 0);
}

GTEST_TEST(Program, LookupsAndOperandHelpers) {
    Program p;
    ASSERT_TRUE(ReadProgramText(p, "int y;\nvoid g(float x)\n{\nint x;\n}\nvoid LOOP()\n{\n}\n"));
    Fonction* g = p.functions;
    // a global of the same name too (the readers refuse one, so it is renamed here)
    free(p.globals[0].name);
    p.globals[0].name = strdup("x");
    // The name x now belongs to a local, a parameter and a global at once. Each lookup searches
    // its own table, and QuelleVar answers with the local.
    EXPECT_EQ(g->QuelleVar("x"), &g->locals[0]);
    EXPECT_EQ(g->QuelleVarIndex("x"), 0);
    EXPECT_EQ(g->QuelParametre("x"), 0);
    EXPECT_EQ(g->QuelleVariableGlobale("x"), 0);
    // The search starts from the function's own firstFunction pointer, so with a null head even g
    // itself is not found.
    g->firstFunction = nullptr;
    EXPECT_EQ(g->QuelleFonction("g"), -1);
    g->firstFunction = p.functions;
    EXPECT_EQ(g->QuelleFonction("g"), 0);
    // Blanks inside a name are ignored, and the whole name has to match: "sscanf" is found while
    // "sscanfx" gives -1.
    struct {
        const char* name;
        int index;
    } xfn[] = {{"s t r l e n", 8}, {"sscanf", 16}, {"sscanfx", -1}, {"stralloc", 3}, {"sprint", 7}, {"strcpyofs", 17}};
    for (auto& c : xfn) EXPECT_EQ(g->QuelleCharPtrFonction(c.name), c.index) << c.name;
    for (int k : {24, 27, 43}) EXPECT_EQ(TypeIntegerOperationsPtr(k), 0);
    EXPECT_EQ(TypeIntegerOperationsPtr(48), 1);
    OpNode* n = new OpNode();
    EXPECT_EQ(n->kind, NODE_UNSET);
    EXPECT_EQ(n->fieldCodeAt, 100000);
    FreeOpNode(n);
}
