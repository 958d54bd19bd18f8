// The CPU interpreter of compiled vertex programs: operand parsing, instruction binding, the 28
// operations and the run over a batch of vertices.
#include "shader/emulated.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Runs small vertex programs on the processor, one vertex after another. Add turns each
// instruction's operand text into pointers to registers, constants or matrices and picks a handler
// from EVP_func; Exec loads a vertex into the input registers, calls the handlers in order and
// copies the output registers to the output arrays. The calls go Init, Set for vector constants,
// Add, then Exec, because Add looks at which constants are set and Init forgets both flags and
// program. The three variables here carry the result of CSVP_GetIdentifier to its caller, one set
// for each thread.
thread_local int CSVP_id = 0, CSVP_number = 0, CSVP_modifier = 15;

// The names stand in the same order as the handler pairs of EVP_func, so a new operation needs its
// place in both tables.
const char* const op_str[EVP_OPCODES] = {
    "MOV",  "ADD",  "SUB",  "MUL", "RCP", "RSQ",  "SGE",   "SLT",     "M4X4", "M3X3",
    "CROSS", "MAX", "MIN",  "DP3", "SIN", "COS",  "TAN",   "ASIN",    "ACOS", "ATAN",
    "EXP",  "LOG",  "TGT",  "FLOOR", "LIT", "PLANE", "EQPLANE", "ABS"};

// A negative zero or a value that is not a number fails the test and comes back unchanged.
float ff_abs(float x) { return x < 0 ? -x : x; }

