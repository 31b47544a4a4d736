#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace vendra::app {

// The program's start as one explicit sequence. Each step runs when it is called, in the
// order written; what a step keeps for the run (the application object, the database
// client, the data module) ends when the sequence ends, in the reverse order of keeping, so
// that everything ends after what was kept later and depends on it.
class StartupSequence {
public:
    StartupSequence() = default;
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;
    ~StartupSequence() {
        while (!kept_.empty())
            kept_.pop_back();
    }

    // Makes an object that lives for the rest of the run.
    template <typename T, typename... Args> T& keep(Args&&... args) {
        return keep(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Keeps an object that a step made; it must exist.
    template <typename T> T& keep(std::unique_ptr<T> object) {
        T& kept = *object;
        kept_.push_back(std::shared_ptr<T>(std::move(object)));
        return kept;
    }

private:
    std::vector<std::shared_ptr<void>> kept_;
};

} // namespace vendra::app
