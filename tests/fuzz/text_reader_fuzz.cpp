// The delimited text reader on arbitrary bytes: the first byte chooses the separator and
// the header setting, the rest is the file.

#include "update/TextFileParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    using vendra::update::TextFileError;
    using vendra::update::TTextFileParser;
    static constexpr char Separators[] = {'|', '\t', '\0', ';'};
    TTextFileParser reader;
    reader.Delineator = Separators[data[0] % 4];
    reader.HasHeader = (data[0] & 4) != 0;
    reader.KeepCase = (data[0] & 8) != 0;
    try {
        reader.LoadFromData(
            QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
        // In order, as the imports read, and then once backwards.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < reader.RecordCount(); ++i) {
                reader.SelectRecord(pass == 0 ? i : reader.RecordCount() - 1 - i);
                // Each value is found by scanning its line: the first fields, as the imports
                // read them, and the last.
                for (int f = 0; f < reader.FieldCount();
                     f = f < 15 ? f + 1 : std::max(f + 1, reader.FieldCount() - 1)) {
                    reader.ValueByIndex(f);
                    reader.ValueByName(reader.FieldName(f).toUpper());
                }
            }
    } catch (const TextFileError&) {
    }
    return 0;
}
