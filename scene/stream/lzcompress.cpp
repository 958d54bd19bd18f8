#include "scene/stream/lzcompress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <zlib.h>

// RFC 1951 section 3.2.5.
const int LENGTH_EXTRABITS[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int LENGTH_LENGTH[30] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23,  27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
const int DIST_EXTRABITS[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const int DIST_DIST[31] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                           49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                           2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769};

#define MASK_ROW(k) (uint32_t)((1ull << (k)) - 1)
const uint32_t masks_shift[32] = {
    MASK_ROW(0),  MASK_ROW(1),  MASK_ROW(2),  MASK_ROW(3),  MASK_ROW(4),  MASK_ROW(5),  MASK_ROW(6),
    MASK_ROW(7),  MASK_ROW(8),  MASK_ROW(9),  MASK_ROW(10), MASK_ROW(11), MASK_ROW(12), MASK_ROW(13),
    MASK_ROW(14), MASK_ROW(15), MASK_ROW(16), MASK_ROW(17), MASK_ROW(18), MASK_ROW(19), MASK_ROW(20),
    MASK_ROW(21), MASK_ROW(22), MASK_ROW(23), MASK_ROW(24), MASK_ROW(25), MASK_ROW(26), MASK_ROW(27),
    MASK_ROW(28), MASK_ROW(29), MASK_ROW(30), MASK_ROW(31)};
#undef MASK_ROW
#define POW_ROW(k) (uint32_t)(1ull << (k))
const uint32_t masks_pow[32] = {
    POW_ROW(0),  POW_ROW(1),  POW_ROW(2),  POW_ROW(3),  POW_ROW(4),  POW_ROW(5),  POW_ROW(6),
    POW_ROW(7),  POW_ROW(8),  POW_ROW(9),  POW_ROW(10), POW_ROW(11), POW_ROW(12), POW_ROW(13),
    POW_ROW(14), POW_ROW(15), POW_ROW(16), POW_ROW(17), POW_ROW(18), POW_ROW(19), POW_ROW(20),
    POW_ROW(21), POW_ROW(22), POW_ROW(23), POW_ROW(24), POW_ROW(25), POW_ROW(26), POW_ROW(27),
    POW_ROW(28), POW_ROW(29), POW_ROW(30), POW_ROW(31)};
#undef POW_ROW

// RFC 1951 section 3.2.7.
const int CODELENGTHS_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

LZCOMPRESS TheClassForCompatibility;

// ---------------------------------------------------------------------------------------------
// Bit access. Stream bits are numbered from the first byte's least significant bit. Reads are
// bounded by the input length: bits past it read as 0.

static inline uint64_t peekBits(const unsigned char* data, uint32_t inputLength, uint64_t pos) {
    uint64_t byte = pos >> 3;
    if (byte + 8 <= inputLength) {
        uint64_t w;
        memcpy(&w, data + byte, 8);
        return w >> (pos & 7);
    }
    uint64_t w = 0;
    for (int k = 0; k < 8 && byte + k < inputLength; k++) w |= (uint64_t)data[byte + k] << (8 * k);
    return w >> (pos & 7);
}

// Reverses the low n bits (n at most 16) of code.
static inline uint32_t reverseBits(uint32_t code, int n) {
    static const struct Rev {
        unsigned char t[256];
        Rev() {
            for (int v = 0; v < 256; v++) {
                unsigned r = 0;
                for (int k = 0; k < 8; k++) r |= ((v >> k) & 1u) << (7 - k);
                t[v] = (unsigned char)r;
            }
        }
    } rev;
    uint32_t r16 = ((uint32_t)rev.t[code & 255] << 8) | rev.t[(code >> 8) & 255];
    return r16 >> (16 - n);
}

// Canonical codes from the code lengths of `count` symbols (RFC 1951 section 3.2.2).
static void canonicalCodes(LZAlphabet& a, int count) {
    int blCount[16] = {0};
    for (int s = 0; s < count; s++)
        if (a.length[s] > 0 && a.length[s] < 16) blCount[a.length[s]]++;
    uint32_t next[16] = {0};
    uint32_t code = 0;
    for (int bits = 1; bits < 16; bits++) {
        code = (code + blCount[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < count; s++) {
        int len = a.length[s];
        if (len > 0 && len < 16) {
            a.code[s] = next[len]++;
            a.reversed[s] = reverseBits(a.code[s], len);
        } else {
            a.code[s] = 0;
            a.reversed[s] = 0;
        }
    }
}

static void fixedLiteralLengths(LZAlphabet& a) {
    // the fixed code is defined over 288 symbols; 286 and 287 shift the 9-bit codes
    for (int s = 0; s < 290; s++) a.length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    canonicalCodes(a, 288);
}

static void fixedDistanceLengths(LZAlphabet& a) {
    for (int s = 0; s < 32; s++) a.length[s] = 5;
    canonicalCodes(a, 30);
}

// ---------------------------------------------------------------------------------------------
// Construction and trees

LZCOMPRESS::LZCOMPRESS() {
    nodePool = (_LZ_Node*)malloc(sizeof(_LZ_Node) * LZ_NODE_POOL);
    memset(&literal, 0, sizeof literal);
    memset(&distance, 0, sizeof distance);
    memset(&codelengths, 0, sizeof codelengths);
    memset(lengthCounts, 0, sizeof lengthCounts);
    memset(bestCounts, 0, sizeof bestCounts);
}

LZCOMPRESS::~LZCOMPRESS() {
    literalRoot = distanceRoot = nullptr;
    nodeCount = 0;
    free(nodePool);
}

_LZ_Node* LZCOMPRESS::NewNode() {
    // Two trees of at most 286 and 30 codes of at most 15 bits use under 4,800 nodes, far below
    // the pool; the pool count is reset for every block.
    _LZ_Node* n = &nodePool[nodeCount++];
    n->symbol = 0;
    n->code = 0;
    n->length = 0;
    n->child0 = n->child1 = nullptr;
    return n;
}

void LZCOMPRESS::LZ_TreeAdd(_LZ_Node** root, int symbol, unsigned code, int length) {
    if (!*root) *root = NewNode();
    _LZ_Node* node = *root;
    for (int k = 0; k < length; k++) {
        _LZ_Node** next = ((code >> k) & 1) ? &node->child1 : &node->child0;
        if (!*next) *next = NewNode();
        node = *next;
    }
    node->symbol = symbol;
    node->code = code;
    node->length = length;
}

int LZCOMPRESS::LZ_GetValue(_LZ_Node** root, unsigned bits) {
    _LZ_Node* node = *root;
    if (!node) return 0;
    for (;;) {
        _LZ_Node* next = (bits & 1) ? node->child1 : node->child0;
        if (!next) break;
        node = next;
        bits >>= 1;
    }
    lastCodeLength = node->length;
    return node->symbol;
}

int LZCOMPRESS::LZ_GetValue_D(_LZ_Node** root, unsigned bits) { return LZ_GetValue(root, bits); }

void LZCOMPRESS::LZ_Free_tree() {
    literalRoot = distanceRoot = nullptr;
    nodeCount = 0;
}

void LZCOMPRESS::LZ_Init_tree() {
    literalRoot = distanceRoot = nullptr;
    nodeCount = 0;
    for (int s = 0; s < 286; s++) LZ_TreeAdd(&literalRoot, s, literal.reversed[s], literal.length[s]);
    for (int s = 0; s < 30; s++) LZ_TreeAdd(&distanceRoot, s, distance.reversed[s], distance.length[s]);
}

void LZCOMPRESS::ALPHABETCODELENGTHS_() { canonicalCodes(codelengths, 19); }
void LZCOMPRESS::ALPHABETLITTERAL_() { canonicalCodes(literal, 286); }
void LZCOMPRESS::ALPHABETDISTANCE_() { canonicalCodes(distance, 30); }
void LZCOMPRESS::ALPHABETLITTERAL_fixed() {
    fixedLiteralLengths(literal);
    fixedLoaded = false;
}
void LZCOMPRESS::ALPHABETDISTANCE_fixed() {
    fixedDistanceLengths(distance);
    fixedLoaded = false;
}

// A table entry is either the end of a walk (bits consumed in bits 0-7, where a shift takes
// them without a mask, the symbol in bits 8-23, the extra bits after the code in bits 26-29)
// or, with FAST_CONTINUE, a pool node (index in bits 8-23) where a walk deeper than the table
// goes on bit by bit. Built from the tree itself, so every stream, well-formed or not, decodes
// exactly as the tree walk decodes it.
static const uint32_t FAST_CONTINUE = 1u << 24;
// With FAST_SUB the entry holds (in bits 8-23) the offset of a second-level table indexed by the next
// 15 - LZ_FAST_BITS bits; its entries are ends of walks.
static const uint32_t FAST_SUB = 1u << 25;
static const int SUB_BITS = 15 - LZ_FAST_BITS;

// The extra bits that follow a symbol's code: lengths 257-285 of the literal/length alphabet,
// every distance.
static inline int extraBits(int sym, bool dist) {
    if (dist) return sym < 30 ? DIST_EXTRABITS[sym] : 0;
    return sym >= 257 && sym <= 285 ? LENGTH_EXTRABITS[sym - 257] : 0;
}

// The end of a walk as a table entry: the symbol, its code's bits and, in bits 26-29, its extra
// bits, so that decoding a length or distance reads no second table before the next symbol.
static inline uint32_t endEntry(int sym, int len, bool dist) {
    return (uint32_t)len | ((uint32_t)(sym & 0xffff) << 8) | ((uint32_t)extraBits(sym, dist) << 26);
}

// The fast loop's entries, made with the tables below. A literal/length entry holds, with
// QUICK_LITERAL, one literal in bits 8-15 or, with QUICK_PAIR also, two (the second in bits 16-23,
// a single one's copy there), the bits they take in bits 0-7; with QUICK_LENGTH, the bits of the
// code and its extra bits together in bits 0-7, the code's in bits 8-11, the extra bits' count in
// bits 12-15 and the base length in bits 16-24; with QUICK_END, the end of the block's code bits.
// An entry of none of them (codes longer than the table, walks on through a tree, symbols past the
// alphabet) is decoded as the tables above decode it. A distance entry holds the same three
// counts and, in bits 16-30, the base distance, or QUICK_SLOW.
static const uint32_t QUICK_LITERAL = 1u << 31;
static const uint32_t QUICK_LENGTH = 1u << 30;
static const uint32_t QUICK_END = 1u << 29;
static const uint32_t QUICK_PAIR = 1u << 24;
static const uint32_t QUICK_SLOW = 1u << 31;

static inline bool walkEnd(uint32_t e) { return !(e & (FAST_SUB | FAST_CONTINUE)); }

// The fast-loop entry of symbol sym's code of len bits.
static inline uint32_t quickEntry(int sym, int len, bool dist) {
    // A code, its extra bits and their sum.
    auto counts = [](int code, int extra) { return (uint32_t)(code + extra) | (uint32_t)code << 8 | (uint32_t)extra << 12; };
    if (dist) return sym < 30 ? counts(len, DIST_EXTRABITS[sym]) | (uint32_t)DIST_DIST[sym] << 16 : QUICK_SLOW;
    if (sym < 256) return QUICK_LITERAL | (uint32_t)len | (uint32_t)sym << 8 | (uint32_t)sym << 16;
    if (sym == 256) return QUICK_END | (uint32_t)len;
    if (sym <= 285)
        return QUICK_LENGTH | counts(len, LENGTH_EXTRABITS[sym - 257]) | (uint32_t)LENGTH_LENGTH[sym - 257] << 16;
    return 0;
}

// The symbol at the head of the window w, the bits its code takes and its extra bits, through
// the fast table, its second level, or the walk on from a pool node.
static inline void decodeFast(uint64_t w, const uint32_t* table, const uint32_t* sub, _LZ_Node* pool, bool dist,
                              int& sym, int& len, int& extra) {
    uint32_t e = table[w & ((1u << LZ_FAST_BITS) - 1)];
    if (e & FAST_SUB) e = sub[((e >> 8) & 0xffff) + ((w >> LZ_FAST_BITS) & ((1u << SUB_BITS) - 1))];
    if (e & FAST_CONTINUE) {
        _LZ_Node* node = &pool[(e >> 8) & 0xffff];
        uint64_t bits = w >> LZ_FAST_BITS;
        for (;;) {
            _LZ_Node* next = (bits & 1) ? node->child1 : node->child0;
            if (!next) break;
            node = next;
            bits >>= 1;
        }
        sym = node->symbol;
        len = node->length;
        extra = extraBits(sym, dist);
    } else {
        sym = (int)((e >> 8) & 0xffff);
        len = (int)(e & 0xff);
        extra = (int)((e >> 26) & 15);
    }
}

void LZCOMPRESS::fillFast(uint32_t* table, _LZ_Node* node, int depth, unsigned prefix, bool dist) {
    for (unsigned b = 0; b < 2; b++) {
        _LZ_Node* child = b ? node->child1 : node->child0;
        unsigned p = prefix | (b << depth);
        if (!child) {
            // the walk stops at `node` for every window with this prefix
            uint32_t e = endEntry(node->symbol, node->length, dist);
            for (unsigned i = p; i < (1u << LZ_FAST_BITS); i += 1u << (depth + 1)) table[i] = e;
        } else if (depth + 1 == LZ_FAST_BITS) {
            if (child->child0 || child->child1)
                table[p] = FAST_CONTINUE | ((uint32_t)(child - nodePool) << 8);
            else
                table[p] = endEntry(child->symbol, child->length, dist);
        } else {
            fillFast(table, child, depth + 1, p, dist);
        }
    }
}

void LZCOMPRESS::buildFastTable(uint32_t* table, _LZ_Node* root, bool dist) {
    if (!root) {
        memset(table, 0, sizeof(uint32_t) << LZ_FAST_BITS);
        return;
    }
    fillFast(table, root, 0, 0, dist);
}

// For a complete code (every window decodes to exactly one symbol) the tables are filled from
// the canonical codes directly, which is what a tree walk gives, without building the tree.
// Incomplete or over-full codes return false and go through the tree.
bool LZCOMPRESS::buildDirectTable(const LZAlphabet& a, int count, uint32_t* table, uint32_t* sub, bool dist,
                                  uint32_t* quick) {
    uint32_t kraft = 0;
    int perLength[17] = {0};
    for (int s = 0; s < count; s++) {
        int len = a.length[s];
        if (len < 0 || len > 15) return false;
        if (len) kraft += 1u << (15 - len);
        perLength[len]++;
    }
    if (kraft != (1u << 15)) return false;
    // Symbols grouped by length, so each fill loop below runs a fixed count within a group.
    int first[17];
    first[1] = 0;
    for (int l = 1; l < 16; l++) first[l + 1] = first[l] + perLength[l];
    int at[17];
    memcpy(at, first, sizeof at);
    uint16_t order[290];
    for (int s = 0; s < count; s++)
        if (a.length[s]) order[at[a.length[s]]++] = (uint16_t)s;

    // The entries of a code of len bits are every index ending in its reversed code: the table's
    // first 2^len entries hold the codes up to len bits once each, and each doubling of that part
    // repeats them where their longer indices lie. Entries no such code fills are prefixes of
    // longer codes, set below.
    const uint32_t fastSize = 1u << LZ_FAST_BITS;
    table[0] = quick[0] = 0;
    for (int len = 1; len <= LZ_FAST_BITS; len++) {
        const uint32_t half = 1u << (len - 1);
        memcpy(table + half, table, half * sizeof(uint32_t));
        memcpy(quick + half, quick, half * sizeof(uint32_t));
        for (int k = first[len]; k < first[len + 1]; k++) {
            int s = order[k];
            table[a.reversed[s]] = endEntry(s, len, dist);
            quick[a.reversed[s]] = quickEntry(s, len, dist);
        }
    }
    // Each prefix of long codes gets a second-level table of the next SUB_BITS bits.
    int subs = 0;
    for (int k = first[LZ_FAST_BITS + 1]; k < first[16]; k++) {
        table[a.reversed[order[k]] & (fastSize - 1)] = 0xffffffffu;
        quick[a.reversed[order[k]] & (fastSize - 1)] = dist ? QUICK_SLOW : 0;
    }
    for (int len = LZ_FAST_BITS + 1; len <= 15; len++) {
        const uint32_t step = 1u << (len - LZ_FAST_BITS);
        for (int k = first[len]; k < first[len + 1]; k++) {
            int s = order[k];
            uint32_t& head = table[a.reversed[s] & (fastSize - 1)];
            if (head == 0xffffffffu) head = FAST_SUB | ((uint32_t)(subs++ << SUB_BITS) << 8);
            uint32_t* st = sub + ((head >> 8) & 0xffff);
            uint32_t e = endEntry(s, len, dist);
            for (uint32_t i = a.reversed[s] >> LZ_FAST_BITS; i < (1u << SUB_BITS); i += step) st[i] = e;
        }
    }
    // Two literals in one fast-loop entry where their codes fit the table together: the entries
    // of a literal's code of len bits are its code followed by every value `next` of the other
    // bits, and the entry of `next` alone is the following code's where that code is no longer
    // than those bits.
    if (!dist) {
        int shortest = 1;
        while (shortest < LZ_FAST_BITS && !perLength[shortest]) shortest++;
        for (int len = 1; len + shortest <= LZ_FAST_BITS; len++)
            for (int k = first[len]; k < first[len + 1]; k++) {
                const int s = order[k];
                if (s >= 256) continue;
                const unsigned room = (unsigned)(LZ_FAST_BITS - len);
                for (uint32_t next = 0; next < (1u << room); next++) {
                    const uint32_t e2 = table[next];
                    const uint32_t s2 = (e2 >> 8) & 0xffff, len2 = e2 & 0xff;
                    if (walkEnd(e2) && s2 < 256 && len2 <= room)
                        quick[a.reversed[s] | next << len] =
                            QUICK_LITERAL | QUICK_PAIR | (uint32_t)(len + len2) | (uint32_t)s << 8 | s2 << 16;
                }
            }
    }
    return true;
}

// The fast-loop tables of tables made through a tree (no pairs: an entry there may depend on
// more bits than its code takes).
static void quickTables(const uint32_t* lit, const uint32_t* dist, uint32_t* qlit, uint32_t* qdist) {
    const unsigned size = 1u << LZ_FAST_BITS;
    for (unsigned i = 0; i < size; i++) {
        const uint32_t e = lit[i], d = dist[i];
        qlit[i] = walkEnd(e) ? quickEntry((int)((e >> 8) & 0xffff), (int)(e & 0xff), false) : 0;
        qdist[i] = walkEnd(d) ? quickEntry((int)((d >> 8) & 0xffff), (int)(d & 0xff), true) : QUICK_SLOW;
    }
}

// The fixed codes leave symbols 286, 287 and distances 30, 31 without a tree leaf; their tables
// come from the tree walk once, and stay valid since no fixed code is longer than the table.
struct FixedTables {
    uint32_t literal[1 << LZ_FAST_BITS];
    uint32_t distance[1 << LZ_FAST_BITS];
    uint32_t literalQuick[1 << LZ_FAST_BITS];
    uint32_t distanceQuick[1 << LZ_FAST_BITS];
    LZAlphabet literalCodes, distanceCodes;
};

static const FixedTables& fixedTables() {
    static const FixedTables* t = [] {
        FixedTables* f = new FixedTables;
        LZCOMPRESS* lz = new LZCOMPRESS;
        fixedLiteralLengths(lz->literal);
        fixedDistanceLengths(lz->distance);
        f->literalCodes = lz->literal;
        f->distanceCodes = lz->distance;
        lz->LZ_Init_tree();
        lz->buildFastTableFrom(f->literal, f->distance);
        quickTables(f->literal, f->distance, f->literalQuick, f->distanceQuick);
        delete lz;
        return f;
    }();
    return *t;
}

void LZCOMPRESS::buildFastTableFrom(uint32_t* lit, uint32_t* dist) {
    buildFastTable(lit, literalRoot, false);
    buildFastTable(dist, distanceRoot, true);
}

// Loads the decoding tables of the block about to be decoded: fixed codes from the shared
// tables, dynamic codes directly when complete, else through the trees.
void LZCOMPRESS::prepareBlockTables(bool fixed) {
    literalRoot = distanceRoot = nullptr;
    nodeCount = 0;
    if (fixed) {
        const FixedTables& f = fixedTables();
        if (!fixedLoaded) {  // a run of fixed blocks loads the codes once
            literal = f.literalCodes;
            distance = f.distanceCodes;
            fixedLoaded = true;
        }
        literalTable = f.literal;
        distanceTable = f.distance;
        literalQuickTable = f.literalQuick;
        distanceQuickTable = f.distanceQuick;
        return;
    }
    fixedLoaded = false;
    literalTable = literalFast;
    distanceTable = distanceFast;
    literalQuickTable = literalQuick;
    distanceQuickTable = distanceQuick;
    // Each alphabet on its own: a block with a single distance code (an incomplete code) keeps
    // the direct literal table.
    const bool directLiteral = buildDirectTable(literal, 286, literalFast, literalSub, false, literalQuick);
    if (!directLiteral) {
        for (int s = 0; s < 286; s++) LZ_TreeAdd(&literalRoot, s, literal.reversed[s], literal.length[s]);
        buildFastTable(literalFast, literalRoot, false);
    }
    const bool directDistance = buildDirectTable(distance, 30, distanceFast, distanceSub, true, distanceQuick);
    if (!directDistance) {
        for (int s = 0; s < 30; s++) LZ_TreeAdd(&distanceRoot, s, distance.reversed[s], distance.length[s]);
        buildFastTable(distanceFast, distanceRoot, true);
    }
    if (!directLiteral || !directDistance) {
        uint32_t lit[1 << LZ_FAST_BITS], dist[1 << LZ_FAST_BITS];
        quickTables(literalFast, distanceFast, lit, dist);
        if (!directLiteral) memcpy(literalQuick, lit, sizeof lit);
        if (!directDistance) memcpy(distanceQuick, dist, sizeof dist);
    }
}

// ---------------------------------------------------------------------------------------------
// Per-symbol decoders

// A decoder given no input bound would read an unknown length: a caller's mistake, told loudly.
static bool unsetBound(const LZCOMPRESS* lz, const char* who) {
    if (lz->inputLength != LZCOMPRESS::LZ_UNSET) return false;
    fprintf(stderr, "LZCOMPRESS::%s: inputLength is not set; nothing decoded\n", who);
    return true;
}

int LZCOMPRESS::decodeCODELENGTHS(const char* data, int pos) {
    if (unsetBound(this, "decodeCODELENGTHS")) return -1;
    uint32_t window = (uint32_t)peekBits((const unsigned char*)data, inputLength, (uint64_t)pos) & 0xffff;
    for (int s = 0; s < 19; s++) {
        int len = codelengths.length[s];
        if (len != 0 && codelengths.reversed[s] == (window & masks_shift[len])) {
            lastCodeLength = len;
            return s;
        }
    }
    return -1;
}

int LZCOMPRESS::decodeLITTERAL_LENGTH(const char* data, int pos) {
    if (!literalRoot || unsetBound(this, "decodeLITTERAL_LENGTH")) return 0;
    const unsigned char* d = (const unsigned char*)data;
    int sym = LZ_GetValue(&literalRoot, (uint32_t)peekBits(d, inputLength, (uint64_t)pos) & 0xffff);
    if (sym >= 257 && sym <= 285) {
        int eb = LENGTH_EXTRABITS[sym - 257];
        uint32_t extra = (uint32_t)peekBits(d, inputLength, (uint64_t)pos + lastCodeLength) & masks_shift[eb];
        lastLength = LENGTH_LENGTH[sym - 257] + (int)extra;
        lastCodeLength += eb;
    }
    return sym;
}

int LZCOMPRESS::decodeDISTANCE(const char* data, int pos) {
    if (!distanceRoot || unsetBound(this, "decodeDISTANCE")) return 0;
    const unsigned char* d = (const unsigned char*)data;
    int sym = LZ_GetValue_D(&distanceRoot, (uint32_t)peekBits(d, inputLength, (uint64_t)pos) & 0xffff);
    int eb = DIST_EXTRABITS[sym];
    uint32_t extra = (uint32_t)peekBits(d, inputLength, (uint64_t)pos + lastCodeLength) & masks_shift[eb];
    lastDistance = DIST_DIST[sym] + (int)extra;
    lastCodeLength += eb;
    return sym;
}

// ---------------------------------------------------------------------------------------------
// Block decoder

// Reads the dynamic header whose HLIT field starts at pos; pos ends behind the code lengths.
// False when the header runs past the input.
bool LZCOMPRESS::readDynamicHeader(const unsigned char* data, uint64_t& pos) {
    uint64_t w = peekBits(data, inputLength, pos);
    int hlit = (int)(w & 31), hdist = (int)((w >> 5) & 31), hclen = (int)((w >> 10) & 15);
    pos += 14;
    for (int s = 0; s < 19; s++) codelengths.length[s] = 0;
    for (int k = 0; k < hclen + 4; k++) {
        codelengths.length[CODELENGTHS_ORDER[k]] = (int)(peekBits(data, inputLength, pos) & 7);
        pos += 3;
    }
    ALPHABETCODELENGTHS_();
    fixedLoaded = false;

    // The first matching code in symbol order, for every 7-bit window (code-length codes have at
    // most 7 bits); no match is taken as code 18.
    int8_t lookup[128];
    for (int win = 0; win < 128; win++) lookup[win] = -1;
    for (int s = 18; s >= 0; s--) {  // lower symbols written last win
        int len = codelengths.length[s];
        if (len == 0) continue;
        for (uint32_t i = codelengths.reversed[s]; i < 128; i += 1u << len) lookup[i] = (int8_t)s;
    }

    const int needed = hlit + hdist + 258;
    int seq[320 + 140];
    int n = 0;
    const uint64_t limit = (uint64_t)inputLength * 8;
    while (n < needed) {
        if (pos > limit) return false;
        w = peekBits(data, inputLength, pos);
        int sym = lookup[w & 127];
        if (sym < 0) sym = 18;
        int len = codelengths.length[sym];
        pos += len;
        w >>= len;
        int value = 0, repeat = 1;
        if (sym < 16) {
            value = sym;
        } else if (sym == 16) {
            value = n > 0 ? seq[n - 1] : 0;
            repeat = 3 + (int)(w & 3);
            pos += 2;
        } else if (sym == 17) {
            repeat = 3 + (int)(w & 7);
            pos += 3;
        } else {
            repeat = 11 + (int)(w & 127);
            pos += 7;
        }
        for (int r = 0; r < repeat && n < (int)(sizeof seq / sizeof seq[0]); r++) seq[n++] = value;
    }
    if (pos > limit) return false;

    for (int s = 0; s < 290; s++) literal.length[s] = 0;
    for (int s = 0; s < 32; s++) distance.length[s] = 0;
    for (int k = 0; k < hlit + 257; k++) literal.length[k] = seq[k];
    for (int k = 0; k < hdist + 1; k++) distance.length[k] = seq[hlit + 257 + k];
    ALPHABETLITTERAL_();
    ALPHABETDISTANCE_();
    return true;
}

// The match of `length` bytes at d from `dist` bytes back, written as the byte-by-byte copy
// writes it, never past its end: chunks read only bytes already written when the chunk is no
// longer than dist, and a last chunk ending at the match's end rewrites bytes of the one before
// with their own values.
static inline void copyMatch(unsigned char* d, unsigned dist, unsigned length) {
    const unsigned char* s = d - dist;
    if (dist >= length && length <= 16) {
        // Apart from its source: two chunks, the second ending at the match's end (a match is at
        // least 3 bytes).
        if (length >= 8) {
            memcpy(d, s, 8);
            memcpy(d + length - 8, s + length - 8, 8);
        } else if (length >= 4) {
            memcpy(d, s, 4);
            memcpy(d + length - 4, s + length - 4, 4);
        } else if (length >= 2) {
            memcpy(d, s, 2);
            memcpy(d + length - 2, s + length - 2, 2);
        } else if (length) {
            d[0] = s[0];
        }
    } else if (dist >= 16 && length >= 16) {
        unsigned k = 0;
        for (; k + 16 <= length; k += 16) memcpy(d + k, s + k, 16);
        if (k < length) memcpy(d + length - 16, s + length - 16, 16);
    } else if (dist >= 8 && length >= 8) {
        unsigned k = 0;
        for (; k + 8 <= length; k += 8) memcpy(d + k, s + k, 8);
        if (k < length) memcpy(d + length - 8, s + length - 8, 8);
    } else if (dist >= 4 && length >= 4) {
        unsigned k = 0;
        for (; k + 4 <= length; k += 4) memcpy(d + k, s + k, 4);
        if (k < length) memcpy(d + length - 4, s + length - 4, 4);
    } else if (dist == 1) {
        memset(d, s[0], length);
    } else {
        for (unsigned k = 0; k < length; k++) d[k] = s[k];
    }
}

// copyMatch for processors with AVX-512: a match apart from its source (the most of them) and
// at most 64 bytes long is one load and one store of its bytes alone under a mask; the fast loop
// leaves 258 bytes of output after the match's start, so the 64 bytes read lie in the buffer.
__attribute__((target("bmi2,avx512f,avx512bw,avx512vl"))) static inline void copyMatchWide(unsigned char* d, unsigned dist,
                                                                                          unsigned length) {
    if (dist >= length && length <= 64) {
        const __mmask64 m = _bzhi_u64(~0ull, length);
        _mm512_mask_storeu_epi8(d, m, _mm512_maskz_loadu_epi8(m, d - dist));
    } else {
        copyMatch(d, dist, length);
    }
}

// The state the fast loop starts from and ends with: the stream, the output and its position,
// the block's tables.
struct FastRun {
    const unsigned char* data;
    uint32_t inLen;
    unsigned char* out;
    unsigned end;
    unsigned o;
    uint64_t pos;
    const uint32_t *litTable, *litSub, *distTable, *distSub, *quickLit, *quickDist;
    _LZ_Node* pool;
};
// Why the fast loop stopped: near the input's or the output's end (the careful loop goes on), at
// the block's end code, or at a distance before the output's start.
enum class FastEnd { Input, Block, Damaged };

template <bool Wide>
static inline FastEnd fastBlock(FastRun& r) {
    const unsigned char* const data = r.data;
    const uint32_t inLen = r.inLen;
    unsigned char* const out = r.out;
    const unsigned end = r.end;
    unsigned o = r.o;
    const uint64_t pos = r.pos;
    const uint32_t* const litTable = r.litTable;
    const uint32_t* const litSub = r.litSub;
    const uint32_t* const distTable = r.distTable;
    const uint32_t* const distSub = r.distSub;
    const uint32_t* const quickLit = r.quickLit;
    const uint32_t* const quickDist = r.quickDist;
    _LZ_Node* const pool = r.pool;
    bool stop = false;
    // While 8 input bytes lie at the read point and a longest match fits before the end: one
    // branchless refill a symbol or a few literals (a length, its distance and their extra bits
    // take at most 48 bits, the buffer holds at least 56 after it), no end checks. The bits are
    // the stream's own, so it decodes what the careful loop decodes.
    const unsigned char* in = data + (pos >> 3);
    const unsigned char* const inFast = data + inLen - 8;
    const uint64_t outFast = (uint64_t)end - 258;
    const uint64_t mask = (1u << LZ_FAST_BITS) - 1;
    auto load = [](const unsigned char* p) {
        uint64_t v;
        memcpy(&v, p, 8);
        return v;
    };
    uint64_t bits = load(in) >> (pos & 7);
    unsigned left = 56 - (unsigned)(pos & 7);
    in += 7;
    bool ended = false;
    // The buffer holds at least 56 bits at the top of the loop, and e is the entry of
    // its first bits (a refill adds bits only above those held).
    auto refill = [&] {
        bits |= load(in) << left;
        in += (63 - left) >> 3;
        left |= 56;
    };
    refill();
    uint32_t e = quickLit[bits & mask];
    while (in <= inFast && o <= outFast) {
        if (e & QUICK_LITERAL) {
            // Up to three entries (six literals, 30 bits) before the next refill, each
            // entry looked up before the last one's bytes are written.
            auto literal = [&] {
                const unsigned two = (e >> 24) & 1;
                const unsigned char l1 = (unsigned char)(e >> 8), l2 = (unsigned char)(e >> 16);
                bits >>= e & 0xff;
                left -= e & 0xff;
                e = quickLit[bits & mask];
                out[o] = l1;
                out[o + two] = l2;
                o += 1 + two;
            };
            literal();
            if (e & QUICK_LITERAL) {
                literal();
                if (e & QUICK_LITERAL) literal();
            }
            refill();
            continue;
        }
        unsigned length;
        if (e & QUICK_LENGTH) {
            // One shift takes the code and its extra bits, read from the bits before it.
            const uint64_t before = bits;
            bits >>= e & 0xff;
            left -= e & 0xff;
            length = ((e >> 16) & 0x1ff) + (unsigned)((before >> ((e >> 8) & 15)) & ((1u << ((e >> 12) & 15)) - 1));
        } else if (e & QUICK_END) {
            bits >>= e & 0xff;
            left -= e & 0xff;
            ended = true;
            break;
        } else {
            int sym, len, eb;
            decodeFast(bits, litTable, litSub, pool, false, sym, len, eb);
            bits >>= len;
            left -= len;
            if (sym < 256) {
                out[o++] = (unsigned char)sym;
                refill();
                e = quickLit[bits & mask];
                continue;
            }
            if (sym == 256) {
                ended = true;
                break;
            }
            length = (unsigned)LENGTH_LENGTH[sym - 257] + (unsigned)(bits & ((1u << eb) - 1));
            bits >>= eb;
            left -= eb;
        }
        const uint32_t q = quickDist[bits & mask];
        unsigned dist;
        if (!(q & QUICK_SLOW)) {
            const uint64_t before = bits;
            bits >>= q & 0xff;
            left -= q & 0xff;
            dist = ((q >> 16) & 0x7fff) + (unsigned)((before >> ((q >> 8) & 15)) & ((1u << ((q >> 12) & 15)) - 1));
        } else {
            int dsym, dlen, deb;
            decodeFast(bits, distTable, distSub, pool, true, dsym, dlen, deb);
            dist = (unsigned)DIST_DIST[dsym] + (unsigned)((bits >> dlen) & ((1u << deb) - 1));
            bits >>= dlen + deb;
            left -= dlen + deb;
        }
        if (dist > o) {  // reaches before the output buffer: damaged stream
            stop = true;
            break;
        }
        // A refill leaves all 64 buffer bits the stream's and a match takes at most 48 of them:
        // the next entry is looked up first and the refill runs while the lookup waits.
        e = quickLit[bits & mask];
        refill();
        if constexpr (Wide)
            copyMatchWide(out + o, dist, length);
        else
            copyMatch(out + o, dist, length);
        o += length;
    }
    r.o = o;
    r.pos = (uint64_t)(in - data) * 8 - left;
    return stop ? FastEnd::Damaged : ended ? FastEnd::Block : FastEnd::Input;
}

static FastEnd fastBlockPlain(FastRun& r) { return fastBlock<false>(r); }

// The same loop compiled for processors with BMI2 and AVX-512 (shifts by a register without the
// count register, matches copied by one masked store).
__attribute__((target("bmi2,avx512f,avx512bw,avx512vl"), flatten)) static FastEnd fastBlockWide(FastRun& r) {
    return fastBlock<true>(r);
}

static bool wideDecoder() {
    static const bool wide = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
    return wide;
}

unsigned LZCOMPRESS::DEFLATE_block(const char* src, char* dst, unsigned start) {
    if (unsetBound(this, "DEFLATE_block")) return 0;
    const unsigned char* data = (const unsigned char*)src;
    unsigned char* out = (unsigned char*)dst;
    const uint32_t inLen = inputLength;
    const uint64_t limit = (uint64_t)inLen * 8;  // stream bits available
    const unsigned end = expectedLength;
    unsigned o = start;
    uint64_t pos = 0;

    while (o < end) {
        if (pos + 3 > limit) break;
        uint64_t w = peekBits(data, inLen, pos);
        unsigned final = (unsigned)(w & 1), type = (unsigned)((w >> 1) & 3);
        pos += 3;

        if (type == 0 || type == 3) {
            // Stored block (type 3, reserved, is read as stored); the complement is not checked.
            pos = (pos + 7) & ~(uint64_t)7;
            uint64_t byte = pos >> 3;
            if (byte + 4 > inLen) break;
            unsigned len = (unsigned)data[byte] | ((unsigned)data[byte + 1] << 8);
            byte += 4;
            unsigned n = len < end - o ? len : end - o;
            uint64_t avail = inLen - byte;
            bool shortInput = n > avail;
            if (shortInput) n = (unsigned)avail;
            memcpy(out + o, data + byte, n);
            o += n;
            if (shortInput) break;
            pos = (byte + len) * 8;
            if (final) break;
            continue;
        }

        if (type == 2 && !readDynamicHeader(data, pos)) break;
        prepareBlockTables(type == 1);

        bool stop = false;
        // The block's tables in locals: the output's bytes could alias the members, which would
        // then be read again after every byte written.
        const uint32_t* const litTable = literalTable;
        const uint32_t* const distTable = distanceTable;
        const uint32_t* const litSub = literalSub;
        const uint32_t* const distSub = distanceSub;
        _LZ_Node* const pool = nodePool;
        const uint32_t* const quickLit = literalQuickTable;
        const uint32_t* const quickDist = distanceQuickTable;

        // The fast loop, while 16 input bytes lie at the read point and a longest match fits
        // before the end; the loop below takes the block's rest from the position reached.
        if (inLen >= 16 && (pos >> 3) + 16 <= inLen && (uint64_t)o + 258 <= end) {
            FastRun r{data, inLen, out, end, o, pos, litTable, litSub, distTable, distSub, quickLit, quickDist, pool};
            const FastEnd how = widePath && wideDecoder() ? fastBlockWide(r) : fastBlockPlain(r);
            o = r.o;
            pos = r.pos;
            if (how != FastEnd::Input) {
                LZ_Free_tree();
                if (how == FastEnd::Damaged || final) break;
                continue;
            }
        }

        // w holds `avail` stream bits, those before `wend`: the position is wend - avail, kept
        // so rather than counted per symbol. w is read again when a symbol could need more (a
        // literal/length code 15 bits, its extra bits and a distance with extra bits 33);
        // `minAvail` is the count below which the position has passed the input's end.
        unsigned avail = 0;
        uint64_t wend = pos;
        int64_t minAvail = (int64_t)wend - (int64_t)limit;
        auto refill = [&] {
            uint64_t at = wend - avail;
            w = peekBits(data, inLen, at);
            avail = 64 - (unsigned)(at & 7);
            wend = at + avail;
            minAvail = (int64_t)wend - (int64_t)limit;
        };
        for (;;) {
            if (o >= end) break;
            if ((int64_t)avail < minAvail) {
                stop = true;
                break;
            }
            if (avail < 15) refill();
            int sym, len, eb;
            decodeFast(w, litTable, litSub, pool, false, sym, len, eb);
            w >>= len;
            avail -= len;
            if (sym < 256) {
                out[o++] = (unsigned char)sym;
                continue;
            }
            if (sym == 256) break;
            if (avail < 33) refill();

            // the extra bits and the distance's code taken from one window, consumed at once
            unsigned length = (unsigned)LENGTH_LENGTH[sym - 257] + (unsigned)(w & ((1u << eb) - 1));
            w >>= eb;
            int dsym, dlen, deb;
            decodeFast(w, distTable, distSub, pool, true, dsym, dlen, deb);
            unsigned dist = (unsigned)DIST_DIST[dsym] + (unsigned)((w >> dlen) & ((1u << deb) - 1));
            w >>= dlen + deb;
            avail -= eb + dlen + deb;

            if (dist > o) {  // reaches before the output buffer: damaged stream
                stop = true;
                break;
            }
            if (length > end - o) length = end - o;
            copyMatch(out + o, dist, length);
            o += length;
        }
        pos = wend - avail;
        LZ_Free_tree();
        if (stop || final) break;
    }
    return o;
}

unsigned LZCOMPRESS::DEFLATE_zlibBlock(const char* data, char* dst, int start) {
    if (unsetBound(this, "DEFLATE_zlibBlock")) return 0;
    nodeCount = 0;
    uint32_t saved = inputLength;
    inputLength = saved >= 2 ? saved - 2 : 0;
    unsigned r = DEFLATE_block(data + 2, dst, (unsigned)start);
    inputLength = saved;
    nodeCount = 0;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Unpacking entry points

// Undoes the filter of `type` in place (types 0, 2, 3, 4) or from the decoded bytes into the
// result (type 1).
static void undoFilter(uint32_t type, unsigned char* res, uint32_t raw) {
    unsigned s = type == 2 ? 1 : type == 3 ? 4 : type == 4 ? 3 : 0;
    if (s == 0) return;
    for (uint32_t k = s; k < raw; k++) res[k] = (unsigned char)(res[k] + res[k - s]);
}

// By 16-byte groups: per group the bytes' sum and their sum weighted 16 down to 1, in runs of
// 5,552 bytes whose sums cannot overflow before the modulo (zlib's own bound).
uint32_t Adler32Wide(const unsigned char* p, size_t n)
{
    constexpr uint32_t MOD = 65521;
    uint32_t a = 1, b = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i low = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t groups = std::min<size_t>(n / 16, 5552 / 16);
        __m128i sums = zero, before = zero, weighted = zero;
        for (size_t g = 0; g < groups; g++, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), high));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), low));
        }
        auto total = [](__m128i v) {
            alignas(16) uint32_t l[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
            return (uint64_t)l[0] + l[1] + l[2] + l[3];
        };
        const uint64_t s = total(sums);
        b = (uint32_t)(((uint64_t)b + 16 * groups * (uint64_t)a + 16 * total(before) + total(weighted)) % MOD);
        a = (uint32_t)(((uint64_t)a + s) % MOD);
        n -= groups * 16;
    }
    for (; n > 0; n--) {
        a += *p++;
        b += a;
    }
    return (b % MOD) << 16 | (a % MOD);
}

