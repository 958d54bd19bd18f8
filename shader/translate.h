// Inside the statement translator: the state of one `compile` call and the helpers that the
// built-in handlers share. Not for use outside shader/.
#pragma once

#include <string>

#include "shader/vertexprogram.h"

// One call of CVertexProgram::compile: its right-hand side, its destination (a work string, which
// scalar-argument mode may extend with ".x") and its six work strings.
class VpCall {
public:
    CVertexProgram* vp;
    std::string rhs;        // the right-hand side, outer parentheses removed
    char* dest;             // the destination operand
    CList<Code>* list;
    char* W[6];             // W0 arguments, W1 masked destination, W2/W3 temporaries, W4 output
};

// A handler of the built-in chain: the result text, or null when the call is not handled here
// and the chain goes on.
typedef const char* (*VpBuiltin)(VpCall& c);

// Shared steps of the handlers.
namespace vpt {

// Writes a text into a work string; a text over 63 characters is a fault of the statement.
char* put(char* slot, const std::string& text);
// Formats and appends one line through AddInst (AddInst2 when `plain`); over 255 characters the
// statement fails instead.
void emit(VpCall& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void emit2(VpCall& c, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The argument text: between the first "(" of the right-hand side and its matching ")"; empty
// without them.
std::string args(const VpCall& c);
// Splits at the first "," of parenthesis depth 0; false when there is none.
bool split2(const std::string& text, std::string* a, std::string* b);
// Splits at every "," of depth 0 into at most `max` pieces; -1 for more.
int pieces(const std::string& text, std::string* out, int max);

// A fresh temporary register (lowest free, taken and declared); -1 when all 32 are held (the
// statement then fails).
int temp(VpCall& c);
// The operand of an argument: a simple operand through var; any other compiled into a fresh
// temporary named in `slot` ("r%d", with the destination's component suffix when `narrowed`).
const char* operand(VpCall& c, const std::string& arg, char* slot, bool narrowed);

// Error exits: the statement's compile error (empty result), and the call error of a wrong
// argument list (the right-hand side kept in error_statement).
const char* fail(VpCall& c);
const char* call_fail(VpCall& c);
// A fault that names its own text (kept in error_text while none is kept).
const char* fail_text(VpCall& c, const char* text);

bool has_dot(const char* s);  // str_last_char finds a "."
std::string swizzle_of(const char* s);  // the text after that ".", or empty
int letters(const char* s);   // swizzle length, 0 without (a "v" field counts as 0)

// An operand shaped to n components for a GLSL expression: a one-component operand is spread
// (vecN(op)), a longer one cut to its first n components; otherwise unchanged.
std::string fit(CVertexProgram* vp, const std::string& op, int n);
// A one-component expression written into `dest`: spread over dest's components.
std::string spread(CVertexProgram* vp, const char* dest, const std::string& scalar);

// The operands of a component-wise function (each a work string of 64) shaped to one width, which
// it returns: the narrowest of the operands of two components or more (1 when none has), the
// one-component operands spread to it, the wider ones cut to their first components. Operands
// whose bit is set in `keep` (an argument GLSL takes as one float) are left as they are.
int same_width(VpCall& c, char** ops, int count, unsigned keep = 0);

// Where a handler writes a value of `width` components: the destination itself when it has a
// mask or is a declared scalar, else its first `width` components (whole for four); the
// statement's move then shapes the value for the destination as written.
const char* into(VpCall& c, int width);

// The texture bound to sampler `n` (pixel or vertex); null when none is.
const char* sampler_name(int n, bool vertex);

}  // namespace vpt

// Handler tables of the families, in chain order inside each (translate.cpp puts the families in
// the order of the chain).
struct VpBuiltinRow {
    const char* name;
    VpBuiltin handler;
    int letters;  // 0: name followed by "("; n: the first n characters (name and ".")
};

// Whether a right-hand side is a built-in written without parentheses (SecondarySign): a
// translation, not a plain operand.
bool bare_builtin(const std::string& rhs);

// Whether a right-hand side overwrites its destination only where a condition holds and keeps its
// value elsewhere (the view-bounds tests): it is written into the destination itself, mask and all.
bool keeps_destination(const std::string& rhs);
