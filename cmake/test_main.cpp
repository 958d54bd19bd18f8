// The entry of every test program. CTest runs the tests in parallel, a process for one test or for
// a share of a program's tests, and many of them write files by fixed names (log.txt, mut.png,
// ...). Each process therefore works in a folder of its own, named after the tests it runs (or its
// share), under the test program's build folder: runs never meet, and nothing lands where the
// program happened to be started. A process that runs a share starts each test in a folder of that
// test's own below it, so a test finds the folder as empty as when it ran alone.
//
// The ThreadSanitizer flavour looks for races, and a test that starts no thread of ours, wakes none
// kept from an earlier test and starts no process but outside tools cannot show one: a full release
// run (scripts/test) writes the names of such tests (KESTOMAR_RECORD_THREAD_FREE=DIR, a file per
// program), and the ThreadSanitizer run of the same checkout skips them (KESTOMAR_SKIP_THREAD_FREE=DIR).
#include "cmake/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <link.h>
#include <sys/mman.h>
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KESTOMAR_COUNT_THREADS 1
#include <algorithm>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sched.h>
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <time.h>
#include <utility>
#include <vector>
#endif

#ifdef KESTOMAR_COUNT_THREADS
// Threads whose start lies in this program or in the C++ library (std::thread, std::async): the
// test's own. The graphics driver's and the sound library's threads run none of our code.
namespace {
std::atomic<int> threadsStarted{0};
std::atomic<bool> processStarted{false};

bool OurStart(void* (*start)(void*))
{
    Dl_info self, at;
    static int anchor;
    if (!dladdr(&anchor, &self) || !dladdr((void*)start, &at)) return true;
    return at.dli_fbase == self.dli_fbase || std::string(at.dli_fname).find("libstdc++") != std::string::npos;
}

// Our threads alive, each with its CPU clock: a thread kept from an earlier test (a worker pool
// parked on a condition) runs none of a test's code unless its clock moves during the test.
struct Alive {
    int id;
    bool clockKnown;  // set by the thread itself once it runs, with tid
    clockid_t clock;
    bool aliveAtTestStart;
    int64_t cpuAtTestStart;
    pid_t tid;
    bool neverSeenAsleep;  // did not sleep within the wait of a test's start: not waited for again
};
std::mutex aliveLock;
std::vector<Alive> alive;             // guarded by aliveLock; an entry from before the thread starts
int lastId = 0;                       // guarded by aliveLock
std::atomic<int> endedWhileAlive{0};  // threads alive at a test's start that ended

// -1 for a clock that cannot be read: counted as running.
int64_t CpuNanoseconds(const Alive& a)
{
    timespec t{};
    if (!a.clockKnown || clock_gettime(a.clock, &t) != 0) return -1;
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

struct Start {
    void* (*start)(void*);
    void* arg;
    int id;
};

void Forget(int id)
{
    for (size_t i = 0; i < alive.size(); i++)
        if (alive[i].id == id) {
            if (alive[i].aliveAtTestStart) endedWhileAlive++;
            alive.erase(alive.begin() + (long)i);
            return;
        }
}

void* Counted(void* p)
{
    const Start s = *(Start*)p;
    delete (Start*)p;
    struct Registered {
        int id;
        explicit Registered(int i) : id(i)
        {
            clockid_t clock;
            const bool known = pthread_getcpuclockid(pthread_self(), &clock) == 0;
            std::lock_guard<std::mutex> hold(aliveLock);
            for (Alive& a : alive)
                if (a.id == id) {
                    a.clock = clock;
                    a.clockKnown = known;
                    a.tid = gettid();
                }
        }
        ~Registered()
        {
            std::lock_guard<std::mutex> hold(aliveLock);
            Forget(id);
        }
    } registered(s.id);
    return s.start(s.arg);
}

// Whether the thread sleeps (waits on a lock, a condition or an event), from its state in /proc.
bool Sleeping(pid_t tid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", (int)tid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[512];
    const ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return false;
    line[n] = 0;
    const char* paren = strrchr(line, ')');
    return paren && paren[1] == ' ' && paren[2] == 'S';
}

// Waits, at a test's start, until every thread of ours kept from the earlier tests sleeps: one still
// at work from an earlier test (a pool watching for the next loop, a packer at the lowest priority
// finishing its queue) moved its clock during the next test in one run and not in another, and the
// record changed from run to run. One that has not slept within ten seconds (a thread that never
// sleeps) is not waited for again; its clock decides as before.
void AwaitKeptAsleep()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int attempt = 0;; attempt++) {
        std::vector<std::pair<int, pid_t>> kept;  // id, tid (0 before the thread runs)
        {
            std::lock_guard<std::mutex> hold(aliveLock);
            for (const Alive& a : alive)
                if (!a.neverSeenAsleep) kept.emplace_back(a.id, a.clockKnown ? a.tid : 0);
        }
        std::vector<int> awake;
        for (const auto& [id, tid] : kept)
            if (tid == 0 || !Sleeping(tid)) awake.push_back(id);
        if (awake.empty()) return;
        if (std::chrono::steady_clock::now() > end) {
            std::lock_guard<std::mutex> hold(aliveLock);
            for (Alive& a : alive)
                if (std::find(awake.begin(), awake.end(), a.id) != awake.end()) a.neverSeenAsleep = true;
            return;
        }
        // A pool's watch ends within two milliseconds: yield first; a longer job, poll each millisecond.
        if (attempt < 100)
            sched_yield();
        else {
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
}

// Programs that run none of our code: a process made of them alone (file tools, picture tools,
// the outside converters and compilers the fixtures call) cannot race with the test. Any other
// process - our own program above all, whose threads the ThreadSanitizer build should see -
// counts.
bool OutsideTool(std::string word)
{
    static const char* const tools[] = {"mkdir", "ln", "rm", "cp", "mv", "touch", "cat", "ls", "test", "true",
                                        "chmod", "convert", "magick", "identify", "compare", "cmp", "diff",
                                        "gzip", "zip", "unzip", "tar", "assimp", "OgreXMLConverter",
                                        "OgreMeshUpgrader", "gltfpack", "gcc", "espeak-ng", "sox", "tgatoppm",
                                        "ctags", "xclip", "sha1sum", "python3"};
    const size_t slash = word.rfind('/');
    if (slash != std::string::npos) word = word.substr(slash + 1);
    for (const char* t : tools)
        if (word == t) return true;
    return false;
}

// A shell line of outside tools only: each command's first word, the line split at ;, &, | and
// newlines; substitutions and anything quoted oddly count as ours.
bool OutsideToolsOnly(const char* line)
{
    if (!line) return false;
    const std::string text = line;
    if (text.find('`') != std::string::npos || text.find("$(") != std::string::npos) return false;
    size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        const size_t end = text.find_first_of(";&|\n", at);
        const std::string command = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        size_t first = command.find_first_not_of(" \t(");
        if (first == std::string::npos) continue;
        size_t last = command.find_first_of(" \t)", first);
        std::string word = command.substr(first, last == std::string::npos ? std::string::npos : last - first);
        if (word.size() >= 2 && (word[0] == '\'' || word[0] == '"') && word.back() == word[0])
            word = word.substr(1, word.size() - 2);
        if (word.find('=') != std::string::npos || !OutsideTool(word)) return false;
        any = true;
    }
    return any;
}

template <typename F>
F Next(const char* name)
{
    return (F)dlsym(RTLD_NEXT, name);
}
}  // namespace

