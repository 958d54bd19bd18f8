// Helpers of the tests that run scripts checking their own answers: a script of globals whose
// LOOP runs a body once, and check lines that print "failed: WHAT" through debug and make the
// run fail with an index fault.
#pragma once

#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace script_checks {

inline void write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline std::string bytes(const std::string& path)
{
    std::vector<char> v = cli_test::read_all<char>(path);
    return std::string(v.begin(), v.end());
}

inline std::string script(const std::string& decls, const std::string& body)
{
    return "int t[1];\nint bad;\n" + decls + "void OPEN()\n{\n}\nvoid LOOP()\n{\nbad = 0;\n" + body +
           "t[bad * 5] = 0;\n}\nvoid CLOSE()\n{\n}\n";
}

inline std::string check(const std::string& cond, const std::string& what)
{
    return "if (" + cond + ") { }\nelse { debug(\"failed: " + what + "\"); bad = 1; }\n";
}

// Writes the script to name and runs it with `kestomar script run`.
inline int run(const std::string& name, const std::string& text, std::string* out, std::string* err)
{
    write(name, text);
    return cli_test::run({"script", "run", name}, out, err);
}

}  // namespace script_checks
