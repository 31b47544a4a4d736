/*
 * One thread accepts connections and starts a worker for each, which reads up to the blank line
 * that ends the headers, records the parsed request and passes it to the test's handler with a
 * RawConnection to answer on. The waiting loops watch a shared stopping flag between short polls,
 * and the mutex guards the open sockets, the workers and the recorded requests. Destruction raises
 * the flag, then joins the acceptor before the workers. A refusing site runs no threads.
 */
#pragma once

// A web server on a loopback address that answers with whatever bytes a test writes, on raw
// sockets: for the misbehaviour that an HTTP library will not produce (silence, a slow drip,
// a body that breaks off, a Range ignored, a length that lies). One request per connection.

#include <QString>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vendra::test {

struct RawRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    int index = 0;                              // 0 for the first request the site received
    std::string header(const std::string& name) const {
        // Look up with a lower-case name; a missing header and an empty one both give an empty
        // string.
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class RawConnection {
public:
    RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // False once the peer or the site's end closed the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // The kernel may take only part of the bytes, so the loop goes on with the rest;
            // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would kill the
            // test process.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Waits, without answering, until the site stops or the peer goes away.
    void stayQuiet() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char c;
                // Peeking leaves the bytes unread; a result of 0 means that the peer closed or the
                // site's destructor shut the socket down.
                if (::recv(fd_, &c, 1, MSG_PEEK) <= 0)
                    return;
            }
        }
    }
    void pause(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        // Sleeps in 5 ms slices so that a long pause does not hold up the site's destructor.
        while (!stopping_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool stopping() const { return stopping_; }

private:
    int fd_;
    const std::atomic<bool>& stopping_;
};

class RawSite {
public:
    using Handler = std::function<void(const RawRequest&, RawConnection&)>;

    explicit RawSite(Handler handler, const char* address = "127.0.0.1", int backlog = 16)
        : handler_(std::move(handler)), address_(address) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &bound.sin_addr);
        socklen_t length = sizeof bound;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            ::listen(listener_, backlog) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            ::close(listener_);
            // No destructor runs for a constructor that throws, hence the listener is closed by
            // hand before this.
            throw std::runtime_error(std::string("the raw test site cannot listen on ") + address);
        }
        port_ = ntohs(bound.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // A socket that listens but whose queue is full, so that a connection is never made.
    static RawSite refusing() { return RawSite({}, "127.0.0.1", 0, Refusing{}); }

    ~RawSite() {
        stopping_ = true;
        // After this join no new sockets or workers can be added; a refusing site has no thread to
        // join.
        if (acceptor_.joinable())
            acceptor_.join();
        std::vector<std::thread> workers;
        {
            // Shutting the sockets down wakes workers blocked on them. The threads are moved out
            // and joined after the lock is released, because each worker takes the mutex to finish
            // and would otherwise deadlock with the join.
            const std::lock_guard lock(mutex_);
            for (const int fd : open_)
                ::shutdown(fd, SHUT_RDWR);
            workers.swap(workers_);
        }
        for (std::thread& worker : workers)
            worker.join();
        for (const int fd : filler_)
            ::close(fd);
        ::close(listener_);
    }
    // The threads hold this, so a site must stay where it was built; refusing() can still return
    // one since its result is constructed in place.
    RawSite(RawSite&& other) = delete;
    RawSite& operator=(const RawSite&) = delete;

    int port() const { return port_; }
    QString url(const char* path) const {
        return QStringLiteral("http://%1:%2%3")
            .arg(QString::fromLatin1(address_))
            .arg(port_)
            .arg(QString::fromLatin1(path));
    }
    std::vector<RawRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    struct Refusing {};
    RawSite(Handler, const char* address, int, Refusing) : address_(address) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &bound.sin_addr);
        socklen_t length = sizeof bound;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        // Fill the queue: further connection attempts are dropped, never accepted.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
            filler_.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    void acceptLoop() {
        if (!handler_)
            return;
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::lock_guard lock(mutex_);
            // Listed before its worker starts, so the worker finds the descriptor when it erases
            // it.
            open_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        // A peer that leaves before the blank line is neither recorded nor given to the handler.
        if (head.find("\r\n\r\n") != std::string::npos) {
            RawRequest request = parse(head);
            {
                const std::lock_guard lock(mutex_);
                // Numbered and stored under one lock, so the index is also the request's position
                // in requests().
                request.index = static_cast<int>(seen_.size());
                seen_.push_back(request);
            }
            RawConnection connection(fd, stopping_);
            handler_(request, connection);
        }
        // Held through the close as well: the destructor then cannot shut down a number that the
        // system has already given to another socket.
        const std::lock_guard lock(mutex_);
        open_.erase(std::find(open_.begin(), open_.end(), fd));
        ::close(fd);
    }

    static RawRequest parse(const std::string& head) {
        RawRequest request;
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const std::size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so 6 - 3 - 1 = 2 characters from
        // position 4 give "/a".
        request.target = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
        std::size_t at = lineEnd + 2;
        // A blank line ends where it starts, which stops the loop; body bytes that came with the
        // head are ignored.
        while ((lineEnd = head.find("\r\n", at)) != std::string::npos && lineEnd > at) {
            const std::string line = head.substr(at, lineEnd - at);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A repeated header keeps its last value.
                request.headers[name] = value;
            }
            at = lineEnd + 2;
        }
        return request;
    }

    Handler handler_;
    // Only the pointer is kept, so the string must live as long as the site.
    const char* address_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
    std::vector<int> filler_;
    std::vector<RawRequest> seen_;
};

} // namespace vendra::test
