#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace vendra {

enum class MessageKind { Warning, Information, Error };

// The one seam through which engine code shows a message box (single OK button).
// The program installs a window implementation; tools print; tests record.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    virtual void show(MessageKind kind, const QString& text) = 0;
    // A question with the buttons Yes and No; true for Yes. Where nobody can answer (a
    // command-line tool), the answer is No: nothing is changed.
    virtual bool askYesNo(const QString& question) {
        show(MessageKind::Information, question);
        return false;
    }
    // The same box with the single button No instead of OK (the update's HTTP error box).
    virtual void showWithNoButton(MessageKind kind, const QString& text) { show(kind, text); }
};

// The process-wide sink: standard error until something else is installed. It stays a
// process-wide seam on purpose: the engine code that tells the user something (the schema
// upgrade, the package imports and their setup checks, the download, a dataset's notice of a
// field another seat overwrote) runs below every owner that could hand it a sink, from the
// program, from vendra-admin and from tests alike, and a process has one user to tell. The
// program installs its message boxes once at start-up, vendra-admin its console display while
// it imports, a test a RecordedMessages (ScopedUserMessages, for the scope).
UserMessages& userMessages();
// Installs a sink (not owned); nullptr restores the standard error one.
void setUserMessages(UserMessages* sink);

// Keeps every message, for tests and for callers that show them later.
class RecordedMessages : public UserMessages {
public:
    void show(MessageKind kind, const QString& text) override { shown.emplace_back(kind, text); }
    bool askYesNo(const QString& question) override {
        asked.push_back(question);
        return answer;
    }
    void showWithNoButton(MessageKind kind, const QString& text) override {
        withNoButton.push_back(shown.size());
        show(kind, text);
    }
    std::vector<std::pair<MessageKind, QString>> shown;
    std::vector<QString> asked;
    bool answer = false;                   // the answer to every question
    std::vector<std::size_t> withNoButton; // indexes into shown
};

// Installs a sink for the lifetime of the scope.
class ScopedUserMessages {
public:
    explicit ScopedUserMessages(UserMessages& sink) { setUserMessages(&sink); }
    ~ScopedUserMessages() { setUserMessages(nullptr); }
    ScopedUserMessages(const ScopedUserMessages&) = delete;
    ScopedUserMessages& operator=(const ScopedUserMessages&) = delete;
};

} // namespace vendra
