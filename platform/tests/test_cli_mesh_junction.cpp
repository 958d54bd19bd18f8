// `kestomar mesh junction`: two tubes end to end, a fork of three, and the refusals.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"
#include "modelling/tests/junctioncheck.h"

#include "modelling/junction.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

using cli_test::run;

namespace {

bool exists(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

}  // namespace

TEST(CliMeshJunction, TwoAndThree)
{
    // Two tubes open at both ends: the near ends joined, the far rims (12 + 12 edges) left open;
    // the same faces as the call in the process.
    CObject3D* a = jfix::tube(12, 1.0f, -4.0f, -0.5f, 3);
    CObject3D* b = jfix::tube(12, 1.0f, 0.5f, 4.0f, 3);
    ASSERT_TRUE(cli_write_record(a, "ja.rec"));
    ASSERT_TRUE(cli_write_record(b, "jb.rec"));
    CObject3D* j = JunctionEdgesClose2(a, b);
    ASSERT_NE(j, nullptr);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "junction", "ja.rec", "jb.rec", "j.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "faces " + std::to_string(j->nFaces) + "\nopen edges 24\n");
    ASSERT_EQ(run({"mesh", "info", "j.rec"}, &out), 0);
    EXPECT_NE(out.find("name JUNCTION\n"), std::string::npos) << out;
    EXPECT_NE(out.find("faces " + std::to_string(j->nFaces) + "\n"), std::string::npos) << out;
    for (CObject3D* o : {a, b, j}) jfix::release(o);
    // A fork: a pipe against two branches, every rim joined.
    CObject3D* pipe = jfix::tube(16, 1.0f, -5.0f, -0.5f, 3, true, false);
    CObject3D* b0 = jfix::tube(12, 0.4f, 0.5f, 3.0f, 3, false, true, 0.5f, 0);
    CObject3D* b1 = jfix::tube(12, 0.4f, 0.5f, 3.0f, 3, false, true, -0.5f, 0);
    ASSERT_TRUE(cli_write_record(pipe, "jp.rec"));
    ASSERT_TRUE(cli_write_record(b0, "j0.rec"));
    ASSERT_TRUE(cli_write_record(b1, "j1.rec"));
    ASSERT_EQ(run({"mesh", "junction", "j0.rec", "jp.rec", "j1.rec", "j3.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;
    for (CObject3D* o : {pipe, b0, b1}) jfix::release(o);
    for (const char* f : {"ja.rec", "jb.rec", "j.rec", "jp.rec", "j0.rec", "j1.rec", "j3.rec"}) std::remove(f);
}

TEST(CliMeshJunction, OneRimOfBodyWithFourRims)
{
    // The dino cut by the slab -0.1 < z < 0: the body keeps four rims, a leg end one. The leg's rim
    // and the body's rim facing it are joined, the body's three others stay open (76 + 14 + 52
    // edges). (Two rims of the body were joined to each other, "faces 7", and the leg left open.)
    std::vector<CObject3D*> parts = jfix::slabParts("dino", 2, -0.1f, 0.0f);
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_TRUE(cli_write_record(parts[0], "jdbody.rec"));
    ASSERT_TRUE(cli_write_record(parts[1], "jdleg.rec"));
    std::string out, err;
    ASSERT_EQ(run({"mesh", "junction", "jdbody.rec", "jdleg.rec", "jd.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\nopen edges 142\n"), std::string::npos) << out;
    for (CObject3D* o : parts) jfix::release(o);
    for (const char* f : {"jdbody.rec", "jdleg.rec", "jd.rec"}) std::remove(f);
}

TEST(CliMeshJunction, Refusals)
{
    CObject3D* closed = jfix::tube(8, 1.0f, -3.0f, -0.5f, 3, true, true);
    CObject3D* open = jfix::tube(8, 1.0f, 0.5f, 3.0f, 3, false, true);
    ASSERT_TRUE(cli_write_record(closed, "jc.rec"));
    ASSERT_TRUE(cli_write_record(open, "jo.rec"));
    std::string out, err;
    // No open border on one of them: refused, OUT untouched.
    EXPECT_EQ(run({"mesh", "junction", "jc.rec", "jo.rec", "jx.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("Can not apply the junction edges function."), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "junction", "jo.rec", "jc.rec", "jo.rec", "jx.rec"}, &out, &err), 1);
    EXPECT_FALSE(exists("jx.rec"));
    // An unreadable record: the reader's message.
    FILE* f = std::fopen("jbad.rec", "wb");
    std::fputs("not a record", f);
    std::fclose(f);
    EXPECT_EQ(run({"mesh", "junction", "jo.rec", "jbad.rec", "jx.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("is not a complete, well-formed object record"), std::string::npos) << err;
    EXPECT_FALSE(exists("jx.rec"));
    // Wrong usage: OUT missing, a fifth argument.
    EXPECT_EQ(run({"mesh", "junction", "jo.rec", "jc.rec"}, &out, &err), 2);
    EXPECT_EQ(run({"mesh", "junction", "jo.rec", "jc.rec", "jo.rec", "jc.rec", "jx.rec"}, &out, &err), 2);
    EXPECT_EQ(run({"mesh", "junction", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar mesh junction A B [C] OUT"), std::string::npos) << out;
    for (CObject3D* o : {closed, open}) jfix::release(o);
    for (const char* p : {"jc.rec", "jo.rec", "jbad.rec"}) std::remove(p);
}

namespace {

std::string slurp(const char* path)
{
    std::string s;
    if (FILE* f = std::fopen(path, "rb")) {
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        std::fclose(f);
    }
    return s;
}

void writeMacro(const char* path, const char* text)
{
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

}  // namespace

TEST(CliMeshJunction, MacroRunOnOpenedMeshes)
{
    // The macro run moves into the program's folder: every path is absolute.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    // A scene of libcgal-demo's pipe opened by a plane and its mirror copy facing it.
    CObject3D* a = jfix::opened("pipe", vmake(1, 0, 0), 0.2f);
    CObject3D* b = jfix::mirrored(a, 0, 0.3f);
    std::strcpy(a->Name, "PIPE");
    std::strcpy(b->Name, "MIRROR");
    ASSERT_TRUE(cli_write_record(a, P("jpa.rec").c_str()));
    ASSERT_TRUE(cli_write_record(b, P("jpb.rec").c_str()));
    Scene.Clean();
    Scene.WorldObjects[0] = a;
    Scene.WorldObjects[1] = b;
    Scene.NbWorldObjects = 2;
    ASSERT_TRUE(Scene.Save(P("jscene.zor").c_str(), false, 0, false, 0));
    Scene.WorldObjects[0] = Scene.WorldObjects[1] = nullptr;
    Scene.NbWorldObjects = 0;
    jfix::release(a);
    jfix::release(b);
    std::string out, err, cli;
    ASSERT_EQ(run({"mesh", "junction", P("jpa.rec"), P("jpb.rec"), P("jcli.rec")}, &cli, &err), 0) << err;
    // The junction appended as world object 2; its band's two rims selected (16012) and zipped with
    // the left Command key held (40208), recorded as its macro line.
    writeMacro(P("j.mac").c_str(),
               "@select world 0 1\n@command 15767\n@print\n@select world 2\n@command 16012\n@keys command\n"
               "@command 40208\n@print\n@log\n@camera 0.3 -0.9 -1.4 0.3 0 0\n");
    ASSERT_EQ(run({"macro", "run", P("jscene.zor"), P("j.mac"), P("jout.zor"), "--shot", P("jshot.png")}, &out, &err), 0) << out << err;
    EXPECT_EQ(out.find("message"), std::string::npos) << out;
    EXPECT_NE(out.find("world 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("world 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find(": VERTICES MERGE SINGLE\n"), std::string::npos) << out;
    std::string info;
    ASSERT_EQ(run({"scene", "info", P("jout.zor")}, &info, &err), 0) << info << err << out;
    EXPECT_NE(info.find("world 4\n"), std::string::npos) << info;
    ASSERT_EQ(run({"scene", "extract", P("jout.zor"), "JUNCTION", P("jx.rec")}, &info, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "info", P("jx.rec")}, &info), 0);
    const size_t at = cli.find("faces ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(info.find(cli.substr(at, cli.find('\n', at) - at + 1)), std::string::npos) << info << cli;
    // Undone, the scene is the one before: the same bytes as a run that changes nothing.
    writeMacro(P("jnone.mac").c_str(), "@print\n");
    writeMacro(P("jundo.mac").c_str(), "@select world 0 1\n@command 15767\n@command id_undo:\n@print\n");
    ASSERT_EQ(run({"macro", "run", P("jscene.zor"), P("jnone.mac"), P("jnone.zor")}, &out, &err), 0) << err;
    ASSERT_EQ(run({"macro", "run", P("jscene.zor"), P("jundo.mac"), P("jundo.zor")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("world 2\n"), std::string::npos) << out;
    EXPECT_TRUE(slurp(P("jnone.zor").c_str()) == slurp(P("jundo.zor").c_str()));
    // Vertex mode without two objects; more than three selected.
    writeMacro(P("jbad.mac").c_str(), "@command 40202\n@select world 0\n@command 15767\n");
    ASSERT_EQ(run({"macro", "run", P("jscene.zor"), P("jbad.mac")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("You must have vertex selected between two different objects."), std::string::npos) << out;
    for (const char* f : {"jpa.rec", "jpb.rec", "jcli.rec", "jscene.zor", "j.mac", "jout.zor", "jx.rec", "jnone.mac",
                          "jundo.mac", "jnone.zor", "jundo.zor", "jbad.mac", "jshot.png"})
        std::remove(P(f).c_str());
}
