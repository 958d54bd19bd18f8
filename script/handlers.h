// The assignment handlers: one small routine per assignment statement, chosen once at compile time
// by the operator, the target and the code the compiler produced; the walkers call it through
// the statement's codePointer.
#pragma once

class OperationScaned;

typedef void (*AssignmentHandler)(OperationScaned*);

// Tree and increment handlers (0 to 16) followed by the bytecode handlers (17 to 25).
extern AssignmentHandler array_fnops_bytecode[26];
// Tree and increment handlers (0 to 16) and the native handlers 19 and 38 to 43: the statement's
// value code runs and the handler stores its value. The other places are not used: an "=" to a
// variable, an element or a member gets its whole store as code (or stays on its trees).
extern AssignmentHandler array_fnops_code[44];
// The active table; the compiler points it at a table before storing any handler.
extern AssignmentHandler* array_fnops;

// Handler 9: a whole vector, matrix or pixel assignment (pool reset, value tree, store).
void nonePtrGenericOp(OperationScaned* s);
// Handler 10: a text variable given new storage ("malloc(n)") or none.
void charPtrOp(OperationScaned* s);
