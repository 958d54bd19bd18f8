// Scripts saving their machine state, their linked lists and the scene's clones through file
// handles and reading them back in a fresh run: the byte layouts, each of the four stored forms,
// the packed values zlib inflates, and damaged files that stop the readers without harm.
#include "platform/tests/script_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <zlib.h>

namespace {

using namespace script_checks;

// Reads four bytes at offset at in the machine's own byte order; memcpy copes with an unaligned
// offset. When fewer than four bytes are left the answer is 0, so a file that is too short shows
// up as a wrong count, kind or size instead of a read past the string.
int32_t int32At(const std::string& s, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= s.size()) memcpy(&v, s.data() + at, 4);
    return v;
}

// Pins the plain format byte by byte. A count of four bytes comes first, then one record per
// global in order of declaration: a name field of 128 bytes, a kind, a size and the value. An
// integer takes 128 + 4 + 4 + 4 = 140 bytes; a string without text stops after its kind, -1, and
// takes 132.
TEST(CliScriptState, PlainLayoutOfNoGlobalsAnIntegerAndAnEmptyString)
{
    // f and n are declared inside LOOP, because a variable outside it would be a global and change
    // the count.
    std::string out, err;
    // No globals: the four bytes of a count 0, and reading them answers 0.
    ASSERT_EQ(run("none.kss",
                  "void OPEN()\n{\n}\nvoid LOOP()\n{\nint f;\nint n;\nf = fileOpen(\"none.ms\", WRITE);\n"
                  "n = fileWriteMachineState(f);\nfileClose(f);\nf = fileOpen(\"none.ms\", READ);\n"
                  "if (n != 4 || fileReadMachineState(f) != 0) { debug(\"failed\"); }\nfileClose(f);\n}\n"
                  "void CLOSE()\n{\n}\n",
                  &out, &err),
              0)
        << out << err;
    // The script reports a wrong answer only through debug and still ends with 0, so the output
    // has to be searched for the text.
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_EQ(bytes("none.ms"), std::string(4, '\0'));

    ASSERT_EQ(run("x.kss",
                  "char* e;\nint x = 5;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nint f;\nint n;\n"
                  "f = fileOpen(\"x.ms\", WRITE);\nn = fileWriteMachineState(f);\nfileClose(f);\n"
                  "if (n != 4 + 132 + 140) { debug(\"failed: figure\"); }\n}\nvoid CLOSE()\n{\n}\n",
                  &out, &err),
              0)
        << out << err;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    const std::string s = bytes("x.ms");
    // Record e lies at 4 to 135 and record x at 136 to 275; the offsets below follow from that.
    ASSERT_EQ(s.size(), 4u + 132 + 140);
    // The string without text counts as a record too.
    EXPECT_EQ(int32At(s, 0), 2);
    EXPECT_EQ(s.substr(4, 2), std::string("e\0", 2));
    EXPECT_EQ(int32At(s, 132), -1);  // the string without text: its name and -1
    EXPECT_EQ(s.substr(136, 2), std::string("x\0", 2));
    // The rest of the name field is zeros: 136 holds the x, and 137 to 263 the filling.
    EXPECT_EQ(s.substr(137, 127), std::string(127, '\0'));
    // After the name, at 136 + 128 = 264, come kind 1 for an integer, the size and the value.
    EXPECT_EQ(int32At(s, 264), 1);
    EXPECT_EQ(int32At(s, 268), 4);
    EXPECT_EQ(int32At(s, 272), 5);
}

// The globals of both runs: the writer's values, and other values the reader starts with.
const char* WRITER_GLOBALS = "int i = 7;\nfloat g = 2.5;\nchar s[16];\nint a[5];\nfloat b[3];\nvector v;\nint keep = 11;\n";
// Same names, types and order as the writer's, but i, g and keep start with other values and the
// arrays with none, so a read that restores nothing fails the checks. keep shows which side it
// came from: 11 from the file, 12 from the reader.
const char* READER_GLOBALS = "int i = 1;\nfloat g = 0.0;\nchar s[16];\nint a[5];\nfloat b[3];\nvector v;\nint keep = 12;\n";

// One way of storing the state, as two pieces of script placed in the LOOP of stateScript, whose
// f, n, r, m, names and lst they use.
struct Form {
    const char* name;
    const char* write;  // the statements that store the state in state.ms
    const char* read;   // those that read it back into r
    bool keepLeftOut;   // keep is left out: the reader's value stays
};

