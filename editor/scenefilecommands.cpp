/*
 * Saves the scene, reads the preview of a scene file without loading it, and empties the editor
 * for a new scene. DoSaveZOR completes the file name, turns the savezor_ globals into flags, hands
 * the scene a PNG thumbnail and calls its Save; a user save also updates the editor's record of
 * the file. ReadPreviewZOR returns a text and leaves its picture in the shared im_thumb. doNewZOR
 * runs in a fixed order: scripts and animation stop first, then the scene is cleaned, then
 * selection, modes and camera return to their defaults.
 */
#include "editor/scenefilecommands.h"

#include "animation/keyframes.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/options.h"
#include "editor/replay.h"
#include "editor/scriptcompile.h"
#include "editor/sceneload.h"
#include "editor/scriptrun.h"
#include "editor/scripttexts.h"
#include "editor/toolbarstate.h"
#include "editor/undo.h"
#include "editor/unsaved.h"
#include "editor/viewframe.h"
#include "gui/panel.h"
#include "image/dispatch.h"
#include "image/png.h"
#include "image/resample.h"
#include "mesh/object3d.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/texturefill.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// SaveZORFlags and DoSaveZOR read these options at each save. With the defaults here the only flag
// set is the one that leaves the lightmaps out.
int savezor_objectsonly = 0, savezor_texturebank = 0, savezor_sethighcompression = 0, savezor_dontsavelightmaps = 1;
int savezor_packindex16 = 0, savezor_packindex32 = 0, savezor_rawtexture = 0, savezor_savelightingandshadows = 0;
int savezor_compresswithjpeg2000 = 0;
int thumbnailoption = 1;
char thumbnails_filename[1024] = "";
unsigned char* image_thumbnail = nullptr;
int size_thumbnail = 0;
IMAGE_DATAS im_thumb = {};

namespace {

bool separator(char c) { return c == '/' || c == '\\'; }

// The last '/' or '\' after the first character, or -1.
int lastSeparator(const char* name) {
    // An empty name starts the loop at -1, so it never runs and the answer is -1.
    for (int k = (int)std::strlen(name) - 1; k >= 1; k--)
        if (separator(name[k])) return k;
    return -1;
}

// False, leaving the name as it was, when the joined name does not fit: a name cut short would
// name another file.
bool prefix(char* name, const char* folder) {
    // An empty name, or one that already has a folder part, is kept as it is and counts as
    // success.
    if (!name[0] || lastSeparator(name) >= 0) return true;
    char joined[2100];
    // Joined in a separate buffer because name is also a source. The length n excludes the
    // terminator, so 1023 characters is the longest result accepted, and callers must pass a
    // buffer of 1024 bytes.
    const int n = std::snprintf(joined, sizeof joined, "%s/%s", folder, name);
    if (n < 0 || n >= 1024) return false;
    std::memcpy(name, joined, (size_t)n + 1);
    return true;
}

// A PNG file image of the picture, in a new block of its exact length (null when it is empty).
unsigned char* encodePNG(IMAGE_DATAS* image, int* length) {
    *length = 0;
    // The encoder writes into a block of worst-case size, and the result is then copied into one
    // of exact length that the caller frees. The length is set only together with that block, so a
    // null result goes with length 0.
    const size_t bound = PNG_ENCODED_BOUND(image->X, image->Y, image->Alpha ? 4 : 3);
    char* work = (char*)std::malloc(bound);
    if (!work) return nullptr;
    int n = 0;
    COMPRESS_PNG(image, 2, work, &n);
    unsigned char* out = n > 0 && (size_t)n <= bound ? (unsigned char*)std::malloc((size_t)n) : nullptr;
    if (out) {
        std::memcpy(out, work, (size_t)n);
        *length = n;
    }
    std::free(work);
    return out;
}

// The chosen image file as a 256-wide thumbnail; null when it cannot be read or is out of shape.
unsigned char* fileThumbnail(const char* path, int* length) {
    *length = 0;
    IMAGE_DATAS image = {};
    if (!READ_IMAGE(path, &image, 0) || !image.data) return nullptr;
    unsigned char* out = nullptr;
    // The height keeps the picture's proportions: 1920 by 1080 gives 256 * 1080 / 1920 = 144. A
    // very flat picture such as 10000 by 20 comes out at 0 and is refused, as is anything taller
    // than 4096.
    const long long h = image.X > 0 ? 256LL * image.Y / image.X : 0;
    if (h >= 1 && h <= 4096) {
        RESAMPLEIMGWH(&image, 256, (int)h);
        // The size is checked again after resampling, so a resample that did not produce the asked
        // picture gives no thumbnail.
        if (image.data && image.X == 256 && image.Y == (int)h) out = encodePNG(&image, length);
    }
    std::free(image.data);
    return out;
}

// Takes the pointer by reference so that the global itself becomes null and cannot be used or
// freed again.
void freeReplicate(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;  // its physics body's trees with it
    o = nullptr;
}

// Does nothing when the panel has no such row, so callers need not check that the panel exists.
void panelValue(const char* title, int code, int value) {
    if (WItem* row = PanelRow(title, code))
        if (row->value != value) row->value = value;
}

}  // namespace

