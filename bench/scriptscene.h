// A scene script compiled and its OPEN function run, physics on the calling thread, around a scene
// that `make` builds and `done` frees; the script's LOOP is the benchmarks' step.
#pragma once

#include "physics/physic.h"
#include "script/fonction.h"
#include "scene/zor.h"
#include "script/program.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

namespace benchscript {

struct ScriptScene {
    Program p;
    void (*done)();
    ScriptScene(const char* script, void (*make)(), void (*done)()) : done(done) {
        InitTranslate();
        make();
        PhysicMultithreadToggle = 0;
        CompileSceneScript(&p, script);
        p.ReInit();
        ScriptPhysicsStart(Scene);
        p.openFunction->intExecute(nullptr, nullptr);
    }
    ~ScriptScene() {
        done();
        p.Release();
        PhysicMultithreadToggle = 1;
    }
};

}  // namespace benchscript
