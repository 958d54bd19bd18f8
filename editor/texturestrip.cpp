/*
 * Draws and handles two views of texture slots: a scrolled strip of thumbnails and a full-view
 * gallery. RenderTextureMenu rebuilds the list from strip position to slot and records each tile's
 * extent; clicks, scrolling and selection then work from those tables, so they follow the last
 * draw. SELECTED_TEXTURE is a position in that list, not a slot, and both views write it. The
 * gallery keeps a snapshot list of tiles laid out by RegisterTexView, which RenduGallery rebuilds
 * on request, draws, hit-tests and scrolls once per call.
 */
#include "editor/texturestrip.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/layout.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/shadercheck.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "image/image.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Indexed by strip position, like CORRESPONDACE_TEXTURE. It is written only while the strip is
// shown, so a hidden strip leaves the ranges of its last draw.
int offsettextures[448][2];
float TRENDER_POSX = 0.0f;
int SELECTED_TEXTURE_MODULE = -1;
int SIZE_SCRIPTEDIT_WINDOW = 0, exitprog_edscript = 0;

CList<TexView> textures_gallery;
// The second value is the scroll speed in pixels per call; RenduGallery adds it to the first and
// lets it fade.
float textures_gallery_y = 0.0f, inc_textures_gallery_y = 0.0f;
// Starts at -1 so that it matches neither the shown nor the hidden state of the right window.
int oldie_TOGGLE_SHOWRIGHTWINDOW = -1;
CVertexBuffer* vb_bump = nullptr;
char str_size_tex[1024] = "";

// The power 0.2 lifts low alphas so that faint detail can be seen: an alpha of 1/32 comes out as
// grey 0.5. Blending is off and the output alpha is 1, so nothing behind the tile shows through.
const char* const GALLERY_ALPHA_EFFECT =
    "[VERTEXFORMAT]\n"
    "\tXYZ DIFFUSE TEX0\n"
    "[DEFINES]\n"
    "\tTEXTURE Tex;\n"
    "\tMATRIX PROJ;\n"
    "[TECHNIQUE] Model3\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\toPos = iPos *4 PROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\toDiffuse = iDiffuse;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.xy = iTexture0.xy;\n"
    "\t[SHADER]\n"
    "\t\tcol = sample(0,Tex0);\n"
    "\t\tcol.a = pow(col.a,0.2);\n"
    "       Out.rgb = col.aaa;\n"
    "\t\tOut.a = 1.0;\n"
    "\t[RENDER_STATE]\n"
    "       Blend False\n"
    "\t\tTexture[0] Tex\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "[END]\n"
    "\n";

namespace {

constexpr int KEY_LEFT_SHIFT = 329, KEY_HOME = 297, KEY_END = 299, KEY_ESCAPE = 27;

float scale() { return FONT_SCALING_TEMP; }

int tileWidth(int slot, float s) {
    const InfoTexture& t = Scene.Textures[slot];
    return StripThumbnailWidth(t.width, t.height, s);
}

}  // namespace

int StripThumbnailWidth(int w, int h, float s) {
    // A slot without a size (never filled) takes no width rather than a division by zero.
    if (w <= 0 || h <= 0) return 0;
    // The height is fixed at 96 units and the width follows the aspect ratio: at scale 1, 512x256
    // gives 192 and 256x512 gives 48. The cast truncates, so a very narrow texture can also come
    // out as 0.
    return (int)((float)w * 96.0f * s / (float)h);
}

// The longer side gets proportionally more repeats so that the squares stay roughly square:
// 512x256 gives 8 by 4, 100x300 gives 4 by 12. A square texture takes the second branch and gives
// 4 by 4. The max calls keep an empty size from dividing by zero.
void StripCheckerRepeat(int w, int h, float* u, float* v) {
    *u = w > h ? (float)(4 * w / std::max(1, h)) : 4.0f;
    *v = w > h ? 4.0f : (float)(4 * h / std::max(1, w));
}

