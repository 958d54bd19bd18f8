// `kestomar script check` and `kestomar script run`: compile messages, runs, run-time errors,
// packed script files and refused arguments.
#include "platform/tests/cli_test_util.h"

#include "cmake/test_paths.h"
#include "procedural/reliefmesh.h"
#include "script/debuglog.h"
#include "gui/tests/bigscript.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>
#include <string>

namespace {

// Opens in binary mode so the bytes land exactly as given, which the CRLF line ends of GOOD and
// the zero bytes of packed files depend on. An existing file is replaced, and a relative name
// lands in the current folder. fopen makes no folders, so a test that writes into a subfolder
// creates it first.
void write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The smallest script with all three entry functions, reused as a tail that makes other test
// scripts complete. The modulo keeps the index in 0 to 2 however many frames run: OPEN sets n to
// 1, the first LOOP makes n 2 and writes t[2], the second makes n 3 and writes t[0]. Its lines end
// in CRLF, so the reader meets those as well.
const char* const GOOD =
    "int t[3];\r\nint n;\r\nvoid OPEN()\r\n{\r\nn = 1;\r\n}\r\nvoid LOOP()\r\n{\r\nn = n + 1;\r\nt[n % 3] = n;\r\n}\r\n"
    "void CLOSE()\r\n{\r\n}\r\n";

// A "zzz" file: the header, the sizes and a raw DEFLATE stream made by zlib.
std::string packed(const std::string& text) {
    z_stream z{};
    // Negative window bits ask zlib for a bare DEFLATE stream, with no zlib header and no checksum
    // after it. With 15 there would be extra bytes around the data that the file layout has no
    // place for.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // One deflate call with Z_FINISH has to produce the whole stream, so the buffer must hold it
    // at once. The 64 spare bytes leave room for text that hardly shrinks, where the block
    // overhead can make the result longer than the input.
    std::string out(text.size() + 64, '\0');
    z.next_in = (Bytef*)text.data();
    z.avail_in = (uInt)text.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    // Cuts the buffer down to the bytes really produced. The size field and the file's tail are
    // both taken from this string, so leftover zero padding would end up in both.
    out.resize(z.total_out);
    deflateEnd(&z);
    // The explicit length 4 keeps the zero byte after the three letters; building the string from
    // the literal alone would stop before it.
    std::string f("zzz\0", 4);
    // The unpacked size comes first, then the packed one, each as four bytes with the lowest
    // first. A text of 300 bytes gives 44, 1, 0, 0, since 300 = 1 * 256 + 44. With the four
    // leading bytes the header is 12 bytes long, and the shifts make the order independent of the
    // machine.
    for (uint32_t v : {(uint32_t)text.size(), (uint32_t)out.size()})
        for (int k = 0; k < 4; k++) f += (char)((v >> (8 * k)) & 255);
    return f + out;
}

}  // namespace