namespace {

// Register ids of v0 to v9.
const int V_IDS[10] = {3, 17, 18, 4, 20, 5, 6, 7, 8, 9};

// Reads leading digits; ok tells that there was at least one, not that the text ended after them.
int decimal(const char* s, bool* ok) {
    *ok = *s >= '0' && *s <= '9';
    int n = 0;
    while (*s >= '0' && *s <= '9') {
        // Further digits are passed over once n reaches six places, so long input cannot overflow:
        // "1234567" gives 123456.
        if (n < 100000) n = n * 10 + (*s - '0');
        s++;
    }
    return n;
}

// A source with selector: a mask of exactly one component spreads it; any other mask takes the
// register as it is.
CVector4 select(const CVector4& r, int mask) {
    // The mask bits are 1 for x, 2 for y, 4 for z and 8 for w.
    switch (mask) {
    case 1: return {r.x, r.x, r.x, r.x};
    case 2: return {r.y, r.y, r.y, r.y};
    case 4: return {r.z, r.z, r.z, r.z};
    case 8: return {r.w, r.w, r.w, r.w};
    default: return r;
    }
}

// Components outside the mask keep what the destination held before. With mask 5, x and z are
// written while y and w stay.
void store(CS_Code* c, const CVector4& v, bool whole) {
    CVector4* d = c->dst;
    if (whole || c->write_mask == 15) {
        *d = v;
        return;
    }
    if (c->write_mask & 1) d->x = v.x;
    if (c->write_mask & 2) d->y = v.y;
    if (c->write_mask & 4) d->z = v.z;
    if (c->write_mask & 8) d->w = v.w;
}

CVector4 splat(float f) { return {f, f, f, f}; }

// The scalar source of the trigonometric operations: a.x for a full mask, else the last of x, y,
// z, w that the mask names.
float scalar_source(CS_Code* c) {
    const CVector4& a = *c->src1;
    int m = c->src1_select;
    // The full mask has to be tested first, since it also contains bit 8 and would otherwise
    // return w. A mask of 5 (x and z) gives z.
    if (m == 15) return a.x;
    if (m & 8) return a.w;
    if (m & 4) return a.z;
    if (m & 2) return a.y;
    if (m & 1) return a.x;
    return a.x;  // no component named: x (the result of such an operand is otherwise undefined)
}

float rsq(float x) {
    // One Newton-Raphson step on an approximate reciprocal square root, as the processor's
    // estimate does; 0 gives a value that is not a number.
    x = std::fabs(x);
    float y0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    // For x = 4 and an estimate of 0.5 this is -0.25 * (1 - 3) = 0.5. The sign of the input was
    // dropped above, so -4 gives the same.
    return -0.5f * y0 * (x * y0 * y0 - 3.0f);
}

CVector4 compute(CS_Code* c) {
    // src1 must be set, which Add guarantees; a missing src2 counts as zeros. The cases that use a
    // and b honour the source selectors, while those that use pa and pb read the whole registers
    // and ignore them.
    const CVector4& ra = *c->src1;
    CVector4 a = select(ra, c->src1_select);
    CVector4 b = c->src2 ? select(*c->src2, c->src2_select) : CVector4{0, 0, 0, 0};
    const CVector4& pa = ra;
    const CVector4 pb = c->src2 ? *c->src2 : CVector4{0, 0, 0, 0};
    switch (c->opcode) {
    case EVP_MOV: return a;
    case EVP_ADD: return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    case EVP_SUB: return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    case EVP_MUL: return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    // The one-component operations read w, or the component a one-letter selection names.
    case EVP_RCP: return splat(1.0f / a.w);
    case EVP_RSQ: return splat(rsq(a.w));
    case EVP_SGE: return {pa.x >= pb.x ? 1.0f : 0.0f, pa.y >= pb.y ? 1.0f : 0.0f, pa.z >= pb.z ? 1.0f : 0.0f, pa.w >= pb.w ? 1.0f : 0.0f};
    case EVP_SLT: return {pa.x < pb.x ? 1.0f : 0.0f, pa.y < pb.y ? 1.0f : 0.0f, pa.z < pb.z ? 1.0f : 0.0f, pa.w < pb.w ? 1.0f : 0.0f};
    case EVP_M4X4:
    case EVP_M3X3: {
        // The vector is a row, so m[3] is added in proportion to w: (1, 2, 3, 1) through an
        // identity matrix whose m[3][0] is 10 gives x = 11. The three-row form leaves out w and
        // the fourth row and returns w = 0.
        const float(*m)[4] = c->matrix->m;
        float v[4] = {pa.x, pa.y, pa.z, pa.w};
        int rows = c->opcode == EVP_M4X4 ? 4 : 3;
        float r[4] = {0, 0, 0, 0};
        for (int j = 0; j < rows; j++)
            for (int k = 0; k < rows; k++) r[j] += v[k] * m[k][j];
        return {r[0], r[1], r[2], c->opcode == EVP_M4X4 ? r[3] : 0.0f};
    }
    case EVP_CROSS: return {pa.y * pb.z - pa.z * pb.y, pa.z * pb.x - pa.x * pb.z, pa.x * pb.y - pa.y * pb.x, 0};
    case EVP_MAX: return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
    case EVP_MIN: return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
    case EVP_DP3: return splat(pa.x * pb.x + pa.y * pb.y + pa.z * pb.z);
    case EVP_SIN_OP: return splat(std::sin(scalar_source(c)));
    case EVP_COS_OP: return splat(std::cos(scalar_source(c)));
    case EVP_TAN_OP: return splat(std::tan(scalar_source(c)));
    case EVP_ASIN_OP: return splat(std::asin(scalar_source(c)));
    case EVP_ACOS_OP: return splat(std::acos(scalar_source(c)));
    case EVP_ATAN_OP: return splat(std::atan(scalar_source(c)));
    case EVP_EXP_OP: return splat(std::exp2(a.w));
    case EVP_LOG_OP: {
        float x = std::fabs(a.w);
        // Zero, and a value that is not a number, both fail this comparison and give a large
        // negative number instead of minus infinity or a spreading NaN. Otherwise the factor below
        // scales the natural logarithm so that 8 gives about 3.
        if (!(x > 0.0f)) return splat(-1000000000.0f);
        return splat(std::log(x) * 1.442695f);
    }
    case EVP_TGT_OP: {
        // Takes out of a its part along b, which leaves a vector at right angles to b when b has
        // length one: a = (1, 1, 0) and b = (0, 1, 0) give d = 1 and the result (1, 0, 0). The
        // result is not normalised.
        float d = pa.x * pb.x + pa.y * pb.y + pa.z * pb.z;
        return {pa.x - pb.x * d, pa.y - pb.y * d, pa.z - pb.z * d, 0};
    }
    case EVP_FLOOR_OP: return {(float)(int32_t)pa.x, (float)(int32_t)pa.y, (float)(int32_t)pa.z, (float)(int32_t)pa.w};
    case EVP_LIT_OP: {
        // The result is (1, x, y to the power w, 1), where y and z stay 0 unless x is positive,
        // and z also needs a positive y. An input of x = 0.5, y = 0.5, w = 2 gives (1, 0.5, 0.25,
        // 1). The exponent is clamped to the limit on both sides.
        CVector4 r = {1, 0, 0, 1};
        if (pa.x > 0) {
            r.y = pa.x;
            if (pa.y > 0) {
                const float limit = 127.99610137939453f;
                float p = pa.w < -limit ? -limit : pa.w > limit ? limit : pa.w;
                r.z = (float)std::pow((double)pa.y, (double)p);
            }
        }
        return r;
    }
    case EVP_PLANE_OP: return splat(pa.x * pb.x + pa.y * pb.y + pa.z * pb.z + pb.w);
    // Builds the plane with normal a through the point b, in the form PLANE takes as its second
    // source. Normal (0, 1, 0) and point (0, 5, 0) give (0, 1, 0, -5); PLANE of the point (0, 7,
    // 0) with it then gives 2.
    case EVP_EQPLANE_OP: return {pa.x, pa.y, pa.z, -(pb.x * pa.x + pb.y * pa.y + pb.z * pa.z)};
    case EVP_ABS_OP: return {std::fabs(pa.x), std::fabs(pa.y), std::fabs(pa.z), std::fabs(pa.w)};
    default: return pa;
    }
}

// LIT, PLANE, EQPLANE and ABS write all four components whatever the mask, as their handlers do.
bool writes_whole(int opcode) { return opcode >= EVP_LIT_OP; }

// Add picks this one for a write mask of 15, so storing the whole vector loses nothing.
void run(CS_Code* c) { store(c, compute(c), true); }
// For a partial write mask. writes_whole compares opcode numbers, so the operations that ignore
// the mask must stay the last ones in the numbering.
void run_masked(CS_Code* c) { store(c, compute(c), writes_whole(c->opcode)); }

// The operations a transform runs most, without the general dispatch.
template <bool masked>
void put(CS_Code* c, const CVector4& v) {
    // The template argument is fixed when the table is built, so the unmasked handler does no mask
    // test at run time.
    if (masked) store(c, v, false);
    else *c->dst = v;
}

// The formulas of this and the following handlers also stand in compute; a change to one has to be
// made in the other.
template <bool masked>
void mov(CS_Code* c) {
    put<masked>(c, select(*c->src1, c->src1_select));
}

template <int op, bool masked>
void arith(CS_Code* c) {
    // Both sources are copied before the destination is written, so an instruction may use one
    // register as source and destination. src2 is read without a test because Add refuses these
    // operations without a second register.
    CVector4 a = select(*c->src1, c->src1_select), b = select(*c->src2, c->src2_select);
    if (op == EVP_ADD) put<masked>(c, {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w});
    else if (op == EVP_SUB) put<masked>(c, {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w});
    else put<masked>(c, {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w});
}

// A row vector times the matrix: the rows scaled by the components and summed, four lanes at once.
template <bool masked>
void m4x4(CS_Code* c) {
    // Component loads (not one 16-byte load): the inputs were just stored component by component.
    const float* a = &c->src1->x;
    const float(*m)[4] = c->matrix->m;
    // The sum is complete in r before anything is stored, so the destination may be the source
    // vector itself. The unaligned loads and stores ask no 16-byte alignment of the matrix or the
    // registers.
    __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load1_ps(a), _mm_loadu_ps(m[0])), _mm_mul_ps(_mm_load1_ps(a + 1), _mm_loadu_ps(m[1]))),
                          _mm_add_ps(_mm_mul_ps(_mm_load1_ps(a + 2), _mm_loadu_ps(m[2])), _mm_mul_ps(_mm_load1_ps(a + 3), _mm_loadu_ps(m[3]))));
    if (masked) {
        CVector4 v;
        _mm_storeu_ps(&v.x, r);
        store(c, v, false);
    } else {
        _mm_storeu_ps(&c->dst->x, r);
    }
}

