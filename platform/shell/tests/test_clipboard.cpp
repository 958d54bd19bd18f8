// The clipboard without a display (the process's own): the deferred write, the 8-bit crossing.
#include "platform/shell/clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string read() {
    char* t = GetClipBoard();
    std::string s = t ? t : "(null)";
    std::free(t);
    return s;
}

TEST(Clipboard, DeferredToTheEndOfTheTurn) {
    SetClipBoard("before");
    UpdateClipBoard();
    SetClipBoard("first");
    SetClipBoard("second");
    EXPECT_EQ(read(), "before");  // the pending text is not on the clipboard yet
    UpdateClipBoard();
    EXPECT_EQ(read(), "second");  // only the last text of the turn
    UpdateClipBoard();            // nothing pending: no change
    EXPECT_EQ(read(), "second");
}

TEST(Clipboard, EightBitCrossing) {
    const struct {
        const char* out;
        const char* back;
    } cases[] = {
        {"plain ASCII\r\nline", "plain ASCII\r\nline"},
        {"caf\xe9 \xff", "caf\xe9 \xff"},  // Latin-1 goes out and comes back unchanged
        {"", ""},
    };
    for (const auto& c : cases) {
        SetClipBoard(c.out);
        UpdateClipBoard();
        EXPECT_EQ(read(), c.back) << c.out;
    }
}

}  // namespace
