// The editor's services that script built-ins reach through scriptlib/editorhooks.h: the stop
// request of stopAnim and StopAnim, the window width of isHighRes, and the command line's plain
// answers when the editor has set nothing.
#include <gtest/gtest.h>

#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/tests/savedhooks.h"
#include "platform/shell/window.h"
#include "script/fonction.h"
#include "scriptlib/script_paths.h"

namespace {

// The entries of the rows: 1912 stopAnim, 1913 StopAnim, 206 isHighRes, 248 setDayNight.
int call(int row) {
    Variable args[FONCTION_PARAM_RECORDS];
    args[0].floatValue = 0.5f;
    args[1].floatValue = 0.25f;
    switch (row) {
        case 1912:
        case 1913: return script_stop_anim(args);
        case 206: return script_ishighres(args);
        default: return script_daynight(args);
    }
}

}  // namespace

TEST(ScriptServices, StopRequestAndWindowWidth) {
    SavedEditorHooks saved;
    const int width = WX;
    {
        // without the editor: nothing to stop, no window, no environment effect
        SCRIPT_REQUEST_STOP = nullptr;
        SCRIPT_WINDOW_WIDTH = nullptr;
        SCRIPT_DAY_NIGHT = nullptr;
        load_another_zor = 0;
        EXPECT_EQ(call(1912), 0);
        EXPECT_EQ(load_another_zor, 0);
        EXPECT_EQ(call(206), 0);
        EXPECT_EQ(call(248), 0);
    }
    ScriptServiceHooks();
    for (int row : {1912, 1913}) {
        load_another_zor = 0;
        EXPECT_EQ(call(row), 0);
        EXPECT_EQ(load_another_zor, 666);  // the next frame stops the run
    }
    load_another_zor = 0;
    const struct {
        int width;
        int highRes;
    } cases[] = {{2100, 0}, {2101, 1}, {1280, 0}};
    for (const auto& c : cases) {
        WX = c.width;
        EXPECT_EQ(call(206), c.highRes) << c.width;
    }
    WX = width;
}
