// Secondary render surfaces (off-screen frame buffers with an RGBA colour texture and a combined
// depth-stencil texture) and the captures of the window into PNG and TGA files, an image record,
// a thumbnail, and the read-back of a secondary surface.
//
// TGA capture file: an 18-byte header (0, 0, 2, colour map 0 x 5 bytes, origin 0, 0, width and
// height as little-endian 16-bit, 24 bits per pixel, descriptor 0 = bottom-left origin), then the
// pixels in blue, green, red order, bottom row first, no footer.
#include "render/3d_api_base.h"

#include "image/image.h"
#include "image/png.h"
#include "render/gl.h"
#include "render/surfaceink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Secondary surfaces are built in two steps: setupRenderTexture only generates the GL names and
// sets SecondaryUnmade, and SecondaryStorage later gives them texels, filters and attachments.
// SecondarySampling, GetDataSecondary and SecondaryInk each call SecondaryStorage first, then test
// SecondaryTexture, which is zero again if the frame buffer proved unusable. The window captures
// read the bound read frame buffer: readWindow serves the PNG, record and thumbnail paths with
// rows turned top first, while the TGA path reads its own rows bottom first. Everything that
// touches GL needs the context current.
bool C3DAPIBASE::setupRenderTexture(int k, int w, int h) {
    if (k < 0 || k >= SECONDARY_SURFACES) return false;
    // Rounding up to a power of two comes before the limit test, so the size actually allocated is
    // the one checked: 300 becomes 512, and 0 becomes 1.
    if (LIB3D_GL_VERSION_EXPOSANT) {
        w = Exposantde2(w);
        h = Exposantde2(h);
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A refused size returns before the clean-up below, so the surface already in slot k stays as
    // it was.
    if (w < 1 || h < 1 || w > maxSize || h > maxSize) return false;
    // Generating over names still held would lose them and leak their GL objects.
    if (SecondaryFBO[k] || SecondaryTexture[k] || SecondaryDepth[k]) cleanRenderTexture(k);
    SecondaryWidth[k] = w;
    SecondaryHeight[k] = h;
    GLuint fbo = 0, textures[2] = {0, 0};
    glGenFramebuffers(1, &fbo);
    glGenTextures(2, textures);
    SecondaryFBO[k] = fbo;
    SecondaryTexture[k] = textures[0];
    SecondaryDepth[k] = textures[1];
    SecondaryUnmade[k] = 1;
    // The names and sizes are recorded even when this returns false; the result reports only the
    // RenderTextures setting.
    return RenderTextures != 0;
}

void C3DAPIBASE::SecondaryStorage(int k) {
    // The flag makes repeated calls cheap: once storage exists, or was never asked for, no GL
    // query is made.
    if (k < 0 || k >= SECONDARY_SURFACES || !SecondaryUnmade[k]) return;
    // Cleared before the work, so a surface that fails is not tried again until setupRenderTexture
    // marks it anew.
    SecondaryUnmade[k] = 0;
    const int w = SecondaryWidth[k], h = SecondaryHeight[k];
    // Draw and read frame buffers are saved separately because they may differ, and binding
    // GL_FRAMEBUFFER below replaces both.
    GLint texture = 0, drawFBO = 0, readFBO = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFBO);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFBO);
    glBindTexture(GL_TEXTURE_2D, SecondaryTexture[k]);
    // A null pointer reserves the texels without filling them; their contents are undefined until
    // the first clear or draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps. With level 0 alone the texture would be
    // incomplete and could not be sampled, so the filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, SecondaryDepth[k]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, SecondaryFBO[k]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, SecondaryDepth[k], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, SecondaryTexture[k], 0);
    // The status belongs to the bound frame buffer, so it is read before the caller's bindings
    // return and acted on afterwards.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFBO);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFBO);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "kestomar: the secondary surface %d (%d x %d) cannot be drawn into; it is removed\n", k,
                     w, h);
        cleanRenderTexture(k);
    }
}

void C3DAPIBASE::SecondarySampling(int k, bool nearest) {
    // Storage must come first: creating it sets GL_LINEAR, which would overwrite a GL_NEAREST
    // chosen earlier.
    SecondaryStorage(k);
    if (k < 0 || k >= SECONDARY_SURFACES || !SecondaryTexture[k]) return;
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, SecondaryTexture[k]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
}

