/*
 * Loads further scenes into numbered slots, compiles and runs their scripts, and draws them within
 * the running scene. SCENES holds the record of a slot, and LOADS holds an on-the-fly load until
 * it is finished. Both kinds of load pass through loadStart, openSceneFile, newRecord, makeScene
 * and sceneMade; the on-the-fly one leaves the last two to ProcessLoadingOnTheFly, called again
 * until it returns false. Its worker thread does nothing but read bytes, while scenes, scripts and
 * device buffers are handled by the calling thread. A script of a slot runs inside a
 * SecondarySceneSwitch, and device work on a slot uses that slot's own texture and lightmap
 * containers.
 */
#include "scriptlib/secondaryscenes.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/stencilframe.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_vars.h"
#include "scriptlib/scriptargs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// What the script library keeps per slot beside the record: the file a worker reads for an
// on-the-fly load, and the count of added objects the scene was loaded with.
struct SlotLoad {
    std::thread worker;
    // The worker writes `bytes` and `ok`, then stores 1 here. The other side must see that 1 with
    // an acquire load, or join the thread, before it touches either of them.
    std::atomic<int> read{0};  // 1 (release) once `bytes` and `ok` are whole
    std::string path, bytes;
    bool ok = false;
    int fd = -1;
    bool made = false;   // the scene is read, its world objects' buffers built
    int nextAdded = 0;   // the first added object whose buffers are still to build
    SlotLoad() = default;
    // Copying is ruled out because the worker holds a plain pointer to this object. Moving the
    // unique_ptr into LOADS is fine, since the object itself keeps its address.
    SlotLoad(const SlotLoad&) = delete;
    SlotLoad& operator=(const SlotLoad&) = delete;
    // A load still reading when its slot (or the program, whose last frame may have started it)
    // goes is waited for: a thread left joinable ends the process.
    ~SlotLoad() {
        // The join comes before the close: the worker may still be reading from fd.
        if (worker.joinable()) worker.join();
        if (fd >= 0) ::close(fd);
    }
};
// An entry is set from the start of an on-the-fly load until its scene is whole, has failed or is
// given up. Resetting it may block, because the destructor joins the worker.
std::unique_ptr<SlotLoad> LOADS[SECONDARY_SCENES];
int BASE_ADDED[SECONDARY_SCENES];

const char* const NOT_INITIALIZED = "Parameters not initialized.";

// The slot number of a built-in's first argument, or -1 with the error raised.
int slotOf(const char* fn, int n, bool needScene = true) {
    if (n < 0 || n >= SECONDARY_SCENES) {
        char message[256];
        std::snprintf(message, sizeof message, "Overbounds (scn in %s) %d of [0..%d]", fn, n, SECONDARY_SCENES - 1);
        ScriptRuntimeError(fn, message);
        return -1;
    }
    // A record exists before its scene does during an on-the-fly load, so both pointers are
    // checked. Calls that must accept an empty or still loading slot, such as load, free and the
    // finished query, pass needScene as false.
    if (needScene && (!SCENES[n] || !SCENES[n]->Scene)) {
        ScriptRuntimeError(fn, NOT_INITIALIZED);
        return -1;
    }
    return n;
}


// The render device working on a secondary scene for the lifetime of the object: its texture and
// lightmap containers current, and the scene the actual one.
struct OnSceneContainers {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two container pointers below are read through it. The scene handed in must already have its
    // RenderDevice.
    C3DAPIBASE* device;
    CTextureAPIContainer *keptTextures, *keptLightmaps;
    ZOR* keptActual;
    OnSceneContainers(ZOR* z, CTextureAPIContainer* textures, CTextureAPIContainer* lightmaps)
        : device(z->RenderDevice), keptTextures(device->Textures), keptLightmaps(device->Lightmaps), keptActual(ActualScene) {
        device->SetTextureContainer(textures);
        device->SetLightmapContainer(lightmaps);
        ActualScene = z;
    }
    ~OnSceneContainers() {
        ActualScene = keptActual;
        device->SetTextureContainer(keptTextures);
        device->SetLightmapContainer(keptLightmaps);
    }
};

