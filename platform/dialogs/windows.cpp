// The shell's windows (message, progress, scene-load progress, calculation bars, tooltip), the
// modal frame that draws the open dialogs over the kept editor frame, and the hooks.
#include "platform/dialogs/dialogs.h"
#include "scriptlib/editorhooks.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/hooks.h"
#include "editor/rendu.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

char ssi[256] = "";
char zorfname[4096] = "";
bool loadzorprogress = false;
int TOOLTIP = 0;
ShellWindows Windows;
float oldpg1 = 0, oldpg2 = 0, oldpg3 = 0;
int CalculateProceeded = 0;
int CalculateRedraws = 0;

void RegisterFileDialogs();
void SetFileDialogPointers();
void RegisterImportDialogs();
void SetImportDialogPointers();
void RegisterImageDialogs();
void SetImageDialogPointers();
void RegisterTextDialogs();
void SetTextDialogPointers();
void RegisterInsideDialog();
void SetInsideDialogPointer();
void RegisterLightDialogs();
void SetLightDialogPointers();
void RegisterPlacementDialogs();
void RegisterTextEntryDialogs();
void SetTextEntryPointers();
void RegisterMovieDialog();
void SetMovieDialogPointer();
void RegisterApkDialog();
void SetApkDialogPointer();
void RegisterCalculateDialog();
void SetCalculatePointers();
void RegisterAttributeDialogs();
void SetAttributeDialogPointer();
void RegisterPropsDialog();
void RegisterTextureListDialog();
void RegisterSettingsDialog();
void SetSettingsDialogPointer();
void SetTextureListPointers();
void SetPropsDialogPointer();
void RegisterShapingDialogs();
void RegisterSizingDialogs();
void RegisterDeformingDialogs();
void RegisterGeneratorDialogs();
void RegisterBumpDialogs();
void RegisterObjectDialogs();
void RegisterSceneDialogs();
void SetShapingDialogPointers();

// The bump map's height-field object (the texture list's button): a one-window dialog of its own.
const OneWindowDialog DUMPBUMP_ROW = {"DumpBump3DC", "dumpbump", nullptr, &DumpBump3DC, nullptr, nullptr, nullptr};

namespace {

// Copies a caption into ssi, cut at a character boundary of its 255 bytes: a caption is shown
// text, never a path.
void keepCaption(const char* text) {
    std::snprintf(ssi, sizeof ssi, "%s", text ? text : "");
}

// The message window: its text and OK, drawn over the editor's frames (it does not block them).
struct InfosWindow {
    bwDialog dialog{"Information", 0, 0, 420, 120};
    bwStaticText status{dialog.panel, "", {10, 8}, {400, 60}};
    bwControl ok{DIALOG_BUTTON, dialog.panel, 1, "OK", {330, 78}, {80, 24}};
};
InfosWindow& infosWindow() {
    static InfosWindow w;
    return w;
}
struct ProgressWindow {
    bwDialog dialog{"", 0, 0, 420, 60};
    bwGauge bar{dialog.panel, 100, {10, 10}, {400, 24}};
    bwStaticText status{dialog.panel, "", {10, 36}, {400, 20}};
};
ProgressWindow& progressWindow() {
    static ProgressWindow w;
    return w;
}
// The scene-load window: the blurred thumbnail of the scene being loaded above its bar.
struct ProgressLoadWindow {
    bwDialog dialog{"Loading", 0, 0, 420, 330};
    bwGauge bar{dialog.panel, 100, {10, 266}, {400, 24}};
    bwStaticText status{dialog.panel, "", {10, 294}, {400, 20}};
    DialogPicture picture;
    ProgressLoadWindow() { picture.Fill(16, 16, 64); }  // mid-grey
};
ProgressLoadWindow& progressLoadWindow() {
    static ProgressLoadWindow w;
    return w;
}

// The pump of the progress functions: the window drawn now (no frame runs while a command
// works), then the events handled.
void pumpProgress() {
    PresentDialogFrame();
    Poll();
}

// The editor's last frame, copied from the back buffer at the end of every editor frame into a
// texture of our own (not one of the render device's numbered slots), drawn under the dialogs.
GLuint keptTexture = 0;
int keptWidth = 0, keptHeight = 0;
// The window it was made in: another window's context has no such texture (the name may be one
// of its own, the render device's), so a new window makes a new one.
unsigned keptWindow = 0;

// The toolkit's fonts and skins in the current texture container: each scene tab has its own
// container, so a tab made or switched since they were built gets them built again.
bool ensureToolkit() {
    if (!Render.Textures) return false;
    if (GI.isUsed() && Render.Textures->is(GI.font1.firstTexture)) return true;
    GI.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
    // The dialogs' layouts are in pixels of the 15-pixel font: its text at scale 1 whatever the
    // screen's height (which the device does not know while a secondary surface is active).
    GI.dialogTextScale = GI.menuTextScale = 1.0f;
    return GI.isUsed();
}

void keepFrame() {
    keptWidth = std::max(WX, 1);
    keptHeight = std::max(WY, 1);
    if (keptWindow != WindowSerial) keptTexture = 0;  // ended with its context
    keptWindow = WindowSerial;
    if (!keptTexture) glGenTextures(1, &keptTexture);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, keptTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glReadBuffer(GL_BACK);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, keptWidth, keptHeight, 0);
    glPopAttrib();
}

