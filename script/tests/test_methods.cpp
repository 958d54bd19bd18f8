// Method statements: their resolution into method texts, the matrix methods against CMatrix,
// vector and pixel Zero and Init, and hash methods through the host's service.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/matrix.h"
#include "script/fonction.h"
#include "script/generic.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

// Runs method calls on matrices, vectors, pixels and hash maps and compares the effect with
// CMatrix or with plain numbers. Most tests build a Ran, which compiles a LOOP body against the
// shared globals and runs it, then read the final floats of a global straight from the program.
// Expected matrices are made with CMatrix and moved into the script's layout by Script() before
// ExpectNear compares them. The resolution test instead asks a compiled function for the method
// text itself, and the hash test swaps a fake service into the global ScriptHashMap.
const char* const ENTRIES = "void OPEN()\n{\n}\nvoid CLOSE()\n{\n}\n";
const char* const GLOBALS =
    "matrix m;\nvector v;\npixel p;\nint x;\nstruct body\n{\nvector pos;\nmatrix rot;\npixel uv;\n}\nstruct body b[2];\n";

// The floats of global g of a compiled and run program.
std::vector<float> Floats(Program& p, const char* name) {
    // The name must be that of a declared global, as the index is used directly. The length is in
    // bytes, so a vector's 12 give 3 floats; an array of records gives all its records in one row.
    int g = p.FindGlobal(name);
    Variable& v = p.globals[g];
    return std::vector<float>(v.floatData, v.floatData + v.length / 4);
}

// Does all its work in the constructor and keeps the program, so the globals can still be read
// after the run. When there are compile messages nothing runs and out stays empty, so check
// messages before trusting any value.
struct Ran {
    Program p;
    std::vector<std::string> messages;
    std::string out;
    explicit Ran(const std::string& loop) {
        messages = CompileScript(p, std::string(GLOBALS) + ENTRIES + "void LOOP()\n{\n" + loop + "}\n");
        if (messages.empty()) out = RunScript(p);
    }
};

// The stored floats of a CMatrix, as the script keeps them.
std::vector<float> Script(const CMatrix& m) {
    std::vector<float> r(16);
    MatrixToScript(m, r.data());
    return r;
}

// The size check returns from this helper alone, which keeps the loop inside both vectors; the
// calling test goes on.
void ExpectNear(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

int hashCalls = 0;
int lastMethod = 0, lastA0 = 0, lastTexture = 0;
// Records what the script passed and returns 77, a value that differs from the -1 given without a
// service.
int fakeHashMap(Variable* map, int a0, int, int, int, int, int, int, int method) {
    hashCalls++;
    lastMethod = method;
    lastA0 = a0;
    lastTexture = map->initialInt;
    return 77;
}

}  // namespace