// The scene of `bytes` in a new record of `slot`, its textures and lightmaps in containers of its
// own; false with the loader's reason when the bytes are no scene. Whole: with every buffer that
// secondarySceneDraw needs (the objects', the scene's effects), made as the editor's loader makes
// the edited scene's. In parts (the on-the-fly load): read to be finished later (its textures
// left packed for the deferred decoder), then finished but for the added objects' buffers,
// which finishAdded builds a share at a time.
bool makeScene(SecondaryScene* s, const std::string& path, const std::string& bytes, bool inParts,
               std::string* why) {
    ZOR* z = new ZOR;
    // Set before OnSceneContainers is built below, since that object takes its device from the
    // scene.
    z->RenderDevice = Scene.RenderDevice ? Scene.RenderDevice : &Render;
    C3DAPIBASE* device = z->RenderDevice;
    CTextureAPIContainer* textures = new CTextureAPIContainer;
    CTextureAPIContainer* lightmaps = new CTextureAPIContainer;
    textures->init(device);
    lightmaps->init(device);
    bool ok;
    {
        // The inner block ends before the failure branch, so the device has its former containers
        // back, and ActualScene its former scene, by the time the new ones are deleted.
        OnSceneContainers on(z, textures, lightmaps);
        const unsigned options = SCENE_LOAD_SECONDARY | (inParts ? SCENE_LOAD_NO_RESET | SCENE_LOAD_DEFERRED : 0u);
        ok = z->Load(path.c_str(), bytes.data(), (int)bytes.size(), options);
        // Nothing is built without a started render device.
        if (ok && device->DeviceObjectsCreated) {
            if (!inParts) PrepareFrameBuffers(*z);
            else {
                z->FinishLoad();
                PrepareWorldFrameBuffers(*z);
            }
        }
    }
    // On failure the record `s` has not been touched and everything made here is deleted again.
    // The reason is copied out first, because it lives in the scene being deleted. Removing the
    // record is left to failLoad.
    if (!ok) {
        *why = z->loadError;
        z->Clean();
        delete z;
        delete textures;
        delete lightmaps;
        return false;
    }
    z->IsSecondaryScene = 1;
    s->Scene = z;
    s->TextureContainer = textures;
    s->LightmapContainer = lightmaps;
    return true;
}

// The added objects' buffers of a scene made in parts, `count` of them from `from` on; the
// index after the last one built.
int finishAdded(SecondaryScene* s, int from, int count) {
    ZOR* z = s->Scene;
    const int end = std::min(z->NbAddedObjects, from + count);
    // Without started device objects there is nothing to build. Returning the full count tells the
    // caller the work is done; a smaller number would keep the load pending.
    if (!z->RenderDevice->DeviceObjectsCreated) return z->NbAddedObjects;
    OnSceneContainers on(z, s->TextureContainer, s->LightmapContainer);
    // An object whose buffer is not made skips FinishLoadAdded but still counts as handled, so one
    // such object does not hold up the load.
    for (int n = from; n < end; n++)
        if (PrepareAddedFrameBuffer(*z, n)) z->FinishLoadAdded(n);
    // Runs with the last share, and also for a scene with no added objects, where `end` and the
    // count are both 0.
    if (end == z->NbAddedObjects) z->InitEdgesVertexBuffers(z);
    return end;
}

// What every load of a secondary scene ends with, once its scene is whole.
void sceneMade(int slot, SecondaryScene* s) {
    // The order matters: clones are reset before the count is taken as the base, and the script is
    // compiled last from the finished scene. The result of the compilation is not passed on, so a
    // scene whose script has errors stays loaded with no program.
    LoadInitScene(s->Scene);
    BASE_ADDED[slot] = s->Scene->NbAddedObjects;
    s->Scene->BaseAddedCount = s->Scene->NbAddedObjects;
    CompileScriptScene(s);
}

// The file of a load: the bytes stored inside the running scene, or a descriptor opened through
// the path guard. 1 inside (bytes), 2 on disk (fd), 0 refused or missing (error raised).
int openSceneFile(const char* fn, const char* file, std::string* path, std::string* bytes, int* fd) {
    *path = std::string(the_name_of_the_bisounours) + file;
    // loadStart turns the separators the same way before it compares names; the two must agree, or
    // a file already held would not be recognised.
    for (char& c : *path)
        if (c == '\\') c = '/';
    // The lookup inside the running scene uses the name as the script gave it, without the folder
    // in front. An entry with no data or a size of 0 falls through to the disk.
    if (ActualScene)
        if (ZORFile* inside = ActualScene->LoadingInsideFile(file))
            if (inside->data && inside->size > 0) {
                bytes->assign(inside->data, (size_t)inside->size);
                return 1;
            }
    *fd = ScriptOpen(fn, *path, O_RDONLY);
    if (*fd >= 0) return 2;
    // Tested straight after the open, before another library call can change errno.
    if (errno == ENOENT) {
        char message[1200];
        std::snprintf(message, sizeof message, "%s does not exist.", path->c_str());
        ScriptRuntimeError(fn, message);
    }
    return 0;
}

// Appends until the end of the file and leaves the descriptor open for the caller to close. A read
// interrupted by a signal is tried again; on another error false is returned and the bytes read so
// far stay in the string.
bool readAll(int fd, std::string* bytes) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes->append(chunk, (size_t)n);
    }
}

// The steps every load takes first: the slot, the editor's tabs (a tab holding the file serves
// the slot with its own scene), the scene of the same file kept, another freed. 1: go on and
// load; 0: done (the tab serves it, or it holds the file already); -1: refused (error raised).
int loadStart(const char* fn, int slot, const char* file) {
    if (slotOf(fn, slot, false) < 0) return -1;
    if (!file || !file[0]) return ScriptRuntimeError(fn, NOT_INITIALIZED);
    // The hook is optional. An answer of 666 refuses the file and 1 means a tab has filled the
    // slot, whose script is then compiled here; other answers go on to an ordinary load.
    if (SECONDARY_SCENE_LOAD_IN_EDITOR) {
        const int served = SECONDARY_SCENE_LOAD_IN_EDITOR(slot, file);
        if (served == 666) {
            char message[1200];
            std::snprintf(message, sizeof message, "The scene \"%s\" is not set to be rendered.", file);
            return ScriptRuntimeError(fn, message);
        }
        if (served == 1) {
            CompileScriptScene(SCENES[slot]);
            return 0;
        }
    }
    if (SecondaryScene* s = SCENES[slot]) {
        std::string path = std::string(the_name_of_the_bisounours) + file;
        for (char& c : path)
            if (c == '\\') c = '/';
        // A record whose scene has not been made yet does not match, even for the same file: it is
        // freed with its pending load and the load starts over.
        if (s->Scene && std::strcmp(s->FileName, path.c_str()) == 0) return 0;
        freeSecondaryScene(slot);
    }
    return 1;
}

