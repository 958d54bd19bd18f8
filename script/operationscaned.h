// OperationScaned: one statement of a compiled script function. The reader fills its kind,
// texts and line; compilation rewrites the texts into encoded operation strings, attaches trees,
// jumps and code and may change the kind; the walkers run it by kind.
#pragma once

#include <cstdint>

#include "script/runtime_error.h"

class Fonction;
class ByteCodeBlock;
struct TextCall;
struct OpNode;

// Statement kinds (index into types_op). 1 to 14 are made by the reader, the others by the
// compiler.
enum : uint8_t {
    TYPE_OPERATION = 1,
    TYPE_CONDITION = 2,
    TYPE_RETOUR = 3,
    TYPE_ACTION = 4,
    TYPE_FINCONDITION = 5,
    TYPE_FOR = 6,
    TYPE_NEXT = 7,
    TYPE_SWITCH = 8,
    TYPE_BREAK = 9,
    TYPE_CASE = 10,
    TYPE_ENDSWITCH = 11,
    TYPE_ELSE = 12,
    TYPE_WHILE = 13,
    TYPE_ENDWHILE = 14,
    TYPE_NEXTFAST = 15,
    TYPE_OPGENERATED = 16,
    TYPE_CONDITIONQ = 17,
    TYPE_CONDITIONQF = 18,
    TYPE_ENDWHILEQ = 19,
    TYPE_ENDWHILEQF = 20,
    TYPE_WHILEQ = 21,
    TYPE_WHILEQF = 22,
    TYPE_FORFAST = 23,
    TYPE_MERGED = 24,
    TYPE_CONDITIONCODE = 25,
    TYPE_ACTIONREC = 26,
    TYPE_ACTIONCODE = 27,
    TYPE_ACTIONCODEVOID = 28,
    TYPE_ACTIONCODELINK = 29,
    TYPE_OPERATIONOLD = 30,
    TYPE_FORFASTFIXED = 31,
    TYPE_NEXTFASTFIXED = 32,
    TYPE_RUNNABLE = 33,
    TYPE_VECINIT = 34,
    TYPE_OPERATIONCHST = 35,
    TYPE_OPERATIONTABST = 36,
};

// Names of the statement kinds (entries 0 and 37 to 52 empty).
extern const char* const types_op[53];

// Size of every statement text buffer.
constexpr int STATEMENT_TEXT_SIZE = 256;

class OperationScaned {
public:
    uint8_t statementKind = 0;
    char* textA = nullptr;  // assignment target; for step operator
    char* textB = nullptr;  // operator; condition; loop variable; call text
    char* textC = nullptr;  // value; return value; for start value
    char* textD = nullptr;  // for condition
    int32_t jumpIndex = 0;   // statement where the walk continues
    int32_t elseIndex = -1;  // if: the statement after its else
    OpNode* tree1 = nullptr;  // value, condition, loop variable, call node
    OpNode* tree2 = nullptr;  // for start value
    OpNode* tree3 = nullptr;  // assignment target, for condition
    int32_t step = 0;
    uint8_t codeIndex = 0;      // handler index in the active table
    uint8_t genericAssign = 0;  // 1 for a vector, matrix or pixel assignment
    int32_t stride = 0;         // record size in words of a structure-member target
    Fonction* owner = nullptr;
    unsigned char* valueCode = nullptr;  // native code (in the function's code area)
    int16_t valueCodeSize = 0;
    void* elementBase = nullptr;  // address of the cell holding the target's storage pointer
    void (*codePointer)(OperationScaned*) = nullptr;
    int32_t line = 0;
    ByteCodeBlock* actionCode = nullptr;     // owned
    ByteCodeBlock* conditionCode = nullptr;  // owned, discarded after compilation
    TextCall* textCall = nullptr;            // owned: a string operation's argument list, split once
    // Block bookkeeping of the reader, for the ends of if, else, for and while blocks: the depth
    // at which the block closed, whether its body was a single statement, and whether it was the
    // body of an else (an if ended so already has its else).
    uint8_t blockDepth = 0;
    uint8_t singleStatement = 0;
    uint8_t elseBody = 0;
    // A return's value may hold a fraction (FloatValuedTree with its quotients): a typed function
    // then works it out in floats and cuts it for an int.
    uint8_t fractionalValue = 0;
    // An assignment whose value or target, or a for loop whose start, calls a script function:
    // when such a call fails (a run-time error pending after it) the statement stores nothing.
    uint8_t callsScript = 0;

    // Frees the four texts, both byte-code blocks and the split argument list.
    void release();
};

// True when statement s called a script function that failed (callsScript, and a run-time error
// pending after the call): what it was to store is not stored.
inline bool ScriptCallFailed(const OperationScaned& s) {
    return s.callsScript && SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed) != nullptr;
}