template <bool masked>
void m3x3(CS_Code* c) {
    const CVector4 a = *c->src1;
    const float(*m)[4] = c->matrix->m;
    put<masked>(c, {a.x * m[0][0] + a.y * m[1][0] + a.z * m[2][0], a.x * m[0][1] + a.y * m[1][1] + a.z * m[2][1],
                    a.x * m[0][2] + a.y * m[1][2] + a.z * m[2][2], 0});
}

template <bool masked>
void dp3(CS_Code* c) {
    const CVector4 &a = *c->src1, &b = *c->src2;
    float d = a.x * b.x + a.y * b.y + a.z * b.z;
    put<masked>(c, {d, d, d, d});
}

}  // namespace

// Two entries for each opcode: 2 * opcode writes the whole destination, the next one obeys the
// write mask. SUB, opcode 2, with destination "r0.xy" takes entry 5, arith<EVP_SUB, true>. The
// pairs must follow the opcode numbering.
const EVP_Handler EVP_func[2 * EVP_OPCODES] = {
    mov<false>, mov<true>, arith<EVP_ADD, false>, arith<EVP_ADD, true>, arith<EVP_SUB, false>, arith<EVP_SUB, true>, arith<EVP_MUL, false>, arith<EVP_MUL, true>,
    run, run_masked, run, run_masked, run, run_masked, run, run_masked,
    m4x4<false>, m4x4<true>, m3x3<false>, m3x3<true>, run, run_masked, run, run_masked,
    run, run_masked, dp3<false>, dp3<true>, run, run_masked, run, run_masked,
    run, run_masked, run, run_masked, run, run_masked, run, run_masked,
    run, run_masked, run, run_masked, run, run_masked, run, run_masked,
    run, run_masked, run, run_masked, run, run_masked, run, run_masked};