// Expects an empty slot, which loadStart has seen to, because the old pointer is overwritten
// without being freed. The record is visible in SCENES from here on, before its scene is made.
SecondaryScene* newRecord(int slot, const std::string& path) {
    SecondaryScene* s = new SecondaryScene;
    s->Index = slot;
    std::snprintf(s->FileName, sizeof s->FileName, "%s", path.c_str());
    s->LoadValue = 0;
    SCENES[slot] = s;
    return s;
}

// Deletes the record alone, as makeScene has already cleaned up its own scene and containers. A
// null fn comes from ProcessLoadingOnTheFly, which is not inside a script's load call; the message
// then goes to stderr.
void failLoad(const char* fn, int slot, const std::string& why) {
    delete SCENES[slot];
    SCENES[slot] = nullptr;
    char message[1200];
    std::snprintf(message, sizeof message, "%s", why.empty() ? "The scene could not be loaded." : why.c_str());
    if (fn) ScriptRuntimeError(fn, message);
    else std::fprintf(stderr, "secondary scene %d: %s\n", slot, message);
}

// The function of scene `slot`'s script named `name` (a user function), or null.
Fonction* sceneFunction(int slot, const char* name) {
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot] || !SCENES[slot]->Program || !name) return nullptr;
    for (Fonction* f = SCENES[slot]->Program->functions; f; f = f->next)
        if (f->builtinKind == 0 && f->name && std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

Fonction* sceneFunctionAt(int slot, int index) {
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot] || !SCENES[slot]->Program || index < 0) return nullptr;
    Fonction* f = SCENES[slot]->Program->functions;
    // The index counts built-ins in the list as well, but one of those is refused below. A list
    // shorter than the index ends in null.
    for (int k = 0; f && k < index; k++) f = f->next;
    return f && f->builtinKind == 0 ? f : nullptr;
}

// The arguments of a call: records `from` on of a variadic call, as many as the function
// declares, each an int or a float (a text or a structure is refused).
bool passArguments(const char* fn, Fonction* f, Variable* a, int from = 2) {
    a += from - 2;
    int given = 0;
    while (from + given < VARIADIC_ARGS && a[2 + given].type != 0) given++;
    // The number must match exactly: three values for a function of two parameters are refused
    // before a parameter is written.
    if (given != f->nbParams) {
        ScriptRuntimeError(fn, "Invalid parameter.");
        return false;
    }
    // Values are stored as they are checked, so a text in third place is refused after the first
    // two parameters have changed; the function is then not run.
    for (int k = 0; k < given; k++) {
        const Variable& v = a[2 + k];
        if (v.type != VAR_INT && v.type != VAR_FLOAT) {
            ScriptRuntimeError(fn, "Invalid parameter.");
            return false;
        }
        const float value = v.type == VAR_FLOAT ? v.floatValue : (float)v.intValue;
        // Written straight into the function's own parameter records, which is why the execute
        // calls pass no arguments. An int record of 3 reaches a float parameter as 3.0, and a
        // float record of 2.7 reaches an int parameter as 2.
        Variable& p = f->params[k];
        if (p.type == VAR_FLOAT) p.floatValue = value;
        else p.intValue = v.intValue;  // a float record carries its value cut toward zero too
    }
    return true;
}

template <typename R>
R executeMethod(const char* fn, Variable* a, bool byIndex) {
    // A failure gives -1 (or -1.0), which a script cannot tell from a function that returns -1
    // itself; the raised error makes the difference.
    const int slot = slotOf(fn, a[0].intValue);
    if (slot < 0) return (R)-1;
    Fonction* f = byIndex ? sceneFunctionAt(slot, a[1].intValue) : sceneFunction(slot, a[1].text);
    if (!f) {
        ScriptRuntimeError(fn, "Function not referenced.");
        return (R)-1;
    }
    if (!passArguments(fn, f, a)) return (R)-1;
    // Made after the function and its arguments have been accepted, so a refused call does not
    // switch scenes.
    SecondarySceneSwitch to(slot);
    if constexpr (std::is_same<R, float>::value) return f->floatExecute(nullptr, nullptr);
    else return f->intExecute(nullptr, nullptr);
}

