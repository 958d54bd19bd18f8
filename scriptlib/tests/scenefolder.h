// The running scene's folder of the secondary scene tests: a folder of the working folder, the only
// one the scripts are granted (the user folder set aside), and what leaving it puts back.
#pragma once

#include "core/framestate.h"
#include "procedural/reliefmesh.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "scriptlib/secondaryscenes.h"

#include <cstdio>
#include <filesystem>
#include <string>

// Makes the folder `name` of the working folder the running scene's; its path. The user folder's
// path goes into keptUser.
inline std::string EnterSceneFolder(const char* name, std::string& keptUser) {
    ProceduralHooks();  // scenes hold plants, which the plant generator reads
    keptUser = parentdir;
    parentdir[0] = 0;  // the scene's folder alone is granted
    const std::string folder = std::filesystem::current_path().string() + "/" + name;
    std::filesystem::create_directories(folder);
    std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s/", folder.c_str());
    SCRIPT_RUN_FOLDER = folder;
    ActualScene = &Scene;
    ClearScriptRuntimeError();
    return folder;
}

// The secondary scenes freed, no running scene's folder, the user folder back.
inline void LeaveSceneFolder(const std::string& keptUser) {
    ClearSecondaryScenes();
    SCRIPT_RUN_FOLDER.clear();
    the_name_of_the_bisounours[0] = 0;
    std::snprintf(parentdir, sizeof parentdir, "%s", keptUser.c_str());
    ClearScriptRuntimeError();
}
