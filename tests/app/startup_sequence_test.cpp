/*
 * Uses steps that log their own beginning and end to show that StartupSequence makes kept objects
 * in the order of the calls and destroys them in reverse when it goes out of scope.
 */
#include "app/StartupSequence.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using vendra::app::StartupSequence;

namespace {

// Writes its name into the shared log when it begins and when it ends.
struct Step {
    Step(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
        // The parameter of the same name has already been moved from, so the member must be read
        // through this.
        log.push_back("begin " + this->name);
    }
    ~Step() { log.push_back("end " + name); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(StartupSequence, StepsBeginInOrderAndEndInReverse) {
    // Lives outside the inner block because the steps still write to it while the sequence ends.
    std::vector<std::string> log;
    {
        StartupSequence start;
        Step& application = start.keep<Step>(log, "application");
        start.keep<Step>(log, "client");
        Step& made = start.keep(std::make_unique<Step>(log, "data module"));
        EXPECT_EQ(application.name, "application");
        EXPECT_EQ(made.name, "data module");
        log.push_back("run");
    }
    EXPECT_EQ(
        log, (std::vector<std::string>{"begin application", "begin client", "begin data module",
                                       "run", "end data module", "end client", "end application"}));
}

} // namespace