void registerWith(int slot) {
    // Works on the scene being run at that moment, unlike script_snd_scene_register_as_main, which
    // names the main scene. Bad or empty slots are ignored here because the script hooks call this
    // without a check of their own.
    if (slot >= 0 && slot < SECONDARY_SCENES && SCENES[slot] && ActualScene) ActualScene->registerSecondaryScene(SCENES[slot]);
}
void deleteFrom(int slot) {
    if (slot >= 0 && slot < SECONDARY_SCENES && SCENES[slot] && ActualScene) ActualScene->deleteSecondaryScene(SCENES[slot]);
}
void place(int slot, float x, float y, float z, bool rotation) {
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot]) return;
    (rotation ? SCENES[slot]->BaseRotation : SCENES[slot]->BaseTranslation).Init(x, y, z);
}

}  // namespace

void LoadInitScene(ZOR* z) {
    if (!z) return;
    z->resetClones();
    // Covers the whole arrays rather than the objects present, so entries beyond the current
    // counts get the same defaults.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z->AddedVisible[i] = z->WorldVisible[i] = 1;
        z->AddedShadowsToggle[i] = z->WorldShadowsToggle[i] = 0;
        z->AddedAnimated[i] = z->WorldAnimated[i] = 1;
        z->AddedPhysicSlot[i] = -666;
        z->EnvTransformationWO[i] = -1;
        z->EnvSubstepTime[i] = 0;
        z->TextureCollision[i] = 1;
    }
}

int SecondarySceneBaseAddedCount(int slot) {
    return slot >= 0 && slot < SECONDARY_SCENES && SCENES[slot] ? BASE_ADDED[slot] : 0;
}

bool CompileScriptScene(SecondaryScene* s) {
    if (!s || !s->Scene) return false;
    // A program shared with an editor tab is not deleted here: the pointer is dropped, and the tab
    // is handed the new program at the end.
    if (s->Program && !s->ServedByTab) {
        s->Program->Release();
        delete s->Program;
    }
    s->Program = nullptr;
    const char* text = s->Scene->ScriptTexts[0] ? s->Scene->ScriptTexts[0] : "";
    if (!text[0]) return true;  // a scene without a script runs nothing
    Program* p = new Program();
    const std::vector<std::string> messages = CompileSceneScript(p, text);
    for (const std::string& m : messages) std::printf("%s: %s\n", s->FileName, m.c_str());
    // One message is enough to count as failure: the new program is deleted and the record is left
    // with none, since the old one went at the top.
    if (!messages.empty()) {
        p->Release();
        delete p;
        return false;
    }
    s->Program = p;
    if (s->ServedByTab && UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR) UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR(p);
    return true;
}

int secondarySceneLoad(int slot, const char* file) {
    const char* fn = "secondarySceneLoad";
    const int start = loadStart(fn, slot, file);
    // Zero is returned as it is: the slot already has the scene and the script sees a success.
    if (start <= 0) return start;
    std::string path, bytes;
    int fd = -1;
    const int where = openSceneFile(fn, file, &path, &bytes, &fd);
    if (where == 0) return -1;
    if (where == 2) {
        const bool read = readAll(fd, &bytes);
        ::close(fd);
        if (!read) return ScriptRuntimeError(fn, ScriptAccessDenied(path).c_str());
    }
    // Created after the bytes are in hand, so an unreadable file leaves no record behind. The
    // scene that loadStart freed is gone all the same.
    SecondaryScene* s = newRecord(slot, path);
    std::string why;
    if (!makeScene(s, path, bytes, false, &why)) {
        failLoad(fn, slot, why);
        return -1;
    }
    sceneMade(slot, s);
    return 0;
}

int secondarySceneLoadOnTheFly(int slot, const char* file) {
    const char* fn = "secondarySceneLoadOnTheFly";
    const int start = loadStart(fn, slot, file);
    if (start <= 0) return start;
    std::unique_ptr<SlotLoad> load(new SlotLoad);
    // The file is opened here rather than in the worker, so that a missing or refused file raises
    // its error inside the script's own call.
    const int where = openSceneFile(fn, file, &load->path, &load->bytes, &load->fd);
    if (where == 0) return -1;
    SecondaryScene* s = newRecord(slot, load->path);
    s->LoadFinished.store(0, std::memory_order_relaxed);
    s->OnTheFly = 1;
    // Taken before `load` is moved into LOADS; the lambda keeps using this pointer after the
    // unique_ptr here is empty.
    SlotLoad* l = load.get();
    // Bytes stored inside the running scene are already complete, so no thread is started. The
    // scene itself is still made later, by ProcessLoadingOnTheFly.
    if (where == 1) {
        l->ok = true;
        l->read.store(1, std::memory_order_release);
    } else {
        l->worker = std::thread([l] {
            l->ok = readAll(l->fd, &l->bytes);
            l->read.store(1, std::memory_order_release);
        });
    }
    LOADS[slot] = std::move(load);
    return 0;
}

// A frame's share of a scene made in parts: a tenth of its added objects' buffers, at least one.
int addedShare(const ZOR* z) { return std::max(1, (z->NbAddedObjects + 9) / 10); }

