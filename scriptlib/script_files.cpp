// Script files and their handle table.
#include "scriptlib/script_files.h"

#include "core/files.h"
#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_vars.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

WARPFILE* fs[SCRIPT_FILES] = {nullptr};
int nfs = 0;

namespace {

constexpr size_t MAX_PATH = 1023;

std::string slashes(std::string s)
{
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The file through the path guard, its size measured; null when refused or not opened.
WARPFILE* guardedOpen(const char* fn, const std::string& path, const char* mode)
{
    FILE* f = ScriptFopen(fn, path, mode);
    return f ? WARPwrap(f) : nullptr;
}

int open(const char* fn, const char* name, int mode, bool inFolder)
{
    if (!name) return -1;
    const std::string path = inFolder ? slashes(std::string(current_path) + "/" + name) : slashes(name);
    if (path.size() > MAX_PATH || nfs < 0 || nfs >= SCRIPT_FILES) return -1;
    WARPFILE* wf = nullptr;
    if (mode == FILE_WRITE) {
        wf = guardedOpen(fn, path, "wb");
    } else if (mode == FILE_READ) {
        ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
        if (inside && inside->data) {
            wf = WARPfopenMem(inside->data, "rb", inside->size);
        } else {
            wf = guardedOpen(fn, path, "rb");
            if (!wf && errno == ENOENT) {
                char message[1200];
                std::snprintf(message, sizeof message, "Error file \"%s\"does not exist.", path.c_str());
                ScriptRuntimeError(fn, message);
                return -1;
            }
        }
    }
    if (!wf) return -1;
    fs[nfs] = wf;
    return nfs++;
}

}  // namespace

WARPFILE* WARPwrap(FILE* f)
{
    WARPFILE* wf = new WARPFILE;
    wf->file = f;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        wf->size = size > 0 ? size : 0;
    }
    std::fseek(f, 0, SEEK_SET);
    return wf;
}

WARPFILE* ScriptFile(int n) { return n >= 0 && n < SCRIPT_FILES ? fs[n] : nullptr; }

int script_file_open(Variable* a) { return open("fileOpen", a[0].text, a[1].intValue, true); }
int script_file_open_path(Variable* a) { return open("fileOpenPath", a[0].text, a[1].intValue, false); }

int script_file_close(Variable* a)
{
    const int h = a[0].intValue;
    if (!ScriptFile(h)) return ScriptRuntimeError("fileClose", "Problem accessing file.");
    WARPfclose(fs[h]);
    for (int k = h; k + 1 < SCRIPT_FILES; k++) fs[k] = fs[k + 1];
    fs[SCRIPT_FILES - 1] = nullptr;
    if (nfs > 0) nfs--;
    return 0;
}
