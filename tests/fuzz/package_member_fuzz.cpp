// The member files of a package on arbitrary bytes: the information file, and a data file
// read as the imports read it, each field through the field rules of every kind.

#include "update/FieldRules.h"
#include "update/ImportError.h"
#include "update/PackageInfo.h"
#include "update/PackageText.h"
#include "update/TextFileParser.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace vendra::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/vendra-member-fuzz-%1").arg(::getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(bytes);
    }
    try {
        const PackageInfo info = ReadPackageInfo(path);
        if (!info.date.isValid())
            std::abort(); // a package date is valid or an error
    } catch (const ImportError&) {
    }
    TTextFileParser reader;
    try {
        LoadPackageFile(reader, path);
        for (int i = 0; i < reader.RecordCount(); ++i) {
            reader.SelectRecord(i);
            for (int f = 0; f < 13; ++f) {
                const QString value = PackageField(reader, f);
                VisibleControls(value);
                for (FieldKind kind :
                     {FieldKind::Text, FieldKind::Integer, FieldKind::Amount, FieldKind::Price}) {
                    try {
                        const QString bound = CheckedField(value, kind, f);
                        // What is bound is plain: it passes the rules again unchanged.
                        if (CheckedField(bound, kind, f) != bound)
                            std::abort();
                    } catch (const ImportError&) {
                    }
                }
            }
        }
    } catch (const TextFileError&) {
    }
    return 0;
}
