// Small text helpers shared by the script readers (program, structure, declaration and function
// readers).
#pragma once

#include <string>

// Cuts a line at a "#" comment and at a "//" comment, both outside literals.
void CutLineComments(char* line);
// The word that ends at the last ';' (stepping left to a blank, '*', '=' or tab), cut at its
// first ';'; empty when the line has no ';'.
std::string LastWordBeforeSemicolon(const char* s);
// Index of the first c outside double- and single-quoted text, or -1.
int FirstOutsideLiterals(const char* s, char c);
// Copies src into a new 256-byte heap text (cut to 255 characters).
char* NewStatementText(const char* src);