void RenderTextureMenu() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // Copied on each call, even with the strip hidden; TextureFromWindowTexture reads this copy,
    // not the live selection.
    SELECTED_TEXTURE_MODULE = SELECTED_TEXTURE;
    int n = 0;
    // Packs the used slots in ascending order: with slots 0, 3 and 7 in use, position 1 means slot
    // 3. Filling or freeing a slot shifts the positions after it, so a position must not be kept
    // as if it were a slot.
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (z.Textures[s].used) CORRESPONDACE_TEXTURE[n++] = s;
    NBRE_TEXTURES_TRENDER = n;
    if (TOGGLE_SHOWTEXTURES) {
        const float s = scale();
        SIZE_TRENDER_Y = (int)(140.0f * s);
        H_SIZE_TRENDER_Y = R.WindowHeight - SIZE_TRENDER_Y;
        RENDERY = H_SIZE_TRENDER_Y;
        // exitprog_edscript acts as a 0 or 1 factor: the script editor's width is taken off only
        // when it is 1.
        const int W = H_SIZE_RRENDER_X - SIZE_SCRIPTEDIT_WINDOW * exitprog_edscript;
        R.SetViewport(0, 0, W, R.WindowHeight);
        R.SetParams(1, 0);
        R.SetParams(6, 1);
        R.SetParams(4, 5);
        R.SetTexture(2031);
        const float Y = (float)H_SIZE_TRENDER_Y;
        R.Quad(0, Y, (float)W, (float)SIZE_TRENDER_Y, 0, 0, 1, 1, 0.75f, 0.75f, 0.75f, 0.9f);
        R.SetParams(6, 0);
        R.SetTexture(2033);
        R.Quad(0, Y, (float)W, 2, 0, 0, 1, 1, 0, 0, 0);
        R.Flush();
        const CRGBA hi = AccentColour(params_icons_family);
        const float P = TRENDER_POSX;
        // Running left offset without the scroll. The ranges stored below leave the scroll out
        // too, so GetTextureNumPanel has to add TRENDER_POSX itself.
        int u = 0;
        for (int j = 0; j < n; j++) {
            const int t = CORRESPONDACE_TEXTURE[j];
            const InfoTexture& tex = z.Textures[t];
            const int B = tileWidth(t, s);
            // At scale 1, a first tile 96 wide gets the range 8 to 104; u then advances by 96 + 16
            // to 112, and a second such tile gets 120 to 216. The 16 units between ranges belong
            // to no tile.
            offsettextures[j][0] = (int)((float)u + 8 * s);
            offsettextures[j][1] = (int)((float)(u + B) + 8 * s);
            const float x = P + (float)u, b = (float)B;
            // The layers go from back to front: accent frame, white border, checker, texture. The
            // frame reaches 8 units beyond the image on each side and the border 1 unit, so
            // changing the order would hide one of them.
            if (j == SELECTED_TEXTURE) {
                R.SetTexture(1023);
                R.Quad(x + 8 * s, Y + 10 * s, b + 16 * s, 112 * s, 0, 0, 1, 1, hi.r, hi.g, hi.b);
            }
            R.SetTexture(1023);
            R.Quad(x + 15 * s, Y + 17 * s, b + 2 * s, 98 * s, 0, 0, 1, 1, 1, 1, 1);
            float cu, cv;
            StripCheckerRepeat(tex.width, tex.height, &cu, &cv);
            R.SetTexture(1025);
            R.Quad(x + 16 * s, Y + 18 * s, b, 96 * s, 0, 0, cu, cv, 1, 1, 1);
            // Blending is on for the texture alone, so the checker shows through its transparent
            // parts.
            R.SetParams(6, 1);
            R.SetTexture(t);
            R.Quad(x + 16 * s, Y + 18 * s, b, 96 * s, 0, 0, 1, 1, 1, 1, 1);
            R.SetParams(6, 0);
            u = (int)((float)u + b + 16 * s);
        }
        R.SetParams(1, 1);
        R.Flush();
    }
    // Outside the test on purpose of state: blending is left on whether or not the strip was
    // drawn.
    R.SetParams(6, 1);
}

// A hit also writes the tile's slot into row 5 of the "Modes" panel, so this is more than a query.
int GetTextureNumPanel(int x) {
    const float P = TRENDER_POSX;
    for (int i = 0; i < NBRE_TEXTURES_TRENDER && i < 448; i++) {
        // Both ends are exclusive. With a range of 8 to 104 and a scroll of -50, x from -41 to 53
        // hits the tile.
        if ((int)((float)offsettextures[i][0] + P) < x && x < (int)((float)offsettextures[i][1] + P)) {
            if (WItem* nt = PanelRow("Modes", 5)) nt->value = CORRESPONDACE_TEXTURE[i];
            return i;
        }
    }
    return -1;
}

