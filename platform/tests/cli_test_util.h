// Shared helpers of the command-line tests: a run of `kestomar ARGS...` through the program's
// own entry with its output captured, tables of refused command lines, and whole-file reads for
// comparing written files.
#pragma once

#include "platform/cli.h"

#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace cli_test {

// Runs `kestomar ARGS...`; returns the exit status, stdout and stderr into out and err if given.
inline int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr)
{
    args.insert(args.begin(), "kestomar");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli_dispatch((int)argv.size(), argv.data());
    const std::string o = testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return status;
}

// The same for a command line of literals only: the table's words stay pointers until the run, so
// each call site builds no strings of its own (at -O0 every temporary string was code of its own).
inline int run(std::initializer_list<const char*> args, std::string* out = nullptr, std::string* err = nullptr)
{
    return run(std::vector<std::string>(args.begin(), args.end()), out, err);
}

// Writes a whole text file.
inline void write_text(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Writes o as an object record whatever it holds (cli_write_record refuses values that are not a
// number), for tests of how readers take damaged records.
inline bool write_raw_record(CObject3D* o, const std::string& path)
{
    CDataContainer c;
    c.setRaw();
    o->store(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(c.getData(), 1, (size_t)c.getLength(), f) == (size_t)c.getLength();
    return std::fclose(f) == 0 && ok;
}

// The bytes of a file; empty when it cannot be opened.
template <class Byte = unsigned char>
std::vector<Byte> read_all(const std::string& path)
{
    std::vector<Byte> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return v;
    int c;
    while ((c = std::getc(f)) != EOF) v.push_back((Byte)c);
    std::fclose(f);
    return v;
}

// The output of a shell command in *out, with its exit status (-1 when it cannot run).
inline int shell(const std::string& command, std::string* out)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    out->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out->append(buffer, n);
    return pclose(p);
}

// The words of a command line in a table. A list of literals stays a list of pointers where the
// table is written and the strings are made here, once per source: unoptimised, each temporary
// string of a table was code of its own at the table.
struct Words {
    std::vector<std::string> words;
    Words(std::initializer_list<const char*> w) : words(w.begin(), w.end()) {}
    Words(std::initializer_list<std::string> w) : words(w) {}
};

// A refused command line: the exit status it must give (1 refused input, 2 wrong usage) and a
// piece of what it must say on stderr.
struct Refusal {
    Words args;
    int status;
    const char* message;
};

inline void expect_refusals(const std::vector<Refusal>& cases)
{
    for (const Refusal& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args.words, nullptr, &err), c.status) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// An n x n grid of unit squares over XZ from the origin, heights h(i, j), facing up (-y), white,
// mapped over the unit square; vertex (i, j) is i * (n + 1) + j.
inline CObject3D* height_grid(int n, const std::function<float(int, int)>& h, const char* name)
{
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++) {
            CVertex& v = o->Vertices[i * (n + 1) + j];
            v.Stok.Init((float)i, h(i, j), (float)j);
            v.Map.Init((float)i / n, (float)j / n);
            v.Diffuse.Init(1, 1, 1, 1);
            v.tag = v.tag2 = 0;
        }
    int f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const int a = i * (n + 1) + j;
            o->Faces[f++].Init(a, a + 1, a + n + 1);
            o->Faces[f++].Init(a + n + 1, a + 1, a + n + 2);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    std::strncpy(o->Name, name, sizeof o->Name - 1);
    o->Name[sizeof o->Name - 1] = 0;
    return o;
}

}  // namespace cli_test
