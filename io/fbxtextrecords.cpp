// FBX 7 text files as binary records: the text's records, properties typed as the binary form
// types them, serialised as a binary document for the binary reader.
#include "io/fbxtext.h"

#include "io/fbxnode.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int TEXT_LEVELS = 64;  // nesting kept; a deeper file is refused

struct Parser {
    const char* p;
    const char* end;
    bool bad = false;

    // Spaces and comments; with lines, line ends too.
    void Skip(bool lines) {
        while (p < end) {
            if (*p == ';') {
                while (p < end && *p != '\n') p++;
            } else if (*p == ' ' || *p == '\t' || *p == '\r' || (lines && *p == '\n')) {
                p++;
            } else {
                break;
            }
        }
    }
};

// One value of a property list: a string, a number (its text kept) or a bare word.
struct Value {
    char kind;  // 'S' string, 'N' number, 'W' word
    std::string text;
};

bool IsInteger(const std::string& t) {
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i >= t.size()) return false;
    for (; i < t.size(); i++)
        if (!std::isdigit((unsigned char)t[i])) return false;
    return true;
}

// Arrays the binary form holds as 32-bit integers, and the key times as 64-bit ones; the others
// are doubles.
char ArrayCode(const char* name) {
    static const char* const kInts[] = {"PolygonVertexIndex", "UVIndex", "Materials", "TextureId", "Indexes",
                                        "Edges",              "NormalsIndex", "ColorIndex", "KeyAttrFlags",
                                        "KeyAttrRefCount"};
    for (const char* n : kInts)
        if (!std::strcmp(name, n)) return 'i';
    return !std::strcmp(name, "KeyTime") ? 'l' : 'd';
}

// "Class::Name" as the binary form writes it, "Name", 0x00, 0x01, "Class".
std::string ObjectName(const std::string& t) {
    const size_t at = t.find("::");
    if (at == std::string::npos) return t;
    return t.substr(at + 2) + std::string("\0\1", 2) + t.substr(0, at);
}

// The type of a "P" entry's numbers from its type string: 64-bit for times and ids, 32-bit
// integers for integer kinds, doubles otherwise.
char PropertyCode(const std::string& type) {
    if (type == "KTime" || type == "ULongLong") return 'L';
    if (type == "int" || type == "Integer" || type == "enum" || type == "bool" || type == "Bool" || type == "Enum" ||
        type == "Visibility Inheritance")
        return 'I';
    return 'D';
}

void AddNumber(fbxnode* n, char code, const std::string& t) {
    if (code == 'L') n->addlong(std::strtoll(t.c_str(), nullptr, 10));
    else if (code == 'I') n->addint((int32_t)std::strtol(t.c_str(), nullptr, 10));
    else n->adddouble(std::strtod(t.c_str(), nullptr));
}

// The properties of a record under `parent` (the enclosing record's name, "" at the top).
void Type(fbxnode* n, const char* parent, const std::vector<Value>& values) {
    const bool object = !std::strcmp(parent, "Objects");
    const bool connection = !std::strcmp(parent, "Connections");
    const bool property = !std::strcmp(n->name, "P");
    for (size_t k = 0; k < values.size(); k++) {
        const Value& v = values[k];
        if (v.kind == 'S') {
            const std::string s = object ? ObjectName(v.text) : v.text;
            n->addstring(s.data(), s.size());
        } else if (v.kind == 'W') {
            n->addchar(v.text.empty() ? ' ' : v.text[0]);
        } else if (property) {
            AddNumber(n, values.size() > 1 && values[1].kind == 'S' ? PropertyCode(values[1].text) : 'D', v.text);
        } else if ((object && k == 0) || connection || !std::strcmp(n->name, "Node")) {
            AddNumber(n, 'L', v.text);
        } else if (IsInteger(v.text)) {
            const long long i = std::strtoll(v.text.c_str(), nullptr, 10);
            AddNumber(n, i >= INT32_MIN && i <= INT32_MAX ? 'I' : 'L', v.text);
        } else {
            AddNumber(n, 'D', v.text);
        }
    }
}

std::unique_ptr<fbxnode> Record(Parser& s, const char* parent, int level);

// Records up to the closing brace (or the end at the top level), appended to `out`.
bool Records(Parser& s, const char* parent, int level, std::vector<std::unique_ptr<fbxnode>>& out) {
    if (level > TEXT_LEVELS) return false;
    for (;;) {
        s.Skip(true);
        if (s.p >= s.end) return level == 0;
        if (*s.p == '}') {
            if (level == 0) return false;
            s.p++;
            return true;
        }
        std::unique_ptr<fbxnode> r = Record(s, parent, level);
        if (!r) return false;
        out.push_back(std::move(r));
    }
}