void SetTextureNumPanel(int slot) {
    for (int i = 0; i < NBRE_TEXTURES_TRENDER && i < 448; i++)
        if (CORRESPONDACE_TEXTURE[i] == slot) SELECTED_TEXTURE = i;
    // The list may have shrunk since the selection was made, so a position past its end becomes no
    // selection before it is used as an index.
    if (SELECTED_TEXTURE >= NBRE_TEXTURES_TRENDER) SELECTED_TEXTURE = -1;
    if (SELECTED_TEXTURE < 0) return;
    RENDER_SELECTED_TEXTURE = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    // With RENDERX 1200, a tile starting at 1000 scrolls the strip to -600 and so appears at 400.
    // A tile starting at 120 would give +280, which is cut to 0 because the strip does not scroll
    // right of its start.
    TRENDER_POSX = (float)std::min(0, RENDERX / 3 - offsettextures[SELECTED_TEXTURE][0]);
}

void MargeTexturePanel(int n) {
    const float s = scale();
    int L = 0;
    // Uses the same step as the drawing loop, thumbnail width plus 16 units, so the sum matches
    // the drawn length.
    for (int i = 0; i < n && i < 448; i++) L += (int)(16 * s + (float)tileWidth(CORRESPONDACE_TEXTURE[i], s));
    // With 500 pixels of tiles, a scroll of -600 has passed them all and returns to 0, while -400
    // stays.
    if ((float)-L > TRENDER_POSX) TRENDER_POSX = 0;
}

int TextureFromWindowTexture() {
    const int k = SELECTED_TEXTURE_MODULE;
    // The result 0 stands both for no selection and for slot 0; a caller that must tell them apart
    // has to look at SELECTED_TEXTURE_MODULE.
    return k >= 0 && k < NBRE_TEXTURES_TRENDER && k < 448 ? CORRESPONDACE_TEXTURE[k] : 0;
}

int TEXTURE_SELECTED_PREVIOUS_CLIK = 0;

void InteractTexturesWindow() {
    if (mouseDown) {
        // The latch is cleared before the place is tested, so a press outside the strip is
        // consumed here too and also ends any pending click or carry.
        mouseDown = 0;
        if (WhereIsItTheMouse() != 3 || NBRE_TEXTURES_TRENDER <= 0) {
            TEXTURE_SELECTED_PREVIOUS_CLIK = DROP_TEXTURE = 0;
        } else {
            // Kept before the hit test overwrites the selection; the double-click test below needs
            // the old tile.
            const int before = SELECTED_TEXTURE;
            TOGGLE_SHOWTEXTURES_DRAW = 1;
            SELECTED_TEXTURE = GetTextureNumPanel(xMouse);
            const int slot = SELECTED_TEXTURE >= 0 ? CORRESPONDACE_TEXTURE[SELECTED_TEXTURE] : -1;
            if (slot >= 0) RENDER_SELECTED_TEXTURE = slot;
            // The Shift and Control branches leave the click state alone, so they neither start a
            // carry nor cancel a completed click.
            if (TabKeys[meshedit::KEY_LEFT_SHIFT]) {
                if (slot >= 0 && slot < SCENE_TEXTURES) {
                    const InfoTexture& t = Scene.Textures[slot];
                    const InfoTexture& b = Scene.Bumps[slot];
                    const bool used = SceneTextureUsed(slot);
                    if (b.used)
                        std::snprintf(tooltipmsgstr2, sizeof tooltipmsgstr2,
                                      used ? "TEXTURE %d:(%d,%d)\nBUMP:(%d,%d)\nUSED" : "TEXTURE %d:(%d,%d)\nBUMP:(%d,%d)",
                                      slot, t.width, t.height, b.width, b.height);
                    else
                        std::snprintf(tooltipmsgstr2, sizeof tooltipmsgstr2,
                                      used ? "TEXTURE %d:(%d,%d)\nUSED" : "TEXTURE %d:(%d,%d)", slot, t.width, t.height);
                    WAIT_TOOLTIP = 50.0f;
                }
            } else if (TabKeys[meshedit::KEY_LEFT_CONTROL]) {
                if (slot >= 0) SelectObjectwithTexture(slot);
            } else if (TEXTURE_SELECTED_PREVIOUS_CLIK == 2) {
                // The second press on the tile of a completed click opens the texture list.
                TEXTURE_SELECTED_PREVIOUS_CLIK = DROP_TEXTURE = 0;
                // When the second press lands on another tile, it only selects that tile: the
                // click state is already cleared and no carry starts.
                if (SELECTED_TEXTURE >= 0 && SELECTED_TEXTURE == before) TEXModifierC(0);
            } else {
                TEXTURE_SELECTED_PREVIOUS_CLIK = 0;
                DROP_TEXTURE = 1;
            }
        }
    }
    // Tested after the press and not as its alternative, so a press and release latched in the
    // same frame are both handled, in that order.
    if (mouseUp) {
        mouseUp = 0;
        TOGGLE_SHOWTEXTURES_DRAW = 1;
        if (DROP_TEXTURE) {
            const int where = WhereIsItTheMouse();
            if (where == 3) {
                TEXTURE_SELECTED_PREVIOUS_CLIK = 2;
                DROP_TEXTURE = 0;
            } else if (where != 1) {
                // Over the 3D view the carried texture stays for the frame's drop onto a face.
                TEXTURE_SELECTED_PREVIOUS_CLIK = DROP_TEXTURE = 0;
            }
        } else if (TEXTURE_SELECTED_PREVIOUS_CLIK == 1) {
            TEXTURE_SELECTED_PREVIOUS_CLIK = 2;
        }
    }
}