bool InflateZlibChecked(const char* z, uint32_t length, char* out, uint32_t expected) {
    if (length < 6) return false;
    LZCOMPRESS* lz = new LZCOMPRESS;
    lz->expectedLength = expected;
    lz->nodeCount = 0;
    lz->inputLength = length;
    const unsigned reached = lz->DEFLATE_zlibBlock(z, out, 0);
    lz->LZ_Free_tree();
    delete lz;
    if (reached != expected) return false;
    const unsigned char* e = reinterpret_cast<const unsigned char*>(z) + length - 4;
    const uint32_t stored = (uint32_t)e[0] << 24 | (uint32_t)e[1] << 16 | (uint32_t)e[2] << 8 | e[3];
    return Adler32Wide(reinterpret_cast<const unsigned char*>(out), expected) == stored;
}

static char* unpack(const Inflate* rec, bool zlibFirst) {
    uint32_t raw = rec->rawLength;
    unsigned char* dec = (unsigned char*)calloc(raw ? raw : 1, 1);
    if (!dec) return nullptr;
    if (raw == 0) return (char*)dec;

    bool done = false;
    if (zlibFirst && rec->data && rec->packedLength >= 0) {
        uLongf destLen = raw;
        // A stream shorter than the stated length is refused as a damaged one is.
        done = uncompress(dec, &destLen, (const Bytef*)rec->data, (uLong)rec->packedLength + 2) == Z_OK &&
               destLen == raw;
        if (!done) memset(dec, 0, raw);
    }
    if (!done && rec->data && rec->packedLength > 0) {
        // What zlib refused is taken only when it is what the stream says it is: the stated
        // length, and the Adler-32 the stream ends with. Without this a damaged frame came back
        // as other bytes and was written out as good.
        if (zlibFirst) {
            if (!InflateZlibChecked(rec->data, (uint32_t)rec->packedLength + 2, (char*)dec, raw)) {
                free(dec);
                return nullptr;
            }
        } else {
            LZCOMPRESS* lz = new LZCOMPRESS;
            lz->expectedLength = raw;
            lz->nodeCount = 0;
            lz->inputLength = (uint32_t)rec->packedLength;
            lz->DEFLATE_block(rec->data, (char*)dec, 0);
            lz->LZ_Free_tree();
            delete lz;
        }
    } else if (!done && zlibFirst) {
        free(dec);
        return nullptr;
    }

    if (rec->type == 1) {
        // Even bytes were packed first, odd bytes behind them; an odd last byte follows both.
        unsigned char* res = (unsigned char*)malloc(raw);
        if (!res) {
            free(dec);
            return nullptr;
        }
        uint32_t h = raw / 2;
        for (uint32_t k = 0; k < h; k++) {
            res[2 * k] = dec[k];
            res[2 * k + 1] = dec[h + k];
        }
        if (raw & 1) res[raw - 1] = dec[raw - 1];
        for (uint32_t k = 2; k < raw; k++) res[k] = (unsigned char)(res[k] + res[k - 2]);
        free(dec);
        return (char*)res;
    }
    undoFilter(rec->type, dec, raw);
    return (char*)dec;
}