// The numbers of an array body "{ a: v, v ... }".
bool ArrayBody(Parser& s, std::vector<std::string>& numbers) {
    s.Skip(true);
    if (s.p >= s.end || *s.p != '{') return false;
    s.p++;
    s.Skip(true);
    if (s.p < s.end && *s.p == 'a') {
        s.p++;
        s.Skip(true);
        if (s.p < s.end && *s.p == ':') s.p++;
    }
    for (;;) {
        s.Skip(true);
        if (s.p >= s.end) return false;
        if (*s.p == '}') {
            s.p++;
            return true;
        }
        if (*s.p == ',') {
            s.p++;
            continue;
        }
        const char* b = s.p;
        while (s.p < s.end && (std::isalnum((unsigned char)*s.p) || *s.p == '-' || *s.p == '+' || *s.p == '.')) s.p++;
        if (s.p == b) return false;
        numbers.emplace_back(b, s.p);
    }
}

std::unique_ptr<fbxnode> Record(Parser& s, const char* parent, int level) {
    const char* b = s.p;
    while (s.p < s.end && *s.p != ':' && *s.p != '\n' && *s.p != '{' && *s.p != '}') s.p++;
    if (s.p >= s.end || *s.p != ':' || s.p == b || s.p - b > 255) return nullptr;
    auto n = std::make_unique<fbxnode>(std::string(b, s.p).c_str());
    s.p++;
    std::vector<Value> values;
    for (;;) {
        s.Skip(false);
        if (s.p >= s.end || *s.p == '\n') break;
        const char c = *s.p;
        if (c == ',') {
            s.p++;
            s.Skip(true);  // a list goes on past a line end after a comma
            continue;
        }
        if (c == '{') {
            s.p++;
            if (!Records(s, n->name, level + 1, n->children)) return nullptr;
            n->block = true;
            break;
        }
        if (c == '"') {
            const char* q = ++s.p;
            while (s.p < s.end && *s.p != '"') s.p++;
            if (s.p >= s.end) return nullptr;
            values.push_back({'S', std::string(q, s.p)});
            s.p++;
            continue;
        }
        if (c == '*') {
            s.p++;
            const char* q = s.p;
            while (s.p < s.end && std::isdigit((unsigned char)*s.p)) s.p++;
            const unsigned long long count = std::strtoull(std::string(q, s.p).c_str(), nullptr, 10);
            std::vector<std::string> numbers;
            if (!ArrayBody(s, numbers) || numbers.size() != count) return nullptr;
            const char code = ArrayCode(n->name);
            if (code == 'i') {
                std::vector<int32_t> v;
                for (const std::string& t : numbers) v.push_back((int32_t)std::strtol(t.c_str(), nullptr, 10));
                n->addints(v.data(), (uint32_t)v.size());
            } else if (code == 'l') {
                std::vector<int64_t> v;
                for (const std::string& t : numbers) v.push_back(std::strtoll(t.c_str(), nullptr, 10));
                n->addlongs(v.data(), (uint32_t)v.size());
            } else {
                std::vector<double> v;
                for (const std::string& t : numbers) v.push_back(std::strtod(t.c_str(), nullptr));
                n->adddoubles(v.data(), (uint32_t)v.size());
            }
            continue;
        }
        const char* q = s.p;
        while (s.p < s.end && !std::strchr(",{}\n\r\t ;", *s.p)) s.p++;
        const std::string t(q, s.p);
        if (t.empty()) return nullptr;
        const bool number = std::isdigit((unsigned char)t[0]) || t[0] == '-' || t[0] == '+' || t[0] == '.';
        values.push_back({number ? 'N' : 'W', t});
    }
    Type(n.get(), parent, values);
    return n;
}

}  // namespace

bool FBXTextRecords(const char* text, size_t size, std::vector<unsigned char>& bytes) {
    Parser s{text, text + size};
    std::vector<std::unique_ptr<fbxnode>> top;
    if (!Records(s, "", 0, top) || top.empty()) return false;
    // The top-level records form a chain.
    for (size_t k = top.size() - 1; k > 0; k--) top[k - 1]->next = std::move(top[k]);
    bytes = FBXFileBytes(top[0].get(), 7400);
    return true;
}

bool FBXTextSkinRecords(const char* path, std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string t;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) t.append(block, n);
    std::fclose(f);
    const size_t version = t.find("FBXVersion:");
    if (version == std::string::npos || std::strtol(t.c_str() + version + 11, nullptr, 10) < 7000) return false;
    if (t.find("\"Skin\"") == std::string::npos || t.find("\"Cluster\"") == std::string::npos) return false;
    return FBXTextRecords(t.data(), t.size(), bytes);
}
