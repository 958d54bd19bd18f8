// 2D forms of scripts: polylines of up to 4096 points in a plane, closed or open, kept in groups
// (CLForm) in the global list Formes; their shape builders, subdivision, clean-up, scaling and
// rotation; and the union, subtraction and concatenation of two forms into the global form Result,
// the first two through a 2D BSP tree of each form's outline (CBSP2D0).
#pragma once

#include "core/list.h"
#include "core/vector.h"

#include <cstdint>
#include <vector>

constexpr int FORM_MAX_POINTS = 4096;
// Points a boolean operation may work with, split points included.
constexpr int FORM_WORK_POINTS = 10000;

// One form, a plain record copied by value. The points are stored relative to pos.
class CForm {
public:
    CVector2 pt[FORM_MAX_POINTS];
    int nb = 0;
    int tag = 0;  // 1 open polyline, 0 closed outline
    CVector2 pos;
    int reserved = 0;
    float len[FORM_MAX_POINTS];  // a point's normal length and sweep scale

    // No point yet; the storage past nb reads as zero points of length 1.0.
    CForm();
    ~CForm() { nb = 0; }

    CVector2* getArray() { return pt; }
    int getNb() const { return nb; }
    float* getArrayLength() { return len; }

    void circle(float radius, int n);
    void quad(float a, float b);
    CForm* tri(float s);
    void spiral(int n, int turns, float radius);
    CForm* copy(CForm* src);
    void subdivise(CForm* src);
    void reverse();
    CForm* del(int i);
    void optimize();
};

CForm* FORM_SCALE(CForm* f, float sx, float sy);
void FORM_ROTATE(CForm* f, float degrees);

// A group of forms.
class CLForm {
public:
    CList<CForm> List;
};

extern CList<CLForm> Formes;
extern CForm* SelectedCF;
extern CForm* OldCF;

// Deletes group n of Formes with its forms (n 0 or less the first, past the end nothing) and
// clears SelectedCF and OldCF when they point into it.
void FormsDelGroup(int n);

// Segments and the tree of the booleans.
class CSegment2D0 {
public:
    float x1, y1, x2, y2;
    float nx, ny, dist;  // the line of the side it is a piece of (a splitting line's terms)
};

class CSegment2D0i {
public:
    int i1, i2;
    int used;
};

class CBSP2D0Node {
public:
    uint8_t kind = 0;  // 1 splitting line, 2 inside leaf, 3 outside leaf
    float nx = 0, ny = 0, dist = 0;
    CBSP2D0Node* front = nullptr;
    CBSP2D0Node* back = nullptr;
};

class CBSP2D0 {
public:
    CBSP2D0Node* root = nullptr;
    std::vector<CSegment2D0i> outside;
    std::vector<CSegment2D0i> inside;
    CVector2* pts = nullptr;
    int npts = 0;
    // Set when a split point would pass FORM_WORK_POINTS: the classification is incomplete.
    bool overflow = false;
    // Where a piece lying on a splitting line goes, by whether it runs the same way as the side
    // of the line or the other way: false behind (with the pieces inside), true in front.
    bool sameToFront = false, oppositeToFront = false;

    ~CBSP2D0() { FreeNode(root); }
    void Build(CForm* form, float factor);
    CBSP2D0Node* BuildNode(std::vector<CSegment2D0>* segments, float factor);
    void Apply(CBSP2D0Node* node, std::vector<CSegment2D0i>* segments);
    void FreeNode(CBSP2D0Node* node);
};

// Segments and, for each point, those leaving it in their order (Index once they are all in).
class CSegmentsByStart {
public:
    std::vector<CSegment2D0i> segments;
    std::vector<int> start;  // those leaving point p: order[start[p]] to order[start[p + 1] - 1]
    std::vector<int> order;
    void Index(int npoints);
};

// The end of the first segment leaving point index not yet traced, marked traced; failing one,
// of the first traced; -1 when none leaves it.
int GetNext(int index, CSegmentsByStart* segments);

extern CForm Result;
extern uint8_t BOOLEAN_ADD;  // 1 union, 0 subtraction

// Union (BOOLEAN_ADD 1) or A minus B (0) into Result: one closed outline, empty when nothing is
// kept, an operand has no point, or the work passes FORM_WORK_POINTS.
void Boolean(CForm* A, CForm* B);
// A's points then B's into Result (at most FORM_MAX_POINTS), cleaned up.
void Add(CForm* A, CForm* B);