char* DeflateDatas(const Inflate* rec) { return unpack(rec, false); }

char* DeflateDatasZLIB(const Inflate* rec) { return unpack(rec, true); }

// ---------------------------------------------------------------------------------------------
// Huffman block coder

// Adds a field of at most 17 bits at bit position pos of a zeroed buffer.
static inline void putBits(unsigned char* out, unsigned pos, uint32_t value) {
    uint32_t w;
    memcpy(&w, out + (pos >> 3), 4);
    w |= (value << (pos & 7)) & 0xffffff;
    memcpy(out + (pos >> 3), &w, 4);
}

void LZCOMPRESS::ALPHABETLITTERAL_encode() { canonicalCodes(literal, 286); }
void LZCOMPRESS::ALPHABETDISTANCE_encode() { canonicalCodes(distance, 30); }
void LZCOMPRESS::ALPHABETCODELENGTHS_encode() { canonicalCodes(codelengths, 19); }
void LZCOMPRESS::ALPHABETLITTERAL_encode_fixed() { fixedLiteralLengths(literal); }
void LZCOMPRESS::ALPHABETDISTANCE_encode_fixed() { fixedDistanceLengths(distance); }

void LZCOMPRESS::PrepareCodeLengths() {
    memset(lengthCounts, 0, sizeof lengthCounts);
    memset(bestCounts, 0, sizeof bestCounts);
}

