// A small HTTP/1.0 server on 127.0.0.1 for tests of downloads: one
// connection at a time; each request's head is read whole and handed to
// the test's answer function with the connection, which it closes after.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testhttp {

class LoopbackServer {
 public:
  // answer(fd, request head, stop): writes the reply to fd; stop turns true
  // when the server is going (for long replies).
  using Answer = std::function<void(int fd, const std::string &request, const std::atomic<bool> &stop)>;

  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    host_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  // "127.0.0.1:<port>".
  const std::string &host() const { return host_; }
  int requests() const { return requests_; }

  static void Send(int fd, const std::string &text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
  // A status line and Content-Length, then any further header lines.
  static std::string Head(int status, const char *reason, size_t length, const char *extra = "") {
    return "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(length) +
           "\r\n" + extra + "\r\n";
  }
  // The path of a GET request's head.
  static std::string PathOf(const std::string &request) { return request.substr(4, request.find(' ', 4) - 4); }

 private:
  void Serve() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      ++requests_;
      if (request.rfind("GET ", 0) == 0) answer_(fd, request, stop_);
      close(fd);
    }
  }

  Answer answer_;
  int listener_ = -1;
  std::string host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

}  // namespace testhttp
