// `kestomar fx shot`: the lines and the image repeat for a seed, whatever other systems step on
// other workers meanwhile; the refusals.
#include "fx/particles.h"
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

using cli_test::read_all;
using cli_test::run;

TEST(CliFx, SameSeedSameLinesAndImage) {
    for (const char* effect : {"fire", "rain", "chaos", "groove", "clouds", "thunder", "balls"}) {
        const std::string a = std::string(effect) + "-a.png", b = std::string(effect) + "-b.png";
        std::string first, second, err;
        ASSERT_EQ(run({"fx", "shot", effect, "300", "40", "11", a}, &first, &err), 0) << err;
        // The second run shares the machine with systems stepping on workers of their own.
        std::atomic<bool> stop{false};
        std::thread others([&stop] {
            particules s(2000);
            s.seed(particleSeed(11, 0, 0));  // even the same seed as the shot's system
            for (int i = 0; i < 2000; i++) s.addpartrand(0, 0, 0, 1, 1, 1, 0, 1, 0, 2, 1, 0);
            while (!stop.load()) s.anim(1, CVector{0, 0, 0}, 0);
        });
        const int status = run({"fx", "shot", effect, "300", "40", "11", b}, &second, &err);
        stop.store(true);
        others.join();
        ASSERT_EQ(status, 0) << err;
        EXPECT_EQ(first, second) << effect;
        EXPECT_EQ(read_all(a), read_all(b)) << effect;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(first, m,
                                     std::regex("effect (\\w+)\nalive (\\d+)\nchecksum ([0-9a-f]{16})\npixels (\\d+)\n")))
            << first;
        EXPECT_EQ(m[1].str(), effect);
        EXPECT_EQ(std::atoi(m[2].str().c_str()), 300);  // 40 steps end no life
        EXPECT_GT(std::atol(m[4].str().c_str()), 100) << effect;
    }
    // Another seed, other records.
    std::string other;
    ASSERT_EQ(run({"fx", "shot", "rain", "300", "40", "12", "rain-c.png"}, &other), 0);
    std::string first;
    ASSERT_EQ(run({"fx", "shot", "rain", "300", "40", "11", "rain-a.png"}, &first), 0);
    EXPECT_NE(other.substr(0, other.find("pixels")), first.substr(0, first.find("pixels")));
}

TEST(CliFx, EmptyAndSpentSystems) {
    struct Case {
        const char* count;
        const char* steps;
    } cases[] = {{"0", "5"}, {"50", "200"}};  // nothing emitted; every fire record dead at 200
    for (const Case& c : cases) {
        std::string out, err;
        ASSERT_EQ(run({"fx", "shot", "fire", c.count, c.steps, "1", "empty.png"}, &out, &err), 0) << err;
        EXPECT_EQ(out, "effect fire\nalive 0\nchecksum cbf29ce484222325\npixels 0\n");
    }
}

TEST(CliFx, Refusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"fx", "shot", "smoke", "1", "1", "1", "x.png"}, 1},
        {{"fx", "shot", "fire", "-1", "1", "1", "x.png"}, 1},
        {{"fx", "shot", "fire", "1000001", "1", "1", "x.png"}, 1},
        {{"fx", "shot", "fire", "1", "1.5", "1", "x.png"}, 1},
        {{"fx", "shot", "fire", "1", "1", "4294967296", "x.png"}, 1},
        {{"fx", "shot", "fire", "1", "1", "seed", "x.png"}, 1},
        {{"fx", "shot", "fire", "1", "1", "1"}, 2},
        {{"fx", "take", "fire", "1", "1", "1", "x.png"}, 2},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), c.status) << c.args[2] << " " << c.args[3];
        EXPECT_FALSE(err.empty());
    }
    EXPECT_TRUE(read_all("x.png").empty());
}

// A run that passes a few seconds says how far it is on stderr, a line a second, and its
// results are as a quick run's; a quick run says nothing. The clocks here: one that moves half a
// second a reading, so the 40 steps take about twenty seconds of it (runs of an hour said
// nothing), and one that stands still, the quick run however long the machine takes.
namespace {
double fakeNow = 0;
double fakeClock() { return fakeNow += 0.5; }
double stillClock() { return 7.0; }
}  // namespace

TEST(CliFx, ProgressLinesOnLongRuns) {
    double (*steady)() = CLI_PROGRESS_CLOCK;
    for (const char* effect : {"fire", "thunder", "balls"}) {
        std::string quick, quickErr, slow, slowErr;
        CLI_PROGRESS_CLOCK = stillClock;
        const int quickStatus = run({"fx", "shot", effect, "200", "40", "3", "quick.png"}, &quick, &quickErr);
        CLI_PROGRESS_CLOCK = steady;
        ASSERT_EQ(quickStatus, 0) << quickErr;
        EXPECT_EQ(quickErr.find("step"), std::string::npos) << quickErr;
        CLI_PROGRESS_CLOCK = fakeClock;
        fakeNow = 0;
        const int status = run({"fx", "shot", effect, "200", "40", "3", "slow.png"}, &slow, &slowErr);
        CLI_PROGRESS_CLOCK = steady;
        ASSERT_EQ(status, 0) << slowErr;
        EXPECT_EQ(slow, quick) << effect;
        // From the seventh reading (3 s) on, one line for every other step (a second apart).
        std::regex line("kestomar fx shot: step (\\d+) of 40\n");
        int lines = 0, last = 0;
        for (std::sregex_iterator it(slowErr.begin(), slowErr.end(), line), end; it != end; ++it) {
            const int k = std::atoi((*it)[1].str().c_str());
            EXPECT_GT(k, last) << effect;
            last = k;
            lines++;
        }
        EXPECT_GE(lines, 15) << effect << "\n" << slowErr;
        EXPECT_LE(lines, 20) << effect << "\n" << slowErr;
        EXPECT_EQ(last, 40) << effect;
    }
}