// The packed form has to stay at index 1, since PackedValuesInflateWithZlib takes it as FORMS[1].
// The list spelled tXkeep becomes t;keep once character 59 replaces the X, so two names are left
// out. names is one slot of 8 characters, passed with its size and count. The memory forms save
// just the n bytes that were packed, then read with a limit of 4096, the size of m.
const Form FORMS[] = {
    {"plain", "f = fileOpen(\"state.ms\", WRITE);\nn = fileWriteMachineState(f);\nfileClose(f);\n",
     "f = fileOpen(\"state.ms\", READ);\nr = fileReadMachineState(f);\nfileClose(f);\n", false},
    {"packed", "f = fileOpen(\"state.ms\", WRITE);\nn = fileWriteMachineStateZlib(f);\nfileClose(f);\n",
     "f = fileOpen(\"state.ms\", READ);\nr = fileReadMachineStateZlib(f);\nfileClose(f);\n", false},
    {"without", "f = fileOpen(\"state.ms\", WRITE);\nstrcpy(lst, \"tXkeep\");\nlst[1] = 59;\nn = fileWriteMachineStateZlibWithout(f, lst);\nfileClose(f);\n",
     "f = fileOpen(\"state.ms\", READ);\nstrcpy(lst, \"tXkeep\");\nlst[1] = 59;\nr = fileReadMachineStateZlibWithout(f, lst);\nfileClose(f);\n", true},
    {"except", "strcpy(names, \"keep\");\nf = fileOpen(\"state.ms\", WRITE);\nn = fileWriteMachineStateExcept(f, names, 8, 1);\nfileClose(f);\n",
     "strcpy(names, \"keep\");\nf = fileOpen(\"state.ms\", READ);\nr = fileReadMachineStateExcept(f, names, 8, 1);\nfileClose(f);\n",
     true},
    {"memory", "n = memWriteMachineStateZlib(\"m\");\nf = fileOpen(\"state.ms\", WRITE);\nblockWrite(f, \"m\", n);\nfileClose(f);\n",
     "f = fileOpen(\"state.ms\", READ);\nblockRead(f, \"m\", 4096);\nfileClose(f);\nr = memReadMachineStateZlib(\"m\");\n", false},
    {"memory without",
     "n = memWriteMachineStateZlibWWithout(\"m\", \"keep\");\nf = fileOpen(\"state.ms\", WRITE);\nblockWrite(f, \"m\", n);\nfileClose(f);\n",
     "f = fileOpen(\"state.ms\", READ);\nblockRead(f, \"m\", 4096);\nfileClose(f);\nr = memReadMachineStateZlibWithout(\"m\", \"keep\");\n",
     true},
};

// Wraps body in a whole script whose last statement gives the verdict: with bad at 0 it writes
// t[0], with bad at 1 it would write t[5] in an array of one element, and the run fails.
std::string stateScript(const char* globals, const std::string& body)
{
    // bad is a global and is saved with the rest. A read puts back the writer's 0, so it must come
    // before the checks, or it would wipe out a failure already noted.
    return std::string("int t[1];\nint bad;\nchar names[8];\nchar lst[8];\n") + globals +
           "void OPEN()\n{\n}\nvoid LOOP()\n{\nint f;\nint n;\nint r;\nint k;\nchar m[4096];\nbad = 0;\n" + body +
           "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n";
}

TEST(CliScriptState, EveryFormReadByAFreshRunRestoresEveryGlobal)
{
    // The reader is a second script that never assigns the checked globals itself, so the values
    // the checks find come from state.ms.
    for (const Form& form : FORMS) {
        std::string out, err;
        // k * 3 gives a[1] = 3 and a[4] = 12, the two elements checked later. The fractions, such
        // as 0.75 and 1.5, are exact in binary, so == holds after the round trip.
        const std::string fill =
            "strcpy(s, \"state\");\nfor (k = 0; k < 5; k++) { a[k] = k * 3; }\nb[2] = 0.75;\nv.x = 1.5;\nv.z = -4.0;\n";
        EXPECT_EQ(run("writer.kss", stateScript(WRITER_GLOBALS, fill + form.write), &out, &err), 0) << form.name << out << err;
        const std::string checks =
            check("r == 0", "read result") + check("i == 7 && g == 2.5", "numbers") +
            check("strcmp(s, \"state\") == 0", "string") + check("a[4] == 12 && a[1] == 3", "int array") +
            check("b[2] == 0.75", "float array") + check("v.x == 1.5 && v.z == -4.0", "vector") +
            check(form.keepLeftOut ? "keep == 12" : "keep == 11", "the left-out global");
        EXPECT_EQ(run("reader.kss", stateScript(READER_GLOBALS, form.read + checks), &out, &err), 0) << form.name << out << err;
    }
}

