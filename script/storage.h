// Addressing of script values with their bounds: the variable a node or an encoded operand names,
// the elements of arrays and texts, the words of structure records. Every evaluator and store
// goes through these, so an index outside the real storage raises "Indices are overpassing array
// boundary." and a missing text "Pointer is invalid." instead of touching memory.
#pragma once

#include <cstdint>

class Fonction;
class Variable;
struct OpNode;

// The variable a node names by its kind (local, global or parameter `value`), or null.
Variable* NodeVariable(Fonction* f, const OpNode* node);
// The variable of an encoded operand ("V", "G" or "P" and the index byte), or null.
Variable* OperandVariable(Fonction* f, const char* operand);
// Elements an array may be indexed by (length x dim2, dim2 below 1 counting 1).
int64_t ArrayBound(const Variable* v);
// Bytes a text may be indexed by: its buffer length, or the string and its terminator.
int64_t TextBound(const Variable* v);
// Records of a structure variable (at least 1 when it has storage).
int64_t RecordBound(const Variable* v);

// Checked addresses: null after raising the fault (SEGFAULT or PTRFAULT).
int32_t* IntElement(Variable* v, int64_t i);
float* FloatElement(Variable* v, int64_t i);
unsigned char* TextElement(Variable* v, int64_t i);
// The 32-bit word of field f, record e, field element k of a structure variable (char fields:
// byte k of the field); `bytes` asks for the byte address of a char field.
void* FieldElement(Fonction* f, Variable* v, int field, int64_t e, int64_t k, bool bytes);
