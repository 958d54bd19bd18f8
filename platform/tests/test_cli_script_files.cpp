// Scripts reading and writing files through their handles: lines and words over every kind of line
// end, binary values by kind, blocks, whole texts, sizes and seeks, the 16 handles and their
// faults, and the path guard on every name a script gives. Real files: libcgal-demo's OFF meshes
// read line by line and written back.
#include "platform/tests/script_checks.h"

#include "../../mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace script_checks;

// Copies every line that `reader` (fileGetS or fileScan) gives of in.txt, `calls` times, into
// out.txt, each line as filePutS writes it (the text, CR, LF).
std::string readAll(const std::string& input, const char* reader, int calls)
{
    write("in.txt", input);
    // Drop the copy left by the previous case, so a script that fails before opening out.txt can't
    // pass on old bytes.
    std::remove("out.txt");
    std::string out, err;
    // The script passes the array by its name, as text. The closing order matters: f takes slot 0
    // and g slot 1, and closing a slot moves the later ones down. Closing f first would put
    // out.txt in slot 0 and leave g, still 1, naming an empty slot, which stops the run.
    const std::string body = "f = fileOpen(\"in.txt\", READ);\ng = fileOpen(\"out.txt\", WRITE);\n"
                             "for (i = 0; i < " + std::to_string(calls) + "; i++)\n{\n" + reader +
                             "(f, \"line\");\nfilePutS(g, \"line\");\n}\nfileClose(g);\nfileClose(f);\n";
    EXPECT_EQ(run("lines.kss", script("int f;\nint g;\nint i;\nchar line[1024];\n", body), &out, &err), 0) << out << err;
    return bytes("out.txt");
}

