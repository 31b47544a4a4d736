#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vendra::test {

// The largest file this process may write, for the scope: a write past it fails (EFBIG)
// instead of ending the process, as a write fails on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
        rlimit small = before_;
        small.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    void (*oldHandler_)(int);
    bool ok_ = false;
};

} // namespace vendra::test