// A textured quad with the fixed pipeline over a viewport of vw x vh pixels from (vx, vy) (GL's
// window coordinates, from the bottom): (x0, y0) to (x1, y1) in the projection's units, texture
// coordinates t0 at y0 and t1 at y1; the projection from ortho (left, right, bottom, top).
void texturedQuad(unsigned texture, int vx, int vy, int vw, int vh, float left, float right, float bottom, float top,
                  float x0, float y0, float x1, float y1, float t0, float t1) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(vx, vy, vw, vh);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, t1);
    glVertex2f(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// The kept frame's pixels as they were, at the view's top-left corner: kept at another size of
// the window, it neither stretches nor leaves the top rows of the view.
void drawKeptFrame() {
    if (keptTexture && keptWindow == WindowSerial)
        texturedQuad(keptTexture, 0, std::max(WY, 1) - keptHeight, keptWidth, keptHeight, -1, 1, -1, 1, -1, -1, 1, 1,
                     0, 1);
}

}  // namespace

void DrawKeptFrame() { drawKeptFrame(); }

void DrawKeptFrameTexture(unsigned texture, int width, int height) {
    // The copied back buffer's first row is the window's bottom one.
    texturedQuad(texture, 0, 0, width, height, -1, 1, -1, 1, -1, -1, 1, 1, 0, 1);
}

void DrawPicture(unsigned texture, int x, int y, int w, int h) {
    const int vw = std::max(WX, 1), vh = std::max(WY, 1);
    texturedQuad(texture, 0, 0, vw, vh, 0, (float)vw, (float)vh, 0, (float)x, (float)y, (float)(x + w),
                 (float)(y + h), 0, 1);
}

void DialogPicture::Fill(int w, int h, unsigned char byte) {
    Set(std::vector<unsigned char>((size_t)std::max(w, 0) * (size_t)std::max(h, 0) * 4, byte), w, h);
}

void DialogPicture::Set(std::vector<unsigned char> rgba, int w, int h) {
    pixels = std::move(rgba);
    width = w;
    height = h;
    dirty = true;
}

void DialogPicture::Draw(int x, int y, int w, int h) {
    if (width <= 0 || height <= 0 || pixels.size() < (size_t)width * (size_t)height * 4) return;
    if (window != WindowSerial) {
        texture = 0;  // ended with its window's context: made and uploaded again in this one
        dirty = true;
        window = WindowSerial;
    }
    if (!texture) glGenTextures(1, &texture);
    if (dirty) {
        glPushAttrib(GL_TEXTURE_BIT);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Edges drawn from their own pixels, not blended with the opposite side's.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPopClientAttrib();
        glPopAttrib();
        dirty = false;
    }
    const float s = std::min((float)w / (float)width, (float)h / (float)height);
    const int fw = std::max((int)((float)width * s), 1), fh = std::max((int)((float)height * s), 1);
    DrawPicture(texture, x + (w - fw) / 2, y + (h - fh) / 2, fw, fh);
}