extern "C" {
int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = Next<Create>("pthread_create");
    if (!OurStart(start)) return create(thread, attr, start, arg);
    threadsStarted++;
    Start* s = new Start{start, arg, 0};
    {
        std::lock_guard<std::mutex> hold(aliveLock);
        s->id = ++lastId;
        alive.push_back(Alive{s->id, false, 0, false, 0, 0, false});
    }
    const int made = create(thread, attr, Counted, s);
    if (made != 0) {
        std::lock_guard<std::mutex> hold(aliveLock);
        Forget(s->id);
        delete s;
    }
    return made;
}

pid_t fork(void)
{
    processStarted = true;
    static const auto next = Next<pid_t (*)()>("fork");
    return next();
}

int system(const char* command)
{
    if (!OutsideToolsOnly(command)) processStarted = true;
    static const auto next = Next<int (*)(const char*)>("system");
    return next(command);
}

FILE* popen(const char* command, const char* mode)
{
    if (!OutsideToolsOnly(command)) processStarted = true;
    static const auto next = Next<FILE* (*)(const char*, const char*)>("popen");
    return next(command, mode);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
                char* const argv[], char* const envp[])
{
    if (!OutsideTool(path)) processStarted = true;
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const Spawn next = Next<Spawn>("posix_spawn");
    return next(pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
                 char* const argv[], char* const envp[])
{
    if (!OutsideTool(file)) processStarted = true;
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const Spawn next = Next<Spawn>("posix_spawnp");
    return next(pid, file, actions, attr, argv, envp);
}
}