// Cost of the distribution in lengthCounts[1..lengths] given to the sorted records in order:
// the sum of code length x weight. weightSums holds the prefix sums of the records' weights.
unsigned LZCOMPRESS::CalculeGAIN(int lengths, const repetition*) {
    unsigned cost = 0;
    int at = 0;
    for (int l = 1; l <= lengths; l++) {
        int n = lengthCounts[l];
        cost += (unsigned)l * (weightSums[at + n] - weightSums[at]);
        at += n;
    }
    return cost;
}

void LZCOMPRESS::RetiensCodeLengths(unsigned cost, int lengths) {
    for (int l = 0; l < 500; l++) bestCounts[l] = l <= lengths ? lengthCounts[l] : 0;
    bestCost = cost;
}

int LZCOMPRESS::StockeCodeLengths(int lengths) {
    int at = 0;
    for (int l = 1; l <= lengths && l < 500; l++)
        for (int k = 0; k < bestCounts[l]; k++) symbols[at++].codeLength = l;
    return at;
}

void LZCOMPRESS::recursCodelengths2(int symbolsLeft, int length, int free, repetition* records) {
    const int started = length;
    for (;;) {
        if (length > searchLimit) return;
        if (free >= symbolsLeft) {
            lengthCounts[length] = symbolsLeft;
            unsigned cost = CalculeGAIN(length, records);
            if (cost < bestCost) RetiensCodeLengths(cost, length);
            lengthCounts[length] = 0;
            return;
        }
        if (started <= 6) {
            for (int j = 0; j <= free - 2; j++) {
                lengthCounts[length] = j;
                recursCodelengths2(symbolsLeft - j, length + 1, 2 * (free - j), records);
            }
            lengthCounts[length] = 0;
            return;
        }
        int half = free / 2;
        lengthCounts[length] = half;
        symbolsLeft -= half;
        free = 2 * (free - half);
        length++;
    }
}

