// The system's own DEFLATE codec (RFC 1951) and the packing helpers built on it and on zlib.
//
// Names with Inflate pack, names with Deflate unpack. Streams of the own encoder are raw
// DEFLATE blocks of 1024 items, none marked final and without checksum: the decoder stops at the
// record's raw length. zlib-made records (InflateNormal, InflateQuick) hold zlib's output less its
// two-byte header.
#pragma once

#include <cstdint>

// One packed buffer. The packers allocate the record (malloc) and its data; the caller frees both.
struct Inflate {
    uint32_t type;         // filter applied before packing: 0 none, 1 sound samples, 2 byte delta,
                           // 3 delta over 4-byte groups, 4 delta over 3-byte groups
    int32_t packedLength;  // bytes at data
    uint32_t rawLength;    // bytes before packing
    char* data;
};

// One node of a decoding tree.
struct _LZ_Node {
    int32_t symbol;   // symbol a walk ending here yields
    uint32_t code;    // its code, bits reversed (stream order)
    int32_t length;   // bits consumed when a walk ends here
    _LZ_Node* child0;
    _LZ_Node* child1;
};

// One symbol's record while a block is coded.
struct repetition {
    uint32_t count;
    int32_t codeLength;
    int32_t symbolIndex;
    uint32_t weight;  // copy of count made after sorting
};

extern const int LENGTH_EXTRABITS[29];
extern const int LENGTH_LENGTH[30];  // one more entry (259) after the base 258 of code 285
extern const int DIST_EXTRABITS[30];
extern const int DIST_DIST[31];      // one more entry (32769) closing the last range
extern const uint32_t masks_shift[32];
extern const uint32_t masks_pow[32];
extern const int CODELENGTHS_ORDER[19];

constexpr int LZ_NODE_POOL = 32768;
constexpr int LZ_FAST_BITS = 10;  // bits resolved by one lookup of the decoding tables

// One alphabet: per symbol the code length, the canonical code and the reversed code.
struct LZAlphabet {
    int32_t length[290];
    uint32_t code[290];
    uint32_t reversed[290];
};

class LZCOMPRESS {
public:
    uint8_t quickMode = 0;
    _LZ_Node* nodePool = nullptr;
    int32_t nodeCount = 0;
    _LZ_Node* literalRoot = nullptr;
    _LZ_Node* distanceRoot = nullptr;
    uint32_t expectedLength = 0;
    // Bytes readable at the stream given to DEFLATE_block and the per-symbol decoders; stream bits
    // past them read as 0 and decoding stops once a block needs them. Set it with expectedLength:
    // while it is LZ_UNSET the decoders decode nothing and say so on stderr.
    static constexpr uint32_t LZ_UNSET = 0xffffffffu;
    uint32_t inputLength = LZ_UNSET;
    // The block decoder's fast loop runs compiled for BMI2 and AVX-512 where the processor has
    // them; false runs its portable form, which decodes the same bytes.
    bool widePath = true;

    // Encoder state.
    int32_t packedLength = 0;
    repetition symbols[286];
    uint32_t bestCost = 0;
    int32_t dynamicBlock = 0;
    int32_t lengthCounts[500];
    int32_t bestCounts[500];
    int32_t searchLimit = 15;  // longest code length the search may give

    int32_t lastCodeLength = 0;
    int32_t lastDistance = 0;
    int32_t lastLength = 0;

    LZAlphabet literal;      // 286 used
    LZAlphabet distance;     // 30 used
    LZAlphabet codelengths;  // 19 used

    LZCOMPRESS();
    ~LZCOMPRESS();
    LZCOMPRESS(const LZCOMPRESS&) = delete;
    LZCOMPRESS& operator=(const LZCOMPRESS&) = delete;

    // Decoding trees.
    void LZ_Init(_LZ_Node** root) { *root = nullptr; }
    _LZ_Node* NewNode();
    void LZ_TreeAdd(_LZ_Node** root, int symbol, unsigned code, int length);
    int LZ_GetValue(_LZ_Node** root, unsigned bits);
    int LZ_GetValue_D(_LZ_Node** root, unsigned bits);
    void LZ_Init_Tab_Nodes() { nodeCount = 0; }
    void LZ_Free_Tab_Nodes() { nodeCount = 0; }
    void LZ_Free_tree();
    void LZ_Init_tree();

    // Canonical codes from the code lengths (RFC 1951 3.2.2) and the fixed codes (3.2.6).
    void ALPHABETCODELENGTHS_();
    void ALPHABETLITTERAL_();
    void ALPHABETDISTANCE_();
    void ALPHABETLITTERAL_fixed();
    void ALPHABETDISTANCE_fixed();

    // Per-symbol decoders at bit position pos of data (bounded by inputLength; with it unset they
    // return what they return for no symbol: -1 for code lengths, 0 for the others).
    int decodeCODELENGTHS(const char* data, int pos);
    int decodeLITTERAL_LENGTH(const char* data, int pos);
    int decodeDISTANCE(const char* data, int pos);