namespace {
// Writes each passed test that ran alone on the main thread to DIR/PROGRAM.txt (shards of one
// program append to the same file, a line a write): it started no thread of ours and no process
// but outside tools, and no thread of ours kept from before it ran (its CPU clock stood still).
// Every test's source goes to DIR/PROGRAM.sources, "free FILE" or "runs FILE" (any other test):
// the ThreadSanitizer build leaves out the sources whose tests are all free (scripts/tsan-skips).
class ThreadFreeRecorder : public testing::EmptyTestEventListener {
public:
    ThreadFreeRecorder(const std::string& file, const std::string& sources)
        : fd_(open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)),
          sourcesFd_(open(sources.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
    void OnTestStart(const testing::TestInfo&) override
    {
        AwaitKeptAsleep();
        std::lock_guard<std::mutex> hold(aliveLock);
        started_ = threadsStarted;
        ended_ = endedWhileAlive;
        processStarted = false;
        for (Alive& a : alive) {
            a.aliveAtTestStart = true;
            a.cpuAtTestStart = CpuNanoseconds(a);
        }
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        // A worker the test woke (a packer handed an image, and the image taken back before the
        // worker came) runs by the time it sleeps again, however late it came.
        AwaitKeptAsleep();
        bool keptRan = false;
        {
            std::lock_guard<std::mutex> hold(aliveLock);
            for (const Alive& a : alive) {
                if (!a.aliveAtTestStart) continue;
                const int64_t now = CpuNanoseconds(a);
                if (now < 0 || a.cpuAtTestStart < 0 || now != a.cpuAtTestStart) keptRan = true;
            }
            keptRan = keptRan || endedWhileAlive != ended_;
        }
        const bool free = test.result()->Passed() && threadsStarted == started_ && !keptRan && !processStarted;
        Write(sourcesFd_, std::string(free ? "free " : "runs ") + test.file() + "\n");
        if (free) Write(fd_, std::string(test.test_suite_name()) + "." + test.name() + "\n");
    }

private:
    static void Write(int fd, const std::string& line)
    {
        if (fd >= 0 && write(fd, line.data(), line.size()) != (ssize_t)line.size())
            fprintf(stderr, "cannot record %s", line.c_str());
    }

    int fd_;
    int sourcesFd_;
    int started_ = 0;
    int ended_ = 0;
};
}  // namespace
#endif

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

// DIR/PROGRAM.txt (or another extension) for the program at PATH.
std::string ProgramList(const char* dir, const char* path, const char* extension = ".txt")
{
    return std::string(dir) + "/" + std::filesystem::path(path).filename().string() + extension;
}

// The tests of FILE, one a line, taken out of the filter.
void SkipListed(const std::string& file)
{
    std::ifstream in(file);
    std::string line, skipped;
    while (std::getline(in, line))
        if (!line.empty()) skipped += (skipped.empty() ? "" : ":") + line;
    if (skipped.empty()) return;
    std::string filter = GTEST_FLAG_GET(filter);
    filter += (filter.find('-') == std::string::npos ? "-" : ":") + skipped;
    GTEST_FLAG_SET(filter, filter);
}

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at a child's exit reads every writable segment of the program and its
// libraries for pointers, most of them zero-filled pages that nothing had touched: each read of one
// faulted in a page, about 10,000 in every child (40 MB). Mapped here once, they are the children's
// from the fork on, and the check reads the same bytes.
int MapWritableSegment(dl_phdr_info* info, size_t, void*)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        const uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
        madvise((void*)start, end - start, MADV_POPULATE_READ);
    }
    return 0;
}
#endif