// Moves each pending slot one step on and returns true while at least one has work left. With
// `wait` set, the worker is joined and the remaining steps run in the same call, so nothing stays
// pending.
bool ProcessLoadingOnTheFly(bool wait) {
    bool waiting = false;
    for (int slot = 0; slot < SECONDARY_SCENES; slot++) {
        SlotLoad* l = LOADS[slot].get();
        if (!l) continue;
        if (wait && l->worker.joinable()) l->worker.join();
        if (!l->read.load(std::memory_order_acquire)) {
            waiting = true;
            continue;
        }
        // The flag is already 1, so the thread is at its end and the join is short.
        if (l->worker.joinable()) l->worker.join();
        SecondaryScene* s = SCENES[slot];
        // The record is gone, so the bytes have no scene to go to and the load is dropped.
        if (!s) {
            LOADS[slot].reset();
            continue;
        }
        // The first frame after the read makes the scene; the later ones build the added objects'
        // buffers (all of them at once when waited for).
        if (!l->made) {
            std::string why = "the file could not be read";
            if (!l->ok || !makeScene(s, l->path, l->bytes, true, &why)) {
                // `l` is dead after this reset, so the reason was gathered in a separate string
                // for failLoad.
                LOADS[slot].reset();
                failLoad(nullptr, slot, why);
                continue;
            }
            l->made = true;
            l->bytes.clear();
            l->bytes.shrink_to_fit();
            // A scene without added objects goes straight on and is finished in this same call.
            if (!wait && s->Scene->NbAddedObjects > 0) {
                waiting = true;
                continue;
            }
        }
        // With 25 added objects the share is (25 + 9) / 10 = 3, so eight calls build 24 and the
        // ninth builds the last one. nextAdded carries the position from call to call.
        l->nextAdded = finishAdded(s, l->nextAdded, wait ? s->Scene->NbAddedObjects : addedShare(s->Scene));
        if (l->nextAdded < s->Scene->NbAddedObjects) {
            waiting = true;
            continue;
        }
        LOADS[slot].reset();
        sceneMade(slot, s);
        // Stored last, with release: code that reads 1 with acquire finds the scene whole and its
        // script already compiled.
        s->LoadFinished.store(1, std::memory_order_release);
    }
    return waiting;
}

bool ProcessDeferredSecondaryScenes() {
    int count = 0;
    for (SecondaryScene* s : SCENES) {
        if (!s || !s->Scene || s->Shared || s->Duplicated || s->ServedByTab || !s->OnTheFly) continue;
        ZOR* z = s->Scene;
        bool pending;
        {
            // The decoder must work with the slot's own containers current, and the block puts the
            // former ones back before the next slot is looked at.
            OnSceneContainers on(z, s->TextureContainer, s->LightmapContainer);
            pending = ProcessDeferredTextures(*z);
            // Its textures whole, a scene loaded to be played keeps nothing only editing needs.
            if (!pending && !(z->LoadOptions & SCENE_LOAD_KEEP_RESOURCES) && !s->FreedForPlay) {
                z->FreeRessourcesForRealtime();
                s->FreedForPlay = 1;
            }
        }
        // The flag adds 0 or 1, so the answer stays true while at least one of the scenes visited
        // has textures left to decode.
        count += pending;
    }
    return count > 0;
}

void secondarySceneOpen(int slot) {
    // A slot without a program is left as it is, Ready included, so a scene with no script does
    // not become ready through this call.
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot] || !SCENES[slot]->Program) return;
    SecondaryScene* s = SCENES[slot];
    // The program is reinitialised before its open function runs, and Ready is set after that
    // function has returned.
    s->Program->ReInit();
    SecondarySceneSwitch to(slot);
    if (s->Program->openFunction) s->Program->openFunction->intExecute(nullptr, nullptr);
    s->Ready = 1;
}

void secondarySceneClose(int slot) {
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot] || !SCENES[slot]->Program) return;
    SecondaryScene* s = SCENES[slot];
    {
        SecondarySceneSwitch to(slot);
        if (s->Program->closeFunction) s->Program->closeFunction->floatExecute(nullptr, nullptr);
        // Waits inside the switch, so the parallel work of this program ends while its own scene
        // is still the current one.
        s->Program->WaitParallels();
    }
    s->Ready = 0;
    // The counters are refilled from the scene current again after the block above, as the closed
    // script ran with another one.
    if (ActualScene) {
        VAR_NB_WORLD = ActualScene->NbWorldObjects;
        VAR_NB_ADDED = ActualScene->NbAddedObjects;
    }
}

void ClearSecondaryScenes() {
    for (int i = 0; i < SECONDARY_SCENES; i++) freeSecondaryScene(i);
}

void WaitSecondarySceneLoader(int slot) {
    if (slot < 0 || slot >= SECONDARY_SCENES) return;
    // Gives the load up rather than completing it: the bytes go with the entry and the parts still
    // to be made will not be built.
    LOADS[slot].reset();  // joins a worker still reading
}

