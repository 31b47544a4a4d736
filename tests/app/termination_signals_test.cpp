// Termination signals in a program whose orderly end hangs: the first asks for the end, a
// second ends the program at once. The signal pipe is not inherited by programs started
// from it.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The child started by the test, with its output read line by line; killed by its pid if
// the test ends before it.
class Child {
public:
    Child() {
        int out[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char program[] = VENDRA_TERMINATION_CHILD;
        char* argv[] = {program, nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
    }
    ~Child() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL); // our own child, by its pid
            ::waitpid(pid_, nullptr, 0);
        }
        std::fclose(output_);
    }
    std::string line() {
        char buffer[100];
        if (!std::fgets(buffer, sizeof buffer, output_))
            return "<end of output>";
        std::string text(buffer);
        return text.substr(0, text.find('\n'));
    }
    void signal(int number) { ::kill(pid_, number); }
    // The signal that ended the child; -1 when it did not end within a minute (a hung
    // child is killed by the destructor).
    int waitForSignalledEnd() {
        int status = 0;
        for (int waited = 0; waited < 6000; ++waited) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

struct SignalPair {
    int first;
    int second;
};

void PrintTo(const SignalPair& p, std::ostream* os) {
    *os << strsignal(p.first) << " then " << strsignal(p.second);
}

class TerminationSignals : public testing::TestWithParam<SignalPair> {};

TEST_P(TerminationSignals, ASecondSignalEndsAHungEndAtOnce) {
    Child child;
    ASSERT_EQ(child.line(), "ready");
    child.signal(GetParam().first);
    ASSERT_EQ(child.line(), "asked to end");
    child.signal(GetParam().second);
    EXPECT_EQ(child.waitForSignalledEnd(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TerminationSignals,
                         testing::Values(SignalPair{SIGTERM, SIGTERM}, SignalPair{SIGINT, SIGINT},
                                         SignalPair{SIGTERM, SIGINT}));

TEST(TerminationSignalPipe, IsClosedOnExec) {
    Child child;
    ASSERT_EQ(child.line(), "ready");
    const std::filesystem::path process = "/proc/" + std::to_string(child.pid());
    int sockets = 0;
    for (const auto& fd : std::filesystem::directory_iterator(process / "fd")) {
        if (!std::filesystem::read_symlink(fd.path()).string().starts_with("socket:"))
            continue;
        ++sockets;
        std::ifstream info(process / "fdinfo" / fd.path().filename());
        std::string key;
        std::string flags;
        while (info >> key && key != "flags:")
            info.ignore(1000, '\n');
        info >> flags;
        EXPECT_NE(std::stol(flags, nullptr, 8) & O_CLOEXEC, 0) << "descriptor " << fd.path();
    }
    EXPECT_GE(sockets, 2); // the pair
}

} // namespace
