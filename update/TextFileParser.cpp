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
    return end + (data.size() > end + 1 && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
}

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
    if (file.error() != QFileDevice::NoError)
        throw TextFileError(
            TextFileError::Kind::CannotOpen,
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    LoadFromData(std::move(data));
}

void TTextFileParser::LoadFromData(QByteArray data) {
    std::vector<qsizetype> index;
    qsizetype count = 0;
    for (qsizetype start = 0; start < data.size(); ++count) {
        if (count % LineStep == 0)
            index.push_back(start);
        start = nextLineStart(data, lineEnd(data, start));
    }
    if (count == 0)
        throw indexError(0);
    if (count > std::numeric_limits<int>::max())
        throw TextFileError(TextFileError::Kind::CannotOpen,
                            QStringLiteral("The text has more than %1 lines.")
                                .arg(std::numeric_limits<int>::max()));
    const QByteArrayView firstLine(data.constData(), lineEnd(data, 0));
    std::vector<QByteArrayView> parts;
    SplitLine(firstLine, parts);
    QStringList names;
    QStringList folded;
    std::vector<qsizetype> firstMatch;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        names.append(HasHeader ? db::fromWin1251(parts[i].data(), parts[i].size())
                               : QStringLiteral("field_%1").arg(i));
        folded.append(names.back().toCaseFolded());
        firstMatch.push_back(folded.indexOf(folded.back()));
    }

    // Moving a QByteArray keeps its buffer, so the offsets stay valid.
    data_ = std::move(data);
    lineCount_ = count;
    lineIndex_ = std::move(index);
    cursorLine_ = -1;
    fieldNames_ = std::move(names);
    foldedNames_ = std::move(folded);
    firstMatch_ = std::move(firstMatch);
    recordValues_.clear();
    currentRecord_ = 0;
}

QByteArrayView TTextFileParser::Line(int index) const {
    if (index < 0 || index >= LineCount())
        throw indexError(index);
    qsizetype line = index / LineStep * LineStep;
    qsizetype start = lineIndex_[static_cast<std::size_t>(index / LineStep)];
    if (cursorLine_ >= line && cursorLine_ <= index) {
        line = cursorLine_;
        start = cursorStart_;
    }
    for (; line < index; ++line)
        start = nextLineStart(data_, lineEnd(data_, start));
    cursorLine_ = line;
    cursorStart_ = start;
    return QByteArrayView(data_.constData() + start, lineEnd(data_, start) - start);
}

int TTextFileParser::RecordCount() const {
    return HasHeader ? LineCount() - 1 : LineCount();
}

void TTextFileParser::SelectRecord(int index) {
    const int record = std::min(index, RecordCount() - 1);
    if (record < 0)
        throw indexError(record);
    SplitLine(Line(HasHeader ? record + 1 : record), recordValues_);
    currentRecord_ = record;
}

const QString& TTextFileParser::FieldName(int index) const {
    if (index < 0 || index >= fieldNames_.size())
        throw indexError(index);
    return fieldNames_[index];
}

QString TTextFileParser::ValueByName(const QString& name) const {
    // Callers mostly pass a name taken from FieldNames itself, which needs no case folding.
    const qsizetype exact = fieldNames_.indexOf(name);
    const qsizetype index =
        exact >= 0 ? firstMatch_[exact] : foldedNames_.indexOf(name.toCaseFolded());
    if (index < 0)
        throw fieldRangeError(name);
    return ValueByIndex(static_cast<int>(index));
}

QString TTextFileParser::ValueByIndex(int index) const {
    if (index < 0 || index >= fieldNames_.size())
        throw fieldRangeError(QString::number(index));
    if (static_cast<std::size_t>(index) >= recordValues_.size())
        return {};
    const QByteArrayView bytes = recordValues_[static_cast<std::size_t>(index)];
    QString value = db::fromWin1251(bytes.data(), bytes.size());
    if (!KeepCase)
        convertCase(value, UpperCaseValues);
    return value;
}

void TTextFileParser::SplitLine(QByteArrayView line, std::vector<QByteArrayView>& target) const {
    if (line.isEmpty())
        return;
    const char separator = Delineator != '\0' ? Delineator : DetectDelineator(line);
    if (separator == '\0')
        throw TextFileError(TextFileError::Kind::Range,
                            QStringLiteral("Delineator is not within the valid range."));
    target.clear();
    qsizetype start = 0;
    for (qsizetype at = line.indexOf(separator); at >= 0; at = line.indexOf(separator, start)) {
        target.push_back(line.sliced(start, at - start));
        start = at + 1;
    }
    target.push_back(line.sliced(start));
}

char TTextFileParser::DetectDelineator(QByteArrayView line) {
    for (const char candidate : {'\t', ',', ';', ' '})
        if (line.contains(candidate))
            return candidate;
    return '\0';
}

} // namespace vendra::update
