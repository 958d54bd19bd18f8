// Statement bodies of the register dialects (ARB programs, the assembly effect, CPU emulation):
// the operations that the CPU interpreter offers, written through the instruction table `Inst`
// (the CPU also builds the comparisons, floor, exponentials and numbers on its machine's
// opcodes, with the values GLSL's translation gives); any other statement is a compile error that
// names the dialect.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/emulated.h"
#include "shader/translate.h"

// One pair per operation: the vertex-assembly name, then the ARB name. Entries 18 and 19 are the
// move, so the move of a family is entry 18 plus target_family.
const char* const Inst[VP_INST_PAIRS * 2] = {
    "add", "ADD", "sub", "SUB", "mul", "MUL", "rcp", "RCP", "rsq",  "RSQ", "dp3", "DP3", "min", "MIN",
    "max", "MAX", "m4x4", "DP4", "mov", "MOV", "m3x3", "DP3", "", "", "",  "",};

namespace {

// The interpreter's opcode of each pair.
const int CPU_OPCODE[VP_INST_PAIRS] = {EVP_ADD, EVP_SUB, EVP_MUL, EVP_RCP, EVP_RSQ, EVP_DP3, EVP_MIN,
                                       EVP_MAX, EVP_M4X4, EVP_MOV, EVP_M3X3, EVP_TGT_OP, -1};

// These operations take no second operand: the text dialects print only `a` for them, and the CPU
// path passes null for `b`.
bool one_source(int op) { return op == VP_OP_RCP || op == VP_OP_RSQ || op == VP_OP_MOV; }

// A matrix operand of an ARB program row by row: NAME[r], NAME[k+r] or NAME[A0.x+r].
std::string arb_row(const std::string& m, int r) {
    // The row is added to a numeric index and appended to a symbolic one: row 2 of "m" is "m[2]",
    // of "c[4]" is "c[6]", of "c[A0.x]" is "c[A0.x+2]". Row 0 adds nothing to a symbolic index.
    size_t open = m.find('[');
    if (open == std::string::npos) return m + "[" + std::to_string(r) + "]";
    size_t close = m.find(']', open);
    std::string inside = m.substr(open + 1, close - open - 1);
    std::string name = m.substr(0, open);
    // Only an index made wholly of digits can be summed here; anything else holds the address
    // register and must stay text.
    if (!inside.empty() && inside.find_first_not_of("0123456789") == std::string::npos)
        return name + "[" + std::to_string(atoi(inside.c_str()) + r) + "]";
    return name + "[" + inside + (r ? "+" + std::to_string(r) : "") + "]";
}

// An ARB source selection has one or four components: two or three are padded with the last.
std::string arb_source(const char* op) {
    // A null operand becomes an empty string, so emit_instruction can pass the absent second
    // source of a move or a reciprocal.
    std::string s = op ? op : "";
    size_t dot = s.rfind('.');
    // A "]" after the last dot means that the dot belongs to an index, as in "c[A0.x]", and not to
    // a selection.
    if (dot == std::string::npos || s.find(']', dot) != std::string::npos) return s;
    std::string sel = s.substr(dot + 1);
    // One letter and four letters are already legal and pass unchanged. The letter test also keeps
    // the decimals of a number from being taken for a selection: "0.25" ends in "25".
    if (sel.size() < 2 || sel.size() > 3 || sel.find_first_not_of("xyzwrgba") != std::string::npos) return s;
    // Colour letters become position letters, then the last one is repeated: "r3.xy" gives
    // "r3.xyyy" and "c5.rgb" gives "c5.xyzz".
    for (char& c : sel) c = c == 'r' ? 'x' : c == 'g' ? 'y' : c == 'b' ? 'z' : c == 'a' ? 'w' : c;
    while (sel.size() < 4) sel += sel.back();
    return s.substr(0, dot + 1) + sel;
}

// The component selection ending an ARB operand or write mask (letters xyzw), in *sel.
bool arb_selection(const std::string& s, std::string* sel) {
    // *sel is written only on success. emit_instruction relies on this: it presets "xyzw" and
    // keeps it when the operand names no components.
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || s.find(']', dot) != std::string::npos) return false;
    std::string t = s.substr(dot + 1);
    if (t.empty() || t.size() > 4 || t.find_first_not_of("xyzw") != std::string::npos) return false;
    *sel = t;
    return true;
}

// Whether an ARB source is one component (a number, or a selection of one letter).
bool arb_scalar(const char* op) {
    // The number test comes first because a number such as "0.5" has a dot but no selection
    // letters.
    std::string sel;
    return numb(op) || (arb_selection(op, &sel) && sel.size() == 1);
}