// Splits operand text into register id, number and component mask. Each call overwrites the three
// shared results, so a caller has to use or copy them before parsing the next operand. Id 0 means
// the name was not recognised; the other ids are those register_of switches on.
void CSVP_GetIdentifier(const char* text) {
    CSVP_id = 0;
    CSVP_number = 0;
    int sign = 1;
    if (*text == '-') {
        sign = -1;
        text++;
    }
    // The search for the selector starts after the bracket, so that the dot of the index register
    // is not taken for it: "c[5+a0.x]" keeps mask 15 and "c[5+a0.x].y" gets 2.
    const char* bracket = strchr(text, ']');
    const char* masked = bracket ? bracket : text;
    const char* dot = strchr(masked, '.');
    CSVP_modifier = 15;
    if (dot) {
        // The letters are gathered as a set, so their order and repeats are lost: ".yx" equals
        // ".xy". Other letters add nothing and may leave a mask of 0, which Add refuses for a
        // destination.
        CSVP_modifier = 0;
        for (const char* p = dot + 1; *p; p++) {
            if (*p == 'x' || *p == 'X') CSVP_modifier |= 1;
            else if (*p == 'y' || *p == 'Y') CSVP_modifier |= 2;
            else if (*p == 'z' || *p == 'Z') CSVP_modifier |= 4;
            else if (*p == 'w' || *p == 'W') CSVP_modifier |= 8;
        }
    }
    std::string name = text;
    size_t cut = name.find('[');
    bool brackets = cut != std::string::npos;
    if (brackets) name = name.substr(0, cut);
    cut = name.find('.');
    if (cut != std::string::npos) name = name.substr(0, cut);
    bool ok = false;
    switch (name.empty() ? 0 : name[0]) {
    case 'a': CSVP_id = 19; break;
    case 'c':
        CSVP_id = 2;
        // With brackets the number stays 0, since Add works out the base index itself. Without
        // them, "c12.x" gives id 2 and number 12, and at most four digits are accepted.
        CSVP_number = brackets ? 0 : decimal(name.c_str() + 1, &ok);
        if (!brackets && (!ok || name.size() > 5)) CSVP_id = 0;
        break;
    case 'o':
        if (name == "oPos") CSVP_id = 10;
        else if (name == "oD0") CSVP_id = 12;
        else if (name == "oD1") CSVP_id = 13;
        else if (name == "oT0") CSVP_id = 14;
        else if (name == "oT1") CSVP_id = 15;
        else if (name == "oT2") CSVP_id = 16;
        break;
    case 'r':
        CSVP_number = decimal(name.c_str() + 1, &ok);
        CSVP_id = ok && name.size() <= 3 ? 1 : 0;
        break;
    case 'v': {
        int n = decimal(name.c_str() + 1, &ok);
        // Input registers are told apart by id alone, so the number goes back to 0: "v4" becomes
        // id 20.
        if (ok && name.size() == 2 && n <= 9) CSVP_id = V_IDS[n];
        CSVP_number = 0;
        break;
    }
    default: break;
    }
    // A minus sign makes the id negative, and register_of knows no negative id. Add therefore
    // refuses an operand such as "-r1"; it does not negate it.
    CSVP_id *= sign;
}

