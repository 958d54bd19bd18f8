#include "platform/menus/toolbar.h"

#include "editor/globals.h"
#include "gui/builtinimages.h"
#include "image/png.h"
#include "render/3d_api_base.h"

#include <cstdint>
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

// The texture group of the pictures: no other code creates textures under this name, so a record
// of another group in a button's slot is never taken for the button's own.
const char* const TOOLBAR_GROUP = "TOOLBAR";

// What the last load made for each button, to tell whether a reload would make the same texture
// again: the record it placed in its slot (that record's GL name and size), the picture, and the
// states that decide the texture's size and wrap. A slot released, replaced or moved to another
// container since no longer holds that record with that name; a slot freed and taken by another
// texture may hold a new record at the freed one's address under the freed GL name, but not of
// the toolbar's group: either way the texture is made again.
struct MadeTexture {
    CTextureAPIContainer* container = nullptr;
    CTextureAPI* record = nullptr;
    uint32_t name = 0;
    int width = 0, height = 0, mipmap = 0, textureClamp = 0;
    const DecodedPicture* picture = nullptr;
    const unsigned char* bytes = nullptr;
    int length = 0, opacity = 0;
    int maxSize = 0, clamp = 0, rounded = 0;
};
MadeTexture made[TOOLBAR_BUTTONS];

MadeTexture creation(int i, const DecodedPicture& picture) {
    MadeTexture m;
    m.container = Render.Textures;
    m.record = Render.Textures->get(TOOLBAR_TEXTURE + i);
    if (m.record) {
        m.name = m.record->Name;
        m.width = m.record->Width;
        m.height = m.record->Height;
        m.mipmap = m.record->Mipmap;
        m.textureClamp = m.record->Clamp;
    }
    m.picture = &picture;
    m.bytes = picture.bytes;
    m.length = picture.length;
    m.opacity = picture.opacity;
    m.maxSize = Render.States.getState(68);
    m.clamp = Render.States.getState(89);
    m.rounded = LIB3D_GL_VERSION_EXPOSANT;
    return m;
}

// The texture in button i's slot is the one this load would make: the same record still in the
// slot with its GL texture, from the same picture under the same states.
bool stillMade(int i, const DecodedPicture& picture) {
    const MadeTexture& m = made[i];
    if (!m.record || m.container != Render.Textures) return false;
    const CTextureAPI* t = Render.Textures->get(TOOLBAR_TEXTURE + i);
    if (t != m.record || t->Clone || !t->Name || t->Name != m.name || t->Group != TOOLBAR_GROUP ||
        t->Width != m.width || t->Height != m.height || t->Mipmap != m.mipmap || t->Clamp != m.textureClamp)
        return false;
    const MadeTexture now = creation(i, picture);
    return now.picture == m.picture && now.bytes == m.bytes && now.length == m.length &&
           now.opacity == m.opacity && now.maxSize == m.maxSize && now.clamp == m.clamp &&
           now.rounded == m.rounded;
}

// The picture of button i into its texture when a render device exists; false when the family
// lacks it (the button then shows no image). A texture that already holds this picture is kept:
// the set of a button whose state did not change is the same, and the device's copy of the
// pixels costs most of a load (45 textures after every state change).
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
    Render.SetTextureGroup(TOOLBAR_GROUP);
    if (!stillMade(i, picture)) {
        // The previous picture's texture is released before the new one takes its number.
        Render.FreeTexture(TOOLBAR_TEXTURE + i);
        Render.CreateTexture(TOOLBAR_TEXTURE + i, picture.width, picture.height, picture.pixels.data(),
                             picture.width, picture.height, 1);
        made[i] = creation(i, picture);
    }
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
