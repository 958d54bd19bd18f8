// OpNode: one node of an expression tree, built from an encoded operation text and read by the
// tree evaluators and the code generators. A tree belongs to whoever holds its root.
#pragma once

#include <atomic>
#include <cstdint>

class Variable;
struct TextCall;

// Node kinds.
enum : uint8_t {
    NODE_UNKNOWN = 0,
    NODE_ADD = 1,
    NODE_SUB = 2,  // subtraction chain: left - right, or left then the chain in sub
    NODE_MUL = 3,
    NODE_DIV = 4,
    NODE_MOD = 5,
    NODE_LOCAL_INT = 6,
    NODE_GLOBAL_INT = 7,
    NODE_BUILTIN_INT = 8,
    NODE_PARAM_INT = 9,
    NODE_CLASS_INT = 10,
    NODE_CALL = 11,
    NODE_INT_CONST = 12,
    NODE_FLOAT_CONST = 13,
    NODE_FUNCTION = 14,  // maths function (letter in text) or hash method call (token in text)
    NODE_LOCAL_FLOAT = 15,
    NODE_GLOBAL_FLOAT = 16,
    NODE_BUILTIN_FLOAT = 17,
    NODE_PARAM_FLOAT = 18,
    NODE_CLASS_FLOAT = 19,
    NODE_LOCAL_INT_ELEM = 20,
    NODE_GLOBAL_INT_ELEM = 21,
    NODE_BUILTIN_INT_ELEM = 22,    // reserved: an index on a table row is refused
    NODE_PARAM_INT_ELEM = 23,
    NODE_LOCAL_CHAR = 25,
    NODE_GLOBAL_CHAR = 26,
    NODE_PARAM_CHAR = 28,
    NODE_AND = 30,
    NODE_OR = 31,
    NODE_EQ = 32,
    NODE_GE = 33,
    NODE_LE = 34,
    NODE_GT = 35,
    NODE_LT = 36,
    NODE_NE = 37,
    NODE_LOCAL_FLOAT_ELEM = 38,
    NODE_GLOBAL_FLOAT_ELEM = 39,
    NODE_BUILTIN_FLOAT_ELEM = 40,  // reserved: an index on a table row is refused
    NODE_PARAM_FLOAT_ELEM = 41,
    NODE_SHL = 42,
    NODE_SHR = 43,
    NODE_GLOBAL_FIELD_INT = 44,
    NODE_GLOBAL_FIELD_FLOAT = 45,
    NODE_GLOBAL_FIELD_INT_ELEM = 46,
    NODE_GLOBAL_FIELD_FLOAT_ELEM = 47,
    NODE_LOCAL_FIELD_INT = 48,
    NODE_LOCAL_FIELD_FLOAT = 49,
    NODE_LOCAL_FIELD_INT_ELEM = 50,
    NODE_LOCAL_FIELD_FLOAT_ELEM = 51,
    NODE_PARAM_FIELD_INT = 52,
    NODE_PARAM_FIELD_FLOAT = 53,
    NODE_PARAM_FIELD_INT_ELEM = 54,
    NODE_PARAM_FIELD_FLOAT_ELEM = 55,
    NODE_RECURSIVE_CALL = 56,
    NODE_XFUNCTION = 57,
    NODE_GLOBAL_FIELD_CHAR = 58,
    NODE_LOCAL_FIELD_CHAR = 59,
    NODE_PARAM_FIELD_CHAR = 60,
    NODE_UNSET = 255,
};

struct OpNode {
    char* text = nullptr;  // owned (malloc)
    uint8_t kind = NODE_UNSET;
    OpNode* left = nullptr;   // owned
    OpNode* right = nullptr;  // owned
    OpNode* sub = nullptr;    // owned: index, function argument, argument list, chain link
    OpNode* sub2 = nullptr;   // owned: second index; in an argument node, the element index tree
    int32_t field = 0;
    int32_t value = 0;
    float fvalue = 0;
    int32_t* intPtr = nullptr;    // direct address of the operand's value (filled by the optimiser)
    float* floatPtr = nullptr;
    float (*mathFn)(float) = nullptr;
    Variable* args = nullptr;     // owned (new[]): argument records of a variadic call
    Variable* callRecords = nullptr;  // owned (new[]): first argument of a built-in's call: the call's records
    // First argument of a built-in's call run on trees: the thread whose calls pass their
    // arguments in callRecords (its number; 0 none yet), and 1 while one of them does. A call
    // on another thread, or one reached again inside its own arguments, passes them in a copy.
    std::atomic<uint64_t> recordsOwner{0};
    uint8_t recordsHeld = 0;  // read and written by the owner only
    int32_t fieldCodeAt = 100000; // argument node: position of the field code in text (made at the compile)
    TextCall* textCall = nullptr; // owned: a string operation's argument list, split once
};

// Leaves that the optimiser gave a direct address: an int leaf reads an int (an int constant its
// own value), a float leaf a float (a float constant its own value).
inline bool OpIntLeaf(const OpNode* n) { return n && n->intPtr; }
inline bool OpIntConst(const OpNode* n) { return n && n->intPtr == &n->value; }
inline bool OpFloatLeaf(const OpNode* n) { return n && n->floatPtr && !n->intPtr; }
inline bool OpFloatConst(const OpNode* n) { return n && n->floatPtr == &n->fvalue; }

// Calls term(o, adding) for each term that a subtraction chain rooted at n takes from (adding
// false) or adds to (adding true) its first operand n->left, in order: the left operand of every
// link, then the right operand of the last node (subtracted when it is a NODE_SUB, added when a
// NODE_ADD, else none).
template <class Node, class Term>
void ForEachChainTerm(Node* n, Term term) {
    Node* last = n;
    for (Node* l = n->sub; l; l = l->sub) {
        term(l->left, false);
        last = l;
    }
    if (last->kind == NODE_SUB) term(last->right, false);
    else if (last->kind == NODE_ADD) term(last->right, true);
}

// Frees a tree depth-first (sub2, sub, left, right, then text and args); null allowed.
void FreeOpNode(OpNode* node);

// The string and memory functions, by index.
extern const char* const XFN[18];
