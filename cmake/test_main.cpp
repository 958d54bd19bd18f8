// The entry of every test program. CTest runs the tests in parallel, one process each, and many
// of them write files by fixed names (log.txt, mut.png, ...). Each process therefore works in a
// folder of its own, named after the tests it runs, under the test program's build folder: runs
// never meet, and nothing lands where the program happened to be started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string name = GTEST_FLAG_GET(filter);
    if (name.empty() || name == "*") name = "all";
    for (char& c : name)
        if (!isalnum((unsigned char)c) && c != '.' && c != '-' && c != '_') c = '_';
    const std::filesystem::path dir = std::filesystem::path(KESTOMAR_TEST_SCRATCH) / name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::current_path(dir, ec);
    if (ec) {
        fprintf(stderr, "cannot work in %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