namespace {

void setToolkitScreen() {
    GI.screenWidth = WX;
    GI.screenHeight = WY;
}

// A dialog placed for another size of the window (resized under it) placed again for this one,
// the toolkit's screen set: one standing where it was centred goes to (centredX, centredY), one
// the user moved stays as near its place as the window lets it; one larger than the window shows
// its title and left side, the rest of it within a drag's reach.
void placeForWindow(bwDialog& d, int& placedWidth, int& placedHeight, int centredX, int centredY) {
    if (placedWidth == WX && placedHeight == WY) return;
    placedWidth = WX;
    placedHeight = WY;
    const bool centred = d.x == d.savedX && d.y == d.savedY;
    if (centred) {
        d.x = std::max(centredX, 0);
        d.y = std::max(centredY, 0);
    }
    GI.KeepDialogOnScreen(&d, true);
    if (centred) {
        d.savedX = d.x;
        d.savedY = d.y;
    }
}

void drawProgress(const char* title, int value, const char* status) {
    ProgressWindow& p = progressWindow();
    p.dialog.SetText(title);
    p.status.SetText(status);
    p.bar.position = std::min(std::max(value, 0), 100);
    p.dialog.x = std::max((WX - p.dialog.w) / 2, 0);
    p.dialog.y = std::max((WY - p.dialog.h) / 2, 0);
    GI.SetIdle();
    GI.DrawDialog(&p.dialog);
    GI.SetActive();
}

void drawLoadProgress() {
    ProgressLoadWindow& p = progressLoadWindow();
    p.status.SetText(Windows.progressLoadStatus.c_str());
    p.bar.position = std::min(std::max(Windows.progressLoadBar, 0), 100);
    p.dialog.x = std::max((WX - p.dialog.w) / 2, 0);
    p.dialog.y = std::max((WY - p.dialog.h) / 2, 0);
    GI.SetIdle();
    GI.DrawDialog(&p.dialog);
    GI.SetActive();
    Render.Flush();
    p.picture.Draw(p.dialog.x + 82, p.dialog.y + (int)GI.lineHeight(GI.dialogTextScale) + 4, 256, 256);
}

// Set while the modal frame draws: its input is the snapshot's (a progress window drawn from a
// command has none of its own).
bool modalInput = false;

void modalFrame(bool snapshotTaken) {
    if (!AppWnd) return;
    if (!snapshotTaken) ReadEvents(0);
    modalInput = true;
    PresentDialogFrame();
    modalInput = false;
}

// The editor's frame ends with the shell's windows over it; the frame without them is kept.
void editorFrameWindows() {
    if (!AppWnd) return;
    Render.Flush();
    keepFrame();
    DrawShellWindows();
}

// Escape and Return close the message window, used up: neither the dialog below it nor the
// editor sees them.
void messageKeys() {
    if (!Windows.infosShown || (!MyUI.keys[27] && !MyUI.keys[13])) return;
    MyUI.keys[27] = MyUI.keys[13] = 0;
    Windows.infosShown = false;
}

void infos(const char* text) {
    if (MacroShown) MacroShown("message", text ? text : "");
    InitInfosC(text);
    // The run's log keeps every message, shown or not.
    if (!MacroShown) std::fprintf(stderr, "message: %s\n", text ? text : "");
}

void tooltip(const char* text, bool keyTest) {
    if (keyTest)
        for (int k = 0; k < 512; k++)
            if (MyUI.keys[k]) return;
    Windows.tooltip = text ? text : "";
    Windows.tooltipShown = true;
    Windows.tooltipX = xMouse;
    Windows.tooltipY = yMouse;
    ToolTipShown = Windows.tooltip;
    if (MacroShown) MacroShown("tooltip", ToolTipShown.c_str());
    TOOLTIP = 1;
}

}  // namespace

void InitInfosC(const char* text) {
    Windows.infosShown = true;
    Windows.infos = text ? text : "";
    infosWindow().status.SetText(Windows.infos.c_str());
}

void InitProgressBarLoadC(const char* path) {
    if (path && std::strlen(path) < sizeof zorfname)
        std::snprintf(zorfname, sizeof zorfname, "%s", path);
    else
        zorfname[0] = 0;  // no preview for a path that does not fit
    loadzorprogress = true;
    // The picture only where a window shows it (the blur reads the file and costs a moment).
    ProgressLoadWindow& w = progressLoadWindow();
    std::vector<unsigned char> blurred;
    if (AppWnd && zorfname[0] && BlurredThumbnail(zorfname, &blurred)) w.picture.Set(std::move(blurred), THUMB_BLUR, THUMB_BLUR);
    Windows.progressLoadShown = true;
    Windows.progressLoadStatus.clear();
    Windows.progressLoadBar = 0;
    pumpProgress();
}

void InitProgressBarC() {
    loadzorprogress = false;
    Windows.progressShown = true;
    Windows.progressBar = 0;
    pumpProgress();
}

void SetProgressBarFastC(const char* text, float value) {
    const int v = (int)(value * 100);
    if (loadzorprogress) {
        Windows.progressLoadBar = v;
        if (text && std::strlen(text) >= 2) Windows.progressLoadStatus = text;
        PresentDialogFrame();
    } else {
        Windows.progressBar = v;
        Windows.progressTitle = text ? text : "";
        pumpProgress();
    }
}

void SetProgressBarC(const char* text, float value) {
    SetProgressBarFastC(text, value);
    if (loadzorprogress) {
        Poll();
        usleep(1000);
        Poll();
        usleep(1000);
        Poll();
    }
}