void C3DAPIBASE::cleanRenderTexture(int k) {
    if (k < 0 || k >= SECONDARY_SURFACES) return;
    GLuint t[2] = {SecondaryTexture[k], SecondaryDepth[k]};
    // GL ignores zero names here, so cleaning a slot that is already empty does nothing. The
    // recorded width and height are kept.
    glDeleteTextures(2, t);
    GLuint fbo = SecondaryFBO[k];
    if (fbo) glDeleteFramebuffers(1, &fbo);
    SecondaryTexture[k] = SecondaryDepth[k] = SecondaryFBO[k] = 0;
    SecondaryUnmade[k] = 0;
}

void C3DAPIBASE::SetTileSecondary(int size) {
    for (int k = 0; k < SECONDARY_SURFACES; k++) {
        // Surface 0 gets half the side of the others: a size of 256 gives 128 for surface 0 and
        // 256 for the rest. Only the records change; existing textures are not resized.
        int s = k == 0 ? size / 2 : size;
        SecondarySize[k] = SecondaryWidth[k] = SecondaryHeight[k] = s;
    }
    DefaultSurfaceSize = size;
    SecondarySizesSet = 1;
}

void C3DAPIBASE::SetTileSecondary(int surface, int size) { SetTileSecondary(surface, size, size); }

void C3DAPIBASE::SetTileSecondary(int surface, int width, int height) {
    // Takes a surface number, SURFACE_SECONDARY + k, where setupRenderTexture takes k itself. A
    // number out of range changes nothing, not even SecondarySizesSet.
    int k = surface - SURFACE_SECONDARY;
    if (k < 0 || k >= SECONDARY_SURFACES) return;
    SecondarySize[k] = SecondaryWidth[k] = width;
    SecondaryHeight[k] = height;
    SecondarySizesSet = 1;
}

int C3DAPIBASE::GetWidth() {
    // After start-up SecondaryActive is -1 while the window is the target, so an index outside the
    // table means the window's size.
    if (SecondaryActive < 0 || SecondaryActive >= SECONDARY_SURFACES) return WindowWidth;
    return SecondaryWidth[SecondaryActive];
}

int C3DAPIBASE::GetHeight() {
    if (SecondaryActive < 0 || SecondaryActive >= SECONDARY_SURFACES) return WindowHeight;
    return SecondaryHeight[SecondaryActive];
}

int C3DAPIBASE::GetSurfaceActive() {
    return SecondaryActive == -1 ? SURFACE_WINDOW : SURFACE_SECONDARY + SecondaryActive;
}

int C3DAPIBASE::SecondaryTextureFromSurface(int surface) {
    // Surface k maps to -1 - k: k = 1 gives -2 and k = 2 gives -3. Surface 0 would give -1, the
    // value for no texture, and is left out.
    if (surface >= SURFACE_SECONDARY + 1 && surface < SURFACE_SECONDARY + SECONDARY_SURFACES)
        return SURFACE_SECONDARY - 1 - surface;
    return -1;
}

// The window read back row by row from the bottom into RGBA pixels, top row first.
unsigned char* C3DAPIBASE::readWindow() {
    int W = WindowWidth, H = WindowHeight;
    if (W < 1 || H < 1) return nullptr;
    // The caller owns the returned buffer and releases it with std::free.
    unsigned char* pixels = (unsigned char*)std::malloc((size_t)W * H * 4);
    unsigned char* row = (unsigned char*)std::malloc((size_t)W * 4);
    if (!pixels || !row) {
        std::free(pixels);
        std::free(row);
        return nullptr;
    }
    // RGB rows are 3 * W bytes. The default alignment of 4 would pad them, for example 15 bytes to
    // 16 at a width of 5.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    for (int r = 0; r < H; r++) {
        glReadPixels(0, r, W, 1, GL_RGB, GL_UNSIGNED_BYTE, row);
        // GL's row 0 is the bottom one, so with H = 768 it lands in row 767 of the result.
        unsigned char* d = pixels + (size_t)(H - 1 - r) * W * 4;
        for (int x = 0; x < W; x++) {
            d[4 * x] = row[3 * x];
            d[4 * x + 1] = row[3 * x + 1];
            d[4 * x + 2] = row[3 * x + 2];
            d[4 * x + 3] = 255;  // opaque: the window has no alpha of its own to capture
        }
    }
    std::free(row);
    return pixels;
}

