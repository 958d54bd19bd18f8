// Interior tests against the scene's objects, as formulas call them: not built yet; each raises
// "Not implemented: NAME." as a run-time error of the formula and gives 0.
#include "procedural/formula.h"

#include "script/runtime_error.h"

float InteriorAdded(Variable*)
{
    ScriptRuntimeError("Added", "Not implemented: Added.");
    return 0.0f;
}

float InteriorScene(Variable*)
{
    ScriptRuntimeError("Scene", "Not implemented: Scene.");
    return 0.0f;
}

float InteriorWorld(Variable*)
{
    ScriptRuntimeError("World", "Not implemented: World.");
    return 0.0f;
}