// ------------------------------------------------------------------ the gallery
int RegisterTexView(int index, ZOR* scene, CList<TexView>& list, int& y) {
    C3DAPIBASE& R = Render;
    const int g = (int)(0.1f * (float)(256 * R.WindowWidth / 2600));
    // One factor for every texture, so tiles keep their relative sizes: in a window 1080 high the
    // factor is 0.18 and a 1024 texture is drawn 184 pixels wide.
    const float k = (float)R.WindowHeight / 6000.0f;
    int64_t textureBytes = 0, bumpBytes = 0;
    // The totals need a pass of their own because each tile carries them. They count 4 bytes a
    // pixel without mipmaps, widened to 64 bits before multiplying so that large sizes do not
    // overflow an int.
    for (int j = 0; j < SCENE_TEXTURES; j++) {
        const InfoTexture& t = scene->Textures[j];
        if (t.used) textureBytes += (int64_t)t.width * t.height * 4;
        const InfoTexture& b = scene->Bumps[j];
        if (b.used) bumpBytes += (int64_t)b.width * b.height * 4;
    }
    int x = 0, rowTop = 0, rowHeight = 0;
    bool placed = false;
    for (int j = 0; j < SCENE_TEXTURES; j++) {
        const InfoTexture& t = scene->Textures[j];
        if (!t.used) continue;
        TexView v;
        v.scene = scene;
        v.scene_index = index;
        v.slot = j;
        // y moves on only after the loop, so all tiles of this call share one value; the gallery
        // uses it to tell sections apart.
        v.section_y = y;
        v.texture_bytes = textureBytes;
        v.bump_bytes = bumpBytes;
        v.width = t.width;
        v.height = t.height;
        const InfoTexture& b = scene->Bumps[j];
        v.bump_width = b.used ? b.width : 0;
        v.bump_height = b.used ? b.height : 0;
        v.draw_width = (int)((float)v.width * k);
        v.draw_height = (int)((float)v.height * k);
        // A tile that would pass the right edge starts a new row: at x 700 with width 184 and
        // RENDERX 800 it wraps. The placed test keeps a first tile wider than the view from
        // leaving an empty row above it.
        if (placed && x + v.draw_width > RENDERX) {
            x = 0;
            rowTop += rowHeight + g;
            rowHeight = v.draw_height;
        }
        v.x = x;
        v.y = rowTop;
        rowHeight = std::max(rowHeight, v.draw_height);
        x += v.draw_width + g;
        placed = true;
        list.Add(v);
    }
    // One row 184 high with a gap of 18 uses 202. A scene with no used slot adds no tiles and
    // leaves y unchanged.
    const int used = placed ? rowTop + g + rowHeight : 0;
    y += used;
    return used;
}

