// The animation exports: the scene's keyframe animation, seen through the animated camera, as a
// file of depth-sorted 2D triangles per frame ("tri"), as an SWF movie of filled triangles
// ("swf") and, by raytracing, as a video pack of JPEG 2000 frames or numbered PNG files.
//
// Faces become screen triangles through UpTri, which reads the render device's world, view,
// projection and viewport matrices and its surface size (`Render`); it draws nothing. The exports
// place the objects and the camera of the edited scene (`Scene`, `Anim`, `Camera`, `Target`) at
// each sampled time and leave them as the last frame placed them. Everything runs on the calling
// thread, one export at a time.
#pragma once

#include "core/maths.h"

#include <cstdint>
#include <vector>

class CFace;

// One screen triangle of a drawing list.
struct triangle {
    float corners[3][2];  // pixels of the current viewport
    float depth;          // the largest view-space depth of the corners
    CRGBA colour;         // red, green, blue in 0..1; alpha not set
    float mapping[3][2];  // the face's three (u, v) pairs
    int texture;          // the face's texture slot number
};

constexpr int TRI_LIST_SIZE = 524288;  // triangles a frame keeps; later ones are dropped
constexpr int TRI_COLOUR_SLOTS = 448;  // one average colour per texture slot of the scene
constexpr float TRI_NEAR = 2.0f;       // view-space depth of the near plane
constexpr float TRI_SHADING_FLOOR = 0.3f;

// Projects, clips at the near plane, culls and flat-shades one face into `first` (and `second`
// when the face is cut in two); returns the number of triangles kept, 0 to 2, stored from
// `first` on. The colour is the table's entry for the texture (grey outside 0..447) times the
// light term. The nine-argument form lights along (0, 0, 1).
int UpTri(triangle* first, triangle* second, const CFace* face, const CRGBA* colours, float side, CVector light,
          CVector2 m0, CVector2 m1, CVector2 m2, int texture);
int UpTri(triangle* first, triangle* second, const CFace* face, const CRGBA* colours, float side, CVector2 m0,
          CVector2 m1, CVector2 m2, int texture);

// The mean red, green and blue (0..1) of every texture slot of the edited scene in use; slots
// not in use or without pixels are grey (0.5).
void AverageTextureColours(CRGBA colours[TRI_COLOUR_SLOTS]);

// Sorts a drawing list by depth key, ascending (nearest first) or descending (farthest first);
// triangles of equal keys keep their list order.
void SortTriangles(triangle* list, int n, bool farthestFirst);

// What the last export wrote: frames and triangles over all frames (0 for the video export).
struct AnimExportStats {
    int frames = 0;
    long long triangles = 0;
};
extern AnimExportStats ANIM_EXPORT_STATS;

// One 40-byte record of a frame chunk: corners truncated toward zero as 16 bits, colour
// components as the low 8 bits of trunc(c x 255), mappings as trunc(value x 256), the texture
// slot's low 8 bits; little-endian.
constexpr int TRI_RECORD_BYTES = 40;
void TriRecordBytes(const triangle& t, uint8_t out[TRI_RECORD_BYTES]);

// Writes the triangle-animation file (through a temporary file and a rename); false, with a
// message, when it cannot be written or the size is outside 1..16384.
bool ANIM_ExportPretADrawing(const char* path, int width, int height);

// ------------------------------------------------------------------------------ SWF movies
// The id of the next shape; 1 at start, counted on across exports, back to 1 after 65535.
extern int COUNT_FRAMES;

// The bit writer and the tag emitters of an uncompressed SWF movie, version 5, in memory.
// Fields wider than the fixed ones (a stage past 819 pixels, edges past 32,767 twips) take the
// bits they need; coordinates are clamped to +-32,767 twips so an edge fits 17 bits.
class SwfWriter {
public:
    std::vector<uint8_t> data;  // the movie so far
    size_t frameCountAt = 0;    // offset of the header's frame count

    void memwritebytes(int value, int n);  // low n bits, most significant first, pending
    int memwritebits();                    // flushes the pending bits; returns the bytes added
    void memwrite(const void* bytes, int n);
    void swf_writerect(int xmin, int ymin, int xmax, int ymax);
    void swf_writetag(int code, int length);
    void swf_writeheader(int frames, int x1, int y1, int x2, int y2);
    void swf_writeframe();
    void swf_writetriangle(int x0, int y0, int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b);
    void swf_writecloseframe();
    void swf_writeend();  // the End tag; sets the header's file length

private:
    std::vector<uint8_t> pending;  // one entry (0 or 1) a bit
    int bound[4] = {0, 0, 0, 0};   // x1, y1, x2, y2 in twips
    size_t lengthAt = 0;           // offset of the open shape's 4-byte length
    int drawingX = 0, drawingY = 0;
};

// Writes the SWF movie (through a temporary file and a rename); false, with a message, when it
// cannot be written or the size is outside 1..16384.
bool ANIM_ExportPretADrawingSWF(const char* path, int width, int height);

// ------------------------------------------------------------------------------ video
// Renders every exported frame with the raytracer: separate 0 writes the video pack "PACK" at
// path, otherwise one PNG file per frame named by the raytracer from path and the frame index.
// False, with a message, when a frame or the file cannot be written.
bool ANIM_ExportVIDEO(const char* path, int width, int height, int separate);

// The export front end's "tri" and "swf" writers (EXPORT_TRI, EXPORT_SWF); called once at start.
void MediaIoHooks();