// Gives the rest of the engine direct ways into the slots. Most of these helpers pass over a bad
// slot in silence, whereas the built-ins below check it first and raise an error.
void ScriptSecondarySceneHooks() {
    script_snd_scene_load_onthefly = [](int slot, const char* file) { secondarySceneLoadOnTheFly(slot, file); };
    script_finished_onthefly = [](int slot) {
        return slot >= 0 && slot < SECONDARY_SCENES && SCENES[slot] && SCENES[slot]->Scene &&
                       SCENES[slot]->LoadFinished.load(std::memory_order_acquire)
                   ? 1
                   : 0;
    };
    script_snd_scene_open = secondarySceneOpen;
    script_snd_scene_register = registerWith;
    script_snd_scene_set_coo = [](int slot, float x, float y, float z) { place(slot, x, y, z, false); };
    script_snd_scene_set_rot = [](int slot, float x, float y, float z) { place(slot, x, y, z, true); };
    script_snd_scene_close = secondarySceneClose;
    script_snd_scene_delete = deleteFrom;
    script_snd_scene_free = freeSecondaryScene;
    SecondarySceneFunction = sceneFunction;
}

// ---------------------------------------------------------------- built-ins

int script_scene_set(Variable* a) {
    // The choice stays in force after the call, until ActualScene is set again. The device's
    // containers do not follow it; script_scene_set_containers changes those.
    const int n = a[0].intValue;
    if (n == -666) {
        ActualScene = SCENEMODULE && SCENEMODULE->Scene ? SCENEMODULE->Scene : &Scene;
        return 0;
    }
    if (n == -1) {
        ActualScene = &Scene;
        return 0;
    }
    if (slotOf("sceneSet", n) < 0) return -1;
    ActualScene = SCENES[n]->Scene;
    return 0;
}

int script_scene_set_containers(Variable* a) {
    const int n = a[0].intValue;
    C3DAPIBASE* device = Scene.RenderDevice ? Scene.RenderDevice : &Render;
    SecondaryScene* s = nullptr;
    if (n == -666) s = SCENEMODULE;
    else if (n != -1) {
        if (slotOf("sceneSetContainers", n) < 0) return -1;
        s = SCENES[n];
    }
    // The two containers fall back separately: -1, a missing module scene or a record without a
    // container of that kind gives the device's own.
    device->SetTextureContainer(s && s->TextureContainer ? s->TextureContainer : device->OwnTextures);
    device->SetLightmapContainer(s && s->LightmapContainer ? s->LightmapContainer : device->OwnLightmaps);
    return 0;
}

int script_snd_scene_load(Variable* a) { return secondarySceneLoad(a[0].intValue, a[1].text); }
int script_snd_scene_load_on_the_fly(Variable* a) { return secondarySceneLoadOnTheFly(a[0].intValue, a[1].text); }

int script_snd_scene_load_finished(Variable* a) {
    const int slot = slotOf("secondarySceneLoadFinished", a[0].intValue, false);
    if (slot < 0) return -1;
    SecondaryScene* s = SCENES[slot];
    if (!s) return ScriptRuntimeError("secondarySceneLoadFinished", NOT_INITIALIZED);
    // 0 means still loading; a slot with no record has raised an error above instead.
    return s->Scene && s->LoadFinished.load(std::memory_order_acquire) ? 1 : 0;
}

int script_snd_scene_open_entry(Variable* a) {
    if (slotOf("secondarySceneOPEN", a[0].intValue) < 0) return -1;
    secondarySceneOpen(a[0].intValue);
    return 0;
}

int script_snd_scene_close_entry(Variable* a) {
    if (slotOf("secondarySceneCLOSE", a[0].intValue) < 0) return -1;
    secondarySceneClose(a[0].intValue);
    return 0;
}

int script_snd_scene_register_entry(Variable* a) {
    if (slotOf("secondarySceneRegister", a[0].intValue) < 0) return -1;
    registerWith(a[0].intValue);
    return 0;
}

int script_snd_scene_delete_entry(Variable* a) {
    if (slotOf("secondarySceneDelete", a[0].intValue) < 0) return -1;
    deleteFrom(a[0].intValue);
    return 0;
}

int script_snd_scene_free_entry(Variable* a) {
    // needScene is false so that a slot whose load is still under way can be freed as well.
    const int slot = slotOf("secondarySceneFree", a[0].intValue, false);
    if (slot < 0) return -1;
    freeSecondaryScene(slot);
    return 0;
}

int script_snd_scene_set_translation(Variable* a) {
    if (slotOf("secondarySceneSetTranslation", a[0].intValue) < 0) return -1;
    place(a[0].intValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, false);
    return 0;
}

int script_snd_scene_set_rotation(Variable* a) {
    if (slotOf("secondarySceneSetRotation", a[0].intValue) < 0) return -1;
    place(a[0].intValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, true);
    return 0;
}