int LZCOMPRESS::nbrerepetitionsids(const repetition* records, int i) {
    int n = 1;
    while (i - n >= 0 && records[i - n].count == records[i].count) n++;
    return n;
}

int LZCOMPRESS::n_rdifferentzero(const repetition* records, int i) {
    while (i >= 0 && records[i].count == 0) i--;
    return i;
}

// Gives the `count` sorted records code lengths by the search, at most `limit` bits, and makes
// the code complete: standard inflaters refuse a literal/length or code-length code that leaves
// codes unused, so while the Kraft sum falls short the most frequent record of the longest
// length is shortened by one bit (the shortfall is always a multiple of that record's share).
void LZCOMPRESS::searchLengths(repetition* sorted, int count, int limit) {
    int nonzero = 0;
    while (nonzero < count && sorted[nonzero].count != 0) nonzero++;
    for (int k = 0; k < count; k++) sorted[k].codeLength = 0;
    if (nonzero == 0) return;
    if (nonzero == 1) {
        sorted[0].codeLength = 1;
        return;
    }
    weightSums[0] = 0;
    for (int k = 0; k < nonzero; k++) weightSums[k + 1] = weightSums[k] + sorted[k].weight;
    memcpy(symbols, sorted, sizeof(repetition) * count);
    PrepareCodeLengths();
    bestCost = 0xffffffffu;
    searchLimit = limit;
    recursCodelengths2(nonzero, 1, 2, symbols);
    StockeCodeLengths(limit);
    for (int k = 0; k < nonzero; k++) sorted[k].codeLength = symbols[k].codeLength;

    for (;;) {
        uint32_t kraft = 0;
        int longest = 0;
        for (int k = 0; k < nonzero; k++) {
            kraft += 1u << (15 - sorted[k].codeLength);
            if (sorted[k].codeLength > longest) longest = sorted[k].codeLength;
        }
        if (kraft >= (1u << 15) || longest <= 1) break;
        for (int k = 0; k < nonzero; k++)
            if (sorted[k].codeLength == longest) {
                sorted[k].codeLength--;
                break;
            }
    }
}

