// Sky boxes and panoramas from probe images: one picture holding the six faces of an environment
// cube as a cross, vertical (3 x 4 faces) or horizontal (4 x 3 faces). GenerateFromProbe cuts the
// faces into six consecutive texture slots of the edited scene and adds the inward-facing textured
// box "PROBE" (100 units a side) as a world object; GenerateFromProbeCyl renders the faces into a
// 2048 x 1536 latitude-longitude panorama, row 0 looking along -y (up), loaded into one free slot.
// Main thread.
#pragma once

struct IMAGE_DATAS;
class CObject3D;

constexpr int PROBE_PANORAMA_WIDTH = 2048, PROBE_PANORAMA_HEIGHT = 1536;

// Layout of a width x height probe: 1 vertical cross, 2 horizontal cross (the one kept when both
// fit, as it is cut last), 0 neither; *face receives the face size of the layout kept.
int ProbeLayout(int width, int height, int* face);

// The tile of w x h four-byte pixels whose top-left pixel is (column w, row h) of an image
// imageWidth pixels wide, in a new malloc block: as it is, flipped upside down (CutXxXi), or
// turned by 180 degrees with only the first three bytes of each pixel written (CutXxXf).
char* CutXxX(char* pixels, int column, int row, int w, int h, int imageWidth);
char* CutXxXi(char* pixels, int column, int row, int w, int h, int imageWidth);
char* CutXxXf(char* pixels, int column, int row, int w, int h, int imageWidth);

// The box a x b x c centred on the origin, named "PROBE", 24 vertices and 12 faces facing inward,
// side s (faces 2s, 2s + 1) showing face image s of a probe; the caller owns it.
CObject3D* Cube2(float a, float b, float c);

// The six faces of a probe image of four-byte pixels (face k in faces[k], f x f pixels, malloc
// blocks the caller frees); false, with nothing allocated, when the image fits neither layout.
bool CutProbeFaces(const IMAGE_DATAS& probe, IMAGE_DATAS faces[6]);
// The panorama of the six faces, width x height four-byte pixels into out (alpha 255).
void ProbePanorama(const IMAGE_DATAS faces[6], int width, int height, unsigned char* out);

// 1 when the box was added; 0 when the file is unreadable or fits neither layout (nothing loaded,
// nothing added); -1, with a message, when fewer than six slots are free above the highest used
// slot or the world objects are full.
int GenerateFromProbe(const char* path);
// 1 when the panorama was loaded; 0 for an unreadable file or neither layout; -1, with a message,
// when no slot is free above the highest used one.
int GenerateFromProbeCyl(const char* path);

// The editor's probe commands, 15727 (sky box) and 16076 (panorama), for the image the browser
// gave; a result of 0 says "Sizes not matching for Probe Image Load". False for another ID.
bool ProbeCommand(int id, const char* path);