int script_snd_scene_draw(Variable* a) {
    if (slotOf("secondarySceneDraw", a[0].intValue) < 0) return -1;
    SecondaryScene* s = SCENES[a[0].intValue];
    ZOR* z = s->Scene;
    C3DAPIBASE* device = z->RenderDevice ? z->RenderDevice : Scene.RenderDevice ? Scene.RenderDevice : &Render;
    if (!z->RenderDevice) z->RenderDevice = device;
    // Pairs with the pushDataClones at the end; an early return added between the two would leave
    // the clones' data popped.
    popDataClones(s);
    device->SetTextureContainer(s->TextureContainer ? s->TextureContainer : device->OwnTextures);
    device->SetLightmapContainer(s->LightmapContainer ? s->LightmapContainer : device->OwnLightmaps);
    z->SetInverseCulling(false);
    const int level = STENCILSHADOW_MANIA;
    // The frame's flags that the editor sets for the edited scene before its draw: every object
    // shown as its visibility says, the draw's own occlusion then culling.
    z->Frames();
    // Bounded by the array size as well as by the count, since the Shown and Visible arrays have
    // SCENE_OBJECTS entries.
    for (int i = 0; i < z->NbWorldObjects && i < SCENE_OBJECTS; i++) {
        z->WorldShown[i] = z->WorldVisible[i];
        z->WorldFrame[i].FrameVisible = 1;
    }
    for (int n = 0; n < z->NbAddedObjects && n < SCENE_OBJECTS; n++) z->AddedShown[n] = z->AddedVisible[n];
    z->Draw(Camera, Target, (float)device->GetWidth(), (float)device->GetHeight(), 0, false, true, level != 0, true, level,
            false);
    // The device goes back to its own containers, not to those current before the call, so a
    // script that had chosen others must choose them again after a draw.
    device->SetTextureContainer(device->OwnTextures);
    device->SetLightmapContainer(device->OwnLightmaps);
    pushDataClones(s);
    return 0;
}

int script_snd_scene_push(Variable* a) {
    if (slotOf("secondaryScenePush", a[0].intValue) < 0) return -1;
    pushDataClones(SCENES[a[0].intValue]);
    return 0;
}

int script_snd_scene_pop(Variable* a) {
    if (slotOf("secondaryScenePop", a[0].intValue) < 0) return -1;
    popDataClones(SCENES[a[0].intValue]);
    return 0;
}

int script_execute_secondary_method(Variable* a) { return executeMethod<int>("secondarySceneExecuteMethod", a, false); }
float script_execute_secondary_method_float(Variable* a) {
    return executeMethod<float>("secondarySceneExecuteMethodFloat", a, false);
}
int script_execute_secondary_method_ptr(Variable* a) { return executeMethod<int>("secondarySceneExecuteMethodPtr", a, true); }
float script_execute_secondary_method_float_ptr(Variable* a) {
    return executeMethod<float>("secondarySceneExecuteMethodFloatPtr", a, true);
}

int script_execute_function(Variable* a) {
    const char* fn = "executeFunction";
    // Looks in the program of the calling function, so a script reaches its own functions and no
    // scene switch is needed. If two share the name, the first in the list is run.
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    Fonction* f = nullptr;
    if (p && a[0].type == VAR_STRING && a[0].text)
        for (Fonction* g = p->functions; g && !f; g = g->next)
            if (g->builtinKind == 0 && g->name && std::strcmp(g->name, a[0].text) == 0) f = g;
    if (!f) return ScriptRuntimeError(fn, "Function not referenced.");
    // The arguments follow the name directly, hence 1; the secondary-scene calls have a slot in
    // front and start at 2.
    if (!passArguments(fn, f, a, 1)) return -1;
    return f->intExecute(nullptr, nullptr);
}

int script_set_daylight_min_distance(Variable* a) {
    DIST_MIN_SHADOWMAPPING_DAYLIGHT = a[0].floatValue;
    return 0;
}

int script_set_alteration_bones(Variable* a) {
    const char* fn = "setAlterationBones";
    ZOR* z = ActualScene;
    const int wo = a[0].intValue;
    if (!z || wo < 0 || wo >= z->NbWorldObjects) return ScriptRuntimeError(fn, "Number of -World Objects- is overpassed.");
    CTree* t = z->WorldTrees ? z->WorldTrees[wo] : nullptr;
    // A missing tree and a bone number outside the tree both end as null, so one test below covers
    // them.
    CNode* node = t && a[1].intValue >= 0 && a[1].intValue < t->NbNodes() ? t->Node(a[1].intValue) : nullptr;
    if (!node) return ScriptRuntimeError(fn, "Error not a bones tree.");
    node->AlterationAmplitude.Init(a[2].floatValue, a[3].floatValue, a[4].floatValue);
    // Zero or a negative period becomes 1, which keeps the stored value positive.
    node->AlterationPeriod = a[5].intValue > 0 ? a[5].intValue : 1;
    t->AlterationOn = 1;
    return 0;
}

// ---------------------------------------------------------------- the record's switches and placement

namespace {

// Scene scn of a variadic call whose records are `kinds` (the slot first), or null with the
// error raised.
SecondaryScene* recordOf(const char* fn, Variable* a, const char* kinds) {
    // The kinds are checked before the slot number is read. A float record passes as a whole
    // number and is cut toward zero, so 2.9 means slot 2.
    if (!ScriptArgKinds(fn, a, kinds)) return nullptr;
    const int slot = slotOf(fn, ScriptWhole(a[0]));
    return slot < 0 ? nullptr : SCENES[slot];
}

// The member pointer names which switch of the record to write, so one body serves the three light
// settings. The value is cut to a whole number first: -3 turns the switch on, while 0.4 becomes 0
// and turns it off.
int setByte(Variable* a, const char* fn, unsigned char SecondaryScene::*field) {
    SecondaryScene* s = recordOf(fn, a, "ii");
    if (!s) return -1;
    s->*field = ScriptWhole(a[1]) != 0;
    return 0;
}

void writeMatrix(Variable& v, const CMatrix& m) {
    // Copied in the engine's own order, without the transposition of ScriptMatrixToScript.
    // script_snd_scene_set_matrix copies the same way, so a matrix set and read back comes out
    // unchanged.
    if (float* f = ScriptBlock(v, 1)) std::memcpy(f, m.m, sizeof m.m);
}

}  // namespace