// The lane order. Its first n letters form the selection that needs no rearrangement, and a
// letter's place in it is the lane it names.
const char LANES[] = "xyzw";

// The register and the selection (letters xyzw, "" when none) of a CPU operand.
void cpu_split(const std::string& s, std::string* base, std::string* sel) {
    *base = s;
    // Both outputs are set on every path: an operand without a usable selection comes back whole
    // in *base, with *sel empty.
    sel->clear();
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || s.find(']', dot) != std::string::npos || numb(s.c_str())) return;
    std::string t = s.substr(dot + 1);
    // An ending that is not one to four component letters stays part of the register name instead
    // of being cut off.
    if (t.empty() || t.size() > 4 || t.find_first_not_of("xyzwrgba") != std::string::npos) return;
    // "v1.rgb" is split into "v1" and "xyz", so the callers compare and index position letters
    // only.
    for (char& c : t) c = c == 'r' ? 'x' : c == 'g' ? 'y' : c == 'b' ? 'z' : c == 'a' ? 'w' : c;
    *base = s.substr(0, dot);
    *sel = t;
}

// A selection whose letters stand where the machine reads them (none, x, xy, xyz, xyzw).
bool in_place(const std::string& sel) { return sel == std::string(LANES, sel.size()); }

// The operations that apply a source's one-letter selection (as a spread); the others read the
// register whole.
bool selects(int opcode) {
    // The last test is a range, so it depends on the opcodes from EVP_SIN_OP to EVP_ATAN_OP
    // staying contiguous in their enumeration.
    return opcode == EVP_MOV || opcode == EVP_ADD || opcode == EVP_SUB || opcode == EVP_MUL || opcode == EVP_MAX ||
           opcode == EVP_MIN || opcode == EVP_RCP || opcode == EVP_RSQ || opcode == EVP_EXP_OP ||
           opcode == EVP_LOG_OP || (opcode >= EVP_SIN_OP && opcode <= EVP_ATAN_OP);
}

// A mask already on the destination is replaced, not combined: "r1.xyz" with 'w' gives "r1.w".
std::string with_mask(const char* d, char k) {
    std::string s = d;
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return s + "." + k;
}

}  // namespace

// The family is tested before the flags, so hlsl_flag and metal_target do not change the name
// given to the CPU or to family 1.
const char* CVertexProgram::dialect_name() const {
    if (target_family == 2) return "cpu";
    if (target_family == 1) return high_level_flag ? "glsl" : "arb";
    if (metal_target) return "metal";
    if (!hlsl_flag) return "asm";
    return d3d10_syntax ? "hlsl10" : "hlsl";
}

// Tells which path a statement takes: true means instructions through emit_instruction, false
// means assignments written as text, as move_line does.
bool CVertexProgram::low_level() const { return !hlsl_flag && !(target_family == 1 && high_level_flag); }

void CVertexProgram::fail_dialect(const char* text) {
    // Only the first refusal records the dialect's name, while fail_at is still called for each
    // one.
    if (!dialect_error[0]) snprintf(dialect_error, sizeof(dialect_error), "%s", dialect_name());
    fail_at(text);
}

