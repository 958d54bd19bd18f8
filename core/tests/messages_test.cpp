// The progress hooks log what they are asked until the editor sets them.
#include "core/editorhooks.h"
#include "core/messages.h"

#include <gtest/gtest.h>

TEST(MessageHooks, LogUntilTheEditorSetsThem)
{
    ClearEditorServiceLog();
    InitProgressBar("Thickness...");
    EndProgressBar();
    EXPECT_EQ(EditorServiceLog(), (std::vector<std::string>{"progress Thickness...", "progress end"}));
    ClearEditorServiceLog();
}