CEmulatedVertexProgram::CEmulatedVertexProgram() {
    // Matrices start as identity, so one that was never set passes vectors through unchanged.
    for (CMatrix& m : matrices) m.Id();
    memset(constants, 0, sizeof(constants));
    memset(temporaries, 0, sizeof(temporaries));
    memset(constant_set, 0, sizeof(constant_set));
}

CEmulatedVertexProgram::~CEmulatedVertexProgram() { Free(); }

void CEmulatedVertexProgram::Init() {
    // Releases earlier buffers, so Init may be called again. This also empties the program, and
    // clearing constant_set below makes the vector constants count as unset, though their values
    // and the matrices stay.
    Free();
    output_positions = (float*)calloc((size_t)EVP_VERTICES * 3, sizeof(float));
    output_diffuse = (float*)calloc((size_t)EVP_VERTICES * 4, sizeof(float));
    output_specular = (float*)calloc((size_t)EVP_VERTICES * 4, sizeof(float));
    output_texcoord0 = (float*)calloc((size_t)EVP_VERTICES * 2, sizeof(float));
    output_texcoord1 = (float*)calloc((size_t)EVP_VERTICES * 2, sizeof(float));
    memset(constant_set, 0, sizeof(constant_set));
}

void CEmulatedVertexProgram::Free() {
    // Each pointer is nulled after it is freed, so a second call, or the destructor after Free,
    // does no harm.
    for (float** p : {&output_positions, &output_diffuse, &output_specular, &output_texcoord0, &output_texcoord1}) {
        free(*p);
        *p = nullptr;
    }
    code_count = 0;
}

// Turns an id and number into the address of a member, or null if there is none. Add keeps these
// addresses in the program, so the program belongs to this one object and a member-wise copy would
// still point into the old one.
CVector4* CEmulatedVertexProgram::register_of(int id, int number, bool second, CMatrix** matrix) {
    *matrix = nullptr;
    switch (id) {
    case 1: return number >= 0 && number < EVP_TEMPORARIES ? &temporaries[number] : nullptr;
    case 2:
        if (number < 0 || number >= EVP_REGISTERS) return nullptr;
        // A number whose vector constant is set means that vector. Otherwise, for a second source,
        // it means the matrix of the same number; for a destination or first source the operand is
        // refused.
        if (constant_set[number]) return &constants[number];
        if (second) *matrix = &matrices[number];
        return nullptr;
    case 3: return &v0;
    case 17: return &v1;
    case 18: return &v2;
    case 4: return &v3;
    case 20: return &v4;
    case 5: return &v5;
    case 6: return &v6;
    case 7: return &v7;
    case 8: return &v8;
    case 9: return &v9;
    case 10: return &oPos;
    case 11: return &oNorm;
    case 12: return &oD0;
    case 13: return &oD1;
    case 14: return &oT0;
    case 15: return &oT1;
    case 16: return &oT2;
    case 19: return &address_register;
    default: return nullptr;
    }
}