unsigned char* C3DAPIBASE::GetScreenRAW(IMAGE_DATAS* image) {
    unsigned char* pixels = readWindow();
    // The record and the return value share one buffer, to be freed once. On failure the pointer
    // is null and both sizes are 0.
    image->data = pixels;
    image->X = pixels ? WindowWidth : 0;
    image->Y = pixels ? WindowHeight : 0;
    return pixels;
}

namespace {

// The first "%s000%d" ... "%s%d" name with the extension that names no readable file; false when
// the prefix leaves no room in the 512-byte name.
bool numbered_name(char* name, const char* prefix, const char* extension) {
    static const char* const PATTERNS[4] = {"%s000%d.%s", "%s00%d.%s", "%s0%d.%s", "%s%d.%s"};
    for (int i = 0; i < 2147483647; i++) {
        // The patterns pad to four digits: 7 gives 0007, 42 gives 0042, and 12345 simply grows
        // longer. The search starts at 0 each time, so a number freed by deleting a file is used
        // again.
        const char* pattern = PATTERNS[i <= 9 ? 0 : i <= 99 ? 1 : i <= 999 ? 2 : 3];
        int n = std::snprintf(name, 512, pattern, prefix, i, extension);
        // snprintf returns the length it wanted to write, so 512 or more means the name was cut.
        if (n < 0 || n >= 512) return false;
        if (!FichierExistant(name)) return true;
    }
    return false;
}

}  // namespace

bool C3DAPIBASE::SaveScreenPNG(const char* prefix) {
    char name[512];
    if (!prefix || !numbered_name(name, prefix, "png"))
        return IMAGE_Refuse(IMAGE_NOT_WRITTEN, "no free numbered name beside '%.400s'", prefix ? prefix : "");
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (!GetScreenRAW(&image)) return IMAGE_Refuse(IMAGE_NOT_WRITTEN, "the window could not be read back");
    // Emptied first, so the kind tested at the end comes from this save and not from an earlier
    // one.
    IMAGE_ClearReport();
    QUICKSAVE_PNG(name, &image, 1);
    std::free(image.data);
    return IMAGE_LastReport().kind != IMAGE_NOT_WRITTEN;
}

bool C3DAPIBASE::SaveScreenTGA(const char* prefix) {
    char name[512];
    if (!prefix || !numbered_name(name, prefix, "tga"))
        return IMAGE_Refuse(IMAGE_NOT_WRITTEN, "no free numbered name beside '%.400s'", prefix ? prefix : "");
    int W = WindowWidth, H = WindowHeight;
    // The header stores each dimension in two bytes, hence the 65535 limit.
    if (W < 1 || H < 1 || W > 65535 || H > 65535)
        return IMAGE_Refuse(IMAGE_NOT_WRITTEN, "a window of %d x %d pixels has no TGA picture", W, H);
    size_t size = (size_t)W * H * 3;
    unsigned char* pixels = (unsigned char*)std::malloc(size + 4);
    if (!pixels) return IMAGE_Refuse(IMAGE_NOT_WRITTEN, "not enough memory for the picture");
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    for (int r = 0; r < H; r++) glReadPixels(0, r, W, 1, GL_RGB, GL_UNSIGNED_BYTE, pixels + (size_t)r * W * 3);
    // Swaps red and blue in place. The size is a multiple of 3, so p + 2 stays inside the picture.
    for (size_t p = 0; p < size; p += 3) {
        unsigned char t = pixels[p];
        pixels[p] = pixels[p + 2];
        pixels[p + 2] = t;
    }
    // Whole or not at all; a failure (no folder, a full disk) is told by the report.
    const bool saved = IMAGE_WriteFileAtomic(name, "TGA", [&](const char* tmp) {
        FILE* f = std::fopen(tmp, "wb");
        if (!f) return false;
        // Low byte first: a width of 1024 is stored as 0, 4 and a height of 768 as 0, 3.
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          (unsigned char)(W & 255), (unsigned char)(W >> 8),
                                          (unsigned char)(H & 255), (unsigned char)(H >> 8), 24, 0};
        const bool written = std::fwrite(header, 1, 18, f) == 18 && std::fwrite(pixels, 1, size, f) == size;
        // fclose stands first so that the file is closed even after a failed write; its result
        // counts too, as buffered bytes may only fail to reach the disk then.
        return std::fclose(f) == 0 && written;
    });
    std::free(pixels);
    return saved;
}

