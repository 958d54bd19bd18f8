// The scene's textures in two places: the strip along the bottom of the window (one thumbnail per
// used texture slot, scrolled sideways, a click selects a tile) and the gallery over the whole
// view (every texture and bump map of the edited scene and of each loaded secondary scene, by
// scene, with slot numbers and sizes). Beside them: the re-upload of one slot from the pixels the
// scene keeps, the size texts, and a path helper. Main thread, inside the frame.
#pragma once

#include "core/list.h"

#include <cstdint>

class ZOR;
class CVertexBuffer;

// The strip: each tile's hit range before scrolling (x0, x1), the scroll (0 or negative), the
// tile selected when the strip was last drawn, the width of the script editor pane and whether
// it takes width from the view.
extern int offsettextures[448][2];
extern float TRENDER_POSX;
extern int SELECTED_TEXTURE_MODULE;
extern int SIZE_SCRIPTEDIT_WINDOW, exitprog_edscript;

// The tile list rebuilt; the strip laid out and drawn while shown (ends with alpha blending on).
void RenderTextureMenu();
// The tile under window x (the first whose truncated range holds x strictly), -1 none.
int GetTextureNumPanel(int x);
// The last tile of that slot selected and scrolled to a third of the view; a slot no tile holds
// keeps the selection.
void SetTextureNumPanel(int slot);
// The scroll back to 0 when it lies beyond the first n tiles.
void MargeTexturePanel(int n);
// The slot of the tile selected at the last strip draw, 0 when none.
int TextureFromWindowTexture();
// A press on the strip (the mouse's press and release latches, consumed) selects the tile under
// the mouse (-1 between tiles) and makes its slot RENDER_SELECTED_TEXTURE; with Shift its figures
// go to the tooltip, with Control the object using it becomes current; else the press carries the
// texture (DROP_TEXTURE), a release over the strip completes the click
// (TEXTURE_SELECTED_PREVIOUS_CLIK 2) and the next press on the same tile opens the texture list.
// A release elsewhere drops the carried texture, over the 3D view onto the face under the mouse.
extern int TEXTURE_SELECTED_PREVIOUS_CLIK;
void InteractTexturesWindow();
// Thumbnail width of a texture of w x h at the strip's scale s (0 for an empty size).
int StripThumbnailWidth(int w, int h, float s);
// The checker behind a thumbnail: four squares along the texture's shorter side (integer
// divisions of the size), as the repeats of its texture coordinates.
void StripCheckerRepeat(int w, int h, float* u, float* v);

// The gallery: 0 closed, 1 shown, 2 shown and to be rebuilt from the top.
struct TexView {
    ZOR* scene;
    int scene_index;  // -1 the edited scene, else the slot in SCENES
    int slot;
    int x, y;
    int width, height;
    int bump_width, bump_height;
    int draw_width, draw_height;
    int section_y;
    int64_t texture_bytes, bump_bytes;
};
extern CList<TexView> textures_gallery;
extern float textures_gallery_y, inc_textures_gallery_y;
extern int oldie_TOGGLE_SHOWRIGHTWINDOW;
extern CVertexBuffer* vb_bump;
// The effect that shows a texture's alpha (to the power 0.2) as grey.
extern const char* const GALLERY_ALPHA_EFFECT;
// Appends one scene's tiles (index -1 for the edited scene) with the section's top y; returns the
// height used and adds it to y.
int RegisterTexView(int index, ZOR* scene, CList<TexView>& list, int& y);
// The captions of a hovered tile under its slot number: the texture's and the bump map's sizes,
// the memory sizes added to the texture's, or with shift to the bump map's.
void GalleryCaptions(const TexView& v, bool shift, char* texture, char* bump, int room);
void RenduGallery();
// The gallery's menu command: closes an open gallery, else opens it rebuilt; nothing while a bend
// or taper tool, the script editor or a script run is on.
void ToggleTexturesGallery();

// Size texts: "%3.2fKo", "%3.2fMo" or "%3.2fGo" of the raw size, then the mipmapped size in
// brackets (in str_size_tex); sizestr writes one such text into out (64 bytes are enough).
extern char str_size_tex[1024];
const char* sizeoctets(int w, int h);
void sizestr(char* out, double bytes);

// Every backslash of s turned into a slash; returns the terminating zero.
char* cnvsl(char* s);