// Gives null for a constant that has not been set, as well as for an unknown id or number.
CVector4* CEmulatedVertexProgram::GetPrm(int id, int number) {
    CMatrix* m;
    return register_of(id, number, false, &m);
}

CMatrix* CEmulatedVertexProgram::mGetPrm(int, int number) {
    return number >= 0 && number < EVP_REGISTERS ? &matrices[number] : nullptr;
}

// Binds one instruction. It is built in a local and appended after the last test, so a refused
// instruction returns false and leaves the program as it was.
bool CEmulatedVertexProgram::Add(int opcode, const char* dst, const char* src1, const char* src2) {
    if (code_count >= EVP_CODES || opcode < 0 || opcode >= EVP_OPCODES || !dst || !src1) return false;
    CS_Code c;
    c.opcode = opcode;
    c.index_mode = 0;
    CMatrix* m = nullptr;
    CSVP_GetIdentifier(dst);
    c.dst = register_of(CSVP_id, CSVP_number, false, &m);
    c.write_mask = CSVP_modifier;
    if (!c.dst || c.write_mask == 0) return false;
    // An indexed operand "c[k+a0.x]": constant register k, moved by a0.x at Exec.
    auto indexed = [](const char* text, int* k) {
        const char* open = strchr(text, '[');
        if (!open) return false;
        std::string inner;
        int depth = 0;
        for (const char* p = open; *p; p++) {
            if (*p == '[') depth++;
            else if (*p == ']' && --depth == 0) break;
            if (p != open) inner += *p;
        }
        // "c[12+a0.x]" gives "12" and k = 12. The base has to come first, in plain digits without
        // blanks: "c[a0.x+12]" gives k = -1, which the range tests below refuse.
        size_t plus = inner.find('+');
        std::string number = inner.substr(0, plus);
        bool ok = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos && number.size() < 6;
        *k = ok ? atoi(number.c_str()) : -1;
        return true;
    };
    int k = -1;
    if (indexed(src1, &k)) {
        CSVP_GetIdentifier(src1);
        // This checks the base alone; the place it moves to depends on a0.x and is checked for
        // each vertex in Exec.
        if (CSVP_id != 2 || k < 0 || k >= EVP_REGISTERS) return false;
        c.src1 = &constants[k];
        c.index_mode = 1;
    } else {
        CSVP_GetIdentifier(src1);
        c.src1 = register_of(CSVP_id, CSVP_number, false, &m);
        if (!c.src1) return false;
    }
    c.src1_select = CSVP_modifier;
    if (src2) {
        if (indexed(src2, &k)) {
            CSVP_GetIdentifier(src2);
            if (CSVP_id != 2 || k < 0 || k >= EVP_REGISTERS) return false;
            if (constant_set[0]) c.src2 = &constants[k];
            else c.matrix = &matrices[k];
            c.index_mode = 2;
        } else {
            CSVP_GetIdentifier(src2);
            c.src2 = register_of(CSVP_id, CSVP_number, true, &c.matrix);
            if (!c.src2 && !c.matrix) {
                // A name outside the table is a matrix operand of the same number.
                if (CSVP_id > 0 && CSVP_id <= 20) return false;
                if (CSVP_number < 0 || CSVP_number >= EVP_REGISTERS || CSVP_id < 0) return false;
                c.matrix = &matrices[CSVP_number];
            }
        }
        c.src2_select = CSVP_modifier;
    }
    // Operations that read a matrix need one; every other two-source operation a register.
    bool needs_matrix = opcode == EVP_M4X4 || opcode == EVP_M3X3;
    bool two = needs_matrix || (opcode >= EVP_ADD && opcode <= EVP_MUL) || opcode == EVP_SGE || opcode == EVP_SLT ||
               opcode == EVP_CROSS || opcode == EVP_MAX || opcode == EVP_MIN || opcode == EVP_DP3 ||
               opcode == EVP_TGT_OP || opcode == EVP_PLANE_OP || opcode == EVP_EQPLANE_OP;
    // These three tests let the handlers read src2 or matrix without checking for null.
    if (two && !src2) return false;
    if (needs_matrix && !c.matrix) return false;
    // Catches a second source that resolved to a matrix, for example a vector constant that was
    // not yet set when the instruction was added.
    if (two && !needs_matrix && !c.src2) return false;
    // Mask 15 takes the faster entry that skips the mask.
    c.handler = EVP_func[2 * opcode + (c.write_mask == 15 ? 0 : 1)];
    code[code_count++] = c;
    return true;
}

