// The web built-ins on script variables, against a canned loopback server: lines into a string
// variable's text within its bytes, downloads replacing its text, missing variables refused.
#include <gtest/gtest.h>

#include "net/http.h"
#include "net/netsettings.h"
#include "net/tests/cannedserver.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_net.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The text must come from the malloc family: the test frees it with std::free, and a download puts
// other storage in its place. Zeroed bytes make it an empty string from the start, and length is
// the storage size, terminator included.
Variable Str(const char* name, int bytes) {
    Variable v;
    v.type = VAR_STRING;
    v.name = (char*)name;
    v.text = (char*)std::calloc((size_t)bytes, 1);
    v.length = bytes;
    return v;
}

Variable Arg(const char* text) {
    Variable v;
    v.type = VAR_STRING;
    v.text = (char*)text;
    v.length = 0;  // not owned
    return v;
}

Variable Int(int value) {
    Variable v;
    v.type = VAR_INT;
    v.intValue = value;
    return v;
}

}  // namespace

GTEST_TEST(ScriptWeb, LinesAndDownloadsIntoVariables) {
    const NetworkSettings saved = NETWORK_SETTINGS;
    NETWORK_SETTINGS.enabled = 1;
    NETWORK_SETTINGS.webReadTimeoutMs = 3000;
    NetCopyText(NETWORK_SETTINGS.webHost, sizeof NETWORK_SETTINGS.webHost, "127.0.0.1");
    // The sizes set the expected results: 64 bytes hold two entries of 32, and 8 bytes hold seven
    // characters with their terminator. The integer n is there to be refused as a text
    // destination.
    Variable vars[3] = {Str("names", 64), Str("file", 8), Int(3)};
    vars[2].name = (char*)"n";
    Fonction f;
    f.globals = vars;
    f.nbGlobals = 3;
    function_in_execution = &f;
    {
        // The same reply serves several requests. After the KESTOMAR line come the address and
        // three names; carol finds no room, since 64 / 32 = 2.
        nettest::CannedServer server("HTTP/1.0 200 OK\r\n\r\nKESTOMAR\r\n81.2.3.4\r\nalice\r\nbob\r\ncarol\r\n");
        NETWORK_SETTINGS.webPort = server.port;
        Variable update[2] = {Arg("names"), Int(32)};
        EXPECT_EQ(script_web_update_info(update), 2);  // two lines fit in 64 bytes
        EXPECT_STREQ(vars[0].text, "alice");
        EXPECT_STREQ(vars[0].text + 32, "bob");
        Variable ip[1] = {Arg("file")};
        EXPECT_EQ(script_web_public_ip(ip), 0);
        EXPECT_STREQ(vars[1].text, "81.2.3.");  // cut to its 8 bytes
        Variable request[6] = {Arg("127.0.0.1"), Arg("p.php"), Arg("a=1"), Arg("KESTOMAR"), Arg("missing"), Int(32)};
        EXPECT_EQ(script_web_request(request), -1);
        request[4] = Arg("n");
        EXPECT_EQ(script_web_request(request), -1);  // not a string
    }
    {
        nettest::CannedServer server("HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world");
        NETWORK_SETTINGS.webPort = server.port;
        Variable download[3] = {Arg("127.0.0.1"), Arg("f.txt"), Arg("file")};
        EXPECT_EQ(script_download_web_file(download, nullptr), 11);
        EXPECT_STREQ(vars[1].text, "hello world");
        // Eleven bytes and a terminator make 12, more than the 8 the variable began with, so its
        // storage was replaced and not filled.
        EXPECT_EQ(vars[1].length, 12);
    }
    {
        nettest::CannedServer server("HTTP/1.0 200 OK\r\n\r\nno length");
        NETWORK_SETTINGS.webPort = server.port;
        Variable download[3] = {Arg("127.0.0.1"), Arg("f.txt"), Arg("file")};
        EXPECT_EQ(script_download_web_file(download, nullptr), -1);
        // After the failed download the variable holds no text at all, so the previous file is not
        // kept and the final cleanup has to accept a null text.
        EXPECT_EQ(vars[1].text, nullptr);
    }
    // The built-ins find variables by name through this global, so it is cleared before f and vars
    // go out of scope.
    function_in_execution = nullptr;
    f.globals = nullptr;
    for (Variable& v : vars) {
        // Names are literals and are only detached; a text is freed only when its positive length
        // marks it as allocated.
        if (v.type == VAR_STRING && v.length > 0) std::free(v.text);
        v.text = nullptr;
        v.name = nullptr;
    }
    NETWORK_SETTINGS = saved;
}