// `op` is the number of a pair in Inst, not an interpreter opcode. For the matrix operations `a`
// is the vector and `b` the matrix. The text dialects append to `lines`; the CPU family adds to
// the current emulated program instead.
void CVertexProgram::emit_instruction(int op, const char* d, const char* a, const char* b, CList<Code>* lines) {
    char line[VP_LINE_MAX + 1];
    if (target_family == 2) {
        int opcode = CPU_OPCODE[op];
        // A pair without an opcode holds -1 and adds nothing. Code emitted outside a statement has
        // no statement text, so the destination is then used to tell where the failure lies.
        if (opcode < 0) fail_dialect(statement_text[0] ? statement_text : d);
        else emit_cpu(opcode, d, a, one_source(op) ? nullptr : b, lines);
        return;
    }
    // The tangent pair has empty names in Inst, so it must stop here before the table is read for
    // a text dialect. The CPU family has an opcode for it and has already returned.
    if (op == VP_OP_TGT) {
        fail_dialect(statement_text);
        return;
    }
    if (target_family == 1 && (op == VP_OP_M4X4 || op == VP_OP_M3X3)) {
        // ARB programs have no matrix instruction: one dot product per row.
        const char* comps = "xyzw";
        // With destination "o", vector "v" and matrix "c[4]", the 4x4 case writes "DP4 o.x,c[4],v"
        // through "DP4 o.w,c[7],v". The 3x3 case writes three DP3 lines and leaves w untouched.
        int rows = op == VP_OP_M4X4 ? 4 : 3;
        for (int r = 0; r < rows; r++) {
            snprintf(line, sizeof(line), "%s %s,%s,%s", op == VP_OP_M4X4 ? "DP4" : "DP3", with_mask(d, comps[r]).c_str(),
                     arb_row(b, r).c_str(), arb_source(a).c_str());
            AddInst(lines, line);
        }
        return;
    }
    // These strings own the rewritten operands. They are declared outside the block because `a`
    // and `b` point into them until the line has been formatted.
    std::string sa, sb;
    if (target_family == 1) {
        sa = arb_source(a);
        sb = arb_source(b);
        a = sa.c_str();
        b = b ? sb.c_str() : nullptr;
    }
    // Each pair holds the assembly name at 2 * op and the ARB name after it: the move, pair 9, is
    // read at 18 or at 19.
    const char* name = Inst[2 * op + (target_family == 1 ? 1 : 0)];
    if (target_family == 1 && (op == VP_OP_RCP || op == VP_OP_RSQ) && !arb_scalar(a)) {
        // ARB's reciprocals read one component: one instruction per component written.
        std::string src = a, dst = d, sel = "xyzw", mask = "xyzw";
        // The selection and its dot are cut off so that one letter can be put back per line.
        // Without a selection the preset "xyzw" stays and the name is left whole.
        if (arb_selection(src, &sel)) src = src.substr(0, src.size() - sel.size() - 1);
        if (arb_selection(dst, &mask)) dst = dst.substr(0, dst.size() - mask.size() - 1);
        sel.resize(4, sel.back());
        for (char k : mask) {
            // The mask letter's lane picks the source letter, as in a swizzled vector operation:
            // mask "xz" with source "r2.yzxx" reads y for x, and x for z.
            const int i = (int)(strchr("xyzw", k) - "xyzw");
            snprintf(line, sizeof(line), "%s %s.%c,%s.%c", name, dst.c_str(), k, src.c_str(), sel[i]);
            AddInst(lines, line);
        }
        return;
    }
    if (one_source(op)) snprintf(line, sizeof(line), "%s %s,%s", name, d, a);
    else snprintf(line, sizeof(line), "%s %s,%s,%s", name, d, a, b);
    AddInst(lines, line);
}

// Returns a constant register that holds the value in all four lanes, so any selection of it reads
// the same number. Numbers are stored from the last register downwards, and a repeated value
// reuses its register.
std::string CVertexProgram::cpu_number(float value) {
    CEmulatedVertexProgram* e = current_emulated_program;
    int n = EVP_REGISTERS - 1;
    // The scan stops at the first unset register, which is where a new number goes. It also stops
    // at constant_slot_count, so that a number never overwrites the program's own constants.
    for (; e && n >= constant_slot_count && e->constant_set[n]; n--) {
        const CVector4& c = e->constants[n];
        if (c.x == value && c.y == value && c.z == value && c.w == value) return "c" + std::to_string(n);
    }
    // With no program, or no register left above the constants, the statement fails. "c0" is
    // returned only so that the caller still has a well-formed operand.
    if (!e || n < constant_slot_count) {
        fail_dialect(statement_text);
        return "c0";
    }
    e->Set(n, value, value, value, value);
    return "c" + std::to_string(n);
}

