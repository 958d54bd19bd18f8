#include "platform/menus/toolbar.h"

#include "editor/globals.h"
#include "gui/builtinimages.h"
#include "image/png.h"
#include "render/3d_api_base.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

AppToolbar bar;
int (*ToolbarImageLookup)(const char*, const char*, const unsigned char**) = file_family_manager;

ToolbarImageSet ToolbarImageChoice(int state, int kind) {
    if (!(state & 1)) return TOOLBAR_GRAY;
    if ((kind & 2) && (state & 2)) return TOOLBAR_SELECT;
    return TOOLBAR_BASE;
}

void ToolbarImageName(int button, ToolbarImageSet set, char* family, char* name) {
    static const char* const FAMILIES[3] = {"icons_base", "icons_select", "icons_gray"};
    static const char* const PREFIXES[3] = {"toolbaricon", "itoolbaricon", "gtoolbaricon"};
    std::snprintf(family, 16, "%s", FAMILIES[set]);
    std::snprintf(name, 32, "%s%d.png", PREFIXES[set], button);
}

namespace {

// A picture decoded once: a reload (45 of them after every state change, several at a new scene)
// uploads the same pixels again without decoding the file again. Keyed by the file's bytes and the
// decoder's opacity setting, so a lookup that gives other bytes decodes those.
struct DecodedPicture {
    const unsigned char* bytes = nullptr;
    int length = 0;
    int opacity = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};
DecodedPicture decoded[3][TOOLBAR_BUTTONS];

// The picture of button i into its texture when a render device exists; false when the family
// lacks it (the button then shows no image).
bool load(int i, ToolbarImageSet set) {
    char family[16], name[32];
    ToolbarImageName(i, set, family, name);
    const unsigned char* bytes = nullptr;
    const int length = ToolbarImageLookup(family, name, &bytes);
    if (length <= 0) return false;
    if (!Render.DeviceObjectsCreated) return true;
    DecodedPicture& picture = decoded[set][i];
    const int opacity = PNG_Opacity.load();
    if (picture.bytes != bytes || picture.length != length || picture.opacity != opacity) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        _READ_PNG_FROM_MEM((const char*)bytes, length, &image, 0, opacity);
        if (!image.data) return false;
        picture.pixels.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
        picture.width = image.X;
        picture.height = image.Y;
        picture.bytes = bytes;
        picture.length = length;
        picture.opacity = opacity;
        std::free(image.data);
    }
    Render.SetParams(7, 16);
    Render.SetTextureGroup("TOOLBAR");
    // The previous picture's texture is released before the new one takes its number.
    Render.FreeTexture(TOOLBAR_TEXTURE + i);
    Render.CreateTexture(TOOLBAR_TEXTURE + i, picture.width, picture.height, picture.pixels.data(), picture.width,
                         picture.height, 1);
    Render.SetParams(7, 15);
    Render.SetTextureGroup(nullptr);
    return true;
}

}  // namespace

void AppToolbar::start() {
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
        shown[i] = ToolbarImageChoice(buttons[i].state, buttons[i].kind);
        hasImage[i] = load(i, shown[i]);
    }
    loads++;
    uploaded = Render.DeviceObjectsCreated != 0;
}

void AppToolbar::manage() {
    bool changed = false;
    for (ToolbarButton& b : buttons) {
        if (b.state != b.last) changed = true;
        b.last = b.state;
    }
    if (changed) start();
}

void AppToolbar::action(int i) {
    if (i < 0 || i >= TOOLBAR_BUTTONS) return;
    TBenabledvalidation(buttons[i].command);
    manage();
}

void TBenabledvalidation(int id) {
    for (const ToolbarButton& b : buttons)
        if (b.command == id && (b.state & 1)) do_ID = id;
}