// Walks the packed file record by record and inflates the values with zlib itself, so the result
// does not depend on the program's own reader.
TEST(CliScriptState, PackedValuesInflateWithZlib)
{
    std::string out, err;
    const std::string fill = "strcpy(s, \"state\");\nfor (k = 0; k < 5; k++) { a[k] = k * 3; }\n";
    ASSERT_EQ(run("writer.kss", stateScript(WRITER_GLOBALS, fill + FORMS[1].write), &out, &err), 0) << out << err;
    const std::string s = bytes("state.ms");
    // Skips the count, which the loop condition reads.
    size_t at = 4;
    int packed = 0;
    for (int32_t r = 0; r < int32At(s, 0); r++) {
        // c_str() cuts the 128-byte field at its first zero, which leaves the bare name.
        const std::string name = s.substr(at, 128).c_str();
        at += 128;
        const int32_t kind = int32At(s, at);
        at += 4;
        // A negative kind marks a string without text: neither size nor value follows.
        if (kind < 0) continue;
        const int32_t size = int32At(s, at);
        at += 4;
        // Kinds 1 and 2 are stored unpacked, size bytes right after the header, with no packed
        // length in between.
        if (kind == 1 || kind == 2) {
            at += (size_t)size;
            continue;
        }
        // The other kinds carry two sizes: the unpacked one read above and the packed one here,
        // which tells how far to move on.
        const int32_t length = int32At(s, at);
        at += 4;
        // ASSERT rather than EXPECT, since uncompress would otherwise be given bytes past the end
        // of s.
        ASSERT_LE(at + (size_t)length, s.size()) << name;
        std::string value((size_t)size, '\0');
        // n goes in as the room in value and comes back as the number of bytes produced, which
        // must equal the stored size.
        uLongf n = (uLongf)size;
        EXPECT_EQ(uncompress((Bytef*)&value[0], &n, (const Bytef*)s.data() + at, (uLong)length), Z_OK) << name;
        EXPECT_EQ((int)n, size) << name;
        if (name == "s") {
            // The word and its closing zero are compared; what follows in the 16 characters is not
            // looked at.
            EXPECT_EQ(value.substr(0, 6), std::string("state\0", 6));
        }
        if (name == "a") {
            // Element 4 starts at byte 4 * 4 = 16 and holds 4 * 3 = 12.
            EXPECT_EQ(int32At(value, 16), 12);
        }
        at += (size_t)length;
        packed++;
    }
    // Ending exactly at the end of the file shows that no length was misread and that nothing
    // trails the last record.
    EXPECT_EQ(at, s.size());
    // Of the eleven globals, bad, i, g and keep are single numbers and stay unpacked.
    EXPECT_EQ(packed, 7);  // t, names, lst, s, a, b, v
}