// Sorts by decreasing count: position i takes every later larger count in turn.
static void sortRecords(repetition* r, int n) {
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++)
            if (r[j].count > r[i].count) {
                repetition t = r[i];
                r[i] = r[j];
                r[j] = t;
            }
}

unsigned LZCOMPRESS::CodageHuffman(const unsigned* items, unsigned first, unsigned count, char* outc,
                                   unsigned pos, unsigned final) {
    unsigned char* out = (unsigned char*)outc;
    fixedLoaded = false;
    repetition lit[286], dst[30];
    for (int s = 0; s < 286; s++) lit[s] = {0, 0, s, 0};
    for (int s = 0; s < 30; s++) dst[s] = {0, 0, s, 0};
    unsigned at = first;
    for (unsigned c = 0; c < count; c++) {
        unsigned sym = items[at];
        lit[sym].count++;
        if (sym < 256) {
            at += 1;
        } else {
            dst[items[at + 1]].count++;
            at += 4;
        }
    }
    lit[256].count = 1;
    sortRecords(lit, 286);
    sortRecords(dst, 30);
    for (int s = 0; s < 286; s++) lit[s].weight = lit[s].count;
    for (int s = 0; s < 30; s++) dst[s].weight = dst[s].count;

    dynamicBlock = quickMode == 0 && dst[0].count > 0;
    if (!dynamicBlock) {
        ALPHABETLITTERAL_encode_fixed();
        ALPHABETDISTANCE_encode_fixed();
        putBits(out, pos, final & 1);
        putBits(out, pos + 1, 1);
        pos += 3;
    } else {
        searchLengths(lit, 286, 15);
        searchLengths(dst, 30, 15);
        for (int s = 0; s < 290; s++) literal.length[s] = 0;
        for (int s = 0; s < 32; s++) distance.length[s] = 0;
        for (int s = 0; s < 286; s++) literal.length[lit[s].symbolIndex] = lit[s].codeLength;
        for (int s = 0; s < 30; s++) distance.length[dst[s].symbolIndex] = dst[s].codeLength;

        // Run coding of the 286 + 30 code lengths as one sequence.
        int L[316];
        for (int s = 0; s < 286; s++) L[s] = literal.length[s];
        for (int s = 0; s < 30; s++) L[286 + s] = distance.length[s];
        int rc[316][2];  // code, repeat
        int nrc = 0;
        for (int i = 0; i < 316;) {
            int v = L[i];
            if (v != 0) {
                if (i == 0) {
                    rc[nrc][0] = v, rc[nrc++][1] = 0;
                    i++;
                    continue;
                }
                int J = 1;
                while (i + J < 316 && L[i + J] == v && J < 6) J++;
                if (v == L[i - 1]) {
                    if (J >= 3) {
                        rc[nrc][0] = 16, rc[nrc++][1] = J;
                        i += J;
                    } else {
                        rc[nrc][0] = v, rc[nrc++][1] = 0;
                        i++;
                    }
                } else {
                    rc[nrc][0] = v, rc[nrc++][1] = 0;
                    if (J >= 4) {
                        rc[nrc][0] = 16, rc[nrc++][1] = J - 1;
                        i += J;
                    } else {
                        i++;
                    }
                }
            } else {
                int J = 1;
                while (i + J < 316 && L[i + J] == 0 && J < 138) J++;
                if (J <= 2) {
                    rc[nrc][0] = 0, rc[nrc++][1] = 0;
                    i++;
                } else {
                    rc[nrc][0] = J <= 10 ? 17 : 18, rc[nrc++][1] = J;
                    i += J;
                }
            }
        }
        int hdist = 29;
        if (nrc > 0 && (rc[nrc - 1][0] == 17 || rc[nrc - 1][0] == 18)) {
            hdist = 29 - rc[nrc - 1][1];
            nrc--;
        }

        repetition cl[19];
        for (int s = 0; s < 19; s++) cl[s] = {0, 0, s, 0};
        for (int k = 0; k < nrc; k++) cl[rc[k][0]].count++;
        for (int i = 0; i < 19; i++)
            for (int j = 0; j < 19; j++)
                if (cl[j].count < cl[i].count) {
                    repetition t = cl[i];
                    cl[i] = cl[j];
                    cl[j] = t;
                }
        for (int s = 0; s < 19; s++) cl[s].weight = cl[s].count;
        // The header field holds 3 bits: code-length codes are searched up to 7 bits.
        searchLengths(cl, 19, 7);
        for (int s = 0; s < 19; s++) codelengths.length[s] = 0;
        for (int s = 0; s < 19; s++) codelengths.length[cl[s].symbolIndex] = cl[s].codeLength;
        if (cl[1].count == 0) {
            // A single code-length code would be an incomplete code: pair it with another.
            int other = cl[0].symbolIndex == 0 ? 1 : 0;
            codelengths.length[other] = 1;
        }

        ALPHABETLITTERAL_encode();
        ALPHABETDISTANCE_encode();
        ALPHABETCODELENGTHS_encode();

        int hclen = 0;
        for (int k = 0; k < 19; k++)
            if (codelengths.length[CODELENGTHS_ORDER[k]] != 0) hclen = k + 1;
        hclen = hclen < 4 ? 0 : hclen - 4;

        putBits(out, pos, final & 1);
        putBits(out, pos + 1, 2);
        putBits(out, pos + 3, 29);
        putBits(out, pos + 8, (uint32_t)hdist);
        putBits(out, pos + 13, (uint32_t)hclen);
        pos += 17;
        for (int k = 0; k < hclen + 4; k++) {
            putBits(out, pos, (uint32_t)codelengths.length[CODELENGTHS_ORDER[k]] & 7);
            pos += 3;
        }
        for (int k = 0; k < nrc; k++) {
            int c = rc[k][0];
            putBits(out, pos, codelengths.reversed[c]);
            pos += codelengths.length[c];
            if (c == 16) {
                putBits(out, pos, (uint32_t)(rc[k][1] - 3));
                pos += 2;
            } else if (c == 17) {
                putBits(out, pos, (uint32_t)(rc[k][1] - 3));
                pos += 3;
            } else if (c == 18) {
                putBits(out, pos, (uint32_t)(rc[k][1] - 11));
                pos += 7;
            }
        }
    }

    at = first;
    for (unsigned c = 0; c < count; c++) {
        unsigned sym = items[at];
        putBits(out, pos, literal.reversed[sym]);
        pos += literal.length[sym];
        if (sym < 256) {
            at += 1;
            continue;
        }
        int eb = LENGTH_EXTRABITS[sym - 257];
        if (eb) putBits(out, pos, items[at + 2]);
        pos += eb;
        unsigned d = items[at + 1];
        putBits(out, pos, distance.reversed[d]);
        pos += distance.length[d];
        int deb = DIST_EXTRABITS[d];
        if (deb) putBits(out, pos, items[at + 3]);
        pos += deb;
        at += 4;
    }
    putBits(out, pos, literal.reversed[256]);
    pos += literal.length[256];
    return pos;
}

