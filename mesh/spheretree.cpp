#include "mesh/spheretree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

float distance(const CVector& a, const CVector& b)
{
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    float s = dx * dx + dy * dy + dz * dz;
    return s > 0.0f ? std::sqrt(s) : 0.0f;
}

// The sphere enclosing (P1, r1) and (P2, r2), written into c and r.
void enclose(const CVector& P1, float r1, const CVector& P2, float r2, CVector& c, float& r)
{
    CVector dir;
    dir.Init(P2.x - P1.x, P2.y - P1.y, P2.z - P1.z);
    dir.Normalise();
    float k = r2 - r1;
    c.Init((P1.x + P2.x + dir.x * k) * 0.5f, (P1.y + P2.y + dir.y * k) * 0.5f, (P1.z + P2.z + dir.z * k) * 0.5f);
    r = 0.0f;
    float a = distance(P1, c) + r1, b = distance(P2, c) + r2;
    if (a > r) r = a;
    if (b > r) r = b;
}

}  // namespace

// Capacity: every parent made here has at least two children (an orphan that finds neither a
// partner nor an open parent is paired after the walk), so L leaves never need more than
// 2L - 1 records; nMax is still checked before every append.
int CSphereTree::Recurs(int first, int depth)
{
    for (;;) {
        const int N = nNodes;
        std::vector<int> freeNodes;
        for (int i = first; i < N; i++) {
            CSphereTreeNode& n = nodes[i];
            if (n.level != 0) continue;
            if (!(n.radius > 0.0f)) {
                n.level = -1;
                continue;
            }
            freeNodes.push_back(i);
        }
        const int count = (int)freeNodes.size();
        auto append = [&]() -> CSphereTreeNode* {
            if (nNodes >= nMax) return nullptr;  // full: the grouping stops
            CSphereTreeNode* p = &nodes[nNodes++];
            std::memset(p, 0, sizeof *p);
            p->child[0] = p->child[1] = p->child[2] = -1;
            return p;
        };

        if (count >= 4) {
            std::vector<int> orphans;
            for (int h : freeNodes) {
                CSphereTreeNode& H = nodes[h];
                if (H.level != 0) continue;
                int partner = -1;
                float best = 0.0f;
                for (int u : freeNodes) {
                    if (u == h || nodes[u].level != 0) continue;
                    float d = distance(H.pos, nodes[u].pos);
                    if (d < 10000.0f && d < 2.0f * (H.radius + nodes[u].radius) && (partner < 0 || d < best)) {
                        partner = u;
                        best = d;
                    }
                }
                if (partner >= 0) {
                    CSphereTreeNode* P = append();
                    if (!P) return depth + 1;
                    enclose(H.pos, H.radius, nodes[partner].pos, nodes[partner].radius, P->pos, P->radius);
                    P->child[0] = (int16_t)h;
                    P->child[1] = (int16_t)partner;
                    H.level = (int8_t)depth;
                    nodes[partner].level = (int8_t)depth;
                    continue;
                }
                int open = nearestParent(N, H.pos, true, true);
                if (open >= 0) {
                    attach(open, h, depth);
                    continue;
                }
                orphans.push_back(h);
            }
            // Orphans, at any distance: an open parent of this pass, else the nearest other orphan,
            // else the third child of the nearest full parent, which then pairs with the orphan.
            for (size_t k = 0; k < orphans.size(); k++) {
                int h = orphans[k];
                if (nodes[h].level != 0) continue;
                int open = nearestParent(N, nodes[h].pos, true, false);
                if (open >= 0) {
                    attach(open, h, depth);
                    continue;
                }
                int other = -1;
                float best = 0.0f;
                for (size_t m = k + 1; m < orphans.size(); m++) {
                    int u = orphans[m];
                    if (nodes[u].level != 0) continue;
                    float d = distance(nodes[h].pos, nodes[u].pos);
                    if (other < 0 || d < best) {
                        other = u;
                        best = d;
                    }
                }
                int mate = other;
                if (mate < 0) {
                    int full = nearestParent(N, nodes[h].pos, false, false);
                    if (full < 0) break;  // not reachable: four free nodes make at least one parent
                    CSphereTreeNode& F = nodes[full];
                    mate = F.child[2];
                    F.child[2] = -1;
                    enclose(nodes[F.child[0]].pos, nodes[F.child[0]].radius, nodes[F.child[1]].pos,
                            nodes[F.child[1]].radius, F.pos, F.radius);
                }
                CSphereTreeNode* P = append();
                if (!P) return depth + 1;
                enclose(nodes[h].pos, nodes[h].radius, nodes[mate].pos, nodes[mate].radius, P->pos, P->radius);
                P->child[0] = (int16_t)h;
                P->child[1] = (int16_t)mate;
                nodes[h].level = (int8_t)depth;
                nodes[mate].level = (int8_t)depth;
            }
            first = N;
            depth++;
            continue;
        }

        if (count == 1 && freeNodes[0] == nNodes - 1) {
            // A lone sphere that is already the last node is the root.
            nodes[freeNodes[0]].level = -1;
            return depth + 1;
        }

        // Root over the free nodes (three, two, a lone one that is not last, or none).
        CVector c;
        c.Init(0, 0, 0);
        if (count == 3) {
            float sum = 0.0f;
            CVector s;
            s.Init(0, 0, 0);
            for (int i : freeNodes) {
                const CSphereTreeNode& n = nodes[i];
                s.Init(s.x + n.pos.x * n.radius, s.y + n.pos.y * n.radius, s.z + n.pos.z * n.radius);
                sum += n.radius;
            }
            c.Init(s.x / sum, s.y / sum, s.z / sum);
        } else if (count == 2) {
            float unused;
            enclose(nodes[freeNodes[0]].pos, nodes[freeNodes[0]].radius, nodes[freeNodes[1]].pos,
                    nodes[freeNodes[1]].radius, c, unused);
        } else if (count == 1) {
            c = nodes[freeNodes[0]].pos;
        }
        float r = 0.0f;
        for (int i : freeNodes) {
            float d = distance(nodes[i].pos, c) + nodes[i].radius;
            if (d > r) r = d;
        }
        CSphereTreeNode* R = append();
        if (!R) return depth + 1;
        R->pos = c;
        R->radius = r;
        for (int k = 0; k < count; k++) R->child[k] = (int16_t)freeNodes[k];
        R->level = (int8_t)(depth + 1);
        for (int i : freeNodes) nodes[i].level = (int8_t)depth;
        return depth + 1;
    }
}

