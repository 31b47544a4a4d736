#pragma once

// A web site on 127.0.0.1 for the update tests: a cpp-httplib server on a free port, run in
// its own thread, that records the requests it receives. HTTPS when given a certificate.

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vendra::test {

struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class TestSite {
public:
    TestSite() : server_(std::make_unique<httplib::Server>()) { record(); }
    // HTTPS with the certificate and key files given.
    TestSite(const QString& certificate, const QString& key)
        : server_(std::make_unique<httplib::SSLServer>(certificate.toLocal8Bit().constData(),
                                                       key.toLocal8Bit().constData())) {
        if (!server_->is_valid())
            throw std::runtime_error("the HTTPS test server cannot use its certificate");
        record();
    }
    ~TestSite() { stop(); }
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    httplib::Server& server() { return *server_; }

    // Binds a free port and serves in a thread; call after the routes are set.
    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("the test server cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() does nothing until the server runs.
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (!thread_.joinable())
            return;
        server_->stop();
        thread_.join();
    }

    int port() const { return port_; }
    QString address(bool https = false) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(https ? "https" : "http").arg(port_);
    }
    std::vector<SeenRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const SeenRequest& r : requests())
            n += r.method == method;
        return n;
    }

private:
    void record() {
        server_->set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response&) {
                const std::lock_guard lock(mutex_);
                seen_.push_back({request.method, request.path, request.headers});
                return httplib::Server::HandlerResponse::Unhandled;
            });
    }

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// A port on 127.0.0.1 where nothing listens: bound by the system, then released.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace vendra::test