void GalleryCaptions(const TexView& v, bool shift, char* texture, char* bump, int room) {
    if (shift) {
        // sizeoctets returns a shared buffer, so its text is copied into the caption at once.
        std::snprintf(texture, (size_t)room, "(%d,%d)", v.width, v.height);
        std::snprintf(bump, (size_t)room, "(%d,%d) %s", v.bump_width, v.bump_height,
                      sizeoctets(v.bump_width, v.bump_height));
    } else {
        std::snprintf(texture, (size_t)room, "(%d,%d) %s", v.width, v.height, sizeoctets(v.width, v.height));
        std::snprintf(bump, (size_t)room, "(%d,%d)", v.bump_width, v.bump_height);
    }
}

namespace {

// The gallery's spacing unit, used for title bars, separators and captions: 18 pixels in a window
// 1920 wide.
int galleryM() { return (int)((float)Render.WindowWidth * 0.009846154f); }

void rebuildGallery() {
    // Turns the request value 2 into 1, so the rebuild does not repeat on the next frame.
    TEXTURES_GALLERY = 1;
    textures_gallery_y = 0;
    oldie_TOGGLE_SHOWRIGHTWINDOW = TOGGLE_SHOWRIGHTWINDOW;
    textures_gallery.Free();
    const int M = galleryM();
    // The first section starts 2 units down because its title bar is drawn 2 units above its
    // tiles.
    int y = 2 * M;
    RegisterTexView(-1, &Scene, textures_gallery, y);
    for (int i = 0; i < SECONDARY_SCENES; i++) {
        SecondaryScene* s = SCENES[i];
        if (!s) continue;
        y += 2 * M;
        if (s->Scene) RegisterTexView(i, s->Scene, textures_gallery, y);
    }
}

// The tallest tile of the row of tile `last` (same row top and section).
int rowHeightOf(const TexView& last) {
    int h = 0;
    for (CElement<TexView>* n = textures_gallery.first; n; n = n->next)
        if (n->data.section_y == last.section_y && n->data.y == last.y) h = std::max(h, n->data.draw_height);
    return h;
}

// Tiles come from the last rebuild, while SCENES can change afterwards, so the entry is looked up
// again at draw time.
bool shown(const TexView& v, bool first) {
    return v.scene_index < 0 || first || (v.scene_index < SECONDARY_SCENES && SCENES[v.scene_index] &&
                                          SCENES[v.scene_index]->Scene);
}

}  // namespace

void ToggleTexturesGallery() {
    if (GEOMETRY_BLENDING || GEOMETRY_TAPING || edscript || ANIM) return;
    TEXTURES_GALLERY = TEXTURES_GALLERY ? 0 : 2;
}

