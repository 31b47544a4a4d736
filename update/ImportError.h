#pragma once

#include <QString>
#include <stdexcept>

namespace vendra::update {

// A package could not be read or imported: an unreadable archive, a wrong password, a
// missing member, an information file that makes no sense, or a record that a file step
// could not import. The text says which package, file and record.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The text of a failure, as the errors of the access layer and the reader carry it.
QString ErrorText(const std::exception& e);

} // namespace vendra::update
