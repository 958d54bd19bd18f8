// Script dialogs: a movable window (title bar, body) whose panel holds the controls: static texts
// and boxes, edit fields (gui/textctrl.h), check boxes, bitmaps, buttons, sliders, list boxes and
// gauges. bwGraphicalInterface::DrawDialog moves, draws and operates one dialog a frame and
// answers the id of the control activated. Controls attach themselves to their parent when made;
// a full panel (128 controls) leaves them unattached, and a list box refuses rows beyond 16,384.
#pragma once

#include "gui/dialogitem.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int LISTBOX_MAX_ROWS = 16384;

struct bwPoint {
    int32_t x, y;
};
struct bwSize {
    int32_t w, h;
};

struct bwDialog;

struct bwDialogPanel : DialogItem {
    bwDialog* dialog = nullptr;
};

struct bwDialog : DialogItem {
    bwDialogPanel* panel = nullptr;
    float titleScale = 1.0f;
    float textScale = 1.0f;
    int32_t savedX = 0, savedY = 0, referenceWidth = 1, referenceHeight = 1;
    int32_t spare = -1, nativeSlot = -1;  // nativeSlot: its script slot once shown in its own window
    bool closed = false;                  // set when the script or its window closes it
    char name[128] = "...";
    bool scriptShown = true;
    int32_t keyboardItem = -1;   // index of the control used from the keyboard, -1 none

    // A dialog on screen at (x, y), w x h, with its own panel.
    bwDialog(const char* title, int px, int py, int pw, int ph);
    virtual ~bwDialog() = default;
    bwDialog(const bwDialog&) = delete;
    bwDialog& operator=(const bwDialog&) = delete;
    virtual int PollInteractions(int, int) { return 0; }

private:
    bwDialogPanel ownPanel;
};

// Controls: each constructor attaches the control to `parent` (a dialog's panel); attached()
// tells whether the panel had room.
struct bwControl : DialogItem {
    bwControl(int kindOf, DialogItem* parentOf, int idOf, const char* caption, bwPoint p, bwSize s);
    bool attached() const { return parent != nullptr; }
};

struct bwStaticText : bwControl {
    bool centred = false;
    bwStaticText(DialogItem* p, const char* caption, bwPoint at, bwSize size, bool centre = false)
        : bwControl(DIALOG_TEXT_KIND, p, -1, caption, at, size), centred(centre) {}
};

// The image a bitmap control shows: w x h RGBA pixels (not owned).
struct bwImage : DialogItem {
    const unsigned char* pixels = nullptr;
};

struct bwBitmapButton : bwControl {
    bwImage* image = nullptr;
    int32_t texture = -1;
    bwBitmapButton(DialogItem* p, bwImage* im, int textureNumber, bwPoint at, bwSize size)
        : bwControl(DIALOG_BITMAP, p, -1, "", at, size), image(im), texture(textureNumber) {
        dirty = true;
    }
};

struct bwSlider : bwControl {
    bwSlider(DialogItem* p, int idOf, int minimumOf, int maximumOf, int valueOf, bwPoint at, bwSize size)
        : bwControl(DIALOG_SLIDER, p, idOf, "", at, size) {
        minimum = minimumOf, maximum = maximumOf, value = valueOf;
    }
};

struct bwListBox : bwControl {
    const char* rows[LISTBOX_MAX_ROWS] = {};  // owned by the creator
    int32_t rowCount = 0;
    unsigned char selection[LISTBOX_MAX_ROWS] = {};
    int32_t firstShown = 0;
    int32_t selected = -1;
    bool multiple = false;
    bwListBox(DialogItem* p, int idOf, bwPoint at, bwSize size, bool multi = false)
        : bwControl(DIALOG_LIST, p, idOf, "", at, size), multiple(multi) {}
    // Appends a row; false when the list holds LISTBOX_MAX_ROWS.
    bool AddRow(const char* text);
};

// A folder's path as a line of its components ("/", then each name), the component under the
// pointer lit; a double click on one puts its index into `clicked` and reports the control's id.
// A path too long for the line shows its last components after "..".
struct bwPathControl : bwControl {
    int32_t clicked = -1;
    bwPathControl(DialogItem* p, int idOf, bwPoint at, bwSize size) : bwControl(DIALOG_PATH, p, idOf, "", at, size) {}
};
// The folder that component k of a path names: "/" for k 0 of an absolute path, then the path up
// to the end of its k-th name; the whole path past its last component; "" for a negative k.
std::string PathComponentPath(const char* path, int k);
// The components' titles ("/" first for an absolute path).
std::vector<std::string> PathComponents(const char* path);

struct bwGauge : bwControl {
    int32_t range = 100;
    int32_t position = 0;
    bwGauge(DialogItem* p, int rangeOf, bwPoint at, bwSize size)
        : bwControl(DIALOG_GAUGE, p, -1, "", at, size), range(rangeOf) {}
};

struct bwGenericProgressDialog : DialogItem {
    char caption[1024] = "";
    char message[1024] = "";
    int32_t maximum = 100;
    int32_t position = 0;
    float textScale = 1.0f;
};
