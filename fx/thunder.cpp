/*
 * Shapes and draws jagged ribbons between two points. A bolt keeps its ends and a position in a
 * shared random table; drawing resumes from that position, subdivides the segment into TB, widens
 * the points into ThunderBoltVertices and saves the advanced position, so the shape changes
 * between draws yet can be replayed. Bolts pass one at a time through these global arrays and a
 * single vertex buffer, which GenereThunderBolt must have built, or nothing is drawn.
 */
#include "fx/thunder.h"

#include "core/random.h"
#include "fx/particles.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "render/vertexbuffer.h"

#include <cmath>

ThunderBoltBank BanksOfThunderBolts[THUNDER_BANKS];
int ThunderBoltsBank = 0;
int Random_values[THUNDER_RANDOM];
int Position_random = 0;
CVector TB[THUNDER_POINTS];
CVector ThunderBoltVertices[2 * THUNDER_ROWS];

namespace {

CVertexBuffer* vbThunderBolt = nullptr;

CVector sub(const CVector& a, const CVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
CVector add(const CVector& a, const CVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CVector mul(const CVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
CVector unit(CVector v) {
    v.Normalise();
    return v;
}

// Bolts added with no draw between them share one start in the table. The container is only
// pointed to, so it must outlive the bolt's use.
void fill(ThunderBoltRecord& r, CVector a, CVector b, int nt) {
    r.A = a;
    r.B = b;
    r.alpha = 1.0f;
    r.randomPosition = Position_random;
    r.texture = nt;
    r.textureContainer = Render.Textures;
}

// Midpoint subdivision: for table values of 0 or more the factors run from -50 to 49, so each of
// the two shifts is at most 0.0025 * 50, an eighth of the span's length.
void RecursTB(int a, int b, CVector P, CVector Q) {
    if (a == b) return;
    const CVector d = sub(Q, P);
    const float len = d.Norme();
    const float amplitude = 0.0025f * len;
    const int r1 = Random_values[Position_random], r2 = Random_values[(Position_random + 1) % THUNDER_RANDOM];
    // Spans of a single step consume values too: 13 of them plus 12 splits make 25 calls, 50
    // values a bolt.
    Position_random = (Position_random + 2) % THUNDER_RANDOM;
    const float o1 = amplitude * (float)(r1 % 100 - 50), o2 = amplitude * (float)(r2 % 100 - 50);
    CVector u = {0, 0, 0}, v = {0, 0, 0};
    if (len > 0.0f) {
        u.Base(d, 0);
        v.Base(d, 1);
    }
    TB[a] = P;
    TB[b] = Q;
    if (b - a >= 2) {
        const int m = (a + b) / 2;
        const CVector M = add(add(mul(add(P, Q), 0.5f), mul(u, o1)), mul(v, o2));
        RecursTB(a, m, P, M);
        RecursTB(m, b, M, Q);
    }
}

}  // namespace

int ThunderBoltBank::thickSpot() {
    // From rng = 1 the state becomes 2745024; its bits from 16 up read 41, which gives row 5.
    rng = rng * 214013u + 2531011u;
    return (int)((rng >> 16) & 0x7FFF) % THUNDER_ROWS;
}

int ThunderBoltBank::AddThunder(CVector a, CVector b, int nt) {
    if (count >= THUNDER_BOLTS) return -1;
    fill(bolts[count], a, b, nt);
    return count++;
}

int ThunderBoltBank::SetThunder(int n, CVector a, CVector b, int nt) {
    // The limit is the bank's size, not count: a slot past the live bolts is filled but not drawn,
    // and AddThunder overwrites it on reaching it.
    if (n < 0 || n >= THUNDER_BOLTS) return -1;
    fill(bolts[n], a, b, nt);
    return 0;
}

int ThunderBoltBank::DelThunder(int n) {
    if (!live(n)) return -1;
    // With three live bolts, deleting 0 moves bolt 2 to index 0, so an index kept for the last
    // bolt goes stale.
    bolts[n] = bolts[--count];
    return 0;
}

void ThunderBoltBank::ResetThunder() {
    for (ThunderBoltRecord& r : bolts) r.textureContainer = nullptr;
    count = 0;
}

void ThunderBoltAnim(ThunderBoltBank& bank, CVector A, CVector B, CVector viewAxis) {
    RecursTB(0, THUNDER_POINTS - 1, A, B);
    const float len = sub(B, A).Norme();
    const CVector c = unit(viewAxis);
    const int r1 = bank.thickSpot(), r2 = bank.thickSpot();
    // The rows use TB[0] to TB[11] only; point 11 lies, before jitter, at 1/2 + 1/4 + 1/8 of the
    // way, so the ribbon ends at seven eighths.
    for (int i = 0; i < THUNDER_ROWS; i++) {
        // Half widths: for a length of 70 an ordinary row gets 1, a thick row 2, and a row drawn
        // as both spots 4.
        float w = i == r1 ? len * 0.028571429f : len * 0.014285714f;
        if (i == r2) w *= 2.0f;
        CVector side;
        if (i == 0 || i == THUNDER_ROWS - 1) {
            side.Base(c, 1);
        } else {
            const CVector t = unit(add(unit(sub(TB[i], TB[i - 1])), unit(sub(TB[i + 1], TB[i]))));
            side.cross(c, t);
        }
        ThunderBoltVertices[2 * i] = sub(TB[i], mul(side, w));
        ThunderBoltVertices[2 * i + 1] = add(TB[i], mul(side, w));
    }
}

void GenereThunderBolt() {
    initrandom();
    for (int& v : Random_values) v = staticrandom();
    // A later call refills the table but keeps the buffer, whose indices and mapping never change.
    if (vbThunderBolt) return;
    vbThunderBolt = new CVertexBuffer;
    vbThunderBolt->SetAPI(&Render);
    vbThunderBolt->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_MAPPING_PER_VERTEX;
    // 11 quads of 4 triangles need 132 indices.
    vbThunderBolt->Init(2 * THUNDER_ROWS, 132);
    vbThunderBolt->LockIndices();
    // Each quad of the ribbon twice, once each way round: it shows from both sides.
    for (int k = 0; k < THUNDER_ROWS - 1; k++) {
        const int a = 2 * k, b = 2 * k + 1, c = 2 * k + 3, d = 2 * k + 2;
        vbThunderBolt->SetIndices(4 * k, a, b, c);
        vbThunderBolt->SetIndices(4 * k + 1, a, c, d);
        vbThunderBolt->SetIndices(4 * k + 2, b, a, d);
        vbThunderBolt->SetIndices(4 * k + 3, b, d, c);
    }
    vbThunderBolt->UnlockIndices();
    vbThunderBolt->LockVertices();
    for (int i = 0; i < THUNDER_ROWS; i++) {
        vbThunderBolt->SetTexCoo(2 * i, 0.0f, (float)i * 0.083333336f);
        vbThunderBolt->SetTexCoo(2 * i + 1, 1.0f, (float)i * 0.083333336f);
    }
    vbThunderBolt->UnlockVertices();
}

void ThunderBoltBank::AffThunderBolts() {
    if (!vbThunderBolt || count == 0) return;
    C3DAPI& R = Render;
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(6, 18);
    R.LoadWorldMatrixId();
    CMatrix inverse;
    inverse.Inverse4x4(R.View);
    const CVector viewAxis = {inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]};
    SetBUILTINVertexBuffer(&effect_hll_diffuse);
    CTextureAPIContainer* saved = R.Textures;
    for (int n = 0; n < count; n++) {
        ThunderBoltRecord& bolt = bolts[n];
        if (bolt.textureContainer) R.SetTextureContainer(bolt.textureContainer);
        Position_random = bolt.randomPosition;
        ThunderBoltAnim(*this, bolt.A, bolt.B, viewAxis);
        // Each draw moves on by 50 places modulo 1024, so a bolt's zigzag offsets recur after 512
        // draws.
        bolt.randomPosition = Position_random;
        vbThunderBolt->LockVertices();
        for (int v = 0; v < 2 * THUNDER_ROWS; v++) {
            vbThunderBolt->SetVertex(v, ThunderBoltVertices[v]);
            vbThunderBolt->SetColor(v, 1.0f, 1.0f, 1.0f, bolt.alpha);
        }
        vbThunderBolt->UnlockVertices();
        effect_hll_diffuse.setTexture("Tex", bolt.texture);
        effect_hll_diffuse.setMatrixViewProj("VIEWPROJ");
        effect_hll_diffuse.setMatrixWorld("WORLD");
        R.SetEffect(&effect_hll_diffuse);
        R.SetVertexBuffer(vbThunderBolt);
        R.DrawVertexBuffer();
        R.SetEffect(nullptr);
        if (bolt.textureContainer) R.SetTextureContainer(saved);
    }
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

ThunderBoltBank& currentThunderBank() { return BanksOfThunderBolts[ThunderBoltsBank]; }

bool switchThunderBank(int bank) {
    if (bank < 0 || bank >= THUNDER_BANKS) return false;
    ThunderBoltsBank = bank;
    return true;
}

void ResetAllBankThunders() {
    for (int k = 0; k < THUNDER_BANKS; k++) {
        BanksOfThunderBolts[k].ResetThunder();
        // The thick spots of a bank repeat for a seed: their generator is the bank's own.
        BanksOfThunderBolts[k].rng = particleSeed(ParticleSeed, k, -1);
    }
    ThunderBoltsBank = 0;
    Position_random = 0;  // and a script start replays the same zigzags
}
