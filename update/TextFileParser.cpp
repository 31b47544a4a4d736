/*
 * Loads a delimited text into one buffer and finds lines and values in it by scanning.
 * LoadFromData builds a sparse index of line starts and the field names, Line finds a line from
 * the nearest known start, and SelectRecord keeps a view of that line for the value methods. Names
 * are resolved to positions by ValueByName, which leaves the extraction and conversion to
 * ValueByIndex. The views point into the loaded buffer, so they are valid only until the next
 * successful load.
 */
#include "TextFileParser.h"

#include "db/Win1251.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace vendra::update {
namespace {

TextFileError indexError(qsizetype index) {
    return TextFileError(TextFileError::Kind::ListIndex,
                         QStringLiteral("List index out of bounds (%1)").arg(index));
}

TextFileError fieldRangeError(const QString& field) {
    return TextFileError(TextFileError::Kind::Range,
                         QStringLiteral("Field \"%1\" is not within the valid range.").arg(field));
}

// Where the line that starts at `start` ends: its line break, or the end of the data.
qsizetype lineEnd(const QByteArray& data, qsizetype start) {
    const char* const end = data.constData() + data.size();
    return std::find_if(data.constData() + start, end,
                        [](char c) { return c == '\n' || c == '\r'; }) -
           data.constData();
}

// Where the next line starts after a line that ends at `end`.
qsizetype nextLineStart(const QByteArray& data, qsizetype end) {
    // In "a\r\nb" the first line ends at 1 and the next starts at 3. After a last line without a
    // break the result is one past the size, which ends the loop in LoadFromData.
    return end + (data.size() > end + 1 && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
}

// The shift is -32 towards upper case, so 'q' (113) becomes 'Q' (81). Characters outside the 26
// ASCII letters stay as they are.
void convertCase(QString& value, bool upper) {
    const char16_t from = upper ? u'a' : u'A';
    const int shift = upper ? 'A' - 'a' : 'a' - 'A';
    for (QChar& c : value)
        if (c.unicode() >= from && c.unicode() <= from + 25)
            c = QChar(c.unicode() + shift);
}

} // namespace

void TTextFileParser::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TextFileError(
            TextFileError::Kind::CannotOpen,
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    // readAll can return part of the data when reading fails, so the error is checked before the
    // data is used.
    if (file.error() != QFileDevice::NoError)
        throw TextFileError(
            TextFileError::Kind::CannotOpen,
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    LoadFromData(std::move(data));
}

void TTextFileParser::LoadFromData(QByteArray data) {
    // The new state is built in local variables, so an exception leaves the text loaded before
    // untouched.
    std::vector<qsizetype> index;
    qsizetype count = 0;
    for (qsizetype start = 0; start < data.size(); ++count) {
        if (count % LineStep == 0)
            index.push_back(start);
        start = nextLineStart(data, lineEnd(data, start));
    }
    // An empty text has no first line to take the fields from, so it is refused.
    if (count == 0)
        throw indexError(0);
    // Line numbers are int in the public methods, so a larger count could not be addressed.
    if (count > std::numeric_limits<int>::max())
        throw TextFileError(TextFileError::Kind::CannotOpen,
                            QStringLiteral("The text has more than %1 lines.")
                                .arg(std::numeric_limits<int>::max()));
    // Without a header the names are only counted: "field_<i>" is made when asked for, so a
    // first line of millions of separators costs no memory.
    const QByteArrayView firstLine(data.constData(), lineEnd(data, 0));
    int fieldCount = 0;
    QStringList names;
    QStringList folded;
    std::vector<qsizetype> firstMatch;
    if (HasHeader) {
        std::vector<QByteArrayView> parts;
        SplitLine(firstLine, parts);
        for (const QByteArrayView part : parts) {
            names.append(db::fromWin1251(part.data(), part.size()));
            folded.append(names.back().toCaseFolded());
            // Names "Code", "Name", "CODE" give 0, 1, 0: a repeated name leads to its first
            // position.
            firstMatch.push_back(folded.indexOf(folded.back()));
        }
        fieldCount = static_cast<int>(names.size());
    } else if (!firstLine.isEmpty()) {
        // The first line "a;b;c" has two separators and so three fields. The limit below leaves
        // room for the added one.
        const qsizetype separators = firstLine.count(separatorOf(firstLine));
        if (separators >= std::numeric_limits<int>::max())
            throw TextFileError(TextFileError::Kind::Range,
                                QStringLiteral("The first line has too many fields."));
        fieldCount = static_cast<int>(separators) + 1;
    }

    // Moving a QByteArray keeps its buffer, so the offsets stay valid.
    data_ = std::move(data);
    lineCount_ = count;
    lineIndex_ = std::move(index);
    // The cursor holds an offset into the old text, so it is dropped with it.
    cursorLine_ = -1;
    // The setting is remembered as it was at loading, so that name lookups match the names built
    // here.
    namesFromHeader_ = HasHeader;
    fieldCount_ = fieldCount;
    headerNames_ = std::move(names);
    foldedNames_ = std::move(folded);
    firstMatch_ = std::move(firstMatch);
    // The selected record was a view of the old buffer; values are empty until SelectRecord is
    // called again.
    record_ = {};
    recordSeparator_ = '\0';
    currentRecord_ = 0;
}

QByteArrayView TTextFileParser::Line(int index) const {
    if (index < 0 || index >= LineCount())
        throw indexError(index);
    qsizetype line = index / LineStep * LineStep;
    qsizetype start = lineIndex_[static_cast<std::size_t>(index / LineStep)];
    // The remembered line is used when it lies between that start and the target: with the cursor
    // at 198 only 2 lines are passed. Going backwards falls back to the index.
    if (cursorLine_ >= line && cursorLine_ <= index) {
        line = cursorLine_;
        start = cursorStart_;
    }
    for (; line < index; ++line)
        start = nextLineStart(data_, lineEnd(data_, start));
    // A const call still writes the cursor, so threads that share a reader must not call this at
    // the same time.
    cursorLine_ = line;
    cursorStart_ = start;
    return QByteArrayView(data_.constData() + start, lineEnd(data_, start) - start);
}

int TTextFileParser::RecordCount() const {
    return HasHeader ? LineCount() - 1 : LineCount();
}

void TTextFileParser::SelectRecord(int index) {
    // With 10 records, index 15 selects record 9. Without records the minimum is -1, which fails
    // the next check just as a negative index does.
    const int record = std::min(index, RecordCount() - 1);
    if (record < 0)
        throw indexError(record);
    const QByteArrayView line = Line(HasHeader ? record + 1 : record);
    // An empty line keeps the values of the record before it.
    if (!line.isEmpty()) {
        // The separator is found first because this can throw, and the record before it then stays
        // selected. It is kept so that ValueByIndex need not detect it for each value.
        recordSeparator_ = separatorOf(line);
        record_ = line;
    }
    currentRecord_ = record;
}

std::vector<QByteArrayView> TTextFileParser::RecordValues() const {
    std::vector<QByteArrayView> values;
    if (!record_.isEmpty())
        SplitLine(record_, values);
    return values;
}

QStringList TTextFileParser::FieldNames() const {
    if (namesFromHeader_)
        return headerNames_;
    QStringList names;
    for (int i = 0; i < fieldCount_; ++i)
        names.append(FieldName(i));
    return names;
}

QString TTextFileParser::FieldName(int index) const {
    if (index < 0 || index >= fieldCount_)
        throw indexError(index);
    return namesFromHeader_ ? headerNames_[index] : QStringLiteral("field_%1").arg(index);
}

QString TTextFileParser::ValueByName(const QString& name) const {
    qsizetype index = -1;
    if (namesFromHeader_) {
        // Callers mostly pass a name taken from FieldNames itself, which needs no case folding.
        const qsizetype exact = headerNames_.indexOf(name);
        // An exact hit may be a later duplicate, so it is mapped to the first position; both ways
        // of searching thus give the same field.
        index = exact >= 0 ? firstMatch_[exact] : foldedNames_.indexOf(name.toCaseFolded());
    } else if (name.startsWith(QLatin1String("field_"), Qt::CaseInsensitive)) {
        // "field_" and the position in decimal, as FieldName writes it.
        const QStringView digits = QStringView(name).sliced(6);
        // toInt would accept "07" as 7, so the digits are compared with the number written back:
        // "field_7" is found, "field_07" is a range error.
        bool ok = false;
        const int position = digits.toInt(&ok);
        if (ok && position >= 0 && position < fieldCount_ && digits == QString::number(position))
            index = position;
    }
    if (index < 0)
        throw fieldRangeError(name);
    return ValueByIndex(static_cast<int>(index));
}

QString TTextFileParser::ValueByIndex(int index) const {
    // The limit is the number of names, not the length of the current record.
    if (index < 0 || index >= fieldCount_)
        throw fieldRangeError(QString::number(index));
    // The value is found in the record's line when it is asked for: a line of millions of
    // separators is never split as a whole.
    qsizetype start = 0;
    // Each pass skips one value. In "a<TAB><TAB>c", index 1 starts at offset 2 and is empty, index
    // 2 gives "c", and index 3 runs out of separators and returns empty.
    for (int i = 0; i < index; ++i) {
        const qsizetype at = record_.indexOf(recordSeparator_, start);
        if (at < 0)
            return {};
        start = at + 1;
    }
    const qsizetype end = record_.indexOf(recordSeparator_, start);
    const QByteArrayView bytes = record_.sliced(start, (end < 0 ? record_.size() : end) - start);
    QString value = db::fromWin1251(bytes.data(), bytes.size());
    if (!KeepCase)
        convertCase(value, UpperCaseValues);
    return value;
}

void TTextFileParser::SplitLine(QByteArrayView line, std::vector<QByteArrayView>& target) const {
    if (line.isEmpty())
        return;
    // The separator is determined before the target is cleared, so a range error leaves the old
    // values in place.
    const char separator = separatorOf(line);
    target.clear();
    qsizetype start = 0;
    for (qsizetype at = line.indexOf(separator); at >= 0; at = line.indexOf(separator, start)) {
        target.push_back(line.sliced(start, at - start));
        start = at + 1;
    }
    // The rest after the last separator is a value even when empty: "a,b," gives "a", "b" and "".
    target.push_back(line.sliced(start));
}

char TTextFileParser::separatorOf(QByteArrayView line) const {
    const char separator = Delineator != '\0' ? Delineator : DetectDelineator(line);
    if (separator == '\0')
        throw TextFileError(TextFileError::Kind::Range,
                            QStringLiteral("Delineator is not within the valid range."));
    return separator;
}

char TTextFileParser::DetectDelineator(QByteArrayView line) {
    // The order of the candidates decides, not their place in the line: "a b;c" is split at the
    // semicolon.
    for (const char candidate : {'\t', ',', ';', ' '})
        if (line.contains(candidate))
            return candidate;
    return '\0';
}

} // namespace vendra::update