GTEST_TEST(Methods, Resolution) {
    Program p;
    ASSERT_TRUE(CompileScript(p, std::string(GLOBALS) + ENTRIES + "void LOOP()\n{\n}\n").empty());
    Fonction* f = p.loopFunction;
    auto text = [&](const char* call) -> std::string {
        // Messages are collected just for this call and dropped afterwards, so a failed lookup
        // leaves none for the next one.
        ActiveDebug(2);
        char* r = f->GetOOMethod(call);
        CleanDebug();
        ActiveDebug(0);
        return r ? std::string(r) : std::string("null");
    };
    // The text begins with a letter for the group of methods and a byte of 128 plus the method's
    // place in it: Id is 128 and Rotation 129 under M. The arguments follow, so two bytes are
    // compared.
    EXPECT_EQ(text("m.Rotation(1,2,3)").substr(0, 2), std::string("M") + (char)129);
    EXPECT_EQ(text("v.Init(1,2,3)").substr(0, 2), std::string("N") + (char)129);
    EXPECT_EQ(text("v.Zero()").substr(0, 2), std::string("N") + (char)128);
    EXPECT_EQ(text("p.Zero()").substr(0, 2), std::string("L") + (char)128);
    // A pixel has methods from two groups: Zero is found under L, Blt under H with 132, place 4.
    EXPECT_EQ(text("p.Blt(1,2)").substr(0, 2), std::string("H") + (char)132);
    // The type of the last member picks the group, so a matrix inside a record resolves like a
    // plain one.
    EXPECT_EQ(text("b[1].rot.Id()").substr(0, 2), std::string("M") + (char)128);
    EXPECT_EQ(text("m.Zero()"), "null");
    EXPECT_EQ(text("v.Id()"), "null");
    ActiveDebug(2);
    EXPECT_EQ(f->GetOOMethod("x.Id()"), nullptr);
    // The message must be read before CleanDebug empties the list.
    EXPECT_TRUE(HasMessage(DebugEntries(), "[float/int used as structure.]"));
    CleanDebug();
    ActiveDebug(0);
    // statements: vector initialisations get their kind, other methods stay text statements
    Ran r("v.Zero();\nv.Init(1,2,3);\nm.Id();\nb[0].pos.Init(4,5,6);\np.Init(7,8);\n");
    ASSERT_TRUE(r.messages.empty()) << Joined(r.messages);
    Fonction* l = r.p.loopFunction;
    EXPECT_EQ(l->statements[0].statementKind, TYPE_VECINIT);
    EXPECT_EQ(l->statements[1].statementKind, TYPE_VECINIT);
    // The matrix method between the vector ones shows that the kind follows from the variable's
    // type and not from the method syntax.
    EXPECT_EQ(l->statements[2].statementKind, TYPE_ACTION);
    EXPECT_EQ(l->statements[3].statementKind, TYPE_VECINIT);
    EXPECT_EQ(Floats(r.p, "v"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Floats(r.p, "p"), (std::vector<float>{7, 8}));
    // errors: an unknown method, too many arguments
    Ran bad("m.Spin(1);\nv.Init(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17);\n");
    // Both messages come from one compile, so the first error must not stop the second statement
    // from being examined. Its 17 arguments are one over the limit.
    EXPECT_TRUE(HasMessage(bad.messages, "[unknown use of function...")) << Joined(bad.messages);
    EXPECT_TRUE(HasMessage(bad.messages, "[too many arguments (16 at most)...]")) << Joined(bad.messages);
}

GTEST_TEST(Methods, MatrixMethodsMatchCMatrix) {
    CMatrix e;
    e.Id();
    {
        // The second call must build on the first: from the identity the translation goes to
        // {1,2,3} and then {2,4,6}, found at indices 3, 7 and 11.
        Ran r("m.Id();\nm.MulTranslation(1,2,3);\nm.MulTranslation(1,2,3);\n");
        std::vector<float> got = Floats(r.p, "m");
        EXPECT_EQ(got[3], 2.f);
        EXPECT_EQ(got[7], 4.f);
        EXPECT_EQ(got[11], 6.f);
        CMatrix t = e;
        t.Translation(2, 4, 6);
        ExpectNear(got, Script(t));
    }
    struct {
        const char* statement;
        CMatrix expected;
    } cases[8];
    // Each expected matrix starts as the identity, while the scripts call no Id() first; a match
    // therefore needs the script method to leave a complete matrix. make is a plain function
    // pointer, so the lambdas passed here cannot capture anything.
    auto set = [&](int k, const char* st, void (*make)(CMatrix&)) {
        cases[k].statement = st;
        cases[k].expected.Id();
        make(cases[k].expected);
    };
    set(0, "m.Rotation(0.1,0.2,0.3);", [](CMatrix& m) { m.Rotation(0.1f, 0.2f, 0.3f); });
    set(1, "m.RotationDegrees(10,20,30);", [](CMatrix& m) { m.RotationDegre(10, 20, 30); });
    set(2, "m.Scaling(2,3,4);", [](CMatrix& m) { m.Scaling(2, 3, 4); });
    set(3, "m.Transform(0.1,0.2,0.3,5,6,7);", [](CMatrix& m) {
        // Transform takes three angles and then the translation, and must equal these two calls in
        // this order.
        m.Rotation(0.1f, 0.2f, 0.3f);
        m.Translation(5, 6, 7);
    });
    set(4, "m.DirectionZ(1,2,3);", [](CMatrix& m) {
        // The script gives a direction alone; CMatrix takes two vectors, so the origin is passed
        // as the first.
        CVector o, d;
        o.x = o.y = o.z = 0;
        d.x = 1, d.y = 2, d.z = 3;
        m.Orientation_z(o, d);
    });
    set(5, "m.Reflection(0,1,0,2);", [](CMatrix& m) { m.Reflection(0, 1, 0, 2); });
    set(6, "m.Projection(1,2,3,1,0,1,0,0);", [](CMatrix& m) {
        // The eight script arguments split into two fours: 1,2,3,1 for the light and 0,1,0,0 for
        // the plane.
        CVector4 l;
        l.Init(1, 2, 3, 1);
        CPlane pl;
        pl.Init(0, 1, 0, 0);
        m.ShadowProjection(l, pl);
    });
    set(7, "m.Scaling(2,2,2);\nm.MulRotation(0.5,0,0);", [](CMatrix& m) {
        // r is completed from the identity before it is multiplied in, so the scaling already in m
        // is kept.
        CMatrix r;
        r.Id();
        r.Rotation(0.5f, 0, 0);
        m.Scaling(2, 2, 2);
        m = m * r;
    });
    for (auto& c : cases) {
        Ran r(std::string(c.statement) + "\n");
        ASSERT_TRUE(r.messages.empty()) << c.statement << Joined(r.messages);
        ExpectNear(Floats(r.p, "m"), Script(c.expected));
    }
    // a matrix member of a record, by its index, and a vector transformed by the result
    Ran r("x = 1;\nb[x].rot.Translation(1,2,3);\nv = b[1].pos * b[1].rot;\n");
    ASSERT_TRUE(r.messages.empty()) << Joined(r.messages);
    // b[1].pos was never set and is zero, so the result is the bare translation. It also shows
    // that b[x] with x = 1 and b[1] reach the same record.
    EXPECT_EQ(Floats(r.p, "v"), (std::vector<float>{1, 2, 3}));
}

GTEST_TEST(Methods, VectorAndPixelMembers) {
    // Zero(1,2,3) must ignore its arguments: v was just set to {7,8,9} and has to end as zeros.
    Ran r("b[1].pos.Init(1,2,3);\nb[1].uv.Init(4,5);\nv.Init(7,8,9);\nv.Zero(1,2,3);\nb[0].pos.Zero();\n");
    ASSERT_TRUE(r.messages.empty()) << Joined(r.messages);
    EXPECT_EQ(Floats(r.p, "v"), (std::vector<float>{0, 0, 0}));
    // Both records come back as 42 floats, so b[1] starts at 21. Its pos is at 21 to 23, and its
    // uv at 40 and 41, after the 3 floats of pos and 16 of rot.
    std::vector<float> bs = Floats(r.p, "b");
    size_t rec = bs.size() / 2;  // 3 + 16 + 2 floats
    EXPECT_EQ(std::vector<float>(bs.begin() + rec, bs.begin() + rec + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(bs.begin() + rec + 19, bs.begin() + rec + 21), (std::vector<float>{4, 5}));
    // the first float after a member selector of field 127 is field 128 ("@" with byte 128)
    std::string sel = "V";
    sel += (char)128;
    sel += '~';
    sel += (char)255;
    // Field 127 is written as 128 + 127 = 255, the largest byte, so the next field needs another
    // selector character and the byte starts again at 128. The part naming the variable is carried
    // over unchanged.
    std::string expected = "V";
    expected += (char)128;
    expected += '@';
    expected += (char)128;
    EXPECT_EQ(FirstFloatReference(sel.c_str()), expected);
}

GTEST_TEST(Methods, HashMethodsCallTheHostService) {
    Program p;
    auto m = CompileScript(p, std::string("pixel h;\nint r;\n") + ENTRIES +
                                  "void LOOP()\n{\nh.Load(5);\nh.Poke(0,1,2,3,200);\nr = h.Peek(0,1,2,3);\n}\n");
    ASSERT_TRUE(m.empty()) << Joined(m);
    // The counter is global and is cleared before the run without a service, so the total of 2
    // below also shows that this run never reached the fake.
    hashCalls = 0;
    EXPECT_EQ(RunScript(p), "h = 00000000 00000000\nr = -1\n");  // no service: Peek gives -1
    // Set after compiling, and the same program is run again: the service is looked up when a
    // method runs and is not bound at compile time.
    ScriptHashMap = fakeHashMap;
    std::string out = RunScript(p);
    // Cleared before the checks, so no later test calls the fake.
    ScriptHashMap = nullptr;
    EXPECT_NE(out.find("r = 77\n"), std::string::npos) << out;
    EXPECT_EQ(hashCalls, 2);
    // Peek is the last hash call of the loop, so its number is the one left here.
    EXPECT_EQ(lastMethod, 1);
    // The 5 given to Load reaches the service through the map variable's initialInt, while the
    // first run showed the pixel's own floats still zero.
    EXPECT_EQ(lastTexture, 5);
}
