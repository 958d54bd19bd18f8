// The entry of every test program. CTest runs the tests in parallel, a process for one test or for
// a share of a program's tests, and many of them write files by fixed names (log.txt, mut.png,
// ...). Each process therefore works in a folder of its own, named after the tests it runs (or its
// share), under the test program's build folder: runs never meet, and nothing lands where the
// program happened to be started. A process that runs a share starts each test in a folder of that
// test's own below it, so a test finds the folder as empty as when it ran alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

// A name the file system takes: other characters become '_', and a name too long for one path
// component (a long filter) keeps its start and gets its hash.
std::string FolderName(std::string name)
{
    for (char& c : name)
        if (!isalnum((unsigned char)c) && c != '.' && c != '-' && c != '_') c = '_';
    if (name.size() > 120) name = name.substr(0, 100) + "-" + std::to_string(std::hash<std::string>()(name));
    return name;
}

// A few tries: the folder's parents are shared with the program's other processes (which make
// theirs at the same moment), and a make that lost a race with the file system is made again.
bool WorkIn(const std::filesystem::path& dir)
{
    std::error_code made, entered;
    for (int attempt = 0; attempt < 5; attempt++) {
        made.clear();
        std::filesystem::create_directories(dir, made);
        std::filesystem::current_path(dir, entered);
        if (!entered) return true;
    }
    fprintf(stderr, "cannot work in %s: %s (making it: %s)\n", dir.c_str(), entered.message().c_str(),
            made ? made.message().c_str() : "made");
    return false;
}

class FolderPerTest : public testing::EmptyTestEventListener {
public:
    explicit FolderPerTest(std::filesystem::path base) : base_(std::move(base)) {}
    void OnTestStart(const testing::TestInfo& test) override
    {
        if (!WorkIn(base_ / FolderName(std::string(test.test_suite_name()) + "." + test.name()))) std::exit(1);
    }

private:
    std::filesystem::path base_;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string name = GTEST_FLAG_GET(filter);
    if (name.empty() || name == "*") name = "all";
    const char* shard = getenv("GTEST_SHARD_INDEX");
    if (shard) name = std::string("batch-") + shard;
    const std::filesystem::path dir = std::filesystem::path(KESTOMAR_TEST_SCRATCH) / FolderName(name);
    if (!WorkIn(dir)) return 1;
    if (shard) testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest(dir));
    return RUN_ALL_TESTS();
}