int script_snd_scene_draw_time(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneDrawTime", a, "ii");
    if (!s) return -1;
    const int after = ScriptWhole(a[1]);
    s->DrawAfter = after > 0 ? 1 : 0;
    return 0;
}
int script_snd_scene_toggle_lights(Variable* a) { return setByte(a, "secondarySceneToggleLights", &SecondaryScene::Lights); }
int script_snd_scene_toggle_fixed_lights(Variable* a) {
    return setByte(a, "secondarySceneToggleFixedLights", &SecondaryScene::FixedLights);
}
int script_snd_scene_force_dynamic_lights(Variable* a) {
    return setByte(a, "secondarySceneForceDynamicLights", &SecondaryScene::DynamicLights);
}

int script_snd_scene_duplicate(Variable* a) {
    const char* fn = "secondarySceneDuplicate";
    if (!ScriptArgKinds(fn, a, "ii")) return -1;
    const int to = slotOf(fn, ScriptWhole(a[0]), false);
    // When the target is refused the source is not checked, so a call raises one error at most.
    const int from = to < 0 ? -1 : slotOf(fn, ScriptWhole(a[1]));
    if (from < 0) return -1;
    // Must be tested before the target is freed, or the source would be destroyed and then copied
    // from.
    if (to == from) return ScriptRuntimeError(fn, "Invalid parameter.");
    SecondaryScene* source = SCENES[from];
    // The slot's own scene goes first; the source's scene survives, being the source's.
    if (SCENES[to]) freeSecondaryScene(to);
    SecondaryScene* d = new SecondaryScene;
    d->Index = to;
    // The pointers are shared, not copied: both slots act on one scene, one program and one pair
    // of containers. Both records are marked Duplicated to show it.
    d->Scene = source->Scene;
    d->Program = source->Program;
    d->TextureContainer = source->TextureContainer;
    d->LightmapContainer = source->LightmapContainer;
    d->Shared = source->Shared;
    d->FromScript = source->FromScript;
    d->Ready = source->Ready;
    d->SourceIndex = from;
    d->Duplicated = source->Duplicated = 1;
    std::memcpy(d->FileName, source->FileName, sizeof d->FileName);
    SCENES[to] = d;
    return 0;
}

int script_snd_scene_register_as_main(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneRegisterAsMain", a, "i");
    if (!s) return -1;
    // Goes to the main scene whichever one is being run; script_snd_scene_register_entry uses the
    // current one.
    Scene.registerSecondaryScene(s);
    return 0;
}
int script_snd_scene_unregister_as_main(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneUnregisterAsMain", a, "i");
    if (!s) return -1;
    Scene.deleteSecondaryScene(s);
    return 0;
}

int script_snd_scene_set_matrix(Variable* a) {
    if (slotOf("secondarySceneSetMatrix", a[0].intValue) < 0) return -1;
    // An argument that is not a matrix leaves the placement as it was, and the call still returns
    // 0.
    if (const float* f = ScriptBlock(a[1], 1)) std::memcpy(SCENES[a[0].intValue]->BaseMatrix.m, f, sizeof(CMatrix::m));
    return 0;
}

int script_snd_scene_get_base_translation(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneGetBaseTranslation", a, "iv");
    if (!s) return -1;
    ScriptWriteVector(a[1], s->BaseTranslation);
    return 0;
}
int script_snd_scene_get_base_rotation(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneGetBaseRotation", a, "iv");
    if (!s) return -1;
    ScriptWriteVector(a[1], s->BaseRotation);
    return 0;
}
int script_snd_scene_get_base_matrix(Variable* a) {
    SecondaryScene* s = recordOf("secondarySceneGetBaseMatrix", a, "im");
    if (!s) return -1;
    writeMatrix(a[1], s->BaseMatrix);
    return 0;
}
int script_snd_scene_get_actual_base_translation(Variable* a) {
    if (!ScriptArgKinds("secondarySceneGetActualBaseTranslation", a, "v")) return -1;
    // Reads the base placement held by the running scene itself, whereas the calls above read the
    // one kept in a slot's record.
    ScriptWriteVector(a[0], ScriptRunScene().SceneBaseTranslation);
    return 0;
}
int script_snd_scene_get_actual_base_rotation(Variable* a) {
    if (!ScriptArgKinds("secondarySceneGetActualBaseRotation", a, "v")) return -1;
    ScriptWriteVector(a[0], ScriptRunScene().SceneBaseRotation);
    return 0;
}
int script_snd_scene_get_actual_base_matrix(Variable* a) {
    if (!ScriptArgKinds("secondarySceneGetActualBaseMatrix", a, "m")) return -1;
    writeMatrix(a[0], ScriptRunScene().SceneBaseMatrix);
    return 0;
}