void CloseProgressBarC() {
    if (loadzorprogress)
        Windows.progressLoadBar = 100;
    else
        Windows.progressBar = 100;
    Poll();
    usleep(1000);
    Poll();
    if (loadzorprogress) {
        Windows.progressLoadStatus.clear();
        Windows.progressLoadShown = false;
    } else {
        Windows.progressShown = false;
    }
    RaiseWindowC();
}

void InitProgressBarZOR(const char* path) {
    InitProgressBarLoadC(path);
    SetProgressBarC("", 0);
}

void SetValueProgressBarFast(float value) {
    if (value <= 0.99f)
        SetProgressBarFastC(ssi, value);
    else
        SetProgressBarC(ssi, value);
}

void SetNameProgressBar(const char* text) { keepCaption(text); }

namespace {
void calculateBar(float& last, float value) {
    MainFrame = 0;
    if (!(value > 0.97f || value - last > 0.05f)) return;
    last = value;
    CalculateRedraws++;
    Poll();
}
}  // namespace

void SetProgressBar1C(float value) { calculateBar(oldpg1, value); }
void SetProgressBar2C(float value) { calculateBar(oldpg2, value); }
void SetProgressBar3C(float value) { calculateBar(oldpg3, value); }

void DrawShellWindows() {
    const bool tip = Windows.tooltipShown && !Windows.tooltip.empty();
    if (!Windows.progressShown && !Windows.progressLoadShown && !Windows.infosShown && !tip) return;
    if (!ensureToolkit()) return;
    setToolkitScreen();
    Render.SetViewport(0, 0, WX, WY);
    Render.SetProjection();
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
    if (Windows.progressShown) drawProgress(Windows.progressTitle.c_str(), Windows.progressBar, "");
    if (Windows.progressLoadShown) drawLoadProgress();
    if (Windows.infosShown) {
        InfosWindow& w = infosWindow();
        // Centred across, a quarter down.
        static int placedWidth = 0, placedHeight = 0;
        placeForWindow(w.dialog, placedWidth, placedHeight, (WX - w.dialog.w) / 2, WY / 4);
        // The message is the top window, over the open dialogs too: it takes the input.
        if (GI.DrawDialog(&w.dialog) == 1) {
            Windows.infosShown = false;
            Bouton[0] = 0;
        }
        GI.SetActive();
    }
    if (tip)
        GI.AffStringFormatTooltip((float)Windows.tooltipX + 12, (float)Windows.tooltipY + 16, Windows.tooltip.c_str(),
                                  300, 1.0f);
    Render.Flush();
    Render.SetParams(1, 1);
}

namespace {

// The control activated by the last modal frame, run after it (ModalFrameAfter).
DialogController* pendingController = nullptr;
int pendingId = -1;
bool pendingEscape = false;  // Escape: the dialog answered as its Cancel would be
// Set while such an action runs: what it does to the scene is not done until it returns.
bool actionRunning = false;

void runActivated() {
    DialogController* c = pendingController;
    pendingController = nullptr;
    if (!c) return;
    // An action may wait on another dialog, whose own actions run inside it.
    const bool outer = actionRunning;
    actionRunning = true;
    if (pendingEscape) {
        pendingEscape = false;
        c->Answer(DialogAnswer{});
    } else {
        c->Activated(pendingId);
    }
    actionRunning = outer;
}

}  // namespace

