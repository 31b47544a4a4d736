/*
 * Helpers for the text of package files: they load a reader with the packages' separator, hand out
 * its fields trimmed, make control characters visible and turn an exception into an import error
 * tied to a file and line.
 */
#include "PackageText.h"

#include "TextFileParser.h"

namespace vendra::update {

QString TrimField(const QString& value) {
    auto blank = [](QChar c) { return c.unicode() <= u' '; };
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && blank(value[begin]))
        ++begin;
    while (end > begin && blank(value[end - 1]))
        --end;
    // When nothing was cut, value itself is returned, which shares its characters instead of
    // copying them.
    return begin == 0 && end == value.size() ? value : value.sliced(begin, end - begin);
}

QString VisibleControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        // The test i > 0 keeps the look-back inside the text; a carriage return at position 0 is
        // therefore escaped, as "\x0D".
        if (!control || c == u'\n' || c == u'\t' || (c == u'\r' && i > 0 && text[i - 1] == u'\n'))
            shown += text[i];
        else
            shown +=
                QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, u'0');
    }
    return shown;
}

void LoadPackageFile(TTextFileParser& reader, const QString& path) {
    reader.Delineator = '|';
    reader.HasHeader = false;
    reader.LoadFromFile(path);
}

QString PackageField(const TTextFileParser& reader, int index) {
    // The name at a position is that position's value (names are "field_<position>"). Outside
    // the name list, asking for the name gives the list's index error.
    if (index < 0 || index >= reader.FieldCount())
        reader.FieldName(index);
    return TrimField(reader.ValueByIndex(index));
}

ImportError FileImportError(const Failure& file, int line, const std::exception& reason) {
    Failure failure = FailureOf(reason);
    // A server error met while a file is imported is reported as a refused record; other kinds
    // stay as FailureOf gave them.
    if (failure.kind == FailureKind::ServerError)
        failure.kind = FailureKind::RecordRefused;
    // Only the naming of the file comes from the file argument; the kind and the details remain
    // those of the reason.
    failure.packageFile = file.packageFile;
    failure.member = file.member;
    failure.file = file.file;
    failure.line = line;
    failure.importing = true;
    return ImportError(std::move(failure));
}

} // namespace vendra::update
