// The environment map textures (1100 the image, 1101 its glow copy) that scripts replace: from a
// file stored in the scene or in the scene's folder (through the path guard), from an image slot,
// and back to the start-up's environment.
#include "scriptlib/physics_env.h"

#include "core/framestate.h"
#include "image/image.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_images.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int ENVIRONMENT_IMAGE = 1100, ENVIRONMENT_GLOW = 1101;
const char* const NO_EDITOR = "No editor environment.";

}  // namespace

int script_load_environment(Variable* a) {
    const char* fn = "loadEnvironment";
    const char* name = a[0].text;
    if (!name || !*name) return -1;
    if (!SCRIPT_ENV_LOAD) return ScriptRuntimeError(fn, NO_EDITOR);
    if (ZORFile* f = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr) {
        SCRIPT_ENV_LOAD(nullptr, name, f->data, f->size);
        return 0;
    }
    const std::string path = std::string(the_name_of_the_bisounours) + name;
    if (!ScriptPathReadable(fn, path)) {
        // A refused path raised its own error; a missing file says so.
        if (!SCRIPT_RUNTIME_ERROR.load()) {
            const std::string message = "Error file " + path + " not found.";
            ScriptRuntimeError(fn, message.c_str());
        }
        return -1;
    }
    SCRIPT_ENV_LOAD(path.c_str(), name, nullptr, 0);
    return 0;
}

int script_restore_environment(Variable*) {
    if (!SCRIPT_ENV_RESTORE) return ScriptRuntimeError("restoreEnvironment", NO_EDITOR);
    SCRIPT_ENV_RESTORE();
    return 0;
}

int script_set_environment_image(Variable* a) {
    const int n = a[0].intValue;
    if (n < 0 || n >= SCRIPT_IMAGES) return 0;
    const IMAGE_DATAS& im = images[n];
    if (!im.data || im.X <= 0 || im.Y <= 0 || im.Grey) return 0;
    char* glow = ENVGlowCopy(im.data, im.X, im.Y);
    if (!glow) return 0;
    C3DAPIBASE& R = Render;
    R.FreeTexture(ENVIRONMENT_IMAGE);
    R.FreeTexture(ENVIRONMENT_GLOW);
    R.SetTextureGroup("ENVIRO");
    R.CreateTexture(ENVIRONMENT_IMAGE, im.X, im.Y, im.data, im.X, im.Y, 0);
    R.CreateTexture(ENVIRONMENT_GLOW, im.X, im.Y, (const unsigned char*)glow, im.X, im.Y, 0);
    R.SetTextureGroup(nullptr);
    std::free(glow);
    return 0;
}
