// Face selection by texture colour: the faces whose texture, sampled 16 times under the face,
// shows colours seen under the selected faces join the selection, flooding outward from the
// selection or over the whole object (on three worker threads above 1000 faces), optionally only
// faces turned within about 45.6 degrees of the selection's mean normal.
#pragma once

#include "core/list.h"
#include "core/maths.h"

#include <atomic>

class CObject3D;

// Objects of more faces than this get a warning first.
constexpr int COLOUR_SELECT_WARN_FACES = 524288;
// Whole-object tests of more faces than this run on three workers.
constexpr int COLOUR_SELECT_THREADED_FACES = 1000;

// One sampled colour.
struct Col {
    int r, g, b;
};

// The cube of colours seen under the reference faces: size^3 cells, cell (r, g, b) of a colour at
// (r * 23 / 255, g * 23 / 255, b * 23 / 255); 1 marks a colour seen.
struct COLORDATA {
    static constexpr int SIZE = 24;
    unsigned char* data = nullptr;  // allocated and zeroed on the first mark
    int size = SIZE;

    COLORDATA() = default;
    COLORDATA(const COLORDATA& o);
    COLORDATA& operator=(const COLORDATA&) = delete;
    ~COLORDATA();

    static int cell(const Col& c);
    void Mark(const Col& c);
    bool Marked(const Col& c) const;
    // Some sample whose 2 x 2 x 2 block of cells (from its own toward higher r, g, b, within the
    // cube) holds a marked cell.
    bool Confound2(const CList<Col>& samples) const;
    bool Confound2(const Col* samples, int n) const;
};

// 1: a sample must fall in a marked cell itself; 0: its 2 x 2 x 2 block is enough.
extern int FaceTheSameColorStrict;

// The record of one worker: it tests faces first to end - 1 and tags 1 those that pass, then
// sets done. Mode 1 is the colour-cube test.
struct CD_PARAMS {
    CObject3D* object = nullptr;
    std::atomic<unsigned char> done{0};
    int first = 0, end = 0;
    int mode = 1;
    int orientation = 0;
    int unused = 0;
    COLORDATA* cd = nullptr;
    CVector normal = {0, 0, 0};
};

// Shows "This may take a while..." for objects of more than 524,288 faces, then the basic
// selection without (SelectColoured) or with (SelectColouredNorm) the orientation test.
void SelectColoured(CObject3D* object, int wholeObject, int tolerant);
void SelectColouredNorm(CObject3D* object, int wholeObject, int tolerant);
// Extends the face selection (second tag 1) by colour; face tags are the working marks. Nothing
// changes but the position neighbours when no selected face has a usable texture (number in
// 0..447, slot in use).
void SelectColouredBasic(CObject3D* object, int orientation, int wholeObject, int tolerant);

// The face's 16 samples match the cube (and its local normal has a dot product above 0.7 with
// normal when orientation is set); false for a face without a usable texture.
bool _FaceTheSameColorCD(CObject3D* object, int face, const COLORDATA* cd, int orientation, const CVector& normal);
// The face and each of its existing edge neighbours pass _FaceTheSameColorCD.
bool FaceTheSameColorCD(CObject3D* object, int face, const COLORDATA* cd, int orientation, const CVector& normal);
// Breadth-first flood of tag 1 from the tagged faces (in face order) to neighbours that pass.
void recursFaceTheSameColorCD(CObject3D* object, const COLORDATA* cd, int orientation, const CVector& normal);
// Worker body: tests its range, then sets its done flag.
void CD_thread(CD_PARAMS* params);