TEST(CliScriptState, MismatchesAndDamagedStatesStopWithoutHarm)
{
    std::string out, err;
    // An integer a read by a program whose a is a float: skipped, 666; 10 elements into 4: -1.
    ASSERT_EQ(run("w.kss", "int a = 3;\nint c[10];\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nint f;\nc[3] = 9;\n"
                           "f = fileOpen(\"m.ms\", WRITE);\nfileWriteMachineState(f);\nfileClose(f);\n}\nvoid CLOSE()\n{\n}\n",
                  &out, &err),
              0)
        << out << err;
    // r holds the file handle first and the answer afterwards. a keeps its 1.0, while c takes the
    // first 4 of the 10 stored elements, which include c[3] = 9.
    ASSERT_EQ(run("r.kss",
                  script("float a = 1.0;\nint c[4];\nint r;\n",
                         "r = fileOpen(\"m.ms\", READ);\nr = fileReadMachineState(r);\n" + check("r == -1 || r == 666", "result") +
                             check("a == 1.0 && c[3] == 9", "applied as far as it fits")),
                  &out, &err),
              0)
        << out << err;

    // Damaged files: cut, counts and sizes past the file, random bytes. Every reader stops with
    // -1 or reads what fits; none crashes or writes past a variable.
    const std::string good = bytes("m.ms");
    // The fixed seed gives the same damaged files on every run, so a failure can be repeated.
    std::mt19937 rng(145);
    // Cuts inside the count, right before the value of the first record (4 + 128 + 4 + 4 = 140)
    // and three bytes before the end.
    std::vector<std::string> damaged = {good.substr(0, 2), good.substr(0, 140), good.substr(0, good.size() - 3)};
    std::string huge = good;
    // A count of 2,147,483,647, the largest 32-bit integer, stored low byte first.
    memcpy(&huge[0], "\xff\xff\xff\x7f", 4);
    damaged.push_back(huge);
    std::string bigSize = good;
    // Offset 136 is the size field of the first record, 4 + 128 + 4; it becomes 0x7f000000, about
    // 2.1 billion.
    memcpy(&bigSize[136], "\x00\x00\x00\x7f", 4);
    damaged.push_back(bigSize);
    for (int k = 0; k < 20; k++) {
        std::string s = good;
        // A position can be drawn twice or get its old value again, so a copy differs in at most
        // eight bytes.
        for (int j = 0; j < 8; j++) s[rng() % s.size()] = (char)(rng() & 255);
        damaged.push_back(s);
    }
    // The damaged plain files also go to the readers of the packed state, the linked lists and the
    // clones, for which even the intact parts have a foreign layout.
    const char* readers[] = {"fileReadMachineState(f)", "fileReadMachineStateZlib(f)", "fileReadMachineStateZlibWithout(f, \"a\")",
                             "fileReadLinkedLists(f)", "fileReadClonesData(f)"};
    // A run per reader reads every damaged file, each from the globals' start values (a run of
    // the program costs far more than a read).
    std::string body;
    for (size_t i = 0; i < damaged.size(); i++) {
        const std::string name = "d" + std::to_string(i) + ".bin";
        write(name, damaged[i]);
        // Puts a and c back before each read, as the reads share one run and an earlier one may
        // have changed them. READER marks the place of the call filled in below. Any answer from
        // -1 upwards passes, 666 included.
        body += "a = 3;\nfor (k = 0; k < 10; k++) { c[k] = 0; }\nf = fileOpen(\"" + name + "\", READ);\nr = READER;\n"
                "fileClose(f);\n" + check("r >= -1", "the answer to " + name);
    }
    for (const char* reader : readers) {
        std::string reads = body;
        // Searching on from the same position ends, because no reader's text contains READER in
        // capitals.
        for (size_t at = reads.find("READER"); at != std::string::npos; at = reads.find("READER", at)) reads.replace(at, 6, reader);
        EXPECT_EQ(run("d.kss", script("int a = 3;\nint c[10];\nint f;\nint r;\nint k;\n", reads), &out, &err), 0)
            << reader << out << err;
    }
}

