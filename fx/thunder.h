// Thunderbolts: jagged, camera-facing ribbons between two points, reshaped at every draw from a
// repeatable table of random values, in 16 banks of 512.
#pragma once

#include "core/vector.h"

#include <cstdint>

class CTextureAPIContainer;

constexpr int THUNDER_BANKS = 16;
constexpr int THUNDER_BOLTS = 512;
constexpr int THUNDER_RANDOM = 1024;
constexpr int THUNDER_POINTS = 14;
constexpr int THUNDER_ROWS = 12;

struct ThunderBoltRecord {
    CVector A, B;
    float alpha;
    int randomPosition;  // the bolt's read position in Random_values
    int texture;
    CTextureAPIContainer* textureContainer;  // current when the bolt was set; null: the default
};

class ThunderBoltBank {
public:
    ThunderBoltRecord bolts[THUNDER_BOLTS];
    int count = 0;
    uint32_t rng = 1;  // the thick spots' generator (seeded by ResetAllBankThunders)

    // The new bolt's index; -1 when the bank is full.
    int AddThunder(CVector a, CVector b, int nt);
    // Rewrites slot n (0 to 511) as AddThunder fills one; -1 outside.
    int SetThunder(int n, CVector a, CVector b, int nt);
    // Bolt n of the live ones, or null.
    ThunderBoltRecord* live(int n) { return n >= 0 && n < count ? &bolts[n] : nullptr; }
    // The last bolt takes slot n; -1 for n outside the live bolts.
    int DelThunder(int n);
    void ResetThunder();
    // Draws the live bolts with additive blending, each reshaped from its own random position.
    void AffThunderBolts();
    int thickSpot();  // 0 to 11
};

extern ThunderBoltBank BanksOfThunderBolts[THUNDER_BANKS];
extern int ThunderBoltsBank;
extern int Random_values[THUNDER_RANDOM];
extern int Position_random;
extern CVector TB[THUNDER_POINTS];
// The ribbon being shaped: rows of two vertices with their mapping.
extern CVector ThunderBoltVertices[2 * THUNDER_ROWS];

// Fills the random table from the fixed one and builds the ribbon's buffer (needs the render
// device's context).
void GenereThunderBolt();
// Empties every bank, reseeds their generators from ParticleSeed, makes bank 0 current and
// moves the random table's read position back to its start.
void ResetAllBankThunders();
ThunderBoltBank& currentThunderBank();
// Makes the bank current; false outside 0..15.
bool switchThunderBank(int bank);
// The 14 points of a bolt from A to B (TB) and its ribbon (ThunderBoltVertices) seen along
// viewAxis, the thick spots drawn from the bank's generator.
void ThunderBoltAnim(ThunderBoltBank& bank, CVector A, CVector B, CVector viewAxis);