// Returns an operand whose components lie in the lanes where the machine reads them, emitting
// moves into a temporary when they do not. `whole` tells that the coming operation ignores a
// one-letter selection, so that letter has to be spread beforehand.
std::string CVertexProgram::cpu_source(const std::string& operand, bool whole, CList<Code>* lines) {
    if (operand.empty()) return operand;
    if (numb(operand.c_str())) return cpu_number(strtof(operand.c_str(), nullptr));
    // When no temporary is left the fault is recorded and "r0" is named, so the rest of the
    // statement can still be walked through.
    auto temp = [&]() {
        int t = new_temp_register();
        if (t < 0) fail_at(statement_text);
        return "r" + std::to_string(t < 0 ? 0 : t);
    };
    std::string base, sel;
    // The sign is peeled off first and the remainder resolved by recursion, so "-v0.zyx" is
    // rearranged before it is negated. This also ends the recursion through emit_cpu, since the
    // product's operands no longer carry a sign.
    if (operand[0] == '-') {
        // A negation is a product by -1, its selection kept.
        std::string x = cpu_source(operand.substr(1), false, lines), t = temp();
        emit_cpu(EVP_MUL, t.c_str(), x.c_str(), cpu_number(-1.0f).c_str(), lines);
        // The product sits in the same lanes as its source, so the source's selection is put on
        // the temporary. The last call then spreads a single letter if the operation needs it.
        cpu_split(x, &base, &sel);
        return cpu_source(sel.empty() ? t : t + "." + sel, whole, lines);
    }
    cpu_split(operand, &base, &sel);
    // Such an operand costs no instruction. A single letter passes too when the operation applies
    // it itself; this is what lets the moves emitted below resolve their own sources without
    // recursing further.
    if (in_place(sel) || (sel.size() == 1 && !whole)) return operand;
    std::string t = temp();
    // For an operation that reads whole registers, "r1.y" is moved into all lanes of a temporary,
    // which is then read without a selection.
    if (sel.size() == 1) {
        emit_cpu(EVP_MOV, t.c_str(), operand.c_str(), nullptr, lines);
        return t;
    }
    // "v0.zyx" becomes three moves, z to x, y to y and x to z, and comes back as the temporary
    // with ".xyz".
    for (size_t i = 0; i < sel.size(); i++)
        emit_cpu(EVP_MOV, (t + "." + LANES[i]).c_str(), (base + "." + sel[i]).c_str(), nullptr, lines);
    // A value narrower than four keeps its width in the returned name, because callers read the
    // width from the selection.
    return sel.size() == 4 ? t : t + "." + std::string(LANES, sel.size());
}

// Resolves the sources, which may add instructions of its own, and only then adds the operation,
// so the helpers' results are ready when it runs.
void CVertexProgram::emit_cpu(int opcode, const char* d, const char* a, const char* b, CList<Code>* lines) {
    const bool whole = !selects(opcode);
    std::string sa = cpu_source(a, whole, lines);
    const bool matrix = opcode == EVP_M4X4 || opcode == EVP_M3X3;
    // A matrix operand names the first of several registers, so it goes to the program as written:
    // copying it to a temporary would move one row only. A null `b` stays null in the call below.
    std::string sb = b && !matrix ? cpu_source(b, whole, lines) : b ? b : "";
    // Add can refuse an instruction, and there is no program at all outside a CPU build; both end
    // as a dialect error on the statement.
    if (!current_emulated_program || !current_emulated_program->Add(opcode, d, sa.c_str(), b ? sb.c_str() : nullptr))
        fail_dialect(statement_text[0] ? statement_text : d);
}

// For operations that compute a single value per instruction: a vector is handled as one
// instruction per written component, each with a one-letter source and a one-letter mask.
void CVertexProgram::cpu_per_component(int opcode, const std::string& d, const std::string& a, CList<Code>* lines) {
    std::string base, sel;
    cpu_split(a, &base, &sel);
    // One value is enough for every written component, so a single instruction does.
    if (numb(a.c_str()) || sel.size() == 1) {
        emit_cpu(opcode, d.c_str(), a.c_str(), nullptr, lines);
        return;
    }
    // Resolving first puts the wanted component k in lane k, so the loop can use the same letter
    // on both sides. For "v0.yx" written to "r1.xy", two moves swap the pair in a temporary, then
    // r1.x is taken from its x and r1.y from its y.
    cpu_split(cpu_source(a, false, lines), &base, &sel);
    std::string dbase, mask;
    cpu_split(d, &dbase, &mask);
    for (char k : mask.empty() ? std::string(LANES) : mask)
        emit_cpu(opcode, (dbase + "." + k).c_str(), (base + "." + k).c_str(), nullptr, lines);
}

// Sums the squares of the operand's own components into the w of a fresh temporary and returns
// that one-letter operand, ready for a reciprocal square root.
std::string CVertexProgram::cpu_squares(const std::string& a, CList<Code>* lines) {
    std::string base, sel;
    cpu_split(a, &base, &sel);
    // The width is taken from the operand as written, before cpu_source can replace it by a
    // register. A number counts as one component and a bare register as four.
    const size_t width = numb(a.c_str()) ? 1 : sel.empty() ? 4 : sel.size();
    std::string x = cpu_source(a, false, lines);
    cpu_split(x, &base, &sel);
    int n = new_temp_register();
    if (n < 0) fail_at(statement_text);
    const std::string t = "r" + std::to_string(n < 0 ? 0 : n);
    if (width == 1) {
        emit_cpu(EVP_MUL, (t + ".w").c_str(), x.c_str(), x.c_str(), lines);
    } else if (width == 2) {
        // All lanes are squared but only x and y are added: (3, 4) gives 9 + 16 = 25, whatever z
        // and w hold.
        emit_cpu(EVP_MUL, t.c_str(), base.c_str(), base.c_str(), lines);
        emit_cpu(EVP_ADD, (t + ".w").c_str(), (t + ".x").c_str(), (t + ".y").c_str(), lines);
    } else if (width == 3) {
        emit_cpu(EVP_DP3, (t + ".w").c_str(), base.c_str(), base.c_str(), lines);
    } else {
        // The dot product covers xyz and the square of w is added to it: (1, 2, 2, 4) gives 9 + 16
        // = 25.
        emit_cpu(EVP_DP3, (t + ".x").c_str(), base.c_str(), base.c_str(), lines);
        emit_cpu(EVP_MUL, (t + ".y").c_str(), (base + ".w").c_str(), (base + ".w").c_str(), lines);
        emit_cpu(EVP_ADD, (t + ".w").c_str(), (t + ".x").c_str(), (t + ".y").c_str(), lines);
    }
    return t + ".w";
}

