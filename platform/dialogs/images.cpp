// The image and video browsers: a picture into a texture slot or its bump map (AppLoadTEX), a
// raw height field (AppLoadRAW), a picture for a waiting caller (AppLoadImg), the file a movie of
// the view is recorded into (AppVideo). The image browsers preview a double-clicked picture.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "image/dispatch.h"
#include "io/exportfile.h"
#include "io/textureload.h"
#include "platform/shell/events.h"
#include "render/gl.h"
#include "textures/preview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each browser here follows one path: an opener set in SetImageDialogPointers lists a folder, a
// double-click decodes the file into loadtexim and shows a scaled copy, and OK copies the
// remembered path into command_str. From there the texture browser loads at once, while the
// picture and movie browsers only leave a flag or command number behind. RAW_LOAD is the shared
// switch between a texture and a height field: LoadRAWC raises it before showing its dialog and
// finish() clears it. The movie browser has no preview and works on the base class alone.
int RAW_LOAD = 0;
// While nonzero, closing the texture browser does not give the focus back to the view, and a load
// makes the "texmod" list read its rows again.
unsigned char texturemodifier = 0;
// The picture being previewed. Its data is freed and nulled before fileDoubleClicked returns, but
// after a successful decode X and Y keep the size.
IMAGE_DATAS loadtexim = {};

namespace {

constexpr int SHOWN = 240;         // the preview's side in the window
constexpr int PREVIEW_SIDE = 512;  // the preview's pixels

// A folder too long for the buffer is ignored, so the old one stays; a truncated path would name
// some other folder.
void setTextureFolder(const std::string& folder) {
    if (folder.size() < sizeof current_path_textures)
        std::snprintf(current_path_textures, sizeof current_path_textures, "%s", folder.c_str());
}

void restoreTextureFolder() {
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s", tmp_current_path);
}

}  // namespace

// The file column is narrowed to leave the right side to the preview, which DrawOver paints there
// without a dialog item of its own. The "Tex" field exists only when slot is true, so code reading
// it must know how the dialog was built.
ImageBrowser::ImageBrowser(const char* outlet, const char* title, bool slot, bool greyForHeights)
    : BrowserController(outlet, title, false), grey(greyForHeights) {
    Outlet("_browser")->w = BROWSER_W - SHOWN - 24;
    Label("Desc", "", BROWSER_W - SHOWN - 8, SHOWN + 36, SHOWN, 34);
    if (slot) {
        Label(nullptr, "Texture", 8, BROWSER_H - 40, 60, 22);
        Field("Tex", "0", 70, BROWSER_H - 40, 60, 22);
    }
    placeholder();
}

void ImageBrowser::placeholder() { preview.Fill(16, 16, 64); }

// The choice is forgotten with the old listing, so OK pressed before a new double-click loads
// nothing.
void ImageBrowser::reload() {
    chosen.clear();
    BrowserController::reload();
    SetText("Desc", "");
    placeholder();
}

void ImageBrowser::fileDoubleClicked(const FileSystemNode& node) {
    chosen = node.path;
    std::free(loadtexim.data);
    loadtexim = {};
    READ_IMAGESTRICT(node.path.c_str(), &loadtexim, 0);
    // A reader may leave data with an unusable size, so both are checked before scaling.
    if (!loadtexim.data || loadtexim.X <= 0 || loadtexim.Y <= 0) {
        // No reader took it: nothing to preview; the choice stays, the load says what failed.
        std::free(loadtexim.data);
        loadtexim = {};
        SetText("Desc", node.path + "\r\nNo picture");
        placeholder();
        return;
    }
    // The result is a separate buffer of 4 bytes per pixel, owned here and released with free();
    // null means no preview could be made.
    unsigned char* fitted = DrawImageVisionnage(&loadtexim, PREVIEW_SIDE, PREVIEW_SIDE, 0xC8C8C8);
    char size[64];
    std::snprintf(size, sizeof size, "\r\nWidth:%d Height:%d\r\n", loadtexim.X, loadtexim.Y);
    SetText("Desc", node.path + size);
    std::free(loadtexim.data);
    // The pointer is nulled because the next double-click frees it again; freeing null does
    // nothing.
    loadtexim.data = nullptr;
    if (!fitted) return placeholder();
    std::vector<unsigned char> shown((size_t)PREVIEW_SIDE * PREVIEW_SIDE * 4);
    // Grey is shown only where the picture will serve as heights: the dialog asked for it and the
    // load goes to a bump map or a raw field.
    const bool heights = grey && (bumpload || RAW_LOAD);
    for (size_t p = 0; p < (size_t)PREVIEW_SIDE * PREVIEW_SIDE; p++) {
        unsigned char* o = &shown[p * 4];
        const unsigned char* i = &fitted[p * 4];
        if (heights) {
            // The weights add up to 1, so white stays 255 and the byte cannot overflow. A pixel of
            // 200, 100, 50 gives 60 + 60 + 5 = 125.
            const unsigned char g = (unsigned char)(0.3f * i[0] + 0.6f * i[1] + 0.1f * i[2]);
            o[0] = o[1] = o[2] = g;
        } else {
            o[0] = i[0], o[1] = i[1], o[2] = i[2];
        }
        // The picture's own alpha is dropped, so transparent parts show their colour too.
        o[3] = 255;
    }
    std::free(fitted);
    preview.Set(std::move(shown), PREVIEW_SIDE, PREVIEW_SIDE);
}

