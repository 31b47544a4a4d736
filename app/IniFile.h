#pragma once

#include "app/TextLines.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vendra::app {

// A Windows ini file in Windows-1251, read the way Windows reads it: section and key names
// compared without regard to case and with surrounding blanks ignored, the first matching
// section and key win, values trimmed of blanks and of one pair of enclosing quotes.
//
// A UTF-8 byte order mark at the start is skipped (and kept).
//
// Writing a key changes only that key's line (or adds one line, and the section header when
// it is missing) and saves the file at once; every other byte of the file stays as it was.
// A new key goes after the last non-empty line of its section; a new section goes to the end
// of the file. New lines end like the file's first line, or with CR LF in a new file.
//
// A file may lie over a file of defaults (an administrator's, which the user may not write):
// a key missing from the file is read from the defaults; writes go to the file only.
class IniFile {
public:
    // A missing file reads as empty and is created by the first write. A file that exists but
    // cannot be read throws FileError. An empty defaultsPath: no defaults. An empty path: no
    // file at all, which reads as empty and whose writes change only this object.
    explicit IniFile(QString path, const QString& defaultsPath = QString());

    const QString& path() const { return path_; }

    bool hasKey(const QString& section, const QString& key) const;
    // The file whose value of the key is read: this one's path or the defaults'; empty when
    // neither holds the key.
    QString fileWithKey(const QString& section, const QString& key) const;
    std::optional<QByteArray> readBytes(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // A value that is not a decimal integer counts as missing.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;

    // Throws std::invalid_argument for a value that would not read back unchanged (a line
    // break or zero byte, blanks at either end, enclosing quotes), FileError when the file
    // cannot be written; either way the file and this object stay as they were.
    void writeBytes(const QString& section, const QString& key, const QByteArray& value);
    void writeString(const QString& section, const QString& key, const QString& value);

private:
    struct KeyPlace {
        std::size_t line;
        qsizetype valueStart; // first byte of the value in the line's text
    };
    struct SectionPlace {
        std::size_t header;
        std::size_t end; // one past the section's last line
    };

    std::optional<SectionPlace> findSection(const QString& section) const;
    std::optional<KeyPlace> findKey(const QString& section, const QString& key) const;
    QByteArray newLineEnding() const;
    void insertLine(std::size_t at, const QByteArray& text);
    // Writes the file; when that fails, the lines go back to before.
    void save(std::vector<RawLine> before);

    QString path_;
    QByteArray byteOrderMark_; // a UTF-8 byte order mark that began the file
    std::vector<RawLine> lines_;
    std::shared_ptr<const IniFile> defaults_;
};

} // namespace vendra::app