// ---------------------------------------------------------------------------------------------
// LZ77 parse

unsigned LZCOMPRESS::CodeLength(unsigned length) {
    unsigned c = 0;
    while (c < 28 && (unsigned)LENGTH_LENGTH[c + 1] <= length) c++;
    return 257 + c;
}

unsigned LZCOMPRESS::CodeDistance(unsigned distance) {
    unsigned d = 0;
    while (d < 29 && (unsigned)DIST_DIST[d + 1] <= distance) d++;
    return d;
}

char* LZCOMPRESS::LZ77_Huffman(const char* data, unsigned len) {
    quickMode = 0;
    return LZ77_Huffman0((const unsigned char*)data, len, 12, 8192);
}

char* LZCOMPRESS::QuickLZ77_Huffman(const char* data, unsigned len) {
    quickMode = 1;
    return LZ77_Huffman0((const unsigned char*)data, len, 2, 256);
}

// The match search visits, nearest first, the earlier positions whose three bytes equal those at
// p. They are found through hash chains instead of a scan of the whole window; the candidates,
// their order and so the matches are those of the scan.
static const int CHAIN_BITS = 15;  // chain slots: at least the largest window
static const int HASH_BITS = 16;

static inline uint32_t trigramKey(const unsigned char* p) { return p[0] * 65536u + p[2] * 256u + p[1]; }
static inline uint32_t trigramHash(const unsigned char* p) {
    return ((p[0] << 16 | p[1] << 8 | p[2]) * 2654435761u) >> (32 - HASH_BITS);
}