bool format_file_directory(char* name) { return prefix(name, current_path); }
bool format_file_directory_image(char* name) { return prefix(name, current_path_textures); }

int SaveZORFlags() {
    int flags = 0;
    if (savezor_sethighcompression) flags |= SCENE_SAVE_BEST_PACKING;
    // The lightmaps stay out unless the dialog asked for them (the save's bit is "no lightmaps").
    if (savezor_dontsavelightmaps) flags |= SCENE_SAVE_NO_LIGHTMAPS;
    if (savezor_packindex16) flags |= SCENE_SAVE_PACK16;
    if (savezor_packindex32) flags |= SCENE_SAVE_PACK32;
    if (savezor_rawtexture) flags |= SCENE_SAVE_RAW_TEXTURES;
    return flags;
}

void fnct_progress_savezor(float value) { BaseSetValueProgressBar(value); }

// Appends .zor unless the extension is already one of the two scene kinds: "level" becomes
// "level.zor" and "a.png" becomes "a.png.zor".
bool DoSaveZOR(const char* path, bool userSave) {
    ZOR& z = Scene;
    char name[1024];
    const std::string ext = path ? getExt(path) : "";
    if (!path || !path[0]) return false;
    const int written = ext == "ZOR" || ext == "ZORVR" ? std::snprintf(name, sizeof name, "%s", path)
                                                       : std::snprintf(name, sizeof name, "%s.zor", path);
    if (written < 0 || written >= (int)sizeof name) {
        POK_ERRORMESSAGE("The file name is too long.");
        return false;
    }
    if (userSave) {
        // Taken before the default folder is joined on, so it records only a folder given in the
        // path: "maps/a.zor" gives "maps", and a bare name gives an empty string.
        const int cut = lastSeparator(name);
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%.*s", cut > 0 ? cut : 0, name);
    }
    if (!format_file_directory(name)) {
        POK_ERRORMESSAGE("The file name is too long.");
        return false;
    }
    int flags = SaveZORFlags();
    // A scratch copy is not the user's file: the scene keeps its name and folder, and the recent
    // files, the options file and the menu bar built from them stay as they were.
    if (userSave) {
        SaveLEVELEDITConfig();
        SetNameFile(name);
        AddRecentFiles(name);
    }
    z.MetaballsPercent = METABALLS_PERCENT;
    z.MetaballsPotential = METABALLS_POTENTIEL;
    z.ToggleAdded = TOGGLE_ADDED;
    BaseInitProgressBar("Saving...");
    z.SaveProgress = fnct_progress_savezor;
    // Clears any earlier thumbnail, so a save of only objects or textures, which sets none, does
    // not carry an old picture.
    z.SetThumb(nullptr, 0);
    // The file the save replaces goes to the backup copy first (the start set the folder).
    std::snprintf(z.RepertoireZORTemporaire, sizeof z.RepertoireZORTemporaire, "%s", userSave ? RepertoireZORTemporaire : "");
    bool saved;
    const bool lighting = savezor_savelightingandshadows != 0;
    if (savezor_objectsonly || savezor_texturebank) {
        // When both options are set, objects only wins and the texture bank flag is not added.
        flags |= savezor_objectsonly ? SCENE_SAVE_NO_TEXTURES : SCENE_SAVE_TEXTURE_BANK;
        saved = z.Save(name, lighting, savezor_compresswithjpeg2000, false, flags);
    } else {
        char* thumbnail = nullptr;
        int length = 0;
        if (thumbnailoption) {
            // The chosen image file comes first; if it is missing or unreadable, the picture in
            // image_thumbnail is used. When neither works, the scene is saved with a null
            // thumbnail of length 0.
            if (thumbnails_filename[0] && fexist(thumbnails_filename))
                thumbnail = (char*)fileThumbnail(thumbnails_filename, &length);
            if (!thumbnail && image_thumbnail && size_thumbnail > 0) {
                // SetThumb gets a copy, so image_thumbnail stays available for later saves.
                thumbnail = (char*)std::malloc((size_t)size_thumbnail);
                if (thumbnail) {
                    std::memcpy(thumbnail, image_thumbnail, (size_t)size_thumbnail);
                    length = size_thumbnail;
                }
            }
        }
        z.SetThumb(thumbnail, length);
        saved = z.Save(name, lighting, savezor_compresswithjpeg2000, false, flags);
        z.SetThumb(nullptr, 0);
    }
    // The callback is removed on success and failure alike, before the bar it reports to is
    // closed.
    z.SaveProgress = nullptr;
    BaseEndProgressBar();
    if (!saved) {
        char text[1200];
        std::snprintf(text, sizeof text, "The scene could not be saved as '%s'.", name);
        POK_ERRORMESSAGE(text);
    }
    if (userSave) {
        // The scene is saved whole unless the save kept only its objects or textures.
        if (saved && !savezor_objectsonly && !savezor_texturebank) SCENE_MODIFIED = 0;
        // Told of failed saves too, and only after SCENE_MODIFIED has been settled.
        UnsavedSaveEnded(saved);
    }
    return saved;
}

