#include "ai/navmesh.h"
#include "media/animexport.h"
#include "mesh/largearrays.h"
#include "modelling/scenehooks.h"
#include "platform/cli.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/menus.h"
#include "pointcloud/hooks.h"
#include "procedural/reliefmesh.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/secondaryscenes.h"

#if defined(__SANITIZE_ADDRESS__)
// No tracking of dynamic TLS blocks in the sanitizer build (cmake/test_main.cpp says why):
// LeakSanitizer's exit scan faulted on a garbage range it read for one of them. A failed
// UndefinedBehaviorSanitizer check traps: handle_sigill=1 reports it with its stack.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:handle_sigill=1"; }
#endif

int main(int argc, char** argv) {
    KeepFreedMemory();
    // Lower libraries reach the modelling tools through hooks set before anything runs.
    ModellingSceneHooks();
    NavigationSceneHooks();
    PointCloudHooks();
    ProceduralHooks();
    MediaIoHooks();
    ScriptSecondarySceneHooks();
    ScriptCloneHooks();
    // The editor's dialogs and message windows are drawn by the in-window toolkit.
    DialogHooks();
    MenusHooks();
    DialogOpenURL = MenuOpenURL;  // the update notice's page, as the menus open theirs
    return cli_dispatch(argc, argv);
}
