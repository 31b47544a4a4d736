/*
 * Keeps an ini file in memory as raw lines, each with its own ending, and scans them at each
 * lookup, so that a save puts untouched lines back byte for byte. Reads go through findKey, which
 * searches the section that findSection returns, and pass to the defaults object when this file
 * lacks the key. Writes change lines_ first and then save the whole file, with a copy of the old
 * lines to return to on failure.
 */
#include "IniFile.h"

#include "app/FileIo.h"
#include "db/Win1251.h"

#include <stdexcept>

namespace vendra::app {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// The size check keeps a lone quote character from counting as both the opening and the closing
// one. Both ends must be the same character.
bool isQuoted(const QByteArray& value) {
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

bool sameName(const QByteArray& fileName, const QString& name) {
    return QString::compare(db::fromWin1251(trimBlanks(fileName)), name, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line; no value for other lines.
std::optional<QByteArray> sectionName(const QByteArray& text) {
    const QByteArray trimmed = trimBlanks(text);
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    // For "[Main]" close is 5, so the 4 bytes from index 1 are taken. Without a closing bracket,
    // mid() with -1 takes the rest of the line: "[Main" also gives "Main".
    return trimmed.mid(1, close < 0 ? -1 : close - 1);
}

} // namespace

IniFile::IniFile(QString path, const QString& defaultsPath) : path_(std::move(path)) {
    if (!defaultsPath.isEmpty())
        defaults_ = std::make_shared<const IniFile>(defaultsPath);
    QByteArray bytes =
        path_.isEmpty() ? QByteArray() : ReadFileBytesIfExists(path_).value_or(QByteArray());
    // Editors that save UTF-8 often put a byte order mark first: it belongs to no line, and
    // the file keeps it when a key is written.
    static const QByteArray Utf8Bom = "\xEF\xBB\xBF";
    if (bytes.startsWith(Utf8Bom)) {
        byteOrderMark_ = Utf8Bom;
        bytes.remove(0, Utf8Bom.size());
    }
    lines_ = SplitRawLines(bytes);
}

std::optional<IniFile::SectionPlace> IniFile::findSection(const QString& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].text);
        if (!name || !sameName(*name, section))
            continue;
        // The section runs to the next header or the end of the file. A header at 0, two keys and
        // another header at 3 give {0, 3}; a section without lines gives end == header + 1.
        std::size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end].text))
            ++end;
        return SectionPlace{i, end};
    }
    return std::nullopt;
}

std::optional<IniFile::KeyPlace> IniFile::findKey(const QString& section,
                                                  const QString& key) const {
    const auto place = findSection(section);
    if (!place)
        return std::nullopt;
    for (std::size_t i = place->header + 1; i < place->end; ++i) {
        const QByteArray& text = lines_[i].text;
        // Only the first equals sign divides the line, so "a=b=c" is the key "a" with the value
        // "b=c".
        const qsizetype equals = text.indexOf('=');
        if (equals < 0 || trimBlanks(text).startsWith(';') || !sameName(text.left(equals), key))
            continue;
        // The blanks after the equals sign count as layout. For "Key = 5" equals is 4 and
        // valueStart 6, and a write keeps the "Key = " in front.
        qsizetype valueStart = equals + 1;
        while (valueStart < text.size() && isBlank(text[valueStart]))
            ++valueStart;
        return KeyPlace{i, valueStart};
    }
    return std::nullopt;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(section, key).has_value() || (defaults_ && defaults_->hasKey(section, key));
}

QString IniFile::fileWithKey(const QString& section, const QString& key) const {
    if (findKey(section, key))
        return path_;
    return defaults_ ? defaults_->fileWithKey(section, key) : QString();
}

std::optional<QByteArray> IniFile::readBytes(const QString& section, const QString& key) const {
    const auto place = findKey(section, key);
    // Only an absent key goes on to the defaults; a key that is present with an empty value hides
    // theirs.
    if (!place)
        return defaults_ ? defaults_->readBytes(section, key) : std::nullopt;
    QByteArray value = trimBlanks(lines_[place->line].text.mid(place->valueStart));
    // The quotes come off after the trimming, so blanks inside them stay part of the value.
    if (isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const auto value = readBytes(section, key);
    return value ? db::fromWin1251(*value) : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const auto value = readBytes(section, key);
    if (!value)
        return defaultValue;
    // toInt() also refuses an empty value, trailing text as in "12px" and numbers outside the
    // range of int.
    bool ok = false;
    const int number = value->toInt(&ok, 10);
    return ok ? number : defaultValue;
}

void IniFile::writeBytes(const QString& section, const QString& key, const QByteArray& value) {
    // Checked before lines_ is touched, so a refused value needs no restoring.
    if (value.contains('\r') || value.contains('\n') || value.contains('\0') ||
        (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()))) || isQuoted(value))
        throw std::invalid_argument("An ini file value cannot hold line breaks, zero bytes, "
                                    "blanks at its ends or enclosing quotes");
    std::vector<RawLine> before = lines_;
    // findKey sees this file's own lines only: a key known just from the defaults is added here as
    // a new line.
    if (const auto place = findKey(section, key)) {
        QByteArray& text = lines_[place->line].text;
        // Everything from valueStart on is replaced, old quotes and trailing blanks included. The
        // line's ending is stored apart and stays.
        text = text.left(place->valueStart) + value;
    } else {
        const QByteArray line = db::toWin1251(key) + '=' + value;
        if (const auto sectionPlace = findSection(section)) {
            // Steps back over the blank lines before the next section. With the header at 0, a key
            // at 1, a blank line at 2 and end 3, last becomes 1 and the new line goes to 2. The
            // header is not blank, so the loop stops there at the latest.
            std::size_t last = sectionPlace->end - 1;
            while (trimBlanks(lines_[last].text).isEmpty())
                --last;
            insertLine(last + 1, line);
        } else {
            // An empty line sets the new section apart, unless the file has no lines or already
            // ends with a blank one.
            if (!lines_.empty() && !trimBlanks(lines_.back().text).isEmpty())
                insertLine(lines_.size(), QByteArray());
            insertLine(lines_.size(), '[' + db::toWin1251(section) + ']');
            insertLine(lines_.size(), line);
        }
    }
    save(std::move(before));
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    writeBytes(section, key, db::toWin1251(value));
}

QByteArray IniFile::newLineEnding() const {
    return lines_.empty() || lines_.front().ending.isEmpty() ? QByteArray("\r\n")
                                                             : lines_.front().ending;
}

void IniFile::insertLine(std::size_t at, const QByteArray& text) {
    const QByteArray ending = newLineEnding();
    // The line before may lack an ending when it was the file's last; without one the new text
    // would run on in the same line once saved.
    if (at > 0 && lines_[at - 1].ending.isEmpty())
        lines_[at - 1].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), RawLine{text, ending});
}

void IniFile::save(std::vector<RawLine> before) {
    if (path_.isEmpty())
        return;
    QByteArray content = byteOrderMark_;
    for (const RawLine& line : lines_)
        content += line.text + line.ending;
    try {
        WriteFileBytes(path_, content);
    } catch (...) {
        // A failed write leaves the old file in place, so putting the old lines back makes memory
        // and file agree again.
        lines_ = std::move(before);
        throw;
    }
}

} // namespace vendra::app