TEST(CliScript, CheckPrintsEachMessage) {
    write("good.kss", GOOD);
    // The same two strings serve several runs in a row. The exact comparisons below rely on out
    // holding the latest run's output alone, not a growing log.
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "check", "good.kss"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    write("bad.kss", "int a;\nvoid LOOP()\n{\na = b;\nc = 1;\n}\n");
    EXPECT_EQ(cli_test::run({"script", "check", "bad.kss"}, &out, &err), 1);
    EXPECT_EQ(out,
              "In line 0,  -> [Missing OPEN() definition.]\n"
              "In line 0,  -> [Missing CLOSE() definition.]\n"
              "In line 3, In function LOOP, \"b\" -> [unknown operand or variable not defined..., did you mean 'a' ?]\n"
              "In line 4, In function LOOP, \"c\" -> [unknown operand or variable not defined..., did you mean 'a' ?]\n");
    EXPECT_NE(err.find("does not compile (4 messages)"), std::string::npos) << err;
    // a reading message stops before linking
    write("unread.kss", "int a\nvoid LOOP()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "check", "unread.kss"}, &out, &err), 1);
    // OPEN and CLOSE are missing here too, as in bad.kss, yet are not reported: the missing
    // semicolon ends the check before the step that looks for entry functions.
    EXPECT_EQ(out.find("Missing OPEN"), std::string::npos) << out;
    EXPECT_NE(out.find("missing semicolon"), std::string::npos) << out;
}

// A script past the program's limits says each limit once and at most 100 messages in all, then
// how many more there were: 5,000 functions (904 beyond the 4,096), 20,000 lines in one function.
TEST(CliScript, CheckStopsAfterAHundredMessages) {
    std::string text;
    for (int k = 0; k < 5000; k++) text += "void f" + std::to_string(k) + "()\n{\n}\n";
    write("functions.kss", text + GOOD);
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "check", "functions.kss"}, &out, &err), 1);
    // The limit is printed once and the other functions that hit it are only counted: f4096 to
    // f4999 are 904 messages, one shown and 903 left over. The error stream still gives the full
    // 904.
    EXPECT_EQ(out, "In line 12288, In function main code, \"f4096\" -> [too many functions (4096 at most)]\n"
                   "903 more messages not shown\n");
    EXPECT_NE(err.find("does not compile (904 messages)"), std::string::npos) << err;
    std::string lines;
    // Each of these lines lacks an operand after the plus, so a message per line would be far more
    // than the cap lets through, while the line count goes past the per-function limit at the same
    // time.
    for (int k = 0; k < 20000; k++) lines += "\tx = y + ;\n";
    write("lines.kss", "int x;\nint y;\nvoid OPEN()\n{\n" + lines + "}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    EXPECT_EQ(cli_test::run({"script", "check", "lines.kss"}, &out, &err), 1);
    size_t count = 0;
    for (char c : out) count += c == '\n';
    // The extra one is for the closing line that says how many messages were left out; it is not a
    // message itself, so it does not count against the cap.
    EXPECT_LE(count, (size_t)DEBUG_MAX_ENTRIES + 1) << out.substr(0, 2000);
    // First and last occurrence being at the same place means the text appears at most once.
    EXPECT_EQ(out.find("Maximum number of lines"), out.rfind("Maximum number of lines")) << "said twice";
    EXPECT_NE(out.find(" more messages not shown\n"), std::string::npos) << out.substr(0, 2000);
    // 300 global variables and the two of GOOD, 174 past the 128 a program holds: the limit is
    // said once, on a global line before any function, which names no function (after the
    // check of functions.kss as in a process of its own).
    std::string globals;
    for (int k = 0; k < 300; k++) globals += "int v" + std::to_string(k) + ";\n";
    write("globals.kss", globals + GOOD);
    EXPECT_EQ(cli_test::run({"script", "check", "globals.kss"}, &out, &err), 1);
    EXPECT_EQ(out, "In line 128, \"v128\" -> [Maximum number of variables.]\n"
                   "173 more messages not shown\n");
}

TEST(CliScript, RunRunsTheEntryFunctions) {
    std::string out, err;
    // Running the packed form checks the unpacking as well: the text has to come back whole before
    // it can compile.
    write("good.zzz", packed(GOOD));
    EXPECT_EQ(cli_test::run({"script", "check", "good.zzz"}, &out, &err), 0) << out << err;
    EXPECT_EQ(cli_test::run({"script", "run", "good.zzz", "--frames", "2"}, &out, &err), 0) << out << err;
    EXPECT_EQ(out, "");
    // the third frame writes past the array: the walker's line, then the failure
    write("fault.kss", "int t[3];\nint n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = n + 1;\nt[n] = 1;\nif (n < 0)\n{\n}\n}\n"
                       "void CLOSE()\n{\nn = 100;\n}\n");
    // n starts at 0 and grows by one per frame, so the frames write t[1], t[2] and then t[3], one
    // past the end. Five frames are asked for and the run ends in the third with status 1.
    EXPECT_EQ(cli_test::run({"script", "run", "fault.kss", "--frames", "5"}, &out, &err), 1);
    // The number in brackets is the line inside the function's body, counted from the opening
    // brace as 0: `n = n + 1;` is 1 and the faulty write is 2.
    EXPECT_EQ(out, "LOOP[2]: Indices are overpassing array boundary.\n");
    EXPECT_NE(err.find("run-time error in LOOP: Indices are overpassing array boundary."), std::string::npos) << err;
    // Two frames end just before the bad index, so the same script passes. This pins the failure
    // to the third frame and shows that an index is judged when it is used, not when the script
    // compiles.
    EXPECT_EQ(cli_test::run({"script", "run", "fault.kss", "--frames", "2"}, &out, &err), 0) << out << err;
    // the same as native code: the same output, error and status
    EXPECT_EQ(cli_test::run({"script", "run", "good.zzz", "--frames", "2", "--native"}, &out, &err), 0) << out << err;
    EXPECT_EQ(out, "");
    // The option stands before the file name here and after it in the run above, so both orders
    // have to be accepted.
    EXPECT_EQ(cli_test::run({"script", "run", "--native", "fault.kss", "--frames", "5"}, &out, &err), 1);
    EXPECT_EQ(out, "LOOP[2]: Indices are overpassing array boundary.\n");
    EXPECT_NE(err.find("run-time error in LOOP: Indices are overpassing array boundary."), std::string::npos) << err;
}

