// A canned HTTP server for tests: answers the connections on 127.0.0.1, one after the other, with
// a fixed text, on a port the kernel chooses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace nettest {

// Reads each request up to its blank line and answers it with `answer` (holds the connection open
// instead, until the client closes it or the server stops, when hold is set); counts the requests.
class CannedServer {
public:
    explicit CannedServer(std::string answer, bool hold = false) : answer_(std::move(answer)), hold_(hold) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, (sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;
    int port = 0;
    std::atomic<int> requests{0};

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char b[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t r = recv(c, b, sizeof b, 0);
                if (r <= 0) break;
                request.append(b, (size_t)r);
            }
            requests++;
            if (hold_) {
                while (!stop_) {
                    pollfd q{c, POLLIN, 0};
                    if (poll(&q, 1, 20) > 0 && recv(c, b, sizeof b, 0) <= 0) break;
                }
            } else {
                send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            }
            close(c);
        }
    }
    std::string answer_;
    bool hold_;
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace nettest