char* LZCOMPRESS::LZ77_Huffman0(const unsigned char* data, unsigned len, int n, int window) {
    unsigned char* presence = (unsigned char*)calloc(1 << 21, 1);
    unsigned* items = (unsigned*)malloc(8192 * sizeof(unsigned));
    // Four times the input as the system sizes it, plus room for one more block header (at most
    // about 700 bytes) and the 32-bit field writes, so that short inputs fit as well.
    unsigned char* out = (unsigned char*)calloc((size_t)len * 4 + 4096, 1);
    int32_t* head = (int32_t*)malloc(sizeof(int32_t) << HASH_BITS);
    int32_t* chain = (int32_t*)malloc(sizeof(int32_t) << CHAIN_BITS);
    for (int k = 0; k < (1 << HASH_BITS); k++) head[k] = -1;
    const unsigned chainMask = (1u << CHAIN_BITS) - 1;

    unsigned pos = 0;       // bit position in out
    unsigned nitems = 0;    // items of the current block
    unsigned nentries = 0;  // their entries
    unsigned inserted = 0;  // positions below this are in the chains
    auto insertUpTo = [&](unsigned p) {
        for (; inserted < p; inserted++) {
            if (inserted + 2 >= len) continue;
            uint32_t h = trigramHash(data + inserted);
            chain[inserted & chainMask] = head[h];
            head[h] = (int32_t)inserted;
        }
    };
    auto mark = [&](unsigned p) {
        uint32_t key = trigramKey(data + p);
        presence[key >> 3] |= (unsigned char)(1u << (key & 7));
    };
    auto flush = [&]() {
        if (nitems == 0) return;
        pos = CodageHuffman(items, 0, nitems, (char*)out, pos, 0);
        nitems = 0;
        nentries = 0;
    };

    unsigned p = 0;
    while (p < len) {
        bool literalHere = true;
        if (p >= 5 && p + 3 < len) {
            uint32_t key = trigramKey(data + p);
            if (!(presence[key >> 3] & (1u << (key & 7)))) {
                presence[key >> 3] |= (unsigned char)(1u << (key & 7));
            } else {
                insertUpTo(p);
                const long windowStart = p > (unsigned)window ? (long)p - window : 0;
                const unsigned maxLen = len - 1 - p < 257 ? len - 1 - p : 257;
                unsigned best = 0, bestK = 0;
                int improvements = 0;
                for (long k = head[trigramHash(data + p)]; k > windowStart; k = chain[k & chainMask]) {
                    const unsigned char* a = data + k;
                    const unsigned char* b = data + p;
                    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) continue;
                    unsigned L = 3;
                    while (L < maxLen && a[L] == b[L]) L++;
                    if (L > best) {
                        best = L;
                        bestK = (unsigned)k;
                        if (++improvements >= n || best == maxLen) break;
                    }
                }
                if (best >= 3) {
                    unsigned D = p - bestK;
                    mark(p + best - 3);
                    mark(p + best - 2);
                    unsigned ls = CodeLength(best), dc = CodeDistance(D);
                    items[nentries++] = ls;
                    items[nentries++] = dc;
                    items[nentries++] = best - (unsigned)LENGTH_LENGTH[ls - 257];
                    items[nentries++] = D - (unsigned)DIST_DIST[dc];
                    nitems++;
                    p += best;
                    literalHere = false;
                }
            }
        } else if (p < 5 && p + 3 < len) {
            mark(p);
        }
        if (literalHere) {
            items[nentries++] = data[p];
            nitems++;
            p++;
        }
        if (nitems == 1024) flush();
    }
    flush();
    packedLength = (int32_t)(pos / 8 + 1);

    free(presence);
    free(items);
    free(head);
    free(chain);
    return (char*)out;
}

// ---------------------------------------------------------------------------------------------
// Packers

static Inflate* newRecord(uint32_t type, int32_t packed, uint32_t raw, char* data) {
    Inflate* r = (Inflate*)malloc(sizeof(Inflate));
    r->type = type;
    r->packedLength = packed;
    r->rawLength = raw;
    r->data = data;
    return r;
}

// Delta over `stride` bytes, then the own encoder on the shared instance.
static Inflate* packFiltered(const char* data, unsigned len, unsigned stride, uint32_t type, bool quick) {
    const unsigned char* in = (const unsigned char*)data;
    unsigned char* f = (unsigned char*)malloc(len ? len : 1);
    for (unsigned k = 0; k < len; k++) f[k] = k < stride ? in[k] : (unsigned char)(in[k] - in[k - stride]);
    LZCOMPRESS& lz = TheClassForCompatibility;
    char* out = quick ? lz.QuickLZ77_Huffman((const char*)f, len) : lz.LZ77_Huffman((const char*)f, len);
    free(f);
    return newRecord(type, lz.packedLength, len, out);
}

Inflate* InflateSub(const char* data, unsigned len) { return packFiltered(data, len, 1, 2, true); }
Inflate* InflateSub4(const char* data, unsigned len) { return packFiltered(data, len, 4, 3, false); }
Inflate* InflateSub3(const char* data, unsigned len) { return packFiltered(data, len, 3, 4, false); }

Inflate* InflateWav(const char* data, unsigned len) {
    const unsigned char* in = (const unsigned char*)data;
    unsigned char* d = (unsigned char*)malloc(len ? len : 1);
    unsigned char* f = (unsigned char*)malloc(len ? len : 1);
    for (unsigned k = 0; k < len; k++) d[k] = k < 2 ? in[k] : (unsigned char)(in[k] - in[k - 2]);
    unsigned h = len / 2;
    for (unsigned k = 0; k < h; k++) {
        f[k] = d[2 * k];
        f[h + k] = d[2 * k + 1];
    }
    if (len & 1) f[len - 1] = d[len - 1];  // an odd last byte is carried behind the two halves
    free(d);
    LZCOMPRESS& lz = TheClassForCompatibility;
    char* out = lz.LZ77_Huffman((const char*)f, len);
    free(f);
    return newRecord(1, lz.packedLength, len, out);
}

static Inflate* packZlib(const char* data, unsigned len, int level) {
    uLong room = (uLong)(unsigned)((float)len * 1.5f);
    uLong bound = compressBound(len);
    if (room < bound) room = bound;
    unsigned char* buf = (unsigned char*)malloc(room);
    uLongf outLen = room;
    if (level < 0)
        ::compress(buf, &outLen, (const Bytef*)data, len);
    else
        compress2(buf, &outLen, (const Bytef*)data, len, level);
    int32_t packed = outLen >= 2 ? (int32_t)outLen - 2 : 0;
    char* d = (char*)malloc(packed > 0 ? packed : 1);
    if (packed > 0) memcpy(d, buf + 2, packed);
    free(buf);
    return newRecord(0, packed, len, d);
}

Inflate* InflateNormal(const char* data, unsigned len) { return packZlib(data, len, -1); }
Inflate* InflateQuick(const char* data, unsigned len) { return packZlib(data, len, 1); }

Inflate* InflateDatas(const char* data, unsigned len, char kind) {
    if (kind == 1) return InflateWav(data, len);
    if (kind == 0) return InflateNormal(data, len);
    return nullptr;
}