TEST(CliScriptFiles, LinesAndWordsOverEveryLineEnd)
{
    const struct {
        const char* input;
        const char* reader;
        // May exceed the lines the input holds: a call at the end of the file gives an empty line.
        // In the first case four calls give "ab", "cd" and two empty lines, the blank line between
        // them having been swallowed with the line end before it.
        int calls;
        const char* lines;  // as written back, one CR LF each
    } cases[] = {
        {"ab\r\n\r\ncd", "fileGetS", 4, "ab\r\ncd\r\n\r\n\r\n"},      // a run of line ends is one end
        {"\nab", "fileGetS", 2, "\r\nab\r\n"},                       // a line end first: an empty line
        {"abc", "fileGetS", 2, "abc\r\n\r\n"},                       // the last byte ends the last line
        {"x\ny\rz\r\n", "fileGetS", 3, "x\r\ny\r\nz\r\n"},           // LF, CR, CR LF
        {"  one two", "fileScan", 3, "\r\none\r\ntwo\r\n"},          // standing on blanks: an empty word
        {"a\tb\r\nc", "fileScan", 3, "a\r\nb\r\nc\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.input, c.reader, c.calls), c.lines) << c.input;

    // A line past 511 characters is cut there; the rest is the next line.
    const std::string longLine(600, 'q');
    // 600 characters split as 511 + 89, and the third call still finds "end", so the cut loses
    // nothing. The script's array holds 1024, so the limit is the reader's and not the array's.
    EXPECT_EQ(readAll(longLine + "\nend", "fileGetS", 3),
              std::string(511, 'q') + "\r\n" + std::string(89, 'q') + "\r\nend\r\n");
}

// Writes one value of each kind, clears the variables, then reads them back in the same order, so
// the values compared can only have come from the file. The file has no type marks between values:
// a read in another order would take the wrong bytes.
TEST(CliScriptFiles, ValuesBlocksTextsSizesAndSeeks)
{
    // fileExists answers with the size, so an empty file gives 0 and only a missing one gives -1.
    // A script has to compare with -1 rather than test for zero.
    write("empty.bin", "");
    std::string out, err;
    // The 29 bytes are "hi" with its terminator (3), n (4), x (4), the four ints of a (16) and the
    // raw block (2). 2.5 has an exact binary form, so comparing x with == holds.
    const std::string body =
        "strcpy(s, \"hi\");\nn = 5;\nx = 2.5;\nfor (i = 0; i < 4; i++) { a[i] = i * 10; }\n"
        "f = fileOpen(\"v.bin\", WRITE);\n" + check("f == 0", "first handle") +
        "fileWrite(f, \"s\");\nfileWrite(f, \"n\");\nfileWrite(f, \"x\");\nfileWrite(f, \"a\");\n"
        "blockWrite(f, \"s\", 2);\n" + check("fileSize(f) == 0", "a written file's size is the one at open") +
        "fileClose(f);\n"
        "strcpy(s, \"\");\nn = 0;\nx = 0.0;\nfor (i = 0; i < 4; i++) { a[i] = 0; }\n"
        "f = fileOpen(\"v.bin\", READ);\n" + check("fileSize(f) == 29", "read size") +
        "fileRead(f, \"s\");\nfileRead(f, \"n\");\nfileRead(f, \"x\");\nfileRead(f, \"a\");\n" +
        check("strcmp(s, \"hi\") == 0 && n == 5 && x == 2.5 && a[3] == 30", "values read back") +
        check("fileWrite(f, \"n\") == -1", "writing through a read handle") +
        "fileSeek(f, 0);\nfileRead(f, \"s\");\n" + check("strcmp(s, \"hi\") == 0", "seek") +
        "fileClose(f);\n" + check("fileExists(\"v.bin\") == 29", "fileExists") +
        check("fileExists(\"empty.bin\") == 0", "an empty file") + check("fileExists(\"none.bin\") == -1", "missing") +
        check("fullPathFileExist(\"v.bin\") == 29", "fullPathFileExist") +
        check("fileReadText(\"v.bin\", \"s\") == 29", "fileReadText") +
        check("fileOpen(\"v.bin\", 3) == -1", "mode 3");
    EXPECT_EQ(run("values.kss", script("char s[64];\nint n;\nfloat x;\nint a[4];\nint f;\nint i;\n", body), &out, &err), 0)
        << out << err;
    const std::string v = bytes("v.bin");
    // Stops the test here on a wrong size, as substr(27) below throws on a string shorter than 27
    // bytes.
    ASSERT_EQ(v.size(), 29u);
    // The explicit length 3 keeps the terminating zero in the expected text; built from the
    // literal alone, the string would end before it.
    EXPECT_EQ(v.substr(0, 3), std::string("hi\0", 3));
    // Offset 27 is 3 + 4 + 4 + 16, where blockWrite's two bytes start. They end the file, since a
    // block is written without a terminator.
    EXPECT_EQ(v.substr(27), "hi");
    write("x.kss", script("int f;\nchar s[8];\n", "strcpy(s, \"x\");\nf = fileOpen(\"x.txt\", WRITE);\nfilePutS(f, \"s\");\nfileClose(f);\n"));
    EXPECT_EQ(cli_test::run({"script", "run", "x.kss"}, &out, &err), 0) << out << err;
    EXPECT_EQ(bytes("x.txt"), "x\r\n");
}

TEST(CliScriptFiles, SixteenHandlesAndTheirFaults)
{
    std::string out, err;
    // Handles are positions in a packed list, not lasting identities. Closing slot 0 sixteen times
    // therefore empties the list, as each close brings the next file down to 0. Then a is 0 and b
    // is 1; after fileClose(a) b.txt sits in slot 0, although the script's b still holds 1.
    std::string body = "for (i = 0; i < 16; i++) { h = fileOpen(\"h.txt\", WRITE); }\n" +
                       check("h == 15", "sixteen handles") + check("fileOpen(\"h.txt\", WRITE) == -1", "a 17th") +
                       "for (i = 0; i < 16; i++) { fileClose(0); }\n"
                       "a = fileOpen(\"a.txt\", WRITE);\nb = fileOpen(\"b.txt\", WRITE);\nfileClose(a);\n" +
                       "strcpy(s, \"B\");\nfilePutS(0, \"s\");\n" + check("fileClose(0) == 0", "the later handle moves down");
    EXPECT_EQ(run("handles.kss", script("int i;\nint h;\nint a;\nint b;\nchar s[4];\n", body), &out, &err), 0) << out << err;
    // The "B" written through handle 0 landed in b.txt, which shows that the open file itself
    // moved down, not just the count.
    EXPECT_EQ(bytes("b.txt"), "B\r\n");

    // Every built-in on an empty slot: the message, and the run stops.
    for (const char* call : {"fileWrite(3, \"s\")", "blockRead(3, \"s\", 4)", "blockWrite(3, \"s\", 4)", "fileGetS(3, \"s\")",
                             "filePutS(-1, \"s\")", "fileScan(16, \"s\")", "fileRead(3, \"s\")", "fileSeek(3, 0)",
                             "fileSize(3)", "fileClose(3)"}) {
        // One run per call, because the first fault ends the script. Slot 3 is in range but never
        // opened, while -1 and 16 lie just outside the range 0 to 15.
        EXPECT_EQ(run("empty.kss", script("char s[8];\nint r;\n", std::string("r = ") + call + ";\n"), &out, &err), 1) << call;
        EXPECT_NE(err.find("Problem accessing file."), std::string::npos) << call << err;
    }
}

TEST(CliScriptFiles, PathsOutsideTheGrantedFoldersAreRefused)
{
    // The -n makes a second run replace the link itself. Without it ln would follow the existing
    // guard/out and try to create the new link inside /etc.
    ASSERT_EQ(system("mkdir -p guard && ln -sfn /etc guard/out"), 0);
    std::string out, err;
    // Three ways out of the folder: an absolute path, a link that lies inside but leads outside,
    // and steps up through "..". They are spread over opening to read, opening to write, reading a
    // whole text and changing the current folder.
    const struct {
        const char* call;
        const char* path;
    } cases[] = {
        {"fileOpenPath(\"/etc/passwd\", READ)", "/etc/passwd"},
        {"fileOpenPath(\"guard/out/passwd\", READ)", "guard/out/passwd"},
        {"fileOpen(\"../../x.txt\", WRITE)", "../../x.txt"},
        {"fileReadText(\"../../../etc/passwd\", \"s\")", "../../../etc/passwd"},
        {"setCurrentPath(\"/etc\")", "/etc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("deny.kss", script("char s[8];\nint r;\n", std::string("r = ") + c.call + ";\n"), &out, &err), 1) << c.call;
        EXPECT_NE(err.find(std::string("Access denied: ")), std::string::npos) << c.call << err;
    }
    // The existence tests answer absent, without a message.
    EXPECT_EQ(run("exist.kss", script("", check("fullPathFileExist(\"/etc/passwd\") == -1", "outside") +
                                              check("fileExists(\"guard/out/passwd\") == -1", "a link out")),
                  &out, &err),
              0)
        << out << err;
}

TEST(CliScriptFiles, OffMeshesReadLineByLineAndWrittenBack)
{
    // The mesh names are appended directly, so this path has to end with a slash.
    const std::string& dir = cgalmesh::Folder();
    ASSERT_FALSE(dir.empty());
    int tried = 0;
    for (const char* name : {"cube.off", "geosphere.off", "nefertiti.off", "pinion.off", "elk.off", "head.off"}) {
        const std::string mesh = bytes(dir + name);
        if (mesh.empty()) continue;
        // wc -l counts the line feeds; the reader skips blank lines, so compare the meshes without.
        std::string expectCount;
        ASSERT_EQ(cli_test::shell("wc -l < " + dir + name, &expectCount), 0);
        // Both shapes would break the comparison without any reading fault. The script's loop ends
        // at the first empty row, and blank lines are swallowed by the reader. A last line without
        // a line feed is counted by the script but not by wc: "a\nb" gives 2 against 1.
        if (mesh.find("\n\n") != std::string::npos || mesh.back() != '\n') continue;
        tried++;
        write("mesh.off", mesh);
        std::string out, err;
        // The loop looks for the row's terminator, overwrites it with a line feed (10) and writes
        // k + 1 bytes: "OFF" gives k = 3 and 4 bytes. filePutS would add CR LF and the copy would
        // no longer match. A row of 600 has room for the longest line, 511 characters and the
        // terminator.
        const std::string body =
            "f = fileOpen(\"mesh.off\", READ);\ng = fileOpen(\"back.off\", WRITE);\nn = 0;\n"
            "fileGetS(f, \"row\");\nwhile (row[0] != 0)\n{\nn = n + 1;\nk = 0;\n"
            "while (row[k] != 0) { k = k + 1; }\nrow[k] = 10;\nblockWrite(g, \"row\", k + 1);\nfileGetS(f, \"row\");\n}\n"
            "fileClose(g);\nfileClose(f);\ng = fileOpen(\"count.txt\", WRITE);\nfileWrite(g, \"n\");\nfileClose(g);\n";
        EXPECT_EQ(run("mesh.kss", script("int f;\nint g;\nint n;\nint k;\nchar row[600];\n", body), &out, &err), 0)
            << name << out << err;
        const std::string count = bytes("count.txt");
        // fileWrite stores an int as 4 raw bytes; the size has to be right before memcpy reads
        // that many.
        ASSERT_EQ(count.size(), 4u) << name;
        int n = 0;
        memcpy(&n, count.data(), 4);
        EXPECT_EQ(n, std::stoi(expectCount)) << name;
        EXPECT_EQ(system(("cmp -s mesh.off back.off")), 0) << name;
    }
    // Lets one of the six meshes be absent or skipped, but keeps the test from passing because
    // every mesh was passed over.
    EXPECT_GE(tried, 5);
}

}  // namespace

namespace {

using namespace script_checks;

TEST(CliScriptFolders, CopiesImportsListingsAndNames)
{
    // The folder is rebuilt so that no copy.txt or pic.txt survives from an earlier run. data.png
    // is a directory whose name ends like an image, there to prove that the listing leaves folders
    // out.
    ASSERT_EQ(system("rm -rf lst && mkdir -p lst/data.png lst/src && printf a > lst/one.PNG && printf bb > lst/two.png && "
                     "printf c > lst/three.jpg && printf dddd > lst/src/pic.txt"),
              0);
    std::string out, err;
    // After setCurrentPath("lst"), fileExists and fileOpen look inside lst, while copyFile,
    // importFile and insideAddFile still take paths starting with lst/. Slot sizes decide the
    // listings: tiny has 16 bytes, one slot of 16, so one name fits; cut has 4, so "three.jpg"
    // becomes "thr" and a zero.
    const std::string body =
        check("setCurrentPath(\"lst\") == 0", "setCurrentPath") +
        check("listdirString(\"PNG\", \"names\", 16) == 2", "PNG lists both cases, not the folder") +
        check("listdirString(\"png\", \"names\", 16) == 0", "lower case matches nothing") +
        check("listdirString(\"PNG\", \"tiny\", 16) == 1", "the list stops when the slots are full") +
        check("listdirString(\"JPG\", \"cut\", 4) == 1 && cut[3] == 0", "a name cut to its slot") +
        "copyFile(\"lst/src/pic.txt\", \"lst/copy.txt\");\n" + check("fileExists(\"copy.txt\") == 4", "copyFile") +
        "importFile(\"lst/src/pic.txt\");\n" + check("fileExists(\"pic.txt\") == 4", "importFile") +
        "strcpy(name, \"save\");\nfilenameExtension(name, \"dat\");\n" + check("strcmp(name, \"save.dat\") == 0", "extension added") +
        "strcpy(name, \"data.old/save\");\nfilenameExtension(name, \"dat\");\n" +
        check("strcmp(name, \"data.old/save.dat\") == 0", "only the last part tested") +
        "strcpy(name, \"save.bin\");\nfilenameExtension(name, \"dat\");\n" + check("strcmp(name, \"save.bin\") == 0", "kept") +
        "strcpy(name, \"a/b/c.txt\");\nfilenameRelative(name);\n" + check("strcmp(name, \"c.txt\") == 0", "relative") +
        check("getKestomarDir(name) == 0", "getKestomarDir") +
        check("insideAddFile(\"lst/src/pic.txt\") == 1 && insideAddFile(\"lst/pic.txt\") == 0", "insideAddFile") +
        check("insideAddFile(\"lst/none.txt\") == -1", "no such file") +
        "h = fileOpen(\"pic.txt\", READ);\nfileGetS(h, \"names\");\nfileClose(h);\n" +
        check("strcmp(names, \"dddd\") == 0", "the added inside file");
    EXPECT_EQ(run("folders.kss", script("char names[64];\nchar tiny[16];\nchar cut[4];\nchar name[64];\nint h;\n", body), &out, &err), 0)
        << out << err;
    EXPECT_EQ(bytes("lst/copy.txt"), "dddd");
    EXPECT_EQ(bytes("lst/pic.txt"), "dddd");

    // Out of the granted folders: refused, nothing written.
    for (const char* call : {"copyFile(\"/etc/hostname\", \"stolen.txt\")", "copyFile(\"lst/one.PNG\", \"../../stolen.txt\")",
                             "importFile(\"/etc/hostname\")", "insideAddFile(\"/etc/hostname\")"}) {
        EXPECT_EQ(run("deny.kss", script("int r;\n", std::string("r = ") + call + ";\n"), &out, &err), 1) << call;
        EXPECT_NE(err.find("Access denied: "), std::string::npos) << call << err;
    }
    // The target of the first refused copy: had the copying come before the refusal, the text of
    // /etc/hostname would be here.
    EXPECT_EQ(bytes("stolen.txt"), "");
}

}  // namespace