// The square covers y + 30 to y + 270, which leaves 6 pixels above the description label at 276.
void ImageBrowser::DrawOver(int x, int y) { preview.Draw(x + BROWSER_W - SHOWN - 8, y + 30, SHOWN, SHOWN); }

// Shared end of Load and Cancel in the texture browser. RAW_LOAD has to drop here, or the next
// plain texture load would be taken for a height field; MainFrame = 1 undoes the 0 set by
// imageBrowser.
void ImageBrowser::finish() {
    Close();
    if (!texturemodifier) ViewFocusC();
    RAW_LOAD = 0;
    MainFrame = 1;
}

namespace {

// Registered twice, as "loadtex" with a slot field and as "loadraw" without one.
class AppLoadTEX : public ImageBrowser {
public:
    explicit AppLoadTEX(bool raw) : ImageBrowser(raw ? "loadraw" : "loadtex", raw ? "Height field" : "Texture", !raw, true),
                                    rawOnly(raw) {
        okAction = "doLoad";
        Button("Load", "doLoad", [this] { doLoad(); }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            restoreTextureFolder();
            finish();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    const bool rawOnly;
    // With no choice, or a path too long for command_str, nothing is loaded, yet the dialog still
    // closes.
    void doLoad() {
        if (!chosen.empty() && CopyPath(command_str, sizeof command_str, chosen)) {
            // rawOnly is tested first because the height field dialog has no "Tex" field to read.
            const int slot = rawOnly ? 0 : getIntFromTextField(static_cast<bwTextCtrl*>(Outlet("Tex")));
            if (rawOnly || RAW_LOAD)
                LoadRaw(command_str);
            else
                LoadTextureFromDialog(slot, command_str);
            // The next image browser starts from this folder, since imageBrowser passes it to
            // SetBrowser.
            setTextureFolder(FolderOf(chosen));
            if (texturemodifier)
                if (DialogController* list = FindController("texmod")) list->Act("reloadInfos");
        }
        finish();
    }
};

// Loads nothing itself: the waiting caller finds LOADIMGLINK at -1 with the path in command_str,
// or at 0 when no picture was taken.
class AppLoadImg : public ImageBrowser {
public:
    AppLoadImg() : ImageBrowser("loadimg", "Picture", true, false) {
        okAction = "doLoad";
        Button("Open", "doLoad", [this] {
            if (!chosen.empty() && CopyPath(command_str, sizeof command_str, chosen)) {
                LOADIMGLINK = -1;
                setTextureFolder(FolderOf(chosen));
            } else {
                LOADIMGLINK = 0;
            }
            End();
        }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            LOADIMGLINK = 0;
            restoreTextureFolder();
            End();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
};

class AppVideo : public BrowserController {
public:
    AppVideo() : BrowserController("video", "Record a movie", true) {
        okAction = "doSave";
        Check("seq", "Sequence of images", "doParam1", [this] {
            export_as_sequence = !export_as_sequence;
            Outlet("seq")->value = export_as_sequence != 0;
        }, 8, BROWSER_H - 40, 170, 20);
        // Recording does not start here. The path goes into command_str first, and only if it fits
        // are the format and the command number set for later handling.
        Button("Record", "doSave", [this] {
            if (CopyPath(command_str, sizeof command_str, Text("FileName"))) {
                export_file_format = 17;
                command_act = 47;
            }
            End();
        }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
};

const std::vector<const char*> IMAGES = {"png", "tiff", "tif", "jp2", "j2k", "jpg",
                                         "tga", "lbm", "pcx", "dds", "bmp", "jpeg"};

// A dialog that is not registered, or a folder SetBrowser refuses, ends in ViewFocusC with nothing
// shown.
void imageBrowser(const char* outlet, const std::vector<const char*>& extensions, bool reload = true) {
    MainFrame = 0;
    auto* c = dynamic_cast<BrowserController*>(FindController(outlet));
    if (!c || !SetBrowser(extensions, current_path_textures)) return ViewFocusC();
    // The video browser is shown as it was left (listed at its first showing); the others start
    // again at the folder.
    if (reload || c->column.empty()) c->reload();
    c->Present();
}

}  // namespace

void RegisterImageDialogs() {
    RegisterController(std::make_unique<AppLoadTEX>(false));
    RegisterController(std::make_unique<AppLoadTEX>(true));
    RegisterController(std::make_unique<AppLoadImg>());
    RegisterController(std::make_unique<AppVideo>());
}

void SetImageDialogPointers() {
    LoadTEXC = [] { imageBrowser("loadtex", IMAGES); };
    LoadRAWC = [] {
        RAW_LOAD = 1;
        imageBrowser("loadraw", IMAGES);
    };
    LoadIMGC = [] { imageBrowser("loadimg", {"png", "jp2"}); };
    LoadIMGC2 = [] {
        imageBrowser("loadimg", {"png", "tiff", "tif", "jp2", "j2k", "bmp", "jpg", "tga", "lbm", "pcx", "dds"});
    };
    SaveVideoC = [] { imageBrowser("video", {"movie"}, false); };
}