void CEmulatedVertexProgram::Set(int n, float x, float y, float z, float w) {
    if (n < 0 || n >= EVP_REGISTERS) return;
    // The program holds addresses, so a value set after Add is seen by the next Exec without
    // binding again. A number outside the range is ignored silently.
    constants[n] = {x, y, z, w};
    constant_set[n] = 1;
}

void CEmulatedVertexProgram::Set(int n, CVector4 v) { Set(n, v.x, v.y, v.z, v.w); }

void CEmulatedVertexProgram::Set(int n, CVector v) { Set(n, v.x, v.y, v.z, 0.0f); }

void CEmulatedVertexProgram::Set(int n, CMatrix m) {
    if (n < 0 || n >= EVP_REGISTERS) return;
    // Does not mark the number as set, so a vector constant with the same number still takes
    // precedence in register_of.
    matrices[n] = m;
}

bool CEmulatedVertexProgram::in_file(CVector4* r, int move) const {
    // A register outside the constant array cannot be indexed, so it passes with a move of 0 and
    // no other. Inside it, base 10 with move -11 lands on -1 and is refused.
    if (r < constants || r >= constants + EVP_REGISTERS) return move == 0;
    long at = (long)(r - constants) + move;
    return at >= 0 && at < EVP_REGISTERS;
}