TEST(CliScriptState, LinkedListsAnswerAndSaveTheirSlots)
{
    std::string out, err;
    // Two 5s around a 7 let one list show several rules: 9 and -3 are clamped to the last and
    // first element, getpos finds the first 5, and del removes that one alone, leaving 7 and 5. d
    // has four elements, so dumping ten values fills it and still answers 10; from offset 2 the
    // values 0 and 1 land in d[2] and d[3].
    const std::string body =
        check("allocateLinkedListArray(0, 3) == 0", "allocate") + "addLinkedListArray(0, 1, 5);\naddLinkedListArray(0, 1, 7);\n"
        "addLinkedListArray(0, 1, 5);\n" + check("lengthLinkedListArray(0, 1) == 3", "length") +
        check("getLinkedListArray(0, 1, 0) == 5 && getLinkedListArray(0, 1, 1) == 7 && getLinkedListArray(0, 1, 2) == 5", "positions") +
        check("getLinkedListArray(0, 1, 9) == 5 && getLinkedListArray(0, 1, -3) == 5", "past either end") +
        check("getposLinkedListArray(0, 1, 5) == 0 && getposLinkedListArray(0, 1, 8) == -1", "getpos") +
        check("dumpLinkedListArray(0, 1, \"d\") == 3 && d[0] == 5 && d[1] == 7", "dump") +
        check("delLinkedListArray(0, 1, 5) == -1", "del answers -1") +
        check("getLinkedListArray(0, 1, 0) == 7 && lengthLinkedListArray(0, 1) == 2", "only the first 5 goes") +
        check("delindexLinkedListArray(0, 1, 3) == -1 && lengthLinkedListArray(0, 1) == 2", "delindex past the end") +
        check("addLinkedListArray(0, 7, 1) == 0 && lengthLinkedListArray(0, 7) == 0", "an index past the slot") +
        check("allocateLinkedListArray(128, 3) == -1 && allocateLinkedListArray(-1, 3) == -1", "slots outside") +
        check("allocateLinkedListArray(2, -4) == -1 && allocateLinkedListArray(2, 2000000000) == -1", "lengths refused") +
        "for (k = 0; k < 10; k++) { addLinkedListArray(0, 2, k); }\n" +
        check("dumpLinkedListArray(0, 2, \"d\") == 10 && d[3] == 3", "a long list fills the array") +
        check("dumpOffsetLinkedListArray(0, 2, \"d\", 2) == 10 && d[2] == 0 && d[3] == 1", "from an offset") +
        check("dumpLinkedListArrayPtr(0, 2, 99999) == -1 && dumpLinkedListArrayPtr(0, 2, -1) == 0", "numbers past the tables") +
        "f = fileOpen(\"lists.bin\", WRITE);\n" + check("fileWriteLinkedLists(f) == 4 + 512 + 12 + 8 + 40", "bytes written") +
        "fileClose(f);\nallocateLinkedListArray(0, 1);\n" + check("lengthLinkedListArray(0, 1) == 0", "allocating frees") +
        "f = fileOpen(\"lists.bin\", READ);\n" + check("fileReadLinkedLists(f) == 0", "read") + "fileClose(f);\n" +
        check("getLinkedListArray(0, 1, 1) == 5 && getLinkedListArray(0, 2, 9) == 9", "read back") +
        "freeLinkedListArray(0);\n" + check("lengthLinkedListArray(0, 1) == 0", "freed") +
        "f = fileOpen(\"empty.bin\", WRITE);\n" + check("fileWriteLinkedLists(f) == 516", "all slots empty") + "fileClose(f);\n";
    // The expected 4 + 512 + 12 + 8 + 40 bytes fit a leading number, 128 slots of 4 bytes, three
    // list lengths, the two values of list 1 and the ten of list 2. Slot 0 is allocated anew
    // before the read, so what is read back must come from the file.
    EXPECT_EQ(run("lists.kss", script("int d[4];\nint f;\nint k;\n", body), &out, &err), 0) << out << err;
    // With no slot in use, 4 + 128 * 4 = 516 bytes are left.
    EXPECT_EQ(bytes("empty.bin").size(), 516u);
    // A fresh run starts with every slot empty.
    EXPECT_EQ(run("fresh.kss", script("", check("lengthLinkedListArray(0, 1) == 0", "fresh")), &out, &err), 0) << out << err;
}

TEST(CliScriptState, CloneTableOfASceneWithoutClones)
{
    std::string out, err;
    // The write answers 1 although the table is empty, and the read answers 0.
    EXPECT_EQ(run("clones.kss",
                  script("int f;\n", "f = fileOpen(\"clones.bin\", WRITE);\n" + check("fileWriteClonesData(f) == 1", "write") +
                                         "fileClose(f);\nf = fileOpen(\"clones.bin\", READ);\n" +
                                         check("fileReadClonesData(f) == 0", "read") + "fileClose(f);\n"),
                  &out, &err),
              0)
        << out << err;
    EXPECT_EQ(bytes("clones.bin"), std::string(4, '\0'));
    // A count past the table or the file: -1.
    write("many.bin", std::string("\x01\x40\x00\x00", 4) + std::string(300, '\0'));
    // The count's bytes 01 40 00 00 make 0x4001 = 16385, while only 300 bytes follow it.
    EXPECT_EQ(run("many.kss", script("int f;\n", "f = fileOpen(\"many.bin\", READ);\n" +
                                                     check("fileReadClonesData(f) == -1", "count past") + "fileClose(f);\n"),
                  &out, &err),
              0)
        << out << err;
}

}  // namespace