// A quarter of the view, at most 350 wide, in the same proportions: 800 by 600 gives 200 by 150,
// while 1920 by 1080 is cut from 480 to 350 and gets 1080 * 350 / 1920 = 196. A width of 0 gives
// height 0 instead of a division by zero.
void ThumbnailSize(int width, int height, int* w, int* h) {
    *w = width / 4;
    if (*w > 350) *w = 350;
    *h = width > 0 ? (int)((long long)height * *w / width) : 0;
}

// The caller owns the block returned in data. Both outputs are cleared first, so a failed capture
// leaves null and 0.
void makeThumbnail(unsigned char** data, int* size) {
    *data = nullptr;
    *size = 0;
    int w, h;
    ThumbnailSize(Render.GetWidth(), Render.GetHeight(), &w, &h);
    unsigned char* pixels = makeRenderingCapture(w, h);
    if (!pixels) return;
    IMAGE_DATAS image = {pixels, w, h, 0, 0};
    *data = encodePNG(&image, size);
    std::free(pixels);
}

// The returned text is the caller's to free, and it is null only when its own allocation fails.
// Unreadable, short or damaged files still give a text that says so, with a placeholder picture.
char* ReadPreviewZOR(const char* path) {
    constexpr int TEXT = 16384, HEADER = 360, INFO = 4096;
    char* result = (char*)std::calloc(TEXT, 1);
    if (!result) return nullptr;
    im_thumb.data = nullptr;
    auto placeholder = [] {
        // Room for 16 by 16 pixels at up to 4 bytes each, all filled with the same value.
        im_thumb.data = (unsigned char*)std::malloc(1024);
        if (im_thumb.data) std::memset(im_thumb.data, 0x40, 1024);
        im_thumb.X = im_thumb.Y = 16;
        im_thumb.Alpha = im_thumb.Grey = 0;
    };
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    struct stat st;
    // Opening alone is not enough: a directory can open for reading on some systems, and the size
    // used below is meaningful only for a regular file.
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (f) std::fclose(f);
        std::snprintf(result, TEXT, "File [.ZOR] : \"%s\"\r\nThe file can not be read.", path ? path : "");
        placeholder();
        return result;
    }
    const long long bytes = (long long)st.st_size;
    char header[HEADER];
    if (std::fread(header, 1, HEADER, f) != (size_t)HEADER) {
        std::fclose(f);
        std::snprintf(result, TEXT, "File [.ZOR] : \"%s\"\r\nThe file is too short for a scene.", path);
        placeholder();
        return result;
    }
    // Ends the text that starts at byte 4, whatever the file holds there, so it is at most 255
    // characters long.
    header[259] = 0;
    std::vector<char> info(INFO + 1, 0);
    bool damaged = false;
    long long at = HEADER;
    // A nonzero byte 336 announces a block of 4096 bytes of text after the header. If that block
    // is cut short, the partial text is dropped and the file counts as damaged.
    if (header[336]) {
        damaged = std::fread(info.data(), 1, INFO, f) != (size_t)INFO;
        info[INFO] = 0;
        at += INFO;
        if (damaged) info[0] = 0;
    }
    if (header[339] && !damaged) {
        int32_t length = 0;
        damaged = std::fread(&length, 4, 1, f) != 1;
        // Now at is the offset of the picture's first byte. In a file of 5000 bytes with the text
        // block it is 360 + 4096 + 4 = 4460, so lengths from 1 to 540 pass.
        at += 4;
        // A length beyond the file's bytes is refused before anything is allocated.
        if (!damaged && (length <= 0 || length > bytes - at)) damaged = true;
        if (!damaged) {
            std::vector<char> png((size_t)length);
            damaged = std::fread(png.data(), 1, png.size(), f) != png.size();
            if (!damaged) {
                // Decoded into a local first: im_thumb takes over the pixels only when the decode
                // succeeded with a real size, otherwise they are freed here.
                IMAGE_DATAS image = {};
                if (_READ_PNG_FROM_MEM(png.data(), length, &image, 0, PNG_Opacity.load()) == 1 && image.data &&
                    image.X > 0 && image.Y > 0)
                    im_thumb = image;
                else {
                    std::free(image.data);
                    damaged = true;
                }
            }
        }
    }
    std::fclose(f);
    // Covers a damaged picture as well as a sound file that simply has none.
    if (!im_thumb.data) placeholder();
    const char* text = header + 4;
    if (damaged)
        std::snprintf(result, TEXT, "File [.ZOR] : \"%s\"\r\n%s\r\nThe file is damaged: its preview can not be read.", path,
                      text);
    else if (info[0]) {
        std::string line;
        for (int k = 0; k < 44; k++) line += k ? " -" : "-";
        std::snprintf(result, TEXT, "File [.ZOR] : \"%s\"\r\n%s%s\r\n%s\r\n", path, text, line.c_str(), info.data());
    } else
        std::snprintf(result, TEXT, "File [.ZOR] : \"%s\"\r\n%s", path, text);
    return result;
}

