#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "script/debuglog.h"
#include "script/tests/scripttest.h"

GTEST_TEST(DebugLog, ListEntriesAndTheirForms) {
    ActiveDebug(2);
    SetDebugFileName("");
    SetFnDebug(nullptr);
    AddDebug("x", "y");  // right after ActiveDebug: line -1
    SetLineDebug(5);
    SetFnDebug("f");
    AddDebug("bad", "x = 1");
    AddDebug2("bad", "x = 1");
    SetFnDebug(nullptr);
    AddDebug("bad", "x\t= 1");
    AddDebug00("Missing LOOP() definition.", "");
    auto e = DebugEntries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0], "In line -1, \"y\" -> [x]");
    EXPECT_EQ(e[1], "In line 4, In function f, \"x = 1\" -> [bad]");
    EXPECT_EQ(e[2], "In line 4, \"x = 1\" -> [bad]");
    EXPECT_EQ(e[3], "In line 4, \"x = 1\" -> [bad]");
    EXPECT_EQ(e[4], "In line 0,  -> [Missing LOOP() definition.]");
    // mode 0 drops everything and keeps the list
    ActiveDebug(0);
    AddDebug("dropped", "");
    EXPECT_EQ(list_debug_strings.count, 5);
    // a long entry is cut to the entry's room
    ActiveDebug(2);
    AddDebug(std::string(2000, 'm').c_str(), "");
    EXPECT_EQ(DebugEntries().back().size(), (size_t)DEBUG_ENTRY_SIZE - 1);
    CleanDebug();
    EXPECT_EQ(list_debug_strings.count, 0);
    EXPECT_EQ(list_debug_strings.first, nullptr);
    ActiveDebug(0);
}

// A compilation keeps its first 100 messages and counts the others in one closing entry; a limit
// of the whole program is said once, its repeats counted; emptying the log starts the counts anew.
GTEST_TEST(DebugLog, MessagesPastTheBoundAreCounted) {
    ActiveDebug(2);
    SetDebugFileName("");
    SetFnDebug(nullptr);
    for (int k = 0; k < 3; k++) AddDebugOnce("too many functions (4096 at most)", ("f" + std::to_string(k)).c_str());
    for (int k = 0; k < 150; k++) AddDebug("bad", std::to_string(k).c_str());
    auto e = DebugEntries();
    ASSERT_EQ(e.size(), (size_t)DEBUG_MAX_ENTRIES + 1);
    EXPECT_EQ(e[0], "In line -1, \"f0\" -> [too many functions (4096 at most)]");
    EXPECT_EQ(e[1], "In line -1, \"0\" -> [bad]");
    EXPECT_EQ(e[DEBUG_MAX_ENTRIES - 1], "In line -1, \"98\" -> [bad]");
    EXPECT_EQ(e.back(), "53 more messages not shown");  // two repeats and 51 past the bound
    EXPECT_EQ(DebugMessageCount(), 153);
    AddDebug00("Missing LOOP() definition.", "");
    EXPECT_EQ(DebugEntries().back(), "54 more messages not shown");
    EXPECT_EQ(DebugMessageCount(), 154);
    CleanDebug();
    EXPECT_EQ(DebugMessageCount(), 0);
    AddDebugOnce("too many functions (4096 at most)", "g");
    AddDebug("bad", "x");
    EXPECT_EQ(DebugEntries().size(), 2u);
    CleanDebug();
    // The file keeps its first 100 messages, then says once that it writes no more.
    ActiveDebug(1);
    SetDebugFileName("bounded.txt");
    for (int k = 0; k < 120; k++) AddDebug("bad", "x");
    ActiveDebug(0);
    std::ifstream in("bounded.txt");
    std::string line;
    int lines = 0;
    std::string last;
    while (std::getline(in, line)) {
        lines++;
        last = line;
    }
    EXPECT_EQ(lines, 1 + 2 * DEBUG_MAX_ENTRIES + 1);
    EXPECT_EQ(last, "Further messages are not written (100 kept).");
}

GTEST_TEST(DebugLog, FileMode) {
    ActiveDebug(1);
    SetDebugFileName("debug.txt");
    SetLineDebug(5);
    SetFnDebug("f");
    AddDebug("bad", "x = 1");
    AddDebug00("whole", "prog");
    SetFnDebug(nullptr);
    ActiveDebug(0);
    std::ifstream in("debug.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Starting debug result....\nIn line 4, \"x = 1\"\nbad\nIn line 0, \"prog\"\nwhole\n");
}

GTEST_TEST(DebugLog, PrintfXPrintsPercentSigns) {
    testing::internal::CaptureStdout();
    int n = printfX("%s", "50% done");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "50% done");
    EXPECT_EQ(n, 8);
    testing::internal::CaptureStdout();
    n = printfX("%s", std::string(3000, 'a').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 1023u);
    EXPECT_EQ(n, 3000);
}
