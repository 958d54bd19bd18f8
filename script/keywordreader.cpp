#include "script/keywordreader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "script/program.h"
#include "script/virtualtextfile.h"

char* list_chaine_readscript[LIST_CHAINE_READSCRIPT];
int nlist_chaine_readscript = 0;
Program* ActualProgram = nullptr;
int32_t REMAPPAGEX = 0, REMAPPAGEY = 0;
float SIZE_TEXTURE = 1.0f;
int32_t LONGUEUR_DE_LISTE_MAX = 32;
int32_t READSCRIPT_COLUMNS = 256;

namespace {

constexpr int LINE = 512;
constexpr int WORD = 511;

using Names = std::vector<std::pair<std::string, int>>;

// Longest names first, by the exchange of every pair whose first name is longer.
void nameOrder(Names& n) {
    for (size_t i = 0; i < n.size(); i++)
        for (size_t j = 0; j < n.size(); j++)
            if (n[i].first.size() > n[j].first.size()) std::swap(n[i], n[j]);
}

// A brace outside double and single quotes (a backslash-quote pair passes over).
bool holdsBrace(const char* line, char brace) {
    bool dq = false, sq = false;
    for (int i = 0; line[i]; i++) {
        char c = line[i];
        if (c == '\\' && line[i + 1] == '"') {
            i++;
            continue;
        }
        if (c == '"') dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (c == brace && !dq && !sq) return true;
    }
    return false;
}

// The next word, or false at the end of the text (the word that reaches it is not used).
bool nextWord(VirtualTextFile* f, std::string& word) {
    word.clear();
    char c;
    do {
        if (f->End()) return false;
        c = f->ReadChar();
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    for (;;) {
        if ((int)word.size() < WORD) word += c;
        if (f->End()) return false;
        c = f->ReadChar();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
    }
}

// The rest of the line, its carriage return and the line feeds after it.
void skipLine(VirtualTextFile* f) {
    while (!f->End()) {
        char c = f->ReadChar();
        if (c == '\r' || c == '\n') break;
    }
    while (!f->End() && f->data[f->position] == '\n') f->position++;
}

std::string stripped(const char* s) {
    std::string r;
    for (; *s; s++)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') r += *s;
    return r;
}

void storeValue(const els& key, const char* line, int column) {
    const char* eq = strchr(line, '=');
    if (!eq) return;
    const char* v = eq + 1;
    switch (key.kind) {
        case ELS_TEXT: {
            const char* a = strchr(line, '"');
            const char* b = a ? strchr(a + 1, '"') : nullptr;
            if (!b || !key.texts || nlist_chaine_readscript >= LIST_CHAINE_READSCRIPT) return;
            size_t n = (size_t)(b - a - 1);
            char* t = (char*)malloc(n + 1);
            if (!t) return;
            memcpy(t, a + 1, n);
            t[n] = 0;
            key.texts[column] = t;
            list_chaine_readscript[nlist_chaine_readscript++] = t;
            return;
        }
        case ELS_INT:
            if (key.ints) sscanf(v, "%d", &key.ints[column]);
            return;
        case ELS_PAGE_BOX: {
            if (!key.areas) return;
            float* p = key.areas[column].page_box;
            sscanf(v, "(%f,%f),(%f,%f)", &p[0], &p[1], &p[2], &p[3]);
            p[2] -= (float)REMAPPAGEX;
            p[3] -= (float)REMAPPAGEY;
            float k = 1.0f / SIZE_TEXTURE;
            for (int i = 0; i < 4; i++) p[i] *= k;
            key.areas[column].page_box_set = 1;
            return;
        }
        case ELS_QUAD: {
            if (!key.quads) return;
            float* p = key.quads[column].v;
            sscanf(v, "(%f,%f,%f,%f)", &p[0], &p[1], &p[2], &p[3]);
            return;
        }
        case ELS_BOX: {
            if (!key.areas) return;
            float* p = key.areas[column].box;
            sscanf(v, "(%f,%f,%f,%f)", &p[0], &p[1], &p[2], &p[3]);
            return;
        }
        case ELS_INT_LIST: {
            if (!key.ints || !strchr(v, ',')) return;
            int32_t* list = key.ints + (int64_t)column * LONGUEUR_DE_LISTE_MAX;
            int room = LONGUEUR_DE_LISTE_MAX;  // values and the closing -1 stay in the column
            std::string rest = v;
            int i = 0;
            for (size_t c; (c = rest.find(',')) != std::string::npos && i + 1 < room; i++) {
                sscanf(rest.substr(0, c).c_str(), "%d", &list[i]);
                rest = rest.substr(c + 1);
            }
            if (i + 1 < room) {
                sscanf(rest.c_str(), "%d", &list[i]);
                list[i + 1] = -1;
            } else {
                list[room - 1] = -1;
            }
            return;
        }
        default: return;
    }
}

// The body of a group or sub-group, from the line after its opening brace.
void readBody(VirtualTextFile* file, els* table, const Names& keys, const Names* subgroups, int column) {
    char line[LINE], asRead[LINE];
    asRead[0] = 0;
    bool first = true;
    while (!file->End()) {
        if (!first && holdsBrace(asRead, '}')) return;
        first = false;
        file->GetS(line, LINE);
        memcpy(asRead, line, sizeof(line));
        if (char* h = strchr(line, '#')) *h = 0;
        if (subgroups) {
            bool header = false;
            for (const auto& sg : *subgroups)
                if (strstr(line, sg.first.c_str())) {
                    const char* colon = strchr(line, ':');
                    int col = 0;
                    if (colon) sscanf(colon + 1, "%d", &col);
                    ReadSousGroup(file, table, sg.second, col);
                    header = true;
                    break;
                }
            if (header) continue;
        }
        std::string s = stripped(line);
        for (const auto& k : keys)
            if (s.compare(0, k.first.size(), k.first) == 0) {
                storeValue(table[k.second], line, column);
                break;
            }
    }
}

}  // namespace

void FreeScript() {
    for (int i = 0; i < LIST_CHAINE_READSCRIPT; i++) {
        free(list_chaine_readscript[i]);
        list_chaine_readscript[i] = nullptr;
    }
    nlist_chaine_readscript = 0;
}

void ReadSousGroup(VirtualTextFile* file, els* table, int subgroup, int column) {
    Names keys;
    for (int r = subgroup + 1; table[r].kind != ELS_SUBGROUP_END && table[r].kind != ELS_GROUP_END && table[r].kind != ELS_END; r++)
        keys.push_back({table[r].name ? table[r].name : "", r});
    char line[LINE];
    while (!file->End()) {
        file->GetS(line, LINE);
        if (holdsBrace(line, '{')) break;
    }
    // a column outside the targets reads the block and stores nothing
    if (column < 0 || column >= READSCRIPT_COLUMNS) keys.clear();
    readBody(file, table, keys, nullptr, column);
}

void ReadGroup(VirtualTextFile* file, els* table, int group) {
    Names keys, subgroups;
    for (int r = group + 1; table[r].kind != ELS_GROUP_END && table[r].kind != ELS_END; r++) {
        if (table[r].kind == ELS_SUBGROUP) {
            subgroups.push_back({table[r].name ? table[r].name : "", r});
            while (table[r + 1].kind != ELS_SUBGROUP_END && table[r + 1].kind != ELS_END) r++;
            if (table[r + 1].kind == ELS_SUBGROUP_END) r++;
        } else {
            keys.push_back({table[r].name ? table[r].name : "", r});
        }
    }
    nameOrder(keys);
    nameOrder(subgroups);
    char line[LINE];
    while (!file->End()) {
        file->GetS(line, LINE);
        if (holdsBrace(line, '{')) break;
    }
    readBody(file, table, keys, &subgroups, 0);
}

namespace {

// The root groups of a text; the text's lines end with carriage returns.
void readGroups(els* table, VirtualTextFile* f) {
    for (auto& t : list_chaine_readscript) t = nullptr;
    nlist_chaine_readscript = 0;
    Names groups;
    for (int r = 0; table[r].kind != ELS_END; r++)
        if (table[r].kind == ELS_GROUP || table[r].kind == ELS_PROGRAM) groups.push_back({table[r].name ? table[r].name : "", r});
    nameOrder(groups);
    std::string word;
    while (nextWord(f, word)) {
        if (word.find('#') != std::string::npos) {
            skipLine(f);
            f->lineCount++;
            continue;
        }
        for (const auto& g : groups)
            if (word.find(g.first) != std::string::npos) {
                if (table[g.second].kind == ELS_PROGRAM) {
                    if (ActualProgram) ActualProgram->ReadProgramFromFile(f);
                } else {
                    ReadGroup(f, table, g.second);
                }
                break;
            }
    }
}

}  // namespace

void ReadScript(els* table, const char* path) {
    std::string text;
    if (ReadScriptFile(path, text) != 0) {
        for (auto& t : list_chaine_readscript) t = nullptr;
        nlist_chaine_readscript = 0;
        return;
    }
    ReadScriptText(table, text.data(), text.size());
}

void ReadScriptText(els* table, const char* text, size_t length) {
    if (length > 0x7ffffffd) return;
    VirtualTextFile f;
    f.data = (char*)malloc(length + 2);
    if (!f.data) return;
    memcpy(f.data, text, length);
    f.data[length] = '\n';
    f.data[length + 1] = 0;
    f.size = (int32_t)length;
    f.mode = 2;
    readGroups(table, &f);
    f.Free();
}