// Forgets what the editor recorded about the scene, such as undo, file name and log, without
// touching the scene's objects.
void ResetSceneRecords() {
    FreeUndo();
    InitUndo();
    SetNameFile(nullptr);
    ScriptEditClear();
    MemoryStrReset();
    SCENE_CALCULATED = 0;
    SCENE_MODIFIED = 0;
}

void doNewZOR() {
    ZOR& z = Scene;
    // 1-3: the script stopped, its texts and editors emptied.
    if (TAG_ANIM_EXECUTESCRIPT && SCRIPT_RUN_OPENED) ScriptRunStopAndPanel();
    if (!tag_preserve6) ResetScriptsEditor(1);
    edshaders = edscript = 0;
    // 4-7: the scene's settings, the program, the animation, undo, the file name and the log.
    z.SetParams(18);
    AnimScript(0);
    ANIM = 0;
    // The panel row shows the animation state, so it is cleared along with ANIM.
    panelValue("Render Parameters / Animations", 15, 0);
    ANIM_DT = 0;
    ANIM_KillReset();
    ResetSceneRecords();
    // 8: what the new scene keeps.
    z.CleanWorldObjects = tag_preserve1 ? 0 : 1;
    z.CleanAddedObjects = tag_preserve2 ? 0 : 1;
    z.CleanVegetals = tag_preserve3 ? 0 : 1;
    z.CleanTextures = tag_preserve4 ? 0 : 1;
    z.CleanLights = tag_preserve5 ? 0 : 1;
    z.CleanInsideFiles = tag_preserve7 ? 0 : 1;
    z.Clean();
    // Back to cleaning everything, so that what was preserved this time does not carry over to a
    // later Clean.
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = z.CleanTextures = 1;
    z.CleanInsideFiles = 1;
    // 9-10: the replicates, the lightmaps, the white slot 0.
    for (CObject3D** r : {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4}) freeReplicate(*r);
    Render.ReleaseLightmaps();
    // Slot 0 is rebuilt only when the textures were cleaned; preserved textures keep theirs.
    if (!tag_preserve4) InitTextureZero(0, 128);
    // 11: the selection, the strip, the view and the animation state.
    z.CurrentWorldObject = z.PreviousWorldObject = -1;
    // Indices from the old scene are dropped even when its objects are preserved.
    lastWO = lastsWO = -1;
    if (TOGGLE_SHOWTEXTURES) NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    z.RenderMode = 0;
    RESETANIM();
    // 12-14: the effects, the editor's modes, the metaball settings and the camera.
    VECTOR_MULTI.y = 10.0f;
    z.shaders_init();
    VEGETAL_SELECTED = -1;
    SELECTED_TEMP_NODE = -1;
    GEOMETRY_BLENDING = GEOMETRY_TAPING = BIDULE_SELECTED = TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    METABALLS_POTENTIEL = 7;
    METABALLS_PERCENT = 25;
    // The rows follow the values just set, so the panel does not go on showing the previous
    // scene's settings.
    panelValue("Metaballs Generation", 7, METABALLS_POTENTIEL);
    panelValue("Metaballs Generation", 6, METABALLS_PERCENT);
    z.ViewAngleA = 512;
    z.ViewAngleB = -128;
    z.ViewDistance = 15.0f;
    // 15: every edit mode off, the secondary scenes freed.
    ResetToolBarAndFunctions();
    CleanSecondariesFromMain();
}