void RenduGallery() {
    C3DAPIBASE& R = Render;
    if (VIEW_REPLICATE_ADDED || edscript || VIEW_BANK_OBJECTS || toggle_bank_select || SELECT_FACES_MAPPING_COO) {
        TEXTURES_GALLERY = 0;
        return;
    }
    // Created once and kept. After a compile error the pointer is still set, so the message
    // appears once and not on every frame; the error text is freed here.
    if (!vb_bump) {
        vb_bump = new CVertexBuffer;
        vb_bump->SetAPI(&R);
        vb_bump->BasicEffect();
        if (char* error = vb_bump->SetVertexProgram(GALLERY_ALPHA_EFFECT)) {
            std::fprintf(stderr, "kestomar: the gallery's alpha effect does not compile: %s\n", error);
            std::free(error);
        }
    }
    if (textures_gallery_y < 0) textures_gallery_y = 0;
    // Rows wrap at RENDERX, so toggling the right window calls for a new layout. This must precede
    // the scroll copy below, since a rebuild resets the scroll to 0.
    if (TEXTURES_GALLERY == 2 || TOGGLE_SHOWRIGHTWINDOW != oldie_TOGGLE_SHOWRIGHTWINDOW) rebuildGallery();
    const int M = galleryM();
    const float Rh = (float)R.WindowHeight;
    // Fixed for the whole draw, so tiles, titles and hit tests agree; scrolling done at the end
    // shows in the next frame.
    const float scroll = textures_gallery_y;
    CTextureAPIContainer* ownTextures = R.Textures;
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    R.SetParams(21, 265);
    R.SetTexture(1023);
    R.Quad(0, 0, (float)RENDERX, (float)RENDERY, 0, 0, 1, 1, 0, 0, 0, 0.68f);
    // Row separators.
    int previousTop = -1;
    const TexView* last = nullptr;
    for (CElement<TexView>* n = textures_gallery.first; n; n = n->next) {
        const TexView& v = n->data;
        const int top = v.y + v.section_y;
        // The first tile has no predecessor and is compared with its own y without the section
        // offset, which puts a line above the first row whenever its section does not start at 0.
        const int compared = last ? previousTop : v.y;
        if (top != compared) {
            const float ly = (float)(top - M / 2) - scroll;
            R.Line(0, ly, (float)RENDERX, ly, 1, 1, 1);
        }
        previousTop = top;
        last = &v;
    }
    if (last) {
        const float ly = (float)(last->y + last->section_y + rowHeightOf(*last) + M / 2) - scroll;
        R.Line(0, ly, (float)RENDERX, ly, 1, 1, 1);
    }
    // Cleared first, then set again below by a hovered tile, so leaving the tiles ends the
    // selection.
    if (WhereIsItTheMouse() == 1) SELECTED_TEXTURE = -1;
    const bool shift = TabKeys[KEY_LEFT_SHIFT] != 0;
    int previousSection = -1, position = 0;
    const int firstSection = textures_gallery.first ? textures_gallery.first->data.section_y : 0;
    bool first = true;
    for (CElement<TexView>* n = textures_gallery.first; n; n = n->next, position++) {
        const TexView& v = n->data;
        if (!shown(v, first)) {
            first = false;
            continue;
        }
        first = false;
        if (v.section_y != previousSection) {
            previousSection = v.section_y;
            char name[1024];
            std::snprintf(name, sizeof name, "%s", v.scene->Name);
            // Works on the local copy, so the scene's own name keeps its backslashes. The returned
            // pointer is the end of the text, hence name is used afterwards.
            cnvsl(name);
            const float hy = (float)(v.section_y - 2 * M) - scroll;
            R.SetTexture(1023);
            R.Quad(0, hy, (float)RENDERX, (float)M, 0, 0, 1, 1, 1, 1, 1, 0.35f);
            Rfont.AffString2(0, hy, name, 0.00025f * Rh, 1, 1, 1);
            char sizes[128];
            std::snprintf(sizes, sizeof sizes, "Textures: %d Mo   Bump: %d Mo ", (int)(v.texture_bytes / 1048576),
                          (int)(v.bump_bytes / 1048576));
            const float w = Rfont.LenString(sizes) * 0.00025f * Rh;
            Rfont.AffString2((float)RENDERX - w, hy, sizes, 0.00025f * Rh, 1, 1, 1);
        }
        // What was queued so far goes out before the texture container changes, because the same
        // slot number means another texture in another container.
        R.Flush();
        if (v.scene_index >= 0 && v.scene_index < SECONDARY_SCENES && SCENES[v.scene_index] &&
            SCENES[v.scene_index]->TextureContainer)
            R.SetTextureContainer(SCENES[v.scene_index]->TextureContainer);
        const float x = (float)v.x, y = (float)(v.y + v.section_y) - scroll;
        const float w = (float)v.draw_width, h = (float)v.draw_height;
        // The strip can lie over the gallery, so a mouse on the strip hovers no tile beneath it.
        const bool hovered = (float)xMouse > x && (float)xMouse < x + w && (float)yMouse > y &&
                             (float)yMouse < y + h && WhereIsItTheMouse() != 3;
        if (!hovered) {
            R.SetTexture(v.slot);
            R.Quad(x, y, w, h, 0, 0, 1, 1, 0.8f, 0.8f, 0.8f);
        } else {
            R.SetParams(1, 0);
            if (shift) {
                R.SetOverClassQuadEffect(vb_bump);
                // Bump maps are addressed after the scene's textures: the bump of slot 5 is
                // SCENE_TEXTURES + 5.
                R.SetTexture(v.slot + SCENE_TEXTURES);
                R.Quad(x, y, w, h, 0, 0, 1, 1, 1, 1, 1);
                R.Flush();
                R.SetOverClassQuadEffect(nullptr);
            } else {
                R.SetTexture(v.slot);
                R.Quad(x, y, w, h, 0, 0, 1, 1, 1, 1, 1);
            }
            R.Flush();
            R.SetTextureContainer(ownTextures);
            const float cx = x + w / 2, cy = y + h / 2;
            char text[256], bump[256];
            std::snprintf(text, sizeof text, "%d", v.slot);
            Rfont.AffString_c2(cx, cy, text, 0.00025f * Rh, 1, 0.5f, 0);
            GalleryCaptions(v, shift, text, bump, (int)sizeof text);
            Rfont.AffString_c2(cx, cy + (float)M, text, 0.000175f * Rh, 1, 0.75f, 0);
            Rfont.AffString_c2(cx, cy + 1.85f * (float)M, bump, 0.00015f * Rh, 0.5f, 0.75f, 0);
            // The edited scene's tiles were added in ascending order of used slots, just as the
            // strip's list is, so the place in the list serves as a strip position.
            if (v.section_y == firstSection) SELECTED_TEXTURE = position;
        }
        R.Flush();
        R.SetTextureContainer(ownTextures);
    }
    R.Flush();
    R.SetTextureContainer(ownTextures);
    // Scrolling, with the mouse left of the panel column.
    if ((float)xMouse < (float)R.WindowWidth - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW) {
        // Each notch adds to the speed, so quick turns build up. The wheel values are cleared
        // below so that a notch counts once.
        if (WHEEL_VALUE == -1) inc_textures_gallery_y -= 2;
        if (WHEEL_VALUE == 1) inc_textures_gallery_y += 2;
        WHEEL_VALUE = 0;
        WHEEL = 0;
        if (TabKeys[KEY_HOME]) {
            TabKeys[KEY_HOME] = 0;
            inc_textures_gallery_y = 0;
            textures_gallery_y = 0;
        }
        if (TabKeys[KEY_END]) {
            TabKeys[KEY_END] = 0;
            inc_textures_gallery_y = 0;
            // Brings the last row's bottom plus one unit to the view's lower edge: a bottom at
            // 3000 with unit 18 and RENDERY 900 gives 2118. A list shorter than the view gives a
            // negative value, which the clamp below turns into 0.
            if (last)
                textures_gallery_y =
                    (float)(last->y + last->section_y + rowHeightOf(*last) + M - RENDERY);
        }
    }
    if (textures_gallery_y < 0) textures_gallery_y = 0;
    textures_gallery_y += inc_textures_gallery_y;
    // The speed loses 5% per call, so a single notch of 2 travels about 40 pixels in all. A step
    // that ends below 0 is clamped at the start of the next call.
    inc_textures_gallery_y *= 0.95f;
    R.SetParams(1, 1);
    R.SetParams(6, 0);
    if (TabKeys[KEY_ESCAPE]) {
        TabKeys[KEY_ESCAPE] = 0;
        TEXTURES_GALLERY = 0;
    }
}