void CVertexProgram::move_cpu(CList<Code>* lines, const std::string& d, const std::string& s) {
    // Only numbers and negations are resolved here. A swizzled source is left alone, because the
    // loop below places its components straight into the mask without a temporary.
    std::string src = numb(s.c_str()) || s[0] == '-' ? cpu_source(s, false, lines) : s;
    std::string sbase, sel, dbase, mask;
    cpu_split(src, &sbase, &sel);
    cpu_split(d, &dbase, &mask);
    if (mask.empty()) mask = LANES;
    // A single component goes to every letter of the mask, so one instruction does.
    if (sel.size() == 1) {
        emit_cpu(EVP_MOV, d.c_str(), src.c_str(), nullptr, lines);
        return;
    }
    // The value's components go to the mask's letters in order; a narrower value is widened with
    // zeros, as GLSL's constructor does.
    const std::string from = sel.empty() ? std::string(LANES) : sel;
    // One move is enough when each mask letter receives the component of the same letter: "r1.xy"
    // from "r0" is aligned. "r1.zw" from "r0.xy" is not and takes two moves, x to z and y to w.
    bool aligned = true;
    for (size_t i = 0; i < mask.size(); i++) aligned = aligned && i < from.size() && from[i] == mask[i];
    if (aligned) {
        emit_cpu(EVP_MOV, d.c_str(), sbase.c_str(), nullptr, lines);
        return;
    }
    // For "r1.xy" from "r1.yx", writing x first would make the second move read the new x; the old
    // value is therefore copied to a temporary and read from there.
    if (sbase == dbase) {
        // Moved one component at a time, the value must not be overwritten on the way.
        int n = new_temp_register();
        if (n < 0) fail_at(statement_text);
        sbase = "r" + std::to_string(n < 0 ? 0 : n);
        emit_cpu(EVP_MOV, sbase.c_str(), dbase.c_str(), nullptr, lines);
    }
    for (size_t i = 0; i < mask.size(); i++) {
        const std::string to = dbase + "." + mask[i];
        // Letters beyond the value's width take zero: "r1" from "r0.xy" ends as (x, y, 0, 0).
        const std::string value = i < from.size() ? sbase + "." + from[i] : cpu_number(0.0f);
        emit_cpu(EVP_MOV, to.c_str(), value.c_str(), nullptr, lines);
    }
}

void CVertexProgram::move_line(CList<Code>* lines, const char* d, const char* s) {
    if (!low_level()) {
        char line[VP_LINE_MAX + 2];
        snprintf(line, sizeof(line), "%s = %s", d, s);
        AddInst(lines, line);
        return;
    }
    emit_instruction(VP_OP_MOV, d, s, nullptr, lines);
}

// ---------------------------------------------------------------------------------------------
// Expressions

// The operand of a piece of an expression: a plain operand through var, anything else computed
// into a fresh temporary first.
static std::string low_operand(CVertexProgram* vp, const std::string& piece, CList<Code>* lines) {
    // A temporary taken here is still held on return, since the caller has yet to read it in the
    // instruction that combines the pieces.
    if (str_simple(piece.c_str())) return vp->var(piece.c_str(), 0);
    int t = vp->new_temp_register();
    if (t < 0) {
        vp->fail_at(vp->statement_text);
        return "";
    }
    std::string reg = "r" + std::to_string(t);
    std::string r = vp->compile_low(piece, reg.c_str(), lines);
    // Whatever compile_low returns, the value ends in the temporary, so the caller can rely on the
    // register's name.
    if (r != reg) vp->move_line(lines, reg.c_str(), r.c_str());
    return reg;
}

