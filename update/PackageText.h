#pragma once

#include "ImportError.h"

#include <QString>

namespace vendra::update {

class TTextFileParser;

// A field of a package file without the blanks and control characters (codes up to 32) at
// either end.
QString TrimField(const QString& value);

// Text for a terminal, where control characters from a package (escape sequences, a carriage
// return that overwrites the line) would act instead of being shown: each becomes "\x1B" and
// the like. Line feeds and tabs stay, and so does a carriage return right after a line feed
// (the "\n\r" of the program's messages), which overwrites nothing.
QString VisibleControls(const QString& text);

// Loads a package text file: fields separated by "|", no header line.
void LoadPackageFile(TTextFileParser& reader, const QString& path);

// The trimmed value of a field of the current record, addressed through the reader's name
// list: a first line shorter than the field's position is an error, a later shorter line
// reads as empty.
QString PackageField(const TTextFileParser& reader, int index);

// A file of a package that was not imported: how it is named (ImportContext::fileFailure),
// the line (1-based; 0 when the failure is not tied to a line) and the reason.
ImportError FileImportError(const Failure& file, int line, const std::exception& reason);

} // namespace vendra::update
