// HTTP requests against loopback servers: python3's http.server for real files, and a canned
// server thread for the answers the rendezvous and the faults need.
#include "net/http.h"
#include "net/netsettings.h"
#include "net/tests/cannedserver.h"
#include "net/tests/nettest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using nettest::CannedServer;

// python3 -m http.server over a folder, on a port it chooses.
class PythonServer {
public:
    explicit PythonServer(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            // The system's interpreter first: a version manager's shim costs a second to start.
            execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                  folder.c_str(), (char*)nullptr);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        // "Serving HTTP on 127.0.0.1 port N (...)".
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const size_t at = line.find(" port ");
        if (at != std::string::npos) port = std::atoi(line.c_str() + at + 6);
    }
    ~PythonServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port = 0;

private:
    pid_t pid_ = -1;
};

struct Http : ::testing::Test {
    NetworkSettings saved = NETWORK_SETTINGS;
    void SetUp() override {
        NETWORK_SETTINGS.enabled = 1;
        NETWORK_SETTINGS.webReadTimeoutMs = 3000;
        NetCopyText(NETWORK_SETTINGS.webHost, sizeof NETWORK_SETTINGS.webHost, "127.0.0.1");
    }
    void TearDown() override { NETWORK_SETTINGS = saved; }
};

const char* const RENDEZVOUS = "HTTP/1.0 200 OK\r\nServer: canned\r\n\r\nKESTOMAR\r\n81.2.3.4\r\nalice\r\nbob\r\n";

}  // namespace

