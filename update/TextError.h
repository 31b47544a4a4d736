#pragma once

#include <QString>
#include <stdexcept>

namespace vendra::update {

// A failure whose text is shown to the user as it stands.
class TextError : public std::runtime_error {
public:
    explicit TextError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace vendra::update