void PresentDialogFrame() {
    if (!AppWnd || !ensureToolkit()) return;
    // The window as it is now: a command's progress pump reads no events that would tell.
    GetWindowSizeC(&WX, &WY);
    // The window resized under the dialogs over a kept frame: the editor drawn again at the new
    // size and kept (the frame's end, editorFrameWindows) where the main thread waits with the
    // scene at rest: the modal loop's own frame, an answer waited for, a worker command's progress.
    // Other frames (an inline command's progress, an action at work) show the kept picture as it
    // is; so do those before the editor's first frame (the start's).
    if (keptTexture && keptWindow == WindowSerial && (keptWidth != WX || keptHeight != WY))
        RedrawUnderDialogs(modalInput && !actionRunning);
    // The device at the window's size for this frame, whether or not the editor has followed it
    // (it resizes its own surfaces when it does).
    const int deviceWidth = Render.WindowWidth, deviceHeight = Render.WindowHeight;
    Render.WindowWidth = WX;
    Render.WindowHeight = WY;
    // The window itself (the editor may have left a secondary surface active).
    Render.SetParams(9, SURFACE_WINDOW);
    Render.BEGIN();
    Render.SetViewport(0, 0, WX, WY);
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawKeptFrame();
    setToolkitScreen();
    Render.SetProjection();
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
    // Only the dialog on top answers the input; those below are drawn idle.
    const std::vector<DialogController*> open = OpenDialogs();
    // The keys' action first: the focused field takes its Return while it is drawn.
    const int keyed = modalInput && !open.empty() && !Windows.infosShown ? open.back()->KeyAction() : -1;
    int activated = -1;
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    for (size_t i = 0; i < open.size(); i++) {
        // The message window above them all takes the clicks: every dialog is drawn idle then.
        if (i + 1 < open.size() || Windows.infosShown) GI.SetIdle();
        open[i]->Layout();
        bwDialog& d = open[i]->dialog;
        placeForWindow(d, open[i]->placedWidth, open[i]->placedHeight, (WX - d.w) / 2, (WY - d.h) / 2);
        // The wheel over the dialog on top, larger than the window, brings its other parts into view.
        if (i + 1 == open.size() && modalInput && WHEEL && !Windows.infosShown &&
            GI.zone(d.x, d.y, d.x + d.w, d.y + th + d.h) && GI.ScrollLargeDialog(&d, WHEEL))
            WHEEL = 0;
        const int id = GI.DrawDialog(&open[i]->dialog);
        if (i + 1 == open.size()) activated = id;
        GI.SetActive();
        Render.Flush();
        open[i]->DrawOver(open[i]->dialog.x, open[i]->dialog.y + th);
    }
    GI.Step();
    Render.Flush();
    DrawShellWindows();
    Render.END();
    Render.FlipDoubleBuffer();
    Render.WindowWidth = deviceWidth;
    Render.WindowHeight = deviceHeight;
    if (activated < 0) activated = keyed;
    if (activated >= 0 && !open.empty()) {
        Bouton[0] = 0;
        pendingController = open.back();
        pendingId = activated;
    } else if (modalInput && TabKeys[27] && !open.empty()) {
        // Escape cancels the dialog on top (used up, so the one below stays).
        TabKeys[27] = 0;
        pendingController = open.back();
        pendingEscape = true;
    }
}

void DialogHooks() {
    SCRIPT_CREATE_DIALOG = CreateDialogC;
    SCRIPT_DIALOG_DELETED = ScriptDialogDeleted;
    RegisterFileDialogs();
    SetFileDialogPointers();
    RegisterImportDialogs();
    SetImportDialogPointers();
    RegisterImageDialogs();
    SetImageDialogPointers();
    RegisterTextDialogs();
    SetTextDialogPointers();
    RegisterInsideDialog();
    SetInsideDialogPointer();
    RegisterLightDialogs();
    SetLightDialogPointers();
    RegisterPlacementDialogs();
    RegisterTextEntryDialogs();
    SetTextEntryPointers();
    RegisterMovieDialog();
    SetMovieDialogPointer();
    RegisterApkDialog();
    SetApkDialogPointer();
    RegisterCalculateDialog();
    SetCalculatePointers();
    RegisterAttributeDialogs();
    SetAttributeDialogPointer();
    RegisterPropsDialog();
    SetPropsDialogPointer();
    RegisterTextureListDialog();
    SetTextureListPointers();
    RegisterSettingsDialog();
    SetSettingsDialogPointer();
    RegisterShapingDialogs();
    SetShapingDialogPointers();
    SetGenerationBridges();
    RegisterSizingDialogs();
    RegisterDeformingDialogs();
    RegisterGeneratorDialogs();
    RegisterBumpDialogs();
    RegisterObjectDialogs();
    RegisterSceneDialogs();
    DumpBump3DC = [] { OpenOneWindowDialog(DUMPBUMP_ROW, 0); };
    DialogInfos = infos;
    ToolTipC = [](const char* text) { tooltip(text, true); };
    ToolTipC2 = [](const char* text) { tooltip(text, false); };
    KillToolTipC = [] {
        Windows.tooltipShown = false;
        ToolTipShown.clear();
        TOOLTIP = 0;
    };
    BaseInitProgressBar = [](const char* caption) {
        InitProgressBarC();
        SetProgressBarC(caption, 0);
        keepCaption(caption);
    };
    BaseSetValueProgressBar = [](float value) { SetProgressBarC(ssi, value); };
    BaseEndProgressBar = [] {
        ssi[0] = 0;
        CloseProgressBarC();
    };
    ModalFrame = modalFrame;
    ModalFrameAfter = runActivated;
    DrawShellWindowsHook = editorFrameWindows;
    WindowMessageKeys = messageKeys;
}
