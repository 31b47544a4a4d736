#pragma once

#include "db/UserMessages.h"

namespace vendra::ui {

// Message boxes of the program: one OK button and the application title.
class WidgetMessages : public db::UserMessages {
public:
    void show(db::MessageKind kind, const QString& text) override;
    bool askYesNo(const QString& question) override;
    void showWithNoButton(db::MessageKind kind, const QString& text) override;
};

} // namespace vendra::ui
