#include "platform/shell/clipboard.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char* textforclipboard = nullptr;
// The clipboard of a run without a display.
std::string ownClipboard;

bool systemClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < 0x80) {
            out += (char)*p;
        } else {
            out += (char)(0xc0 | (*p >> 6));
            out += (char)(0x80 | (*p & 0x3f));
        }
    }
    return out;
}

// UTF-8 as the low bytes of its UTF-16 units (a character past U+FFFF is two units); a malformed
// byte stands for itself.
std::string utf8ToUnitBytes(const char* text) {
    std::string out;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        unsigned c = *p;
        int more = c >= 0xf0 && c < 0xf8 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        if (c >= 0x80 && c < 0xc0) more = -1;
        unsigned cp = more == 3 ? c & 7 : more == 2 ? c & 15 : more == 1 ? c & 31 : c;
        int i = 1;
        for (; i <= more; i++) {
            if ((p[i] & 0xc0) != 0x80) break;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        if (more < 0 || i <= more) {
            out += (char)c;
            p++;
            continue;
        }
        p += more + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += (char)((0xd800 | (cp >> 10)) & 0xff);
            out += (char)((0xdc00 | (cp & 0x3ff)) & 0xff);
        } else {
            out += (char)(cp & 0xff);
        }
    }
    return out;
}

}  // namespace

void SetClipBoard(const char* text) {
    std::free(textforclipboard);
    textforclipboard = text ? strdup(text) : nullptr;
}

void UpdateClipBoard() {
    if (!textforclipboard) return;
    std::string text = latin1ToUtf8(textforclipboard);
    if (systemClipboard()) {
        SDL_SetClipboardText(text.c_str());
        // The ownership request may wait in the display connection's output buffer; asking who
        // owns the clipboard is a round trip, so other programs see the text once the turn ends.
        SDL_HasClipboardText();
    } else {
        ownClipboard = text;
    }
    std::free(textforclipboard);
    textforclipboard = nullptr;
}

char* GetClipBoard() {
    std::string units;
    if (systemClipboard()) {
        char* t = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
        if (t) units = utf8ToUnitBytes(t);
        SDL_free(t);
    } else {
        units = utf8ToUnitBytes(ownClipboard.c_str());
    }
    char* out = (char*)std::malloc(units.size() + 1);
    if (!out) return nullptr;
    std::memcpy(out, units.data(), units.size());
    out[units.size()] = 0;
    return out;
}