bool CEmulatedVertexProgram::Exec(int count, float* positions, float* normals, float* positions2, float* normals2,
                                  float* diffuse, float* specular, float* texcoords0, float* texcoords1,
                                  int colour_components, int, unsigned char* blend_indices, float* blend_weights,
                                  unsigned int format) {
    // The output arrays hold EVP_VERTICES vertices, so a larger batch is refused as a whole. It
    // also fails while there are no output buffers.
    if (count < 0 || count > EVP_VERTICES || !output_positions) return false;
    // Any count other than 3 means four floats for each colour; with three, the fourth component
    // is loaded as 0.
    int cc = colour_components == 3 ? 3 : 4;
    for (int i = 0; i < count; i++) {
        // An input passed as null leaves its register as it was. No register is cleared between
        // vertices, so temporaries and outputs the program does not write carry over from the
        // vertex before.
        if (positions) v0 = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2], 1};
        if (normals) v3 = {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2], 0};
        if (positions2) v1 = {positions2[3 * i], positions2[3 * i + 1], positions2[3 * i + 2], 1};
        if (normals2) v4 = {normals2[3 * i], normals2[3 * i + 1], normals2[3 * i + 2], 0};
        if (diffuse) v5 = {diffuse[cc * i], diffuse[cc * i + 1], diffuse[cc * i + 2], cc == 3 ? 0 : diffuse[cc * i + 3]};
        if (specular)
            v6 = {specular[cc * i], specular[cc * i + 1], specular[cc * i + 2], cc == 3 ? 0 : specular[cc * i + 3]};
        // Weights share v1 with the second position; being loaded later, they win when both are
        // given.
        if (blend_weights) v1 = {blend_weights[4 * i], blend_weights[4 * i + 1], blend_weights[4 * i + 2], blend_weights[4 * i + 3]};
        if (blend_indices)
            v2 = {(float)blend_indices[4 * i], (float)blend_indices[4 * i + 1], (float)blend_indices[4 * i + 2],
                  (float)blend_indices[4 * i + 3]};
        if (texcoords0) v7 = {texcoords0[2 * i], texcoords0[2 * i + 1], 0, 0};
        if (texcoords1) v8 = {texcoords1[2 * i], texcoords1[2 * i + 1], 0, 0};
        for (int k = 0; k < code_count; k++) {
            if (!code[k].index_mode) {
                code[k].handler(&code[k]);
                continue;
            }
            // Works on a copy, because the move is added to its pointers; changing the stored
            // instruction would add up the moves from vertex to vertex. a0 is read here since an
            // earlier instruction may just have written it.
            CS_Code c = code[k];
            float a0 = address_register.x;
            // An index that is not a number, or that leaves the register file, skips the
            // instruction.
            if (c.index_mode && !(std::fabs(a0) < 1e9f)) continue;
            // Cuts toward zero, so 2.9 moves by 2 and -0.5 by 0. The size test before it keeps the
            // conversion within the range of int.
            int move = (int)std::trunc(a0);
            if (c.index_mode == 1) {
                if (!in_file(c.src1, move)) continue;
                c.src1 += move;
            } else if (c.index_mode == 2) {
                if (c.matrix) {
                    // A matrix index counts two for each matrix: a0.x = 6 moves three matrices on,
                    // and 3 moves one.
                    long at = (long)(c.matrix - matrices) + (long)std::trunc(a0 * 0.5f);
                    if (at < 0 || at >= EVP_REGISTERS) continue;
                    c.matrix = &matrices[at];
                } else {
                    if (!in_file(c.src2, move)) continue;
                    c.src2 += move;
                }
            }
            c.handler(&c);
        }
        // w is dropped without dividing by it.
        output_positions[3 * i] = oPos.x;
        output_positions[3 * i + 1] = oPos.y;
        output_positions[3 * i + 2] = oPos.z;
        memcpy(&output_diffuse[4 * i], &oD0, sizeof(float) * 4);
        // Diffuse is copied for each vertex, the other outputs if their bit is set in format.
        // Arrays not asked for keep their earlier contents, zeros after Init.
        if (format & 0x20) memcpy(&output_specular[4 * i], &oD1, sizeof(float) * 4);
        if (format & 0x40) {
            output_texcoord0[2 * i] = oT0.x;
            output_texcoord0[2 * i + 1] = oT0.y;
        }
        if (format & 0x80) {
            output_texcoord1[2 * i] = oT1.x;
            output_texcoord1[2 * i + 1] = oT1.y;
        }
    }
    return true;
}

const char* CEmulatedVertexProgram::str_Get(CVector4* reg) {
    // Null stands for a matrix operand, since register_of returns no register for one.
    if (!reg) return "CstMatrix";
    if (reg == &v0) return "iPos";
    if (reg == &v1) return "iWeights";
    if (reg == &v2) return "iWIndices";
    if (reg == &v3) return "iNorm";
    if (reg == &v4) return "iNorm2";
    if (reg == &v5) return "iDiffuse";
    if (reg == &v6) return "iSpecular";
    if (reg == &v7) return "iTexCoo";
    if (reg == &v8) return "iTexCoo2";
    if (reg == &oPos) return "oPos";
    if (reg == &oD0) return "oDiffuse";
    if (reg == &oD1) return "oSpecular";
    if (reg == &oT0) return "oTexCoo";
    if (reg == &oT1) return "oTexCoo2";
    if (reg == &oNorm) return "oNorm";
    if (reg == &address_register) return "a0";
    static const char* const R[EVP_TEMPORARIES] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11"};
    if (reg >= temporaries && reg < temporaries + EVP_TEMPORARIES) return R[reg - temporaries];
    // Constants end here, as does any register without a name above, such as v9 and oT2.
    return "Cst";
}