// The exit status tells two kinds of failure apart: 2 when the command line itself is refused, 1
// when the arguments are fine but the file cannot be read, unpacked, compiled or run. Keep that
// split when adding cases.
TEST(CliScript, RefusedArguments) {
    std::string out, err;
    write("good.kss", GOOD);
    // One value for each way a count can be wrong: negative, not a number, too large, and too
    // large even for a 64-bit integer, where a plain conversion would overflow before any range
    // check.
    for (const char* frames : {"-1", "x", "100000001", "99999999999999999999"}) {
        EXPECT_EQ(cli_test::run({"script", "run", "good.kss", "--frames", frames}, &out, &err), 2) << frames;
        EXPECT_NE(err.find("--frames"), std::string::npos) << err;
    }
    EXPECT_EQ(cli_test::run({"script", "run", "missing.kss"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot read 'missing.kss'"), std::string::npos) << err;
    std::string broken = packed(GOOD);
    // The header keeps the packed size of the whole stream while the file now ends five bytes
    // early, so the size it states and the bytes that follow disagree.
    broken.resize(broken.size() - 5);
    write("broken.zzz", broken);
    EXPECT_EQ(cli_test::run({"script", "check", "broken.zzz"}, &out, &err), 1);
    EXPECT_NE(err.find("do not match its header"), std::string::npos) << err;
    EXPECT_EQ(cli_test::run({"script"}, &out, &err), 2);
    EXPECT_EQ(cli_test::run({"script", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar script run FILE [--frames N] [--native] [--allow-dir DIR]... [--allow-network]"),
              std::string::npos);
    EXPECT_NE(out.find("--allow-dir: scripts may also use files in DIR; --allow-network: scripts may use the network"),
              std::string::npos);
    for (const char* command : {"run", "play"}) {
        // `run` gets a real script and `play` gets "-", so each command has its file argument and
        // the refusal can only come from --allow-dir.
        const std::string file = std::string(command) == "run" ? "good.kss" : "-";
        // good.kss exists but is a regular file, so it shows that a path must be a folder and not
        // merely exist. The next case names nothing at all, and the one after it leaves the value
        // out.
        EXPECT_EQ(cli_test::run({"script", command, file, "--allow-dir", "good.kss"}, &out, &err), 2) << command;
        EXPECT_NE(err.find("--allow-dir 'good.kss': no such folder"), std::string::npos) << err;
        EXPECT_EQ(cli_test::run({"script", command, file, "--allow-dir", "nowhere"}, &out, &err), 2) << command;
        EXPECT_EQ(cli_test::run({"script", command, file, "--allow-dir"}, &out, &err), 2) << command;
        EXPECT_NE(err.find("--allow-dir needs a folder"), std::string::npos) << err;
    }
}

// A script's file built-ins reach its own folder, the user's and the --allow-dir folders alone:
// each hostile path is refused with the failure value and "Access denied: PATH.", nothing is made
// outside, and a folder given with --allow-dir works.
TEST(CliScript, FilePathsStayInTheGrantedFolders) {
    namespace fs = std::filesystem;
    // Outside the test's own folder, which is the user data folder.
    char tmpl[] = "/tmp/cliscript-guard-XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the array must be writable and
    // base may be copied from it only after this call.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    fs::create_directories(base + "/script/a");
    fs::create_directories(base + "/extra");
    write(base + "/outside.txt", "secret");
    write(base + "/extra/data.txt", "data");
    write(base + "/script/own.txt", "own");
    // The link's own name lies in the script's folder and only its target is outside, so a check
    // that compared path text without following links would let it through.
    fs::create_symlink(base + "/outside.txt", base + "/script/link.txt");
    // Rewrites the same s.kss with a new expression for the handle, so each case runs from the
    // same folder and only the opened path differs. The handle is closed only when it is 0 or
    // more, the range a successful open returns.
    const auto script = [&](const std::string& open) {
        write(base + "/script/s.kss", "int h;\nvoid OPEN()\n{\nh = " + open +
                                          ";\nif (h >= 0)\n{\nfileClose(h);\n}\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    };
    struct Case {
        std::string open, denied;
    } refused[] = {
        {"fileOpenPath(\"/etc/passwd\", READ)", "/etc/passwd"},
        {"fileOpenPath(\"" + base + "/script/link.txt\", READ)", base + "/script/link.txt"},
        {"fileOpenPath(\"" + base + "/script/a/../../outside.txt\", READ)", base + "/script/a/../../outside.txt"},
        {"fileOpenPath(\"" + base + "/made.txt\", WRITE)", base + "/made.txt"},
        {"fileOpenPath(\"" + base + "/extra/data.txt\", READ)", base + "/extra/data.txt"},
    };
    std::string out, err;
    for (const Case& c : refused) {
        script(c.open);
        EXPECT_EQ(cli_test::run({"script", "run", base + "/script/s.kss"}, &out, &err), 1) << c.open;
        EXPECT_NE(out.find("]: Access denied: " + c.denied + ".\n"), std::string::npos) << out;
        EXPECT_NE(err.find("Access denied: " + c.denied + "."), std::string::npos) << err;
    }
    // A refused WRITE must fail before the file is opened; opening first and checking afterwards
    // would already have left an empty made.txt behind.
    EXPECT_FALSE(fs::exists(base + "/made.txt"));
    // The script's own folder, and a folder granted by --allow-dir.
    const Case granted[] = {
        {"fileOpenPath(\"" + base + "/script/own.txt\", READ)", ""},
        {"fileOpenPath(\"" + base + "/script/a/new.txt\", WRITE)", ""},
    };
    for (const Case& c : granted) {
        script(c.open);
        EXPECT_EQ(cli_test::run({"script", "run", base + "/script/s.kss"}, &out, &err), 0) << c.open << out << err;
        EXPECT_EQ(out, "");
    }
    // Status 0 alone would not show that the write took place, so the new file is looked for on
    // disk.
    EXPECT_TRUE(fs::exists(base + "/script/a/new.txt"));
    // The same open was refused in the first list; the option is the only difference, so the
    // success comes from the grant.
    script("fileOpenPath(\"" + base + "/extra/data.txt\", READ)");
    EXPECT_EQ(cli_test::run({"script", "run", base + "/script/s.kss", "--allow-dir", base + "/extra"}, &out, &err), 0)
        << out << err;
    // The grant lasts one run.
    EXPECT_EQ(cli_test::run({"script", "run", base + "/script/s.kss"}, &out, &err), 1);
    fs::remove_all(base);
}

TEST(CliScript, ScriptsCallTheBuiltInTable) {
    // one row of every group of built-ins: it compiles; the run stops at the first entry that is
    // not built yet, with its message
    write("groups.kss",
          "int n;\nfloat f;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n"
          "n = isMacOSX();\nn = goldSynchro();\nspriteReset();\nn = setNormal();\nn = patternDrawlines();\n"
          "n = netnb();\nn = init2DPhysics();\nn = getPreShaderLightIndex();\nn = GenScriptClean();\nn = setCullOFF();\n"
          "f = near();\nn = resetTIMEDT();\n}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "check", "groups.kss"}, &out, &err), 0) << out << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(cli_test::run({"script", "run", "groups.kss"}, &out, &err), 1);
    // setNormal is the fourth statement of LOOP, which gives the 4. The three calls before it ran
    // without output. A row can therefore compile and still stop the run, and once setNormal is
    // built this expectation has to move to the next unbuilt call.
    EXPECT_EQ(out, "LOOP[4]: Not implemented: setNormal.\n");
    EXPECT_NE(err.find("Not implemented: setNormal."), std::string::npos) << err;
}

// An #include reaches no file outside the script's folder, and a file that is no script is never
// printed: the message names the line and the file.
TEST(CliScript, IncludesStayInTheFolderAndAreNeverPrinted) {
    std::string out, err;
    // Both includes are reported, so a refused include does not end the reading. The exact
    // comparison also shows that the script after them adds no messages of its own.
    write("outside.kss", "int a;\n#include \"/etc/passwd\"\n#include \"../x.kss\"\n" + std::string(GOOD));
    EXPECT_EQ(cli_test::run({"script", "check", "outside.kss"}, &out, &err), 1);
    EXPECT_EQ(out,
              "In line 1, \"/etc/passwd\" -> [include file must be in the script's folder (no absolute path, no "
              "..)]\n"
              "In line 2, \"../x.kss\" -> [include file must be in the script's folder (no absolute path, no ..)]\n");
    write("notes.txt", "root:x:0:0:root:/root:/bin/bash\nsecret words\n");
    write("notes.kss", "int a;\n#include \"notes.txt\"\n" + std::string(GOOD));
    EXPECT_EQ(cli_test::run({"script", "check", "notes.kss"}, &out, &err), 1);
    EXPECT_EQ(out.find("root:"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    // The message counts lines of the included file from 1, unlike the "In line" numbers, which
    // start at 0. The text of the line is replaced by this description, which is why neither
    // "root:" nor "secret" may appear.
    EXPECT_NE(out.find("\"included file notes.txt, its line 1\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"included file notes.txt, its line 2\""), std::string::npos) << out;
    // A script checked from another folder includes from its own; a link out of it is refused.
    namespace fs = std::filesystem;
    fs::create_directories("checked");
    write("checked/lib.h", "int fromlib;\n");
    write("checked/s.kss", "#include \"lib.h\"\n" + std::string(GOOD));
    EXPECT_EQ(cli_test::run({"script", "check", "checked/s.kss"}, &out, &err), 0) << out << err;
    // create_symlink throws when the name is already taken, for instance by a link left from an
    // earlier run in the same folder. remove does nothing if there is none.
    fs::remove("checked/out.h");
    // A link's relative target is resolved from the folder holding the link, so this points at the
    // notes.txt written above. The include name itself has no slash and no "..", so the text check
    // passes it and the refusal has to come from where the link leads.
    fs::create_symlink("../notes.txt", "checked/out.h");
    write("checked/out.kss", "#include \"out.h\"\n" + std::string(GOOD));
    EXPECT_EQ(cli_test::run({"script", "check", "checked/out.kss"}, &out, &err), 1);
    EXPECT_NE(out.find("\"out.h\" -> [Error include file]"), std::string::npos) << out;
}

// The formula functions of the built-in table: each value as the formulas compute it (a wrong one
// writes past an array, which stops the run). The interior tests over the command line's empty
// scene find nothing, for every object and for an index outside the tables.
TEST(CliScript, FormulaFunctionsRun) {
    // Each wrong result sets bad to 1, and `t[bad * 5]` then writes t[5] in an array of one, which
    // ends the run with status 1; with bad at 0 it writes t[0]. The expected results, such as 0.75
    // and 1024.0, are exact in binary floating point, so comparing with != needs no tolerance.
    // fact(5.9) being 120 shows that the argument is cut to 5, and round(-2.5) being -3 that
    // halves go away from zero.
    write("formula.kss",
          "int t[1];\nint bad;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n"
          "if (fract(-0.25) != 0.75) { bad = 1; }\nif (floor(-1.5) != -1.0) { bad = 1; }\n"
          "if (modf(5.5, 1.5) != 1.5) { bad = 1; }\nif (interval(1.0, 1.0, 2.0) != 0.0) { bad = 1; }\n"
          "if (dirac(1.2, 1.0, 0.5) != 1.0) { bad = 1; }\nif (square(-0.75) != 1.0) { bad = 1; }\n"
          "if (triangular(0.25) != 0.5) { bad = 1; }\nif (fact(5.9) != 120.0) { bad = 1; }\n"
          "if (pow(2.0, 10.0) != 1024.0) { bad = 1; }\nif (sup(2.0, 1.0) != 1.0) { bad = 1; }\n"
          "if (inf(2.0, 1.0) != 0.0) { bad = 1; }\nif (round(-2.5) != -3.0) { bad = 1; }\n"
          "if (inv(4.0) != 0.25) { bad = 1; }\nif (exp(0.0) != 1.0) { bad = 1; }\nif (log(1.0) != 0.0) { bad = 1; }\n"
          "if (tanh(0.0) + sinh(0.0) != 0.0) { bad = 1; }\nif (cosh(0.0) != 1.0) { bad = 1; }\n"
          "if (Scene(0.0, 1.0, 2.0) + World(0.0, 0.0, 0.0, -1) + World(0.0, 0.0, 0.0, 3) + Added(0.0, 0.0, 0.0, -5) != 0.0) { bad = 1; }\n"
          "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "run", "formula.kss"}, &out, &err), 0) << out << err;
}

// `script outline`: the script editor's functions and sections of a file, agreeing with ctags
// (reading the file as C) on the functions and their first lines.
namespace {

// Reads the table that ctags prints, where the first three fields are name, kind and line. A
// failed popen gives an empty list, which the caller must treat as an error and not as a file
// without functions. The path is put in single quotes for the shell, so it must not contain one.
std::vector<std::pair<std::string, int>> ctagsFunctions(const std::string& path) {
    std::vector<std::pair<std::string, int>> r;
    const std::string command = "ctags -x --c-kinds=f --language-force=C --sort=no '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        char name[1024], kind[64];
        int at = 0;
        // ctags counts lines from 1 and the outline from 0, hence the minus one. Lines that do not
        // have the three fields are passed over.
        if (std::sscanf(line, "%1023s %63s %d", name, kind, &at) == 3) r.emplace_back(name, at - 1);
    }
    pclose(p);
    return r;
}

// Picks the "function" lines out of an outline and sorts them by name, then line, so that they can
// be compared with a ctags list sorted the same way.
std::vector<std::pair<std::string, int>> outlineFunctions(const std::string& out) {
    std::vector<std::pair<std::string, int>> r;
    size_t at = 0;
    while (at < out.size()) {
        const size_t e = out.find('\n', at);
        const std::string l = out.substr(at, e - at);
        at = e == std::string::npos ? out.size() : e + 1;
        if (l.rfind("function ", 0) != 0) continue;
        // The name starts after the nine characters of "function " and ends at the next blank. The
        // numbers are found from the right: in `function clamp (float v, float lo, float hi) 15
        // 20` the last blank stands before 20 and the one before it precedes 15, so the blanks
        // among the parameters do not matter.
        const size_t name = l.find(' ', 9);
        // The first line: the last field but one (the parameter text may hold blanks).
        const size_t last = l.rfind(' '), first = l.rfind(' ', last - 1);
        r.emplace_back(l.substr(9, name - 9), std::stoi(l.substr(first + 1, last - first - 1)));
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::string scriptFixture(const char* name) { return std::string(kestomar_source_dir) + "/gui/tests/data/scripts/" + name; }

}  // namespace

TEST(CliScript, OutlineListsFunctionsSectionsAndLines) {
    std::string out, err;
    ASSERT_EQ(cli_test::run({"script", "outline", scriptFixture("racer.kss")}, &out, &err), 0) << err;
    EXPECT_EQ(out,
              "function clamp (float v, float lo, float hi) 15 20\n"
              "function accelerate (float s, float dt) 22 24\n"
              "function finished (int n) 28 32\n"
              "function countLap () 34 40\n"
              "function OPEN () 43 47\n"
              "function LOOP () 49 55\n"
              "function CLOSE () 57 59\n"
              "section 0 [OPEN] 43 43\n"
              "section 0 [LOOP] 49 49\n"
              "section 0 [CLOSE] 57 57\n"
              "section 0 Physics 14 25\n"
              "section 0 Laps 27 41\n"
              "lines 60\n");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"clamp", "path LOOP > accelerate > clamp\n"},
        {"finished", "path LOOP > countLap > finished\n"},
        {"OPEN", "path OPEN\n"},
        {"absent", "path none\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cli_test::run({"script", "outline", scriptFixture("racer.kss"), "--calls", c.name}, &out, &err), 0);
        // The path line comes last, after the whole outline, so everything from its start to the
        // end of the output is compared.
        const size_t p = out.rfind("path ");
        ASSERT_NE(p, std::string::npos) << out;
        EXPECT_EQ(out.substr(p), c.path) << c.name;
    }
}

TEST(CliScript, OutlineAgreesWithCtags) {
    // The comparison needs an external program, so a machine without it skips the test and does
    // not fail it.
    if (std::system("ctags --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "universal-ctags is not installed";
    FILE* f = std::fopen("big.kss", "wb");
    ASSERT_NE(f, nullptr);
    const std::string big = BigScript(50000);
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);
    for (const std::string& path : {scriptFixture("racer.kss"), scriptFixture("shapes.kss"), std::string("big.kss")}) {
        std::string out, err;
        ASSERT_EQ(cli_test::run({"script", "outline", path}, &out, &err), 0) << err;
        auto want = ctagsFunctions(path);
        std::sort(want.begin(), want.end());
        // Without this, a ctags call that gave nothing could be taken for agreement with an empty
        // outline.
        ASSERT_FALSE(want.empty()) << path;
        EXPECT_EQ(outlineFunctions(out), want) << path;
    }
}

// Functions written on one line, several to a line or closing on their last statement's line, are
// each listed with their own name and parameters; the calls in their bodies are no functions.
TEST(CliScript, OutlineListsOneLineFunctions) {
    const std::string path = "oneline.kss";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const char text[] =
        "int add(int a, int b) { return a + b; }\n"
        "int twice(int n) { return n * 2; } void none() { }\n"
        "void OPEN() { }\n"
        "void LOOP()\n"
        "{\n"
        "  add(1, 2);\n"
        "}\n"
        "void fill(int n) { if (n) { twice(n); }\n"
        "  add(n, n); } float half(float v) {\n"
        "  return v / 2; }\n"
        "void CLOSE() { none(); }\n";
    // The size of the array includes the closing zero, which is left out because an outline of a
    // file holding a zero byte is refused.
    std::fwrite(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(cli_test::run({"script", "outline", path}, &out, &err), 0) << err;
    EXPECT_EQ(out,
              "function add (int a, int b) 0 0\n"
              "function twice (int n) 1 1\n"
              "function none () 1 1\n"
              "function OPEN () 2 2\n"
              "function LOOP () 3 6\n"
              "function fill (int n) 7 8\n"
              "function half (float v) 8 9\n"
              "function CLOSE () 10 10\n"
              "section 0 [OPEN] 2 2\n"
              "section 0 [LOOP] 3 3\n"
              "section 0 [CLOSE] 10 10\n"
              "lines 11\n");
    ASSERT_EQ(cli_test::run({"script", "outline", path, "--calls", "twice"}, &out, &err), 0) << err;
    // Only fill calls twice, and no entry function calls fill, so there is no path. The word
    // "none" here is the answer for that and not the script's function of the same name.
    EXPECT_EQ(out.substr(out.rfind("path ")), "path none\n");
}

TEST(CliScript, OutlineRefusals) {
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "outline", "missing.kss"}, &out, &err), 1);
    EXPECT_EQ(err, "kestomar: cannot read missing.kss\n");
    EXPECT_EQ(out, "");
    // No a.kss is written by this test, and an unreadable file would give status 1. Getting 2
    // shows that the arguments are judged before the file is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"script", "outline"},
             {"script", "outline", "a.kss", "b.kss"},
             {"script", "outline", "a.kss", "--calls"},
             {"script", "outline", "a.kss", "--bogus"},
         })
        EXPECT_EQ(cli_test::run(args, &out, &err), 2) << args.back();
    FILE* f = std::fopen("nul.kss", "wb");
    ASSERT_NE(f, nullptr);
    // The length is given by hand because the text holds a zero byte: eight characters, the zero
    // and the two braces make 11.
    std::fwrite("void f()\0{}", 1, 11, f);
    std::fclose(f);
    EXPECT_EQ(cli_test::run({"script", "outline", "nul.kss"}, &out, &err), 1);
}

// `script builtins`: a line per procedure row and the counts; --missing names each unbuilt name a
// call reaches once, and its unspecified names are the list of docs/not-built.md.
TEST(CliScript, BuiltinsListsEveryRowAndTheMissingNames) {
    std::string out, err;
    ASSERT_EQ(cli_test::run({"script", "builtins"}, &out, &err), 0) << err;
    std::istringstream rows(out);
    std::string line;
    std::map<std::string, int> states;
    std::map<std::string, std::string> firstState;
    int lines = 0;
    while (std::getline(rows, line)) {
        std::istringstream w(line);
        std::string row, name, group, state;
        w >> row >> name >> group >> state;
        // The closing line has the form `rows N built B pending P unspecified U`. Its numbers are
        // compared with what was counted so far, so it has to come after the last row.
        if (row == "rows") {
            std::string b, p, u;
            int n = 0, nb = 0, np = 0, nu = 0;
            std::istringstream c(line);
            c >> row >> n >> b >> nb >> p >> np >> u >> nu;
            EXPECT_EQ(n, lines);
            EXPECT_EQ(nb, states["built"]);
            EXPECT_EQ(np, states["pending"]);
            EXPECT_EQ(nu, states["unspecified"]);
            EXPECT_EQ(nb + np + nu, n);
            continue;
        }
        lines++;
        ASSERT_TRUE(state == "built" || state == "pending" || state == "unspecified") << line;
        states[state]++;
        // A name may stand on several rows, such as getSecondaryClonePosition on 1437 and 1445.
        // The --missing list speaks of names and not rows, which only works if all rows of a name
        // agree.
        if (!firstState.count(name)) firstState[name] = state;
        EXPECT_EQ(state, firstState[name]) << line;  // a later row of a name: its first row's state
    }
    // An exact count, to be changed together with the table; the README's figure is compared with
    // it further down.
    EXPECT_EQ(lines, 3055);
    for (const char* expected : {"201 resetTIMEDT 56 built\n", "338 getShadowMapOne 54 built\n", "556 formGetNBForms 55 built\n", "579 formDrawGrid 55 built\n", "2508 volumFree 55 built\n", "2059 drawStuffsObjects 51 built\n", "609 formsReset 55 built\n", "918 fileOpen 56 built\n", "2104 updateVirtualPad 52 built\n",
                                 "1437 getSecondaryClonePosition 52 unspecified\n",
                                 "1445 getSecondaryClonePosition 52 unspecified\n"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected;

    ASSERT_EQ(cli_test::run({"script", "builtins", "--missing"}, &out, &err), 0) << err;
    std::istringstream missing(out);
    std::set<std::string> seen, unspecified;
    int count = 0;
    bool ended = false;
    while (std::getline(missing, line)) {
        std::istringstream w(line);
        std::string name, state;
        w >> name >> state;
        if (name == "missing") {
            EXPECT_EQ(std::stoi(state), count);
            ended = true;
            continue;
        }
        count++;
        EXPECT_TRUE(seen.insert(name).second) << name;  // once a name
        ASSERT_TRUE(firstState.count(name)) << name;
        EXPECT_EQ(state, firstState[name]) << name;
        if (state == "unspecified") unspecified.insert(name);
    }
    EXPECT_TRUE(ended);
    // The loop above looked up each listed name among the rows; this goes the other way, so a name
    // that is not built cannot be left off the list.
    for (const auto& s : firstState)
        if (s.second != "built") {
            EXPECT_TRUE(seen.count(s.first)) << s.first;
        }

    std::ifstream readme(std::string(KESTOMAR_SOURCE_DIR) + "/docs/not-built.md");
    ASSERT_TRUE(readme) << "docs/not-built.md";
    std::set<std::string> listed;
    bool inside = false;
    while (std::getline(readme, line)) {
        // Any heading ends the section, because the flag is set anew at each one and is true for
        // this exact title only.
        if (line.rfind("#", 0) == 0) {
            inside = line == "### Built-ins that are named but not defined";
            continue;
        }
        if (!inside || line.rfind("`", 0) != 0) continue;
        // Steps from one opening backtick to the next: with `a` at 0 to 2 and `b` at 5 to 7, the
        // first pass takes the text between 0 and 2, then searches from 3 and finds 5. It counts
        // on backticks coming in pairs on each line.
        for (size_t a = line.find('`'); a != std::string::npos; a = line.find('`', line.find('`', a + 1) + 1))
            listed.insert(line.substr(a + 1, line.find('`', a + 1) - a - 1));
    }
    EXPECT_EQ(listed, unspecified);
    // The counts the pages give: the list's, and the README's rows and about how many names.
    std::ifstream page(std::string(KESTOMAR_SOURCE_DIR) + "/docs/not-built.md");
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string notBuilt((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(notBuilt.find("names these " + std::to_string(listed.size()) + " built-ins"), std::string::npos);
    std::ifstream front(std::string(KESTOMAR_SOURCE_DIR) + "/README.md");
    const std::string readmeText((std::istreambuf_iterator<char>(front)), std::istreambuf_iterator<char>());
    std::smatch said;
    // The pattern wants one digit, a comma and three digits, so "3,055" is caught as "3" and "055"
    // and joined to 3055 below. Rewording that README sentence means changing the pattern too.
    ASSERT_TRUE(std::regex_search(readmeText, said, std::regex("Of the scripts' ([0-9]),([0-9]{3}) built-in rows, about ([0-9]+) name")));
    EXPECT_EQ(std::stoi(said[1].str() + said[2].str()), lines);
    const int about = std::stoi(said[3]);
    // The README rounds this number, so it may drift by up to 10 names before the page has to be
    // updated, while the row count must match exactly.
    EXPECT_LE(std::abs(about - count), 10) << "README: about " << about << " of " << count << " names not built";

    EXPECT_EQ(cli_test::run({"script", "builtins", "--all"}, &out, &err), 2);
    EXPECT_EQ(cli_test::run({"script", "builtins", "--missing", "x"}, &out, &err), 2);
}

// The scene script of the README's first session (its indented block after "Save this as
// `orbit.kss`") compiles and runs: every built-in it calls is built.
TEST(CliScript, TheReadmeScriptRuns) {
    std::ifstream in(std::string(KESTOMAR_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::string line, script;
    bool found = false, inside = false;
    while (std::getline(in, line)) {
        if (line.find("Save this as `orbit.kss`") != std::string::npos) found = true;
        if (!found) continue;
        const bool code = line.rfind("    ", 0) == 0;
        // The indented command that starts the program marks the end of the script; without this
        // stop the rest of the README would be gathered into it.
        if (code && line.find("./scripts/run") != std::string::npos) break;
        if (code) inside = true;
        // Once the block has begun, lines without the indent are kept as well, so its blank lines
        // survive and line numbers in messages still fit. Lines of four characters or fewer become
        // empty ones.
        if (inside) script += (line.size() > 4 ? line.substr(4) : "") + "\n";
    }
    ASSERT_TRUE(found);
    ASSERT_NE(script.find("void LOOP()"), std::string::npos) << script;
    char folder[] = "/tmp/cliscript-readme-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/orbit.kss";
    write(file, script);
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "check", file}, &out, &err), 0) << out << err;
    EXPECT_EQ(cli_test::run({"script", "run", file, "--frames", "3"}, &out, &err), 0) << out << err;
    std::filesystem::remove_all(folder);
}

// A run without a scene loads secondary scenes from its script's folder: each frame ends by
// making the scenes read on the fly.
TEST(CliScript, RunLoadsSecondaryScenesOnTheFly) {
    ProceduralHooks();  // the scene holds plants
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/cliscript-scenes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    fs::copy_file(std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/objects.zor", base + "/room.zor");
    // OPEN only asks for the scene, by a name relative to the script's folder. LOOP polls for it,
    // and n lets the branch run once, so "loaded" is printed and the scene freed a single time. As
    // scenes are made at a frame's end, the second frame is the first that can find it finished.
    write(base + "/s.kss", "int n;\nvoid OPEN()\n{\nsecondarySceneLoadOnTheFly(2, \"room.zor\");\n}\n"
                           "void LOOP()\n{\nif (n == 0)\n{\nif (secondarySceneLoadFinished(2) == 1)\n{\nn = 1;\n"
                           "debug(\"loaded\");\nsecondarySceneOPEN(2);\nsecondarySceneFree(2);\n}\n}\n}\n"
                           "void CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(cli_test::run({"script", "run", base + "/s.kss", "--frames", "3"}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find(": loaded\n"), std::string::npos) << out;
    // One frame: the scene is read and made at its end, never looked at.
    EXPECT_EQ(cli_test::run({"script", "run", base + "/s.kss", "--frames", "1"}, &out, &err), 0) << out << err;
    EXPECT_EQ(out.find("loaded"), std::string::npos) << out;
    fs::remove_all(base);
}