TEST_F(Http, DownloadsFilesExactly) {
    const std::string folder = "served";
    mkdir(folder.c_str(), 0755);
    std::vector<char> bytes(1 << 20);
    std::mt19937 rng(7);
    for (char& b : bytes) b = (char)rng();
    std::ofstream(folder + "/blob.bin", std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    std::ofstream(folder + "/empty.txt");
    std::ofstream(folder + "/kestomar.update") << "<html>KESTOMAR VERSION 3_14_49_0\nKESTOMAR END</html>\n";
    PythonServer server(folder);
    ASSERT_GT(server.port, 0) << "python3 -m http.server did not start";
    NETWORK_SETTINGS.webPort = server.port;
    int length = 0;
    unsigned char* got = DownloadFileWEB("127.0.0.1", "blob.bin", &length);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(length, (int)bytes.size());
    EXPECT_EQ(std::memcmp(got, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(got[length], 0);
    std::free(got);
    got = DownloadFileWEB("localhost", "empty.txt", &length);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(length, 0);
    std::free(got);
    // A missing file: the server's error page has its own length, and is what comes back.
    got = DownloadFileWEB("127.0.0.1", "missing.bin", &length);
    std::free(got);
    // The update check reads the served version, once a day.
    dayofthemonth = 0;
    EXPECT_TRUE(isThereANewVersionOfKestomar());
    EXPECT_FALSE(isThereANewVersionOfKestomar());
}

TEST(UpdateCheck, VersionsAndMarkers) {
    struct Case {
        const char* answer;
        bool parsed, newer;
    } cases[] = {
        {"KESTOMAR VERSION 3_14_49_0 KESTOMAR END", true, true},
        {"KESTOMAR VERSION 3_14_48_9 KESTOMAR END", true, false},
        {"x\r\nKESTOMAR VERSION 4_0_0_0\nKESTOMAR END", true, true},
        {"KESTOMAR VERSION 3_13_99_0 KESTOMAR END", true, false},
        {"KESTOMAR VERSION 3_15_0_0_1 KESTOMAR END", false, false},
        {"KESTOMAR VERSION 3_15_0_0", false, false},
        {"KESTOMAR END KESTOMAR VERSION 3_15_0_0", false, false},
        {"KESTOMAR VERSION _a_b_ KESTOMAR END", true, false},
    };
    for (const Case& c : cases) {
        int v[4];
        ASSERT_EQ(ParseKestomarVersion(c.answer, v), c.parsed) << c.answer;
        if (!c.parsed) continue;
        const bool newer = v[0] > 3 || (v[0] == 3 && (v[1] > 14 || (v[1] == 14 && v[2] > 48)));
        EXPECT_EQ(newer, c.newer) << c.answer;
    }
}

TEST_F(Http, RendezvousAnswers) {
    CannedServer server(RENDEZVOUS);
    NETWORK_SETTINGS.webPort = server.port;
    char query[WEB_TEXT];
    WEBPartyQuery(query, 0, 1, 0, 0, "WWW");
    EXPECT_STREQ(query, "SETIP=0&GETIPS=1&DELIP=0&CREATE=0&NAME=WWW");
    ASSERT_EQ(WEBQueryRequest("127.0.0.1", WEB_PARTY_PATH, query), 1);
    EXPECT_STREQ(WEBserver, "127.0.0.1");
    EXPECT_STREQ(WEBphp, "party/party.php");
    struct Case {
        const char* marker;
        bool publicAddress;
        int capacity, sizeline, lines;
        std::vector<std::string> stored;
    } cases[] = {
        {"KESTOMAR", true, 96, 32, 2, {"alice", "bob"}},
        {"KESTOMAR", false, 96, 32, 3, {"81.2.3.4", "alice", "bob"}},
        {"NOT THERE", true, 96, 32, 0, {}},
        {"KESTOMAR", false, 96, 4, 3, {"81.", "ali", "bob"}},  // cut to sizeline - 1
        {"KESTOMAR", false, 64, 32, 2, {"81.2.3.4", "alice"}},  // no room for a third line
        {"KESTOMAR", false, 96, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<char> text((size_t)c.capacity + 1, 'Z');
        PublicIP[0] = 0;
        ASSERT_EQ(WEBTreatStringLines(c.marker, text.data(), c.capacity, c.sizeline, c.publicAddress), c.lines) << c.marker;
        for (size_t k = 0; k < c.stored.size(); k++) EXPECT_STREQ(&text[k * (size_t)c.sizeline], c.stored[k].c_str());
        EXPECT_EQ(text[(size_t)c.capacity], 'Z');  // nothing past the text
        EXPECT_STREQ(PublicIP, c.publicAddress && c.lines ? "81.2.3.4" : "");
    }
    EXPECT_EQ(server.requests.load(), 1);
}

TEST_F(Http, RefusedHostsAndBadAnswers) {
    struct Case {
        const char* name;
        std::string answer;
        bool hold;
    } cases[] = {
        {"no Content-Length", "HTTP/1.0 200 OK\r\n\r\nbody", false},
        {"over the cap", "HTTP/1.0 200 OK\r\nContent-Length: 268435457\r\n\r\nxx", false},
        {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", false},
        {"never answers", "", true},
    };
    NETWORK_SETTINGS.webReadTimeoutMs = 300;
    for (const Case& c : cases) {
        auto server = std::make_unique<CannedServer>(c.answer, c.hold);
        NETWORK_SETTINGS.webPort = server->port;
        int length = 7;
        unsigned char* got = nullptr;
        std::atomic<bool> returned{false};
        const int64_t start = NetNowMs();
        std::thread client([&] {
            got = DownloadFileWEB("127.0.0.1", "f", &length);
            returned = true;
        });
        // The held connection ends only when the download gives up on it (its read timeout): the
        // test waits for that state, and a download that would wait on is let go by the server's end.
        const bool ended = WaitUntil([&] { return returned.load(); });
        if (!ended) server.reset();
        client.join();
        EXPECT_TRUE(ended) << c.name << ": the download did not give up on its own";
        EXPECT_EQ(got, nullptr) << c.name;
        EXPECT_EQ(length, -1) << c.name;
        if (c.hold) {
            EXPECT_GE(NetNowMs() - start, 300) << c.name;  // it waited its timeout out
        }
        std::free(got);
    }
    // Bytes past the announced length are not the body.
    {
        CannedServer server("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef");
        NETWORK_SETTINGS.webPort = server.port;
        int length = 0;
        unsigned char* got = DownloadFileWEB("127.0.0.1", "f", &length);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(length, 3);
        EXPECT_STREQ((const char*)got, "abc");
        std::free(got);
    }
    CannedServer server(RENDEZVOUS);
    NETWORK_SETTINGS.webPort = server.port;
    const std::string longQuery(1100, 'q');
    EXPECT_EQ(WEBQueryRequest("127.0.0.1", "p", longQuery.c_str()), 0);
    EXPECT_EQ(WEBQueryRequest("10.1.2.3", "p", "q"), 0);  // not an accepted peer
    NETWORK_SETTINGS.enabled = 0;
    EXPECT_EQ(WEBQueryRequest("127.0.0.1", "p", "q"), 0);
    int length = 5;
    EXPECT_EQ(DownloadFileWEB("127.0.0.1", "f", &length), nullptr);
    EXPECT_EQ(length, 5);
    NETWORK_SETTINGS.enabled = 1;
    NETWORK_SETTINGS.webHost[0] = 0;
    dayofthemonth = 0;
    EXPECT_FALSE(isThereANewVersionOfKestomar());
    // A check on a day already checked sends nothing (the day read again after the check: at
    // midnight, UTC, the check may have met the next day, and is then made once more).
    NetCopyText(NETWORK_SETTINGS.webHost, sizeof NETWORK_SETTINGS.webHost, "127.0.0.1");
    auto today = [] {
        const time_t now = time(nullptr);
        tm utc;
        gmtime_r(&now, &utc);
        return utc.tm_mday;
    };
    for (int day = today(), tries = 0;; day = today(), tries++) {
        const int before = server.requests.load();
        dayofthemonth = day;
        const bool newer = isThereANewVersionOfKestomar();
        if (today() != day && tries == 0) continue;
        EXPECT_FALSE(newer);
        EXPECT_EQ(server.requests.load(), before);
        break;
    }
}
