#pragma once

#include "common/UserMessages.h"

namespace vendra::ui {

// Message boxes of the program: one OK button and the application title.
class WidgetMessages : public vendra::UserMessages {
public:
    void show(vendra::MessageKind kind, const QString& text) override;
    bool askYesNo(const QString& question) override;
    void showWithNoButton(vendra::MessageKind kind, const QString& text) override;
};

// Unattended runs (VENDRA_MESSAGE_LOG): notes in the log that the main window is up, so that
// a script knows when the start-up is over.
void LogWindowShown();

} // namespace vendra::ui
