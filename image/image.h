#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

// The one image record of the system. Plain data: readers fill it with a malloc'd buffer that
// belongs to the caller (release with free). Pixels are R,G,B,A bytes, top row first, rows
// unpadded; when grey is 1 the buffer holds one byte per pixel and alpha is 0.
struct IMAGE_DATAS
{
    unsigned char* data;
    int32_t X;       // width in pixels
    int32_t Y;       // height in pixels
    int32_t Alpha;   // 1 when the A bytes carry the image's own transparency
    int32_t Grey;    // 1 when the buffer holds one grey byte per pixel
};

// Byte order of SAVE_TGA's 16-bit sizes and of the TGA_Store/Get helpers: 0 native
// (little-endian), 1 byte-reversed. Nothing in the system changes it from 0.
extern int TGA_TYPE_READWRITE;

void TGA_SetNativeReadWrite();
void TGA_SetNonNativeReadWrite();
void TGA_StoreInt(int value, FILE* f);
void TGA_StoreWord(short value, FILE* f);
int TGA_GetInt(FILE* f);
short TGA_GetWord(FILE* f);

// Why the last image read or write on this thread failed, or what it had to leave out. Readers
// and writers keep their own results (an untouched or substitute record, a missing file); this
// says why, for the command line and the logs. A later report on the same thread replaces it.
enum IMAGE_REPORT_KIND
{
    IMAGE_FINE = 0,
    IMAGE_UNSUPPORTED = 1,  // a valid file of a variant the reader does not take
    IMAGE_DAMAGED = 2,      // broken or cut data
    IMAGE_NOT_WRITTEN = 3,  // a save that failed; the old file, if any, is kept
    IMAGE_CUT = 4,          // read, but part of it left out to stay within a limit
};
struct IMAGE_REPORT
{
    int32_t kind;
    char text[256];
};
void IMAGE_ClearReport();
const IMAGE_REPORT& IMAGE_LastReport();
// Records the reason of a refusal silently (the caller sees the failure result); always false,
// so a reader can `return IMAGE_Refuse(...)`.
bool IMAGE_Refuse(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records the reason and writes it on stderr: for failed saves and cut reads, which callers
// cannot tell from a success otherwise. The line starts with "image: ", or with the name an
// IMAGE_LogName of this thread gives while it lives (a command naming itself).
void IMAGE_Log(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
struct IMAGE_LogName {
    explicit IMAGE_LogName(const char* who);
    ~IMAGE_LogName();
    IMAGE_LogName(const IMAGE_LogName&) = delete;
    IMAGE_LogName& operator=(const IMAGE_LogName&) = delete;
    const char* kept;
};

// Writes a file whole or not at all: `write` fills the temporary file it is given (a new, empty
// file in the same folder as `path`), which then replaces `path` by a rename. On any failure (the
// writer's false, a full disk when the data reaches the disk) the temporary file is removed,
// `path` keeps its old content, the reason is logged and the result is false. `what` names the
// format in the log line. The writer reports its own failures with IMAGE_Refuse or errno.
bool IMAGE_WriteFileAtomic(const char* path, const char* what, const std::function<bool(const char* tmpPath)>& write);
// The same for a file that is one block of bytes.
bool IMAGE_WriteBytesAtomic(const char* path, const char* what, const void* data, size_t length);
// When set, a path that is a symbolic link is refused instead of the file it names being
// replaced (the command-line converter sets it: it never writes through a link).
extern bool IMAGE_WRITE_REFUSES_LINKS;
// Held writes, for a command that writes a set of files or none (the command-line converter):
// from IMAGE_WriteHoldIn on, a write to a path under `folder` stays in its finished temporary
// file until IMAGE_WriteRelease(true) renames them all onto their paths (false removes them:
// nothing was written). There a file that exists is never replaced, save `replaceable` (the
// file the command was asked to write): its write is refused and logged, and
// IMAGE_WriteHoldRefused says so. IMAGE_WriteRelease is false when a rename failed.
void IMAGE_WriteHoldIn(const char* folder, const char* replaceable);
bool IMAGE_WriteHoldRefused();
bool IMAGE_WriteRelease(bool keep);

// In-place conversions of an RGBA record.
void CNV_SQUARED(IMAGE_DATAS* image, int mode);
void CNV_COMPONENT(IMAGE_DATAS* image, int component);
// A grey record (one byte a pixel) becomes RGBA with the grey in all four bytes; others are left.
void ExpandGrey(IMAGE_DATAS* image);

// The toolbar icon of a grey picture: a new width x height RGBA image (malloc'd, the caller frees
// it) of grey 128 whose alpha is 0 where the source pixel is (192, 192, 192) and 255 elsewhere;
// the same alpha goes into the source's alpha bytes. Null, the source untouched, for an empty
// size, one over 2^28 pixels or a failed allocation.
unsigned char* GrayToAlpha(unsigned char* rgba, int width, int height);

// The glow copy of a width x height RGBA image, in which only bright areas stay bright: each
// channel v becomes v^3 >> 16 (255 gives 253, 128 gives 32), alpha 255. A new malloc'd block (the
// caller frees it), null when it cannot be allocated.
char* ENVGlowCopy(const unsigned char* pixels, int width, int height);
