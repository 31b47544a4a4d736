#include "TextFileParser.h"

#include "db/Win1251.h"

#include <QFile>
#include <algorithm>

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

std::vector<QByteArrayView> splitLines(const QByteArray& data) {
    std::vector<QByteArrayView> lines;
    const char* const begin = data.constData();
    const char* const end = begin + data.size();
    const char* start = begin;
    while (start < end) {
        const char* stop = std::find_if(start, end, [](char c) { return c == '\n' || c == '\r'; });
        lines.emplace_back(start, stop - start);
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        start = stop + 1;
    }
    return lines;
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

    std::vector<QByteArrayView> lines = splitLines(data);
    if (lines.empty())
        throw indexError(0);
    std::vector<QByteArrayView> parts;
    SplitLine(lines.front(), parts);
    QStringList names;
    QStringList folded;
    std::vector<qsizetype> firstMatch;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        names.append(HasHeader ? db::fromWin1251(parts[i].data(), parts[i].size())
                               : QStringLiteral("field_%1").arg(i));
        folded.append(names.back().toCaseFolded());
        firstMatch.push_back(folded.indexOf(folded.back()));
    }

    // Moving a QByteArray keeps its buffer, so the views stay valid.
    data_ = std::move(data);
    lines_ = std::move(lines);
    fieldNames_ = std::move(names);
    foldedNames_ = std::move(folded);
    firstMatch_ = std::move(firstMatch);
    recordValues_.clear();
    currentRecord_ = 0;
}

QByteArrayView TTextFileParser::Line(int index) const {
    if (index < 0 || index >= LineCount())
        throw indexError(index);
    return lines_[static_cast<std::size_t>(index)];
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
