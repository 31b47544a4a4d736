#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace vendra::update {

class TextFileError : public std::runtime_error {
public:
    enum class Kind {
        CannotOpen, // the file cannot be opened or read
        ListIndex,  // an index outside the lines, the records or the field names
        Range,      // no usable separator, or a field outside the name list
    };
    TextFileError(Kind kind, const QString& text)
        : std::runtime_error(text.toStdString()), kind_(kind), text_(text) {}
    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString text_;
};

// Reads a delimited text file (Windows-1251) into memory and hands its records out one at a
// time, field by field. There is no quoting: a separator never belongs to a value.
// The file's bytes are kept as read; a record is split only when it is selected, into views of
// those bytes, and a value becomes a QString only when it is asked for. Memory stays close to
// the file's size however short its lines are: only every LineStep-th line's start is kept,
// a line between is found by scanning from the one before it, and the line found last is
// remembered, so that reading the lines in order scans the file once.
class TTextFileParser {
public:
    // Settings, set before LoadFromFile.
    bool KeepCase = true;
    // When KeepCase is false: true gives values in upper case, false in lower case
    // (ASCII letters only).
    bool UpperCaseValues = true;
    // The field separator; '\0' detects it for each line (see DetectDelineator).
    char Delineator = '\t';
    // The first line names the fields and is not a record.
    bool HasHeader = true;

    TTextFileParser() = default;
    TTextFileParser(const TTextFileParser&) = delete;
    TTextFileParser& operator=(const TTextFileParser&) = delete;

    // Reads the whole file and takes the field names from its first line; without a header
    // the names are "field_0", "field_1", ... Lines end at CR LF, LF or CR; a break at the end
    // of the file adds no line; empty lines are kept. On failure the reader is left as it was.
    void LoadFromFile(const QString& path);
    // The same for text already in memory.
    void LoadFromData(QByteArray data);

    int LineCount() const { return static_cast<int>(lineCount_); }
    QByteArrayView Line(int index) const;

    int RecordCount() const;
    // An index past the end selects the last record; a negative index, or no record at all,
    // is an index error. An empty line keeps the previously selected values current.
    void SelectRecord(int index);
    int CurrentRecord() const { return currentRecord_; }
    // The current record's values as bytes of the file (split when asked for).
    std::vector<QByteArrayView> RecordValues() const;

    // As many names as the first line has fields.
    int FieldCount() const { return fieldCount_; }
    QStringList FieldNames() const;
    // The name at a position; an index error outside the name list.
    QString FieldName(int index) const;

    // The value of the named field (first match, case ignored) in the current record.
    QString ValueByName(const QString& name) const;
    // The value at a position of the name list; empty when the current record is shorter.
    // It is found by scanning the record's line up to it.
    QString ValueByIndex(int index) const;

    // Splits a line into values: n separators give n + 1 values. An empty line leaves the
    // target unchanged.
    void SplitLine(QByteArrayView line, std::vector<QByteArrayView>& target) const;
    // Tab, else comma, else semicolon, else space, whichever the line contains first in that
    // order; '\0' when it has none of them.
    static char DetectDelineator(QByteArrayView line);

private:
    // Delineator, or the one detected in the line; a range error when there is none.
    char separatorOf(QByteArrayView line) const;

    static constexpr qsizetype LineStep = 64;

    QByteArray data_;
    qsizetype lineCount_ = 0;
    std::vector<qsizetype> lineIndex_;  // start of every LineStep-th line in data_
    mutable qsizetype cursorLine_ = -1; // the line found last, and where it starts
    mutable qsizetype cursorStart_ = 0;
    bool namesFromHeader_ = false;
    int fieldCount_ = 0;
    QStringList headerNames_; // with a header only
    // The case-insensitive search of the header's names: the folded names, and for each name
    // the first position whose folded name is the same.
    QStringList foldedNames_;
    std::vector<qsizetype> firstMatch_;
    QByteArrayView record_; // the current record's line, a view of data_; empty before one
    char recordSeparator_ = '\0';
    int currentRecord_ = 0;
};

} // namespace vendra::update
