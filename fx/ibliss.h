// Metaball flow fields: cubic grids of points swirled about the vertical axis, pulled towards a
// central plane, risen and pushed along the curl of a few metaballs inside a periodic box; eight
// slots that scripts fill, step and read.
#pragma once

#include "core/vector.h"

#include <vector>

constexpr int IBLISS_SLOTS = 8;
constexpr int IBLISS_METABALLS = 64;
constexpr int IBLISS_HALF_MAX = 64;  // N: the grid has (2N)^3 points, up to 128^3

class WhiteMoon {
public:
    float weights[IBLISS_METABALLS];
    CVector centres[IBLISS_METABALLS];
    int count = 0;
    std::vector<CVector> grid;  // room for 128^3 points; point (x, y, z) at x + 2N y + 4N^2 z
    int N = 24;
    float size = 20.0f;
    float extent = 300.0f;  // 15 x size: the half side of the periodic box

    WhiteMoon();
    int side() const { return 2 * N; }
    CVector& at(int x, int y, int z) { return grid[(size_t)x + (size_t)side() * ((size_t)y + (size_t)side() * z)]; }

    // Sum of weight / distance; a point on a centre leaves that metaball out.
    float potentiel(float x, float y, float z) const;
    // Unit vector along the sum of 2 weight (P - centre) / distance^4; zero when that is zero.
    CVector gradiant(float x, float y, float z) const;
    void InitMeta() { count = 0; }
    // Adds a metaball; false when 64 are there.
    bool AddMeta(float x, float y, float z, float R);
    // N = K, size = D, extent = 15 D, then the grid filled from the fixed random table.
    void Stars(int K, float D);
    // One metaball of weight 500 at (extent / 2, 0, 0), then the grid filled.
    void CIAInit();
    // One flow step of dt; a and b choose the two random axes (0 gives angles of 0).
    void Calc(int a, int b, float dt);

private:
    void fill();
};

extern WhiteMoon* Ibliss[IBLISS_SLOTS];

// Deletes every field (the script start).
void IblissReset();
// The field of slot i, or null (empty or outside 0..7).
WhiteMoon* iblissAt(int i);