// The nearest parent of the pass (index from and above) to p, within 10000 when reach is set:
// with open set, only parents whose third child is free; otherwise only full ones. -1 when there
// is none.
int CSphereTree::nearestParent(int from, const CVector& p, bool open, bool reach) const
{
    int best = -1;
    float bd = 0.0f;
    for (int i = from; i < nNodes; i++) {
        if ((nodes[i].child[2] == -1) != open) continue;
        float d = distance(p, nodes[i].pos);
        if ((!reach || d < 10000.0f) && (best < 0 || d < bd)) {
            best = i;
            bd = d;
        }
    }
    return best;
}

// Makes h the third child of the open parent p and widens p over it.
void CSphereTree::attach(int p, int h, int depth)
{
    CSphereTreeNode& P = nodes[p];
    P.child[2] = (int16_t)h;
    CVector c;
    float r;
    enclose(nodes[h].pos, nodes[h].radius, P.pos, P.radius, c, r);
    P.pos = c;
    P.radius = r;
    nodes[h].level = (int8_t)depth;
}

void CSphereTree::Free()
{
    nNodes = 0;
    nMax = 0;
    std::free(nodes);
    nodes = nullptr;
}

namespace {

const char BALLS_SIGNATURE[8] = {'B', 'A', 'L', 'L', 'S', 'v', '1', 0};
const int NODE_BYTES = 56;

int32_t readInt32(const unsigned char* p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

float readFloat(const unsigned char* p)
{
    int32_t i = readInt32(p);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

void writeInt32(unsigned char* p, int32_t v)
{
    uint32_t u = (uint32_t)v;
    for (int k = 0; k < 4; k++) p[k] = (unsigned char)(u >> (8 * k));
}

void writeFloat(unsigned char* p, float f)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    writeInt32(p, i);
}

}  // namespace

int CSphereTree::Load(const char* path, float scale)
{
    // The scale multiplies every centre and radius: it must keep them finite and positive.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    unsigned char head[16];
    bool ok = std::fread(head, 1, 16, f) == 16 && std::memcmp(head, BALLS_SIGNATURE, 8) == 0;
    int32_t n = ok ? readInt32(head + 8) : 0;
    // Child numbers are int16: a tree of more nodes could not name its children. A tree holds at
    // least its root.
    ok = ok && n >= 1 && n <= 32767;
    std::vector<unsigned char> raw;
    if (ok) {
        raw.resize((size_t)n * NODE_BYTES);
        ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    }
    std::fclose(f);
    if (!ok) return 0;

    CSphereTreeNode* loaded = (CSphereTreeNode*)std::malloc((size_t)n * sizeof(CSphereTreeNode));
    if (!loaded) return 0;
    // A node may be the child of one parent only: a node shared by several parents turns the
    // tree into a graph whose walks repeat every shared branch once per path to it.
    std::vector<unsigned char> named((size_t)n, 0);
    for (int i = 0; i < n && ok; i++) {
        const unsigned char* p = raw.data() + (size_t)i * NODE_BYTES;
        CSphereTreeNode& d = loaded[i];
        std::memset(&d, 0, sizeof d);
        d.pos.Init(readFloat(p) * scale, readFloat(p + 4) * scale, readFloat(p + 8) * scale);
        d.radius = readFloat(p + 12) * scale;
        for (int k = 0; k < 3; k++) {
            d.child[k] = (int16_t)(p[16 + 2 * k] | p[17 + 2 * k] << 8);
            // Children come before their parent: any other link would name a missing node or
            // make a cycle that the tree walks would follow for ever.
            if (d.child[k] < -1 || d.child[k] >= i) ok = false;
            else if (d.child[k] >= 0 && named[d.child[k]]++) ok = false;
        }
        d.level = (int8_t)p[22];
        // Finite, positive spheres within the extent a body may have.
        for (float v : {d.pos.x, d.pos.y, d.pos.z, d.radius})
            if (!(f_abs(v) <= SPHERE_TREE_EXTENT)) ok = false;
        if (!(d.radius > 0.0f)) ok = false;
    }
    if (!ok) {
        std::free(loaded);
        return 0;
    }
    std::free(nodes);
    nodes = loaded;
    nNodes = n;
    nMax = n;
    return 1;
}

int CSphereTree::Save(const char* path)
{
    FILE* f = std::fopen(path, "wb");
    // A file that cannot be opened or written is a failure (EOF), never reported as success.
    if (!f) return EOF;
    std::vector<unsigned char> raw(16 + (size_t)(nNodes > 0 ? nNodes : 0) * NODE_BYTES, 0);
    std::memcpy(raw.data(), BALLS_SIGNATURE, 8);
    writeInt32(raw.data() + 8, nNodes > 0 ? nNodes : 0);
    writeInt32(raw.data() + 12, nLevels);
    for (int i = 0; i < nNodes; i++) {
        unsigned char* p = raw.data() + 16 + (size_t)i * NODE_BYTES;
        const CSphereTreeNode& s = nodes[i];
        writeFloat(p, s.pos.x);
        writeFloat(p + 4, s.pos.y);
        writeFloat(p + 8, s.pos.z);
        writeFloat(p + 12, s.radius);
        for (int k = 0; k < 3; k++) {
            p[16 + 2 * k] = (unsigned char)(s.child[k] & 0xFF);
            p[17 + 2 * k] = (unsigned char)((uint16_t)s.child[k] >> 8);
        }
        p[22] = (unsigned char)s.level;
    }
    bool ok = std::fwrite(raw.data(), 1, raw.size(), f) == raw.size();
    int r = std::fclose(f);
    return ok ? r : EOF;
}
