#include "editor/sceneload.h"
#include "editor/panels.h"

#include "animation/anim.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/files.h"
#include "core/str.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/interactions.h"
#include "editor/messages.h"
#include "editor/onglet.h"
#include "editor/prog.h"
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "editor/scriptrun.h"
#include "editor/undo.h"
#include "editor/scripttexts.h"
#include "editor/texturedetail.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "editor/layout.h"
#include "fx/thunder.h"
#include "image/png.h"
#include "media/movie.h"
#include "modelling/welding.h"
#include "platform/shell/clock.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/scenehead.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "scriptlib/runservices.h"
#include "script/program.h"
#include "softrender/raytrace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int ZOR_LOADED_ACT = 0;
IMAGE_DATAS imthumb_zor = {nullptr, 0, 0, 0, 0};
double STP_starttime = 0, STP_endtime = 0;
int SPLITVIEWPAD = 0, SPECIALPAD = 0;
std::string LoadZORFailed;
int LOAD_ZOR_DEFERRED_TEXTURES = 1;

namespace {

void status(const char* format, double seconds) {
    std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, format, (double)(float)seconds);
}

void placeholderThumbnail() {
    std::free(imthumb_zor.data);
    imthumb_zor.data = static_cast<unsigned char*>(std::calloc(1024, 1));
    imthumb_zor.X = imthumb_zor.Y = 16;
    imthumb_zor.Alpha = 1;
    imthumb_zor.Grey = 0;
}

// The PNG bytes written whole through a temporary file and a rename.
void writeThumbnailFile(const std::vector<char>& png) {
    char path[2048], temp[2100];
    std::snprintf(path, sizeof path, "%s/thumb_temp.png", ExecutablePath);
    std::snprintf(temp, sizeof temp, "%s.%d.tmp", path, (int)getpid());
    FILE* f = std::fopen(temp, "wb");
    if (!f) return;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !written || std::rename(temp, path) != 0) std::remove(temp);
}

void progress(const char* caption, float value) {
    if (caption) BaseInitProgressBar(caption);
    BaseSetValueProgressBar(value);
}


CObject3D* selectedObject() {
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return i >= 0 && i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
}

// A name of letters, digits, spaces, "_" and "-", shorter than 48 characters.
bool plainName(const char* name) {
    if (std::strlen(name) >= 48) return false;
    for (const char* p = name; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        if (!(std::isalnum(c) && c < 128) && c != ' ' && c != '_' && c != '-') return false;
    }
    return true;
}

void clearFaceTags(CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].ref >= 3) o->Faces[f].ref = 0;
        o->Faces[f].tag = 0;
        o->Faces[f].tag2 = 0;
    }
}

// A world object the day light reaches: no bone tree, of the exterior kind.
bool dayLit(const ZOR& z, int i) {
    const CObject3D* o = z.WorldObjects[i];
    return o && !z.WorldTrees[i] && o->Status == 2;
}


// Reads the whole file; false with the reason when it cannot be read.
bool readWhole(const char* path, std::vector<char>* bytes, std::string* why) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = std::string("Error file ") + path + " cannot be read.";
        return false;
    }
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad || bytes->size() > (size_t)0x7fffffff) {
        *why = std::string("Error file ") + path + " cannot be read.";
        return false;
    }
    return true;
}


// A disk file read whole (malloc); null when it cannot be.
char* readDiskFile(const char* path, int* size) {
    std::vector<char> bytes;
    std::string why;
    if (!readWhole(path, &bytes, &why)) return nullptr;
    char* data = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!data) return nullptr;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    data[bytes.size()] = 0;
    *size = (int)bytes.size();
    return data;
}

}  // namespace

// The reader's captions fill the first 70 percent of the bar; the rest is the editor's.
void fnct_progress_loadzor(const char* text, float fraction) { progress(text, 0.7f * fraction); }

void StopMiniPlay() {
    MINIPLAY = 0;
    if (WItem* row = PanelRow("Bones Edit", 64)) row->value = 0;
}

void StartTimeProcess() { STP_starttime = getRealTime(); }

void EndTimeProcess(const char* label) {
    STP_endtime = getRealTime();
    char text[sizeof str_comment_kestomar];
    std::snprintf(text, sizeof text, "%s in %3.4fs", label ? label : "", (double)(float)(STP_endtime - STP_starttime));
    std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "%s", text);
}

