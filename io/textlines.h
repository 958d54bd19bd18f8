// Line reading of the system's text model files (skeleton XML, XML mesh, camera XML): one line at
// a time of at most 1,023 characters (a longer line goes on in the next read), elements found by
// substring and attribute values by fixed patterns on the line stripped of blanks.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

class TextLines {
public:
    explicit TextLines(const char* path) : f(std::fopen(path, "r")) {}
    ~TextLines() {
        if (f) std::fclose(f);
    }
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    bool open() const { return f != nullptr; }
    // The next line as read (false at the end of the file).
    bool next(std::string& line) {
        char b[1024];
        if (!f || !std::fgets(b, sizeof b, f)) return false;
        line = b;
        return true;
    }
    // The next line without its spaces, tabs and line ends (inside quoted values too).
    bool nextClean(std::string& line) {
        if (!next(line)) return false;
        std::string c;
        for (char ch : line)
            if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') c.push_back(ch);
        line = c;
        return true;
    }

private:
    FILE* f;
};

inline bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// The k-th quoted value of the line (0 first), "" when it has fewer.
inline std::string Quoted(const std::string& line, int k) {
    size_t at = 0;
    for (int i = 0;; i++) {
        const size_t open = line.find('"', at);
        if (open == std::string::npos) return std::string();
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) return std::string();
        if (i == k) return line.substr(open + 1, close - open - 1);
        at = close + 1;
    }
}
