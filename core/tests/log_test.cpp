/*
 * Runs the logging functions against real files and reads back what they left there. The
 * truncation tests plant old text and set a global flag to 1, so that the first write replaces the
 * file, clears the flag, and later writes append. Flags, ANIM and ExecutablePath are process-wide,
 * which is why a test sets what it depends on first.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>


namespace {

std::string slurp(const char* path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write(const char* path, const char* text) {
    std::ofstream f(path);
    f << text;
}

TEST(LogTest, LoggTruncatesOnceThenAppends) {
    write("log.txt", "old line\nolder line\n");
    firstg = 1;
    Logg("tag", "first");
    EXPECT_EQ(firstg, 0);
    Logg("t2", "second");
    EXPECT_EQ(slurp("log.txt"), "[tag] first\n[t2] second\n");
}

TEST(LogTest, LLWritesOnlyWhileTheAnimationPlays) {
    write("log.txt", "kept\n");
    firstg = 1;
    // With ANIM at 0 the call leaves both flag and file alone, so the pending truncation still
    // happens at "frame".
    ANIM = 0;
    LL("quiet");
    EXPECT_EQ(firstg, 1);
    EXPECT_EQ(slurp("log.txt"), "kept\n");
    ANIM = 1;
    LL("frame");
    LL("next");
    ANIM = 0;
    EXPECT_EQ(firstg, 0);
    EXPECT_EQ(slurp("log.txt"), "...frame\n...next\n");
}

TEST(LogTest, AaLoggingAndZob) {
    write("log.txt", "old\n");
    firsty = 1;
    aaLogging("a");
    aaLogging("b");
    // ZOB appends after the two aaLogging lines, so it works on the same file.
    ZOB("c");
    EXPECT_EQ(slurp("log.txt"), "a\nb\nc\n");
    EXPECT_EQ(firsty, 0);
}

TEST(LogTest, FccLogGoesToTheWorkFolder) {
    mkdir("fcc_work", 0755);
    snprintf(ExecutablePath, sizeof(ExecutablePath), "%s", "fcc_work");
    write("fcc_work/fcclog.txt", "old\n");
    firsty = 1;
    FCCLog("one");
    FCCLog("two");
    EXPECT_EQ(slurp("fcc_work/fcclog.txt"), "one\ntwo\n");
    // Empties the shared path so that the folder does not carry over into later tests.
    ExecutablePath[0] = 0;
}

TEST(LogTest, UnwritableFileKeepsTheFlag) {
    snprintf(ExecutablePath, sizeof(ExecutablePath), "%s", "no_such_folder/deeper");
    firsty = 1;
    FCCLog("lost");
    // A failed open must not use up the truncation.
    EXPECT_EQ(firsty, 1);
    ExecutablePath[0] = 0;
}

TEST(LogTest, AaaSplitsLinesAndReleasesThem) {
    struct Case {
        const char* format;
        int lines;
    };
    // Formats without arguments: the backslash-n pair and a real line feed both end a line.
    const Case cases[] = {{"a\\nb", 2}, {"a\nb\n", 2}, {"single", 1}, {"", 0}, {"50%\\n%x", 2}};
    // The low byte alone is stored for a line: 0x1234 gives 0x34, and -1 gives 0xff further down.
    tag_value_aaa = 0x1234;
    for (const Case& c : cases) {
        aaa(c.format);
        EXPECT_EQ(n_array_str, c.lines) << c.format;
        for (int i = 0; i < c.lines; i++) {
            // The count outlives the call, but the line pointers are already null.
            EXPECT_EQ(array_str[i], nullptr);
            EXPECT_EQ(value_array_str[i], 0x34);
        }
    }
    tag_value_aaa = -1;

    aaa("%d items\n%f ratio\n%s %c", 3, 0.5, "name", 'x');
    EXPECT_EQ(n_array_str, 3);
    EXPECT_EQ(value_array_str[0], 0xff);

    // A line longer than the line buffer is cut, not overrun.
    std::string big(5000, 'q');
    aaa("%s\nend", big.c_str());
    EXPECT_EQ(n_array_str, 2);
}

TEST(LogTest, SilentHooks) {
    // Starts without the file, so a failed open below proves that none of the hooks created it.
    remove("log.txt");
    NewLog();
    AddLog("x");
    Log("x");
    aaLog("x");
    ccLog("x");
    LoG("x");
    LOGGING("x");
    LOGTRI("x");
    fAddLog("x");
    FILE* f = fopen("log.txt", "r");
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);
}

}  // namespace