    // Decodes the stream at data into dst from output position start until the position reaches
    // expectedLength or a final block ends; returns the position reached. A stream that runs out
    // of input or copies from before dst stops there. With inputLength unset, returns 0.
    unsigned DEFLATE_block(const char* data, char* dst, unsigned start);
    // The same behind a two-byte zlib header (inputLength counts the header).
    unsigned DEFLATE_zlibBlock(const char* data, char* dst, int start);

    // Encoder: LZ77 parse and Huffman blocks.
    char* LZ77_Huffman(const char* data, unsigned len);
    char* QuickLZ77_Huffman(const char* data, unsigned len);
    char* LZ77_Huffman0(const unsigned char* data, unsigned len, int n, int window);
    static unsigned CodeLength(unsigned length);
    static unsigned CodeDistance(unsigned distance);

    unsigned CodageHuffman(const unsigned* items, unsigned first, unsigned count, char* out,
                           unsigned pos, unsigned final);
    void recursCodelengths2(int symbolsLeft, int length, int free, repetition* records);
    void PrepareCodeLengths();
    unsigned CalculeGAIN(int lengths, const repetition* records);
    void RetiensCodeLengths(unsigned cost, int lengths);
    int StockeCodeLengths(int lengths);
    static int nbrerepetitionsids(const repetition* records, int i);
    static int n_rdifferentzero(const repetition* records, int i);
    void ALPHABETLITTERAL_encode();
    void ALPHABETDISTANCE_encode();
    void ALPHABETCODELENGTHS_encode();
    void ALPHABETLITTERAL_encode_fixed();
    void ALPHABETDISTANCE_encode_fixed();

private:
    // One-lookup decoding tables built from the trees (see buildFastTable).
    uint32_t literalFast[1 << LZ_FAST_BITS];
    uint32_t distanceFast[1 << LZ_FAST_BITS];
    const uint32_t* literalTable = literalFast;  // the tables of the block being decoded
    const uint32_t* distanceTable = distanceFast;
    bool fixedLoaded = false;  // the alphabets hold the fixed codes of the shared tables
    uint32_t literalSub[286 << (15 - LZ_FAST_BITS)];  // second level for codes above LZ_FAST_BITS
    uint32_t distanceSub[30 << (15 - LZ_FAST_BITS)];
    // The same codes as the decoder's fast loop reads them: literals in pairs, lengths and
    // distances with their base values, the rest marked for the tables above.
    uint32_t literalQuick[1 << LZ_FAST_BITS];
    uint32_t distanceQuick[1 << LZ_FAST_BITS];
    const uint32_t* literalQuickTable = literalQuick;
    const uint32_t* distanceQuickTable = distanceQuick;
    uint32_t weightSums[287];  // prefix sums of the sorted weights, for CalculeGAIN
    void buildFastTable(uint32_t* table, _LZ_Node* root, bool dist);

public:
    // Fills the two one-lookup tables from the current trees.
    void buildFastTableFrom(uint32_t* literalTable, uint32_t* distanceTable);

private:
    void fillFast(uint32_t* table, _LZ_Node* node, int depth, unsigned prefix, bool dist);
    static bool buildDirectTable(const LZAlphabet& a, int count, uint32_t* table, uint32_t* sub, bool dist, uint32_t* quick);
    void prepareBlockTables(bool fixed);
    bool readDynamicHeader(const unsigned char* data, uint64_t& pos);
    void searchLengths(repetition* sorted, int count, int limit);
};

// Shared instance of the packers and of the "zzz" script reader; one user at a time.
extern LZCOMPRESS TheClassForCompatibility;

// Unpackers: a new buffer (malloc) of rec->rawLength bytes, null when it cannot be allocated.
// DeflateDatas: bytes a damaged stream did not produce are 0 (its streams carry no check value).
char* DeflateDatas(const Inflate* rec);
// rec->data holds the two zlib header bytes and then packedLength packed bytes: a zlib stream,
// unpacked by zlib or, when zlib refuses it, by the own decoder. Null too when neither gives the
// raw length of bytes whose Adler-32 is the one the stream ends with: the frame is damaged.
char* DeflateDatasZLIB(const Inflate* rec);
// The zlib stream of `length` bytes at z (its two header bytes first, its Adler-32 last), decoded
// by the own decoder into the `expected` bytes at out: true when it gives exactly that many bytes
// and they have the Adler-32 the stream ends with. The header's bytes are not checked.
bool InflateZlibChecked(const char* z, uint32_t length, char* out, uint32_t expected);
// The Adler-32 of n bytes (zlib's adler32 from 1), about four times as fast.
uint32_t Adler32Wide(const unsigned char* p, size_t n);

// Packers.
Inflate* InflateNormal(const char* data, unsigned len);
Inflate* InflateQuick(const char* data, unsigned len);
Inflate* InflateWav(const char* data, unsigned len);
Inflate* InflateSub(const char* data, unsigned len);
Inflate* InflateSub4(const char* data, unsigned len);
Inflate* InflateSub3(const char* data, unsigned len);
// kind 1: InflateWav; kind 0: InflateNormal; other kinds: null.
Inflate* InflateDatas(const char* data, unsigned len, char kind);
