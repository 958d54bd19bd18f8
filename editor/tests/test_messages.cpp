// The editor's messages, tooltips, scratch strings and file-name helpers.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/prog.h"
#include "editor/rendu.h"
#include "platform/shell/events.h"
#include "scene/textureslots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// A message goes both to str_Attention and to stderr behind the prefix "message: ", so stderr is
// captured before the first call and both places are checked.
TEST(Messages, FixedTextsAndBounds) {
    testing::internal::CaptureStderr();
    POK_CUBIC();
    EXPECT_STREQ(str_Attention, "You cannot apply those parameters.");
    std::string longText(3000, 'x');
    POK_ERRORMESSAGE(longText.c_str());
    // 3000 characters go in and 1023 stay, which leaves one byte of a 1024-byte buffer for the
    // terminator.
    EXPECT_EQ(std::strlen(str_Attention), 1023u);  // cut to the buffer
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("message: You cannot apply those parameters."), std::string::npos);
}

TEST(Messages, WorkersPostForTheNextFrame) {
    // The test's own thread takes the messages' role here, so the post from the worker below
    // counts as foreign and raises DEFER.
    SetMessagesThread();
    DEFER = 0;
    std::thread worker([] { POK_INVALID(); });
    // Joined before anything is read: str_Attention is filled by the worker, and the join makes
    // its writes visible here.
    worker.join();
    EXPECT_EQ(DEFER.load(), 1);
    EXPECT_STREQ(str_Attention, "You can not apply this operation.");
    // The frame shows it and clears the flag. It runs without a GL context: an upload that a test
    // before left for the next frame is dropped, not sent to a device that has none.
    UploadTextureDeferred = UploadTextureDeferred2 = -1;
    UploadTextureBumpDeferred = UploadTextureBumpDeferred2 = -1;
    MainFrame = 0;
    // Captured only from here on, after the worker has ended, so the text found below can only
    // come from the frame.
    testing::internal::CaptureStderr();
    GAMES_PROGRAMME_PRINCIPAL_PLAY();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DEFER.load(), 0);
    EXPECT_NE(err.find("message: You can not apply this operation."), std::string::npos);
}

TEST(Tooltips, Channels) {
    // Both channels are globals that outlive a test, so they start empty.
    tooltipmsgstr[0] = tooltipmsgstr2[0] = 0;
    TooltipMessageEditor("first");
    TooltipMessageEditor("second");
    TooltipMessageAct("act");
    EXPECT_STREQ(tooltipmsgstr, "second");  // the second of one frame replaces the first
    EXPECT_STREQ(tooltipmsgstr2, "act");
    EXPECT_EQ(WAIT_TOOLTIP, 50.0f);
    TooltipMessageWait("wait");
    EXPECT_EQ(WAIT_TOOLTIP, 140.0f);
    std::string longText(5000, 'y');
    TooltipMessageEditor(longText.c_str());
    // 5000 characters are cut to 4095 plus the terminator.
    EXPECT_EQ(std::strlen(tooltipmsgstr), 4095u);
    UpdateTooltipOnTheFly();
    EXPECT_STREQ(tooltipmsgstr, "");
    EXPECT_STREQ(tooltipmsgstr2, "");
}

TEST(ScratchStrings, FullPoolFailsVisibly) {
    // Emptied first, so that exactly MEMORY_STR_BLOCKS requests succeed whatever ran before.
    MemoryStrReset();
    for (int i = 0; i < MEMORY_STR_BLOCKS; i++) ASSERT_NE(GetMemoryStr(8), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetMemoryStr(8), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("pool is full"), std::string::npos);
    MemoryStrReset();
    EXPECT_EQ(MemoryStrPos, 0);
    for (char* block : MemoryStr) ASSERT_EQ(block, nullptr);
}

TEST(FileNames, Helpers) {
    // Writable arrays, because the helpers edit in place. Only three letters of "pngx" are taken,
    // so the result fits the ten bytes of "scene.zor".
    char a[] = "scene.zor";
    setExt(a, "pngx");
    EXPECT_STREQ(a, "scene.png");
    char b[] = "a\\b\\c.txt";
    // The result equals the length of the text, 9, with both backslashes turned.
    EXPECT_EQ(str_parse_slash(b), 9);
    EXPECT_STREQ(b, "a/b/c.txt");
    char c[] = "line one\r\nline two";
    str_cleanstuff(c);
    EXPECT_STREQ(c, "line one");
}

TEST(FrameNames, PrintableWithin48) {
    const struct {
        std::string name;
        bool replaced;
    } cases[] = {
        {"Cube_1 left-side", false},
        {std::string(47, 'a'), false},
        {"a/b", true},
        {"tab\there", true},
        {"", false},
    };
    for (const auto& c : cases) {
        char name[64];
        std::snprintf(name, sizeof name, "%s", c.name.c_str());
        // The result tells whether the name was replaced by the second argument; 47 characters and
        // an empty name are kept.
        EXPECT_EQ(RepairObjectName(name, "WORLD"), c.replaced) << c.name;
        EXPECT_EQ(std::string(name), c.replaced ? "WORLD" : c.name);
    }
    // 48 printable bytes without a terminator among them: read no further, replaced.
    char full[64];
    std::memset(full, 'b', sizeof full);
    EXPECT_TRUE(RepairObjectName(full, "ADDED"));
    EXPECT_STREQ(full, "ADDED");
}

// With both panels hidden, zones 2 and 3 must not come up at any of the 21 x 23 = 483 points
// sampled.
TEST(Zones, HiddenStripAndColumn) {
    TOGGLE_SHOWTEXTURES = 0;
    TOGGLE_SHOWRIGHTWINDOW = 0;
    for (int y = 0; y < 2000; y += 97)
        for (int x = 0; x < 2000; x += 89) {
            // WhereIsItTheMouse takes no arguments, so the point is passed through the mouse
            // globals.
            xMouse = x;
            yMouse = y;
            int zone = WhereIsItTheMouse();
            ASSERT_NE(zone, 3);
            ASSERT_NE(zone, 2);
        }
}

}  // namespace