// The arguments of a call, split at top-level commas.
static int call_pieces(const std::string& rhs, std::string* out, int max) {
    // The text between the first "(" and the final ")" is split, so "dot(a,b)" gives two pieces.
    // Text that is not a call gives -1, which matches no argument count in compile_low.
    size_t open = rhs.find('(');
    if (open == std::string::npos || rhs.back() != ')') return -1;
    return vpt::pieces(rhs.substr(open + 1, rhs.size() - open - 2), out, max);
}

// Returns where the value is: a plain operand comes back as itself with no instruction for `dest`,
// anything else is computed into `dest`. The caller must compare the result with `dest` and move
// it if they differ.
std::string CVertexProgram::compile_low(const std::string& rhs, const char* dest, CList<Code>* lines) {
    if (rhs.empty()) return "";
    if (str_simple(rhs.c_str())) {
        std::string v = var(rhs.c_str(), 0);
        // Only registers are operands of these dialects (ARB programs also take numbers).
        bool number = numb(v.c_str());
        // The assembly effect accepts no literal as an operand, so a bare number is refused there,
        // while ARB and the CPU keep it.
        if ((number && target_family == 0) || v.compare(0, 4, "1.0-") == 0) fail_dialect(statement_text);
        return v;
    }
    std::string l, r;
    char *left = nullptr, *right = nullptr;
    // Sums are split before products, so products bind tighter: in "a+b*c" the product is computed
    // into a temporary and then added. The result is 1 for a minus, 2 for a plus and 0 for no
    // split.
    int sum = str_operateur_moins(rhs.c_str(), &left, &right);
    if (sum) {
        std::string a = low_operand(this, left, lines), b = low_operand(this, right, lines);
        emit_instruction(sum == 1 ? VP_OP_SUB : VP_OP_ADD, dest, a.c_str(), b.c_str(), lines);
        return dest;
    }
    // Products, quotients, matrix transforms and dot products: the first operator at depth 0.
    int depth = 0;
    for (size_t i = 0; i < rhs.size(); i++) {
        char ch = rhs[i];
        if (ch == '(' || ch == '[') depth++;
        else if (ch == ')' || ch == ']') depth--;
        // Operators inside brackets belong to a nested piece and are met when low_operand compiles
        // that piece. The first character cannot be a binary operator.
        if (depth || i == 0) continue;
        if (ch != '*' && ch != '/' && ch != '|') continue;
        std::string L = rhs.substr(0, i), R;
        int op = VP_OP_MUL;
        // "*4" and "*3" are matrix transforms only when something other than a digit or a dot
        // follows: "v*4m" transforms v by m, while "v*4", "v*42" and "v*4.0" are plain products.
        if (ch == '*' && i + 1 < rhs.size() && (rhs[i + 1] == '4' || rhs[i + 1] == '3') && i + 2 < rhs.size() &&
            !isdigit((unsigned char)rhs[i + 2]) && rhs[i + 2] != '.') {
            op = rhs[i + 1] == '4' ? VP_OP_M4X4 : VP_OP_M3X3;
            R = rhs.substr(i + 2);
        } else {
            R = rhs.substr(i + 1);
            if (ch == '|') op = VP_OP_DP3;
        }
        std::string a = low_operand(this, L, lines);
        if (op == VP_OP_M4X4 || op == VP_OP_M3X3) {
            // The matrix must be a name, because its rows lie in consecutive registers and a
            // computed value would have only one temporary.
            if (!str_simple(R.c_str())) {
                fail_dialect(statement_text);
                return dest;
            }
            std::string m = var(R.c_str(), 0);
            emit_instruction(op, dest, a.c_str(), m.c_str(), lines);
            return dest;
        }
        std::string b = low_operand(this, R, lines);
        // There is no divide instruction, so the quotient is a product by the reciprocal: 6 / 2
        // becomes 0.5, then 6 * 0.5 = 3.
        if (ch == '/') {
            int t = new_temp_register();
            if (t < 0) {
                fail_at(statement_text);
                return dest;
            }
            std::string reg = "r" + std::to_string(t);
            if (target_family == 2) cpu_per_component(EVP_RCP, reg, b, lines);
            else emit_instruction(VP_OP_RCP, reg.c_str(), b.c_str(), nullptr, lines);
            emit_instruction(VP_OP_MUL, dest, a.c_str(), reg.c_str(), lines);
            return dest;
        }
        emit_instruction(op, dest, a.c_str(), b.c_str(), lines);
        return dest;
    }
    // Calls.
    std::string name = rhs.substr(0, rhs.find('('));
    std::string arg[6];
    int n = call_pieces(rhs, arg, 6);
    // The count is checked before any argument is compiled, so a call with the wrong number of
    // arguments emits nothing and falls to the error at the end. For the same reason the
    // conditions below test the name first.
    auto operands = [&](int count, std::string* o) {
        if (n != count) return false;
        for (int i = 0; i < count; i++) o[i] = low_operand(this, arg[i], lines);
        return true;
    };
    std::string o[6];
    auto temp = [&]() {
        int t = new_temp_register();
        if (t < 0) fail_at(statement_text);
        return "r" + std::to_string(t < 0 ? 0 : t);
    };
    if ((name == "normalize" || name == "normalise") && operands(1, o)) {
        std::string t = temp();
        // Squared length, then its reciprocal square root, then the product: (0, 3, 4) gives 25,
        // 0.2 and (0, 0.6, 0.8).
        emit_instruction(VP_OP_DP3, (t + ".w").c_str(), o[0].c_str(), o[0].c_str(), lines);
        emit_instruction(VP_OP_RSQ, (t + ".w").c_str(), (t + ".w").c_str(), nullptr, lines);
        emit_instruction(VP_OP_MUL, dest, o[0].c_str(), (t + ".w").c_str(), lines);
        if (target_family == 2) {
            // The direction of xyz, w 0 (as GLSL's translation writes it).
            std::string dbase, mask;
            cpu_split(dest, &dbase, &mask);
            // The product above has also scaled w, so w is cleared whenever the destination
            // includes it.
            if (mask.empty() || mask.find('w') != std::string::npos)
                emit_cpu(EVP_MOV, (dbase + ".w").c_str(), cpu_number(0.0f).c_str(), nullptr, lines);
        }
        return dest;
    }
    if ((name == "norm" || name == "norme" || name == "inv") && operands(1, o)) {
        std::string t = temp();
        if (target_family == 2 && name != "inv") {
            // The length over the operand's own components (four for a whole register).
            std::string squares = cpu_squares(o[0], lines);
            emit_cpu(EVP_RSQ, squares.c_str(), squares.c_str(), nullptr, lines);
            emit_cpu(EVP_RCP, dest, squares.c_str(), nullptr, lines);
            return dest;
        }
        emit_instruction(VP_OP_DP3, (t + ".w").c_str(), o[0].c_str(), o[0].c_str(), lines);
        // With (0, 3, 4), "inv" stops at the reciprocal length, 0.2, while the norm takes one more
        // reciprocal and gives 5.
        if (name == "inv") {
            emit_instruction(VP_OP_RSQ, dest, (t + ".w").c_str(), nullptr, lines);
        } else {
            emit_instruction(VP_OP_RSQ, (t + ".w").c_str(), (t + ".w").c_str(), nullptr, lines);
            emit_instruction(VP_OP_RCP, dest, (t + ".w").c_str(), nullptr, lines);
        }
        return dest;
    }
    if ((name == "rsqrt" || name == "rsq" || name == "rcp") && operands(1, o)) {
        if (target_family == 2 && name == "rcp") {
            // The reciprocal of one component, as GLSL's translation takes it: w of a whole
            // register, the last letter of a selection.
            std::string base, sel;
            cpu_split(o[0], &base, &sel);
            emit_cpu(EVP_RCP, dest, sel.size() > 1 ? (base + "." + sel.back()).c_str() : o[0].c_str(), nullptr, lines);
        } else if (target_family == 2) cpu_per_component(EVP_RSQ, dest, o[0], lines);
        else emit_instruction(name == "rcp" ? VP_OP_RCP : VP_OP_RSQ, dest, o[0].c_str(), nullptr, lines);
        return dest;
    }
    // The product runs over three components in every register dialect: (1, 2, 3, 4) with (1, 1,
    // 1, 1) gives 6, not 10.
    if (name == "dot" && operands(2, o)) {
        emit_instruction(VP_OP_DP3, dest, o[0].c_str(), o[1].c_str(), lines);
        return dest;
    }
    if (target_family == 2) {
        // The CPU machine's comparisons, floor (its FLOOR cuts toward zero: one is taken off where
        // that rose) and one-component exponentials; lit and frc copy, as in GLSL's translation.
        if ((name == "sge" || name == "slt") && operands(2, o)) {
            emit_cpu(name == "sge" ? EVP_SGE : EVP_SLT, dest, o[0].c_str(), o[1].c_str(), lines);
            return dest;
        }
        if ((name == "lit" || name == "frc") && operands(1, o)) {
            move_cpu(lines, dest, o[0]);
            return dest;
        }
        if (name == "floor" && operands(1, o)) {
            // The source is asked for whole, because the floor and the comparison ignore a
            // one-letter selection. Traced: -1.5 is cut to -1, the comparison -1.5 < -1 gives 1,
            // and the result is -2; 1.5 is cut to 1, the comparison gives 0, and 1 remains.
            std::string x = cpu_source(o[0], true, lines), t = temp(), u = temp();
            emit_cpu(EVP_FLOOR_OP, t.c_str(), x.c_str(), nullptr, lines);
            emit_cpu(EVP_SLT, u.c_str(), x.c_str(), t.c_str(), lines);
            emit_cpu(EVP_SUB, dest, t.c_str(), u.c_str(), lines);
            return dest;
        }
        if ((name == "exp2" || name == "log2") && operands(1, o)) {
            cpu_per_component(name == "exp2" ? EVP_EXP_OP : EVP_LOG_OP, dest, o[0], lines);
            return dest;
        }
    }
    if ((name == "min" || name == "max") && operands(2, o)) {
        emit_instruction(name == "min" ? VP_OP_MIN : VP_OP_MAX, dest, o[0].c_str(), o[1].c_str(), lines);
        return dest;
    }
    // The text dialects recognise the call here but refuse it in emit_instruction; only the CPU
    // family can carry it out.
    if ((name == "tgt" || name == "tangent") && operands(2, o)) {
        emit_instruction(VP_OP_TGT, dest, o[0].c_str(), o[1].c_str(), lines);
        return dest;
    }
    // The morph interpolations: (b - a) * k + a, the w of a kept (1 for a position, 0 for a
    // normal), then the matrix when the call names one.
    bool base = name == "interpolate_base" || name == "InterpolateBase" || name == "normal_interpolate_base" ||
                name == "NormalInterpolateBase";
    bool full = name == "interpolate" || name == "Interpolate" || name == "normal_interpolate" ||
                name == "NormalInterpolate";
    bool weighted = name == "interpolation" || name == "Interpolation" || name == "normal_interpolation" ||
                    name == "NormalInterpolation";
    // Leaving out the first letter matches both spellings. A normal is transformed by the 3x3
    // part, a position by the full matrix.
    bool normal = name.find("ormal") != std::string::npos;
    if ((base || full) && operands(base ? 3 : 4, o)) {
        // Without a matrix the destination serves as the working register; with one, a temporary
        // holds the blend until the transform writes the destination. Any mask is dropped, since
        // the steps write xyz and w separately.
        std::string t = base ? std::string(dest) : temp();
        std::string tx = t.substr(0, t.find('.'));
        std::string xyz = tx + ".xyz";
        // With a = 2, b = 6 and k = 0.25 the three steps hold 4, then 1, then 3.
        emit_instruction(VP_OP_SUB, xyz.c_str(), o[1].c_str(), o[0].c_str(), lines);
        emit_instruction(VP_OP_MUL, xyz.c_str(), tx.c_str(), o[2].c_str(), lines);
        emit_instruction(VP_OP_ADD, xyz.c_str(), tx.c_str(), o[0].c_str(), lines);
        emit_instruction(VP_OP_MOV, (tx + ".w").c_str(), o[0].c_str(), nullptr, lines);
        if (full) emit_instruction(normal ? VP_OP_M3X3 : VP_OP_M4X4, dest, tx.c_str(), o[3].c_str(), lines);
        return dest;
    }
    if (weighted && operands(5, o)) {
        // Here each end has its own weight: a = 2 and b = 6 with weights 0.75 and 0.25 give 1.5 +
        // 1.5 = 3. The w is taken from the first operand and is not weighted.
        std::string t = temp();
        emit_instruction(VP_OP_MUL, (t + ".xyz").c_str(), o[0].c_str(), o[2].c_str(), lines);
        std::string u = temp();
        emit_instruction(VP_OP_MUL, (u + ".xyz").c_str(), o[1].c_str(), o[3].c_str(), lines);
        emit_instruction(VP_OP_ADD, (t + ".xyz").c_str(), t.c_str(), u.c_str(), lines);
        emit_instruction(VP_OP_MOV, (t + ".w").c_str(), o[0].c_str(), nullptr, lines);
        emit_instruction(normal ? VP_OP_M3X3 : VP_OP_M4X4, dest, t.c_str(), o[4].c_str(), lines);
        return dest;
    }
    // Reached by an unknown call and by a known one with the wrong number of arguments. The
    // destination is still returned, so the callers go on with a usable name.
    fail_dialect(statement_text);
    return dest;
}