// KESTOMAR_FORK_PER_TEST: the share's tests each run in a process of its own, forked from this one
// once its tests are registered and its globals made, so that every test starts from the state a
// fresh process of the program has (a command's device and window state, the scene) without paying
// a start each. A child ends as the process of that test alone would, by exit (LeakSanitizer's
// check included), and prints its test's lines. A program that has started a thread by then cannot
// fork (the children would lack it): it says so and fails.
int RunEachForked(const std::filesystem::path& dir)
{
    // The share's tests: those that the filter and the shard select (FilterTests marks them).
    GTEST_FLAG_SET(list_tests, true);
    testing::internal::CaptureStdout();
    const int listed = RUN_ALL_TESTS();
    (void)testing::internal::GetCapturedStdout();
    if (listed != 0) return listed;
    GTEST_FLAG_SET(list_tests, false);
    std::vector<std::string> tests;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); i++) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); j++)
            if (suite.GetTestInfo(j)->should_run())
                tests.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(j)->name());
    }
    unsetenv("GTEST_SHARD_INDEX");
    unsetenv("GTEST_TOTAL_SHARDS");
    int threads = 0;
    std::error_code unread;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", unread);
         !unread && it != std::filesystem::directory_iterator(); it.increment(unread))
        threads++;
    if (threads != 1) {
        fprintf(stderr, "KESTOMAR_FORK_PER_TEST: %d threads run before the tests (%s), and a forked child would lack them\n",
                threads, unread ? unread.message().c_str() : "counted in /proc/self/task");
        return 1;
    }
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(MapWritableSegment, nullptr);
#endif
    std::vector<std::string> failed;
    for (const std::string& test : tests) {
        fflush(stdout);
        fflush(stderr);
        const pid_t child = fork();
        if (child < 0) {
            perror("fork");
            return 1;
        }
        if (child == 0) {
            if (!WorkIn(dir / FolderName(test))) _exit(1);
            GTEST_FLAG_SET(filter, test);
            exit(RUN_ALL_TESTS());
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child) {
            perror("waitpid");
            return 1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed.push_back(test);
            if (WIFSIGNALED(status)) printf("%s: ended by signal %d\n", test.c_str(), WTERMSIG(status));
        }
    }
    printf("[==========] %zu tests, each in a process forked from this one\n", tests.size());
    for (const std::string& test : failed) printf("[  FAILED  ] %s\n", test.c_str());
    if (failed.empty()) printf("[  PASSED  ] %zu tests.\n", tests.size());
    fflush(stdout);
    return failed.empty() ? 0 : 1;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// This compiler's AddressSanitizer takes a dynamic TLS block that the C library allocated at 16
// bytes past a page start for one of an older C library, whose header it reads from the 16 bytes
// before it: here those are the allocator's own chunk header, and LeakSanitizer's exit scan then
// faults on the garbage range they give ("Tracer caught signal 11"), depending on the allocations
// before it (as the length of a path). Untracked, the blocks are still scanned: LeakSanitizer takes
// every chunk that the dynamic linker allocated (these among them) as reachable. A failed
// UndefinedBehaviorSanitizer check of the libraries traps (top CMakeLists.txt): handle_sigill=1
// reports the trap with its stack, file and line, as the sanitizer's other errors are. ASAN_OPTIONS
// can still override these.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:handle_sigill=1"; }
#endif

int main(int argc, char** argv)
{
    // The program's heap settings (KeepFreedMemory in mesh/largearrays.cpp, which the program's
    // main calls and this library-free entry cannot): freed blocks are kept for later allocations
    // and large ones come from the heap too. Without them each large working array of a test was
    // mapped and cleared afresh, page by page, which the program never pays. The sanitizers'
    // allocators keep their own.
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_MMAP_MAX, 0);
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
    testing::InitGoogleTest(&argc, argv);
    const char* program = argv[0];
    std::string name = GTEST_FLAG_GET(filter);
    if (name.empty() || name == "*") name = "all";
    const char* shard = getenv("GTEST_SHARD_INDEX");
    if (shard) name = std::string("batch-") + shard;
    const std::filesystem::path dir = std::filesystem::path(KESTOMAR_TEST_SCRATCH) / FolderName(name);
    if (!WorkIn(dir)) return 1;
    const bool forked = shard && getenv("KESTOMAR_FORK_PER_TEST");
    if (shard && !forked) testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest(dir));
#ifdef KESTOMAR_COUNT_THREADS
    if (const char* record = getenv("KESTOMAR_RECORD_THREAD_FREE"))
        testing::UnitTest::GetInstance()->listeners().Append(new ThreadFreeRecorder(ProgramList(record, program), ProgramList(record, program, ".sources")));
#endif
    if (const char* skip = getenv("KESTOMAR_SKIP_THREAD_FREE")) SkipListed(ProgramList(skip, program));
    if (forked) return RunEachForked(dir);
    return RUN_ALL_TESTS();
}