void C3DAPIBASE::SaveThumbnailPNG(const char* path) {
    if (!path) return;
    unsigned char* window = readWindow();
    if (!window) return;
    int W = WindowWidth, H = WindowHeight;
    unsigned char* thumb = (unsigned char*)std::malloc(256 * 256 * 4);
    for (int y = 0; y < 256; y++)
        for (int c = 0; c < 256; c++) {
            // Takes the nearest source pixel without blending, and stretches the window to a
            // square whatever its proportions. At W = 1024, column 255 reads pixel 1020; a window
            // narrower than 256 repeats pixels.
            const unsigned char* s = window + ((size_t)(y * H / 256) * W + (size_t)(c * W / 256)) * 4;
            unsigned char* d = thumb + ((size_t)y * 256 + c) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    IMAGE_DATAS image = {thumb, 256, 256, 0, 0};
    QUICKSAVE_PNG(path, &image, 1);
    std::free(thumb);
    std::free(window);
}

void C3DAPIBASE::GetDataSecondary(int surface, unsigned char** pixels, int* width, int* height) {
    int k = surface - SURFACE_SECONDARY;
    *pixels = nullptr;
    *width = *height = 0;
    if (k < 0 || k >= SECONDARY_SURFACES) return;
    SecondaryStorage(k);
    int w = SecondaryWidth[k], h = SecondaryHeight[k];
    if (w < 1 || h < 1 || !SecondaryTexture[k]) return;
    size_t row = (size_t)w * 4;
    unsigned char* tmp = (unsigned char*)std::malloc(row * h);
    unsigned char* out = (unsigned char*)std::malloc(row * h);
    if (!tmp || !out) {
        std::free(tmp);
        std::free(out);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, SecondaryTexture[k]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tmp);
    // The texture arrives bottom row first; copying row h - 1 - y to row y hands the caller the
    // top row first.
    for (int y = 0; y < h; y++) std::memcpy(out + (size_t)y * row, tmp + (size_t)(h - 1 - y) * row, row);
    std::free(tmp);
    *pixels = out;
    *width = w;
    *height = h;
}

bool SecondaryInk(C3DAPIBASE& R, int surface, SurfaceInk* ink) {
    const int k = surface - SURFACE_SECONDARY;
    if (k < 0 || k >= SECONDARY_SURFACES) return false;
    R.SecondaryStorage(k);
    if (!R.SecondaryTexture[k]) return false;
    GLint bound = 0, pack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glBindTexture(GL_TEXTURE_2D, R.SecondaryTexture[k]);
    // The texture's own size: the surface's recorded size may have been set again since its
    // storage was made, and the read-back writes what the texture holds.
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // One buffer kept from frame to frame: the halo reads its surface every frame.
    static std::vector<uint32_t> texels;
    if (w > 0 && h > 0) {
        texels.resize((size_t)w * h);
        // RGBA rows are already multiples of 4 bytes, so this alignment adds no padding and row y
        // starts at texel y * w.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, pack);
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    if (w < 1 || h < 1) return false;
    // Starts as an empty box, so the first inked row replaces every bound.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; y++) {
        // Each texel is compared as one 32-bit word, testing all four channels at once in either
        // byte order.
        const uint32_t* row = texels.data() + (size_t)y * w;
        int first = 0;
        while (first < w && row[first] == 0) first++;
        if (first == w) continue;
        // The scan from the right needs no lower bound, since the texel at first is known to be
        // non-zero. With ink at texels 2 and 5 of 8, first is 2 and last is 5.
        int last = w - 1;
        while (row[last] == 0) last--;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        // y0 still equal to h means no inked row has been met; y1 simply follows the latest one.
        if (y0 == h) y0 = y;
        y1 = y;
    }
    // A blank surface is recorded too, with x1 and y1 at -1, though the result is false. The
    // earlier false returns leave the record untouched.
    ink->width = w;
    ink->height = h;
    ink->x0 = x0;
    ink->y0 = y0;
    ink->x1 = x1;
    ink->y1 = y1;
    return x1 >= 0;
}

bool SoftwareRasterizer() {
    const char* name = (const char*)glGetString(GL_RENDERER);
    // GL gives null when it cannot answer, as without a current context; that counts as not
    // software.
    if (!name) return false;
    // Searched as substrings because the renderer string usually carries further details around
    // the driver's name.
    return strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "swrast");
}