void CleanSecondariesFromMain() {
    for (int i = 0; i < SECONDARY_SCENES; i++) freeSecondaryScene(i);
    CList<SecondaryScene*>& list = Scene.SecondaryScenes;
    while (list.first) list.DelEl(list.first);
    list.first = list.last = nullptr;
    list.count = 0;
    list.cached_index = -1;
    list.cached_node = nullptr;
}

void CleanCacheSecondaries(const char* path) {
    if (NUM_SCN_ONGLETS <= 0 || !SCN_ONGLETS[0] || !path) return;
    static SecondaryScene* SCENES_BAK[SECONDARY_SCENES];
    SceneOnglet& first = *SCN_ONGLETS[0];
    std::memcpy(SCENES_BAK, SCENES, sizeof SCENES);
    std::memcpy(SCENES, first.SCENES, sizeof SCENES);
    for (int i = 0; i < SECONDARY_SCENES; i++)
        if (SCENES[i] && checkfilename(SCENES[i]->FileName, path)) freeSecondaryScene(i);
    std::memcpy(first.SCENES, SCENES, sizeof SCENES);
    std::memcpy(SCENES, SCENES_BAK, sizeof SCENES);
}

void UpdateSceneFilesBar() { SaveSceneOnglet(NUM_SCN_ONGLETS); }

void GetThumbNailZOR(const char* path) {
    std::free(imthumb_zor.data);
    imthumb_zor.data = nullptr;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    SceneFileHead head;
    const bool whole = ReadSceneFileHead(f, &head);
    if (f) std::fclose(f);
    if (head.headerRead) std::memcpy(Scene.FileHeader, head.header, sizeof head.header);
    bool done = false;
    if (whole && !head.thumbnail.empty()) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG_FROM_MEM(head.thumbnail.data(), (int)head.thumbnail.size(), &image, 0);
        if (image.data && image.X > 0 && image.Y > 0) {
            imthumb_zor = image;
            writeThumbnailFile(head.thumbnail);
            done = true;
        } else {
            std::free(image.data);
        }
    }
    if (!done) placeholderThumbnail();
}

void UpdateZORFiles() {
    CList<ZORFile>& files = Scene.InsideFiles;
    for (CElement<ZORFile>* e = files.first; e; e = e->next) {
        files.current = e;
        ZORFile& file = e->data;
        if (!file.name[0]) continue;
        struct stat st;
        if (stat(file.name, &st) != 0) continue;  // not linked to a file on disk
        time_t t = st.st_mtime;
        struct tm parts;
        if (!gmtime_r(&t, &parts)) continue;
        char when[64];
        if (!asctime_r(&parts, when)) continue;
        if (std::strcmp(when, file.text) == 0) continue;
        // The new time is kept only once the file was read (one that failed is read again); the
        // old bytes stay until then.
        int size = 0;
        char* data = readDiskFile(file.name, &size);
        if (!data) continue;
        std::free(file.data);
        file.data = data;
        file.size = size;
        std::snprintf(file.text, sizeof file.text, "%s", when);
    }
}

