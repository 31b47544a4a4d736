#pragma once

#include <QString>
#include <stdexcept>

namespace vendra::update {

// The update download cannot go on: a setting that makes no sense, or a local file that
// cannot be written.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace vendra::update
