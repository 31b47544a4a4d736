/*
 * Keeps the process-wide message sink in a plain pointer that starts at a standard error printer
 * and is never null, so userMessages() can dereference it unchecked.
 */
#include "common/UserMessages.h"

#include <cstdio>

namespace vendra {

namespace {

class StandardErrorMessages : public UserMessages {
public:
    void show(MessageKind kind, const QString& text) override {
        const char* label = kind == MessageKind::Error     ? "Error"
                            : kind == MessageKind::Warning ? "Warning"
                                                           : "Information";
        // The converted bytes are a temporary that lives until the call ends, so the pointer stays
        // valid.
        std::fprintf(stderr, "%s: %s\n", label, text.toLocal8Bit().constData());
    }
};

StandardErrorMessages standardError;
UserMessages* current = &standardError;

} // namespace

UserMessages& userMessages() {
    return *current;
}

void setUserMessages(UserMessages* sink) {
    current = sink ? sink : &standardError;
}

} // namespace vendra