// ------------------------------------------------------------------ sizes
namespace {

// The callers' limits are about a tenth of each unit, so the larger unit starts early: 65536 bytes
// read 64.00Ko, 262144 read 0.25Mo and 268435456 read 0.25Go.
void sizeText(char* out, size_t room, double x, double giga, double mega) {
    if (x > giga)
        std::snprintf(out, room, "%3.2fGo", x / 1073741824.0);
    else if (x > mega)
        std::snprintf(out, room, "%3.2fMo", x / 1048576.0);
    else
        std::snprintf(out, room, "%3.2fKo", x / 1024.0);
}

}  // namespace

const char* sizeoctets(int w, int h) {
    // Multiplied as doubles, so large sizes do not overflow an int.
    const double r = (double)w * (double)h * 4.0;
    const double q = 4.0 * mipmapmem(w, h);
    char raw[128], mip[128];
    // The raw size's thresholds are inclusive (>= 107374183 and 104858 bytes).
    sizeText(raw, sizeof raw, r, 107374182.0, 104857.0);
    sizeText(mip, sizeof mip, q, 107374182.0, 104857.0);
    // Each call overwrites the same buffer; a caller needing two texts must copy the first before
    // asking for the second.
    std::snprintf(str_size_tex, sizeof str_size_tex, "%s (%s)", raw, mip);
    return str_size_tex;
}

void sizestr(char* out, double bytes) { sizeText(out, 64, bytes, 107374182.0, 104857.0); }

// ------------------------------------------------------------------ paths
char* cnvsl(char* s) {
    for (; *s; s++)
        if (*s == '\\') *s = '/';
    // s has moved to the end by now, so a caller that needs the text must keep its own pointer to
    // the start.
    return s;
}
