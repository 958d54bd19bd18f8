// Plain text with the system clipboard. Texts cross as 8-bit strings: each byte goes out as the
// character of that code (Latin-1), and each UTF-16 unit read back comes in as its low 8 bits.
// Writing is deferred to the end of the main loop's turn; reading is immediate. Without a display
// the clipboard is the process's own. Main thread.
#pragma once

// Makes a heap copy of the text the pending text (a later one in the same turn replaces it).
void SetClipBoard(const char* text);
// Hands the pending text, if any, to the clipboard and frees it (once per turn of the loop).
void UpdateClipBoard();
// A new heap string (the caller frees it) of the clipboard's text: one byte per UTF-16 unit, the
// unit's low 8 bits; the empty text when the clipboard holds no text.
char* GetClipBoard();
