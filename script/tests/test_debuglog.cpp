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
