#pragma once

#include "update/OrderList.h"

#include <stdexcept>

namespace vendra::update {

// Why a list's file could not be read. The window phrases it; `path` is the file.
class ListFileError : public std::runtime_error {
public:
    enum class Reason {
        CannotOpen,  // missing, or not readable
        Damaged,     // not what its name says, or cut short
        Protected,   // a workbook locked with a password
        Unsupported, // a kind of file the program does not read
        TooLarge,    // more than MaxListFileSize
    };
    ListFileError(Reason reason, const QString& path)
        : std::runtime_error("list file not read"), reason_(reason), path_(path) {}
    Reason reason() const { return reason_; }
    const QString& path() const { return path_; }

private:
    Reason reason_;
    QString path_;
};

// A list file larger than this is refused rather than read into memory.
inline constexpr qint64 MaxListFileSize = 64ll * 1024 * 1024;

// The file name patterns of the kinds a list is read from ("*.xlsx"...).
QStringList listFilePatterns();

// The rows of a list file's first sheet: .xlsx and .ods through liborcus, .xls through
// libfreexl, .csv and .txt as text in UTF-8 or Windows-1251 with ';', ',' or a tab between
// cells. Numbers come as text, whole ones without a fraction ("141102991"). Throws
// ListFileError.
std::vector<ListRow> readListFile(const QString& path);

} // namespace vendra::update