void LOAD_ZOR(const char* path) {
    ZOR& z = Scene;
    LoadZORFailed.clear();
    const bool add = z.ImportMode != 0;
    // The whole file first, checked before anything changes: a file that cannot be read or is
    // damaged leaves the scene, the tab and the editor as they were.
    std::vector<char> bytes;
    std::string why;
    // The edited scene keeps what editing and its saves read (pixels, compressed copies, lit
    // copies): the load's freeing for real time is for scenes loaded to be played.
    unsigned int options = z.DefaultLoadOptions | SCENE_LOAD_KEEP_RESOURCES |
                           (LOAD_ZOR_DEFERRED_TEXTURES ? SCENE_LOAD_DEFERRED : 0u);
    if (dont_load_textures) options |= SCENE_LOAD_DROP_TEXTURES;
    bool readable = path && readWhole(path, &bytes, &why);
    if (readable && bytes.empty()) {
        why = std::string("Error file ") + path + " is empty.";
        readable = false;
    }
    if (readable && !z.Load(path, bytes.data(), (int)bytes.size(), options | SCENE_LOAD_CHECK_ONLY)) {
        why = z.loadError;
        readable = false;
    }
    if (!readable) {
        LoadZORFailed = why.empty() ? std::string("Error file cannot be read.") : why;
        z.ImportMode = 0;
        if (POK_INFO) POK_INFO(LoadZORFailed.c_str());
        return;
    }

    // 1-3: resets, the selected object's place for add mode.
    TEXTURES_GALLERY = 0;
    warning_secondary_scene[0] = 0;
    dyn_ancienwo = dyn_selectedwo = -1;
    for (int16_t* table : {z.TextureDetail, z.TextureDetailState, z.BumpDetailState})
        std::memset(table, 0, sizeof z.TextureDetail);
    ResetVirtualObjects();
    if (WItem* row = PanelRow("Options Viewer", 100)) z.PointCloudSize = row->value;
    CacheVideoFree();
    TextEditor.refresh = true;
    CVector place = {0, 0, 0};
    if (CObject3D* o = selectedObject()) place = o->Coo;
    ZOR_LOADED_ACT = 1;
    FLAG_NEWOBJECT = 0;
    z.ViewDistance = Render.Far;
    // 4: the thumbnail.
    GetThumbNailZOR(path);
    // 5: edit modes and their buttons.
    z.FaceSelectionMode = z.FaceCreationMode = z.VertexSelection = 0;
    TOGGLE_SELECTPATHS = 0;
    TOGGLE_SELECTSHAPE = 0;
    for (int id : {40096, 40222, 40202, 45000, 45001})
        if (SendMessage) SendMessage(1, 12, id, 1);
    SetEnablingStateToolBar();
    z.TextureShift = 0;
    z.ShadowMapPrecision = 0;
    // 6: the secondary scenes tab 0's script opened from this file.
    CleanCacheSecondaries(path);
    // 7: script slot 0 shown, without saving the current one.
    SELECTED_TEMP_NODE = -1;
    SCRIPT_CHECK = 0;
    TextEditor.undoslot = 0;
    if (WItem* first = PanelRow("Animation Script Options", 1)) {
        first->aux1 = -10;
        first->aux2 = 0;
    }
    if (WItem* second = PanelRow("Animation Script Options", 2)) second->aux1 = second->aux2 = 0;
    // 8, 9: the clock, the bone key.
    const double started = getRealTime();
    Decalage = CVector{0, 0, 0};
    // 10, 11: the secondary surfaces at the window's sizes.
    if (Render.DeviceObjectsCreated) UpdateSecondaryTexture(Render.WindowWidth, Render.WindowHeight);
    SKIP_RENDERSCENE = 0;
    // 12: the scripts of the scene replaced.
    if (!add) {
        TOGGLE_POZADDED = 0;
        AnimProg = nullptr;
        for (int s = 0; s < 4; s++) {
            if (Program* p = AnimProgCheck[s]) {
                for (int o = s + 1; o < 4; o++)
                    if (AnimProgCheck[o] == p) AnimProgCheck[o] = nullptr;
                p->Release();
                delete p;
            }
            AnimProgCheck[s] = nullptr;
            init_anim_prog_check[s] = 0;
        }
        init_anim_prog = 0;
    }
    // 13: no secondary scene.
    CleanSecondariesFromMain();
    Anim.active = 0;
    base_zor_variable = 1;
    // 14: the folder and the names.
    if (!add) {
        char full[4096];
        char cwd[4096];
        int n = -1;
        if (path[0] == '/') n = std::snprintf(full, sizeof full, "%s", path);
        else if (getcwd(cwd, sizeof cwd)) n = std::snprintf(full, sizeof full, "%s/%s", cwd, path);
        if (n < 0 || n >= (int)sizeof full) {
            std::snprintf(full, sizeof full, "%.4095s", path);
            if (POK_INFO) POK_INFO("The scene's path is longer than 4,096 bytes: its folder is not kept.");
        } else {
            int cut = -1;
            for (int i = (int)std::strlen(full) - 1; i >= 1; i--)
                if (full[i] == '/' || full[i] == '\\') {
                    cut = i;
                    break;
                }
            if (cut > 0) {
                std::snprintf(str_directory_zor, sizeof str_directory_zor, "%.*s", cut, full);
                std::snprintf(str_scene_folder, sizeof str_scene_folder, "%.1022s/", str_directory_zor);
                std::snprintf(PreviousNameOfZOR, sizeof PreviousNameOfZOR, "%s", NameOfZOR);
                std::snprintf(NameOfZOR, sizeof NameOfZOR, "%s", full + cut + 1);
            }
        }
    }
    // 15, 16: render mode, clones, shown flags; a running script stopped.
    SUPERRENDU = z.RenderMode;
    processing_world_illumination = 1;
    z.resetClones();
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedVisible[i] = z.WorldVisible[i] = 1;
        z.AddedAnimated[i] = z.WorldAnimated[i] = 1;
    }
    reset_updateframe_draw();  // every kind drawn again: the Visibility parts unlatched
    if (TAG_ANIM_EXECUTESCRIPT && ANIM == 1) {
        if (ChangePanelScriptOptions) ChangePanelScriptOptions(SCRIPT_CHECK_START);
        if (StopScriptAnim) StopScriptAnim(1);
    }
    // 17: the animation stopped at its start.
    ANIM_DT = 0;
    ANIM = 0;
    z.ScenePlaying = 0;
    for (int item : {15, 3, 4})
        if (SetAnimationPanelItem) SetAnimationPanelItem(item, 0, -1);
    Anim.nbFrames = 0;
    Anim.speed = 0;
    ANIM_GetKey(-1);
    SCENE_CALCULATED = 0;
    z.RenderMode = 0;
    if (!add) AnimScript(0);
    if (SetAnimationPanelItem) SetAnimationPanelItem(15, 0, -1);
    if (!add) ANIM_Kill();
    z.SetParams(18);
    // 18-20: the read, its progress up to 0.7.
    BaseInitProgressBar(path);
    z.LoadProgress = fnct_progress_loadzor;
    const int oldWorld = add ? z.NbWorldObjects : 0, oldAdded = add ? z.NbAddedObjects : 0;
    z.ReflectionSurface = 0;
    const bool ok = z.Load(path, bytes.data(), (int)bytes.size(), options);
    // An opened scene starts its own history: the records before it keep the objects of the scene
    // it replaced, which an undo would put into this one (and a save then write over its file).
    if (ok && !add) {
        FreeUndo();
        InitUndo();
    }
    // A scene loaded, or added to an empty scene, is framed whole when its view (a converted
    // model's is the default distance) leaves it out of view, or puts the view inside it.
    const bool frame = oldWorld == 0 && oldAdded == 0;  // (both 0 when it replaces the scene)
    z.LoadProgress = nullptr;
    // 21: the lighting the file carried, or computed now.
    if (ok && z.RenderMode != 0) {
        progress("BSP day light processing...", 0.9f);
        bool any = false;
        for (int i = 0; i < z.NbWorldObjects && !any; i++) any = dayLit(z, i);
        if (any) z.CalculeBSPDayLight();
        for (int l = 0; l < Render.NumberOfLights; l++) z.CalculeBSPLight(l, 1.0f, 0.5f);
    } else if (!ok) {
        // The check passed and the read did not: the scene is as it was, said so.
        LoadZORFailed = z.loadError;
        if (POK_INFO) POK_INFO(z.loadError.c_str());
    }
    // 22: the viewer.
    if (WItem* row = PanelRow("Options Viewer", 100)) row->value = z.PointCloudSize;
    SPLITVIEWPAD = z.Comment && str_match(z.Comment, "SPLITPAD") ? 1 : 0;
    SPECIALPAD = z.Comment && str_match(z.Comment, "SPECIALPAD") ? 1 : 0;
    StopMiniPlay();
    // 23: no face or vertex marked.
    for (int i = 0; i < z.NbWorldObjects + z.NbAddedObjects; i++) {
        CObject3D* o = i < z.NbWorldObjects ? z.WorldObjects[i] : z.AddedObjects[i - z.NbWorldObjects];
        if (!o) continue;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = 0;
    }
    // 24: the built-in effects that are missing.
    if (Render.DeviceObjectsCreated) z.shaders_init();
    // 25: faces whose texture the device does not hold.
    std::string worldMissing = "World:", addedMissing = "Added:";
    bool missing = false;
    for (int pass = 0; pass < 2; pass++) {
        const int count = pass ? z.NbAddedObjects : z.NbWorldObjects;
        for (int i = 0; i < count; i++) {
            CObject3D* o = pass ? z.AddedObjects[i] : z.WorldObjects[i];
            if (!o) continue;
            bool bad = false;
            for (int f = 0; f < o->nFaces && !bad; f++) bad = o->Faces[f].nT >= 0 && !Render.IsActiveTexture(o->Faces[f].nT);
            if (bad) {
                (pass ? addedMissing : worldMissing) += " " + std::to_string(i);
                missing = true;
            }
        }
    }
    if (missing) z.RenderMode = 0;
    // 26: the animation's update, boxes, the attribute texts.
    if (!add) SetAnimUpdate();
    CALC_METABALLS = 1;
    progress("Script processing...", 0.95f);
    if (z.RenderMode == 1) z.Boxes();
    for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    // 27, 28: the file's name, its macro log and its script into the editor.
    if (!add) {
        SetNameFile(path);
        SceneLoadState& state = LoadState(z);
        if (state.PendingText) {
            ScriptEditClear();
            int at = 0;
            VPLINEINSCRIPT = 0;
            for (;;) {
                const char* line = str_parse_rl(state.PendingText, &at);
                if (!line) break;
                ScriptEditAppend(line);
            }
            std::free(state.PendingText);
            state.PendingText = nullptr;
        }
        Text_script_anim[0] = 0;
        std::snprintf(Text_comment, Text_comment.size_bytes(), "%s", z.Comment ? z.Comment : "");
        if (z.ScriptTexts[0] && z.ScriptTexts[0][0] && !SetSceneScriptText(z.ScriptTexts[0]))
            z.ScriptTexts[0][0] = 0;
        if (z.ScriptTexts[0] && z.ScriptTexts[0][0])
            std::memcpy(Text_script_anim, z.ScriptTexts[0], std::strlen(z.ScriptTexts[0]) + 1);
        TextEditor.zero();
        TextEditor.setText(Text_script_anim);
        TextEditor.clearUndo();
        toggle_list = 0;
        worldlist = addedlist = 0;
        sceneselectedwo = -1;
    }
    // 29: the exterior shadow maps of a rendered scene.
    if (z.RenderMode == 1) {
        progress("Exterior shadow maps processing...", 0.95f);
        SCENE_CALCULATED = 1;
        z.ShadowMapsVegetalsInit();
        z.LightMapsInit();
    }
    // 30: toolbar, script start state.
    BaseSetValueProgressBar(0.975f);
    TOGGLE_GREEN = 0;
    if (SendMessage) SendMessage(1, 12, 40204, 1);
    ResetToolBarAndFunctions();
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    InitScene();
    lastWO = z.PreviousWorldObject;
    lastsWO = z.CurrentWorldObject;
    processing_world_illumination = 0;
    VEGETAL_SELECTED = -1;
    TOGGLE_ADDED = 0;
    last_toggle = 0;
    // 31: the script compiled (an empty script is not).
    bool compiled = true;
    if (!add && Text_script_anim[0]) compiled = AnimScript(666);
    // 32: object names kept to letters, digits, spaces, "_" and "-", under 48 characters.
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i] && !plainName(z.WorldObjects[i]->Name)) std::snprintf(z.WorldObjects[i]->Name, sizeof z.WorldObjects[i]->Name, "WORLD");
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i] && !plainName(z.AddedObjects[i]->Name)) std::snprintf(z.AddedObjects[i]->Name, sizeof z.AddedObjects[i]->Name, "ADDED");
    // 33: the objects' links reset; in add mode the new objects moved and selected.
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) ResetWO(z.WorldObjects[i]);
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) ResetWO(z.AddedObjects[i]);
    if (z.ToggleAdded >= 0) TOGGLE_ADDED = z.ToggleAdded;
    if (add && ok) {
        z.RenderMode = 0;
        // Every object's face marks cleared, every object shown; the new ones moved to the
        // selected object's place, rebuilt and selected.
        auto moved = [&place](CObject3D* o) {
            o->Coo = CVector{o->Coo.x + place.x, o->Coo.y + place.y, o->Coo.z + place.z};
            o->Modified = 1;
        };
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (CObject3D* o = z.WorldObjects[i]) {
                clearFaceTags(o);
                z.WorldVisible[i] = 1;
            }
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (CObject3D* o = z.AddedObjects[i]) {
                clearFaceTags(o);
                z.AddedVisible[i] = 1;
            }
        const bool addedCame = z.NbAddedObjects > oldAdded;
        if (addedCame || z.NbWorldObjects > oldWorld) TOGGLE_SELECTION = 1;
        for (int i = oldWorld; i < z.NbWorldObjects; i++)
            if (CObject3D* o = z.WorldObjects[i]) moved(o);
        TOGGLE_ADDED = addedCame ? 1 : 0;
        if (addedCame) {
            for (int i = 0; i < z.NbAddedObjects; i++) WorldObjectSelected[i] = i >= oldAdded ? 1 : 0;
            for (int i = oldAdded; i < z.NbAddedObjects; i++)
                if (CObject3D* o = z.AddedObjects[i]) moved(o);
            z.CurrentWorldObject = oldAdded;
        } else {
            for (int i = 0; i < z.NbAddedObjects; i++)
                if (CObject3D* o = z.AddedObjects[i]) o->Modified = 1;
            if (z.NbWorldObjects > oldWorld) {
                for (int i = 0; i < z.NbWorldObjects; i++) WorldObjectSelected[i] = i >= oldWorld ? 1 : 0;
                z.CurrentWorldObject = oldWorld;
            }
        }
        if (SendMessage) SendMessage(1, 12, 40179, 3);
    }
    // 34: the progress window closed.
    BRUSH_MANIA = 0;
    BaseSetValueProgressBar(1.0f);
    BaseEndProgressBar();
    z.ImportMode = 0;
    z.resetClones();
    SUPERRENDU = z.RenderMode;
    if (SUPERRENDU == 0) {
        for (int i = 0; i < z.NbAddedObjects; i++) z.SRCleanWOAdded(i);
        for (int i = 0; i < z.NbWorldObjects; i++) z.SRCleanWO(i);
    }
    FLAG_NEWOBJECT = 0;
    // 35: the animation's base pose.
    if (Anim.nbFrames > 0) ANIM_CaptureStart(&Anim, &z);
    str_comment_kestomar[0] = 0;
    ResetAllBankThunders();
    // 37: navigation links, shadows, shown flags and bounds, as at the script's start.
    for (int i = 0; i < SCENE_OBJECTS; i++) z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        WorldNavigationLink[i] = SearchNavigationMesh(i);
        z.WorldVisible[i] = 1;
        o->Radius = o->CalculateRadius();
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        AddedNavigationLink[i] = SearchNavigationMeshAdded(i);
        FSM_Execute(&z, i, 0);
        o->Radius = o->CalculateRadius();
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        z.AddedVisible[i] = std::strcmp(o->Name, "TAG") == 0 || std::strstr(o->Name, "NAV") ? 0 : 1;
        o->Calculate();
        CVector lo = {1000000, 1000000, 1000000}, hi = {-1000000, -1000000, -1000000};
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
        }
        o->BoxMin = CVector{lo.x - o->Coo.x, lo.y - o->Coo.y, lo.z - o->Coo.z};
        o->BoxMax = CVector{hi.x - o->Coo.x, hi.y - o->Coo.y, hi.z - o->Coo.z};
    }
    // 38-41: boxes, the bone key, the status text, metaballs, the strip, the tab saved.
    z.Boxes();
    if (ok) status("File loaded in %3.4fs", getRealTime() - started);
    METABALLS_PERCENT = z.MetaballsPercent;
    METABALLS_POTENTIEL = z.MetaballsPotential;
    METABALLS_ITER = 4;
    if (frame) FrameSceneIfOutOfView();
    const int metaballs[3][2] = {{6, METABALLS_PERCENT}, {7, METABALLS_POTENTIEL}, {11, 4}};
    for (const auto& m : metaballs)
        if (WItem* row = PanelRow("Metaballs Generation", m[0])) row->value = m[1];
    TimeInit();
    SELECTED_TEXTURE = -1;
    if (InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    // A scene loaded is as its file (its script's compile marked it); objects added change it.
    if (ok) SCENE_MODIFIED = add ? 1 : 0;
    SaveSceneOnglet(NUM_SCN_ONGLETS);
    // 42-44: the shader file beside the scene, the messages.
    filename_shader_pos = std::snprintf(filename_shader, sizeof filename_shader, "%s/shader.shd", str_directory_zor);
    if (filename_shader_pos >= (int)sizeof filename_shader) filename_shader_pos = (int)sizeof filename_shader - 1;
    if (!compiled && POK_INFO) POK_INFO("Pseudo-C Script is corrupted or unworking.");
    LOADCOLOR = SceneLightingValues(z);
    onInteractions();
    if (missing && POK_INFO) {
        char text[1024];
        std::snprintf(text, sizeof text, "(!!!) ERROR TEXTURES %s - %s", worldMissing.c_str(), addedMissing.c_str());
        POK_INFO(text);
    }
}

bool LoadSceneAction(const char* path) {
    LoadZORFailed.clear();
    if (!path || !fexist(path)) {
        LoadZORFailed = std::string("Error file ") + (path ? path : "") + " cannot be read.";
        return false;
    }
    command_act = 41;
    std::snprintf(command_str, sizeof command_str, "%s", path);
    RunPostedWork();
    return LoadZORFailed.empty();
}
