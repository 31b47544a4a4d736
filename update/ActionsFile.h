#pragma once

#include <QString>

namespace vendra::update {

struct ImportContext;

// The offers file of a catalogue package: a status and a product's id on each line, as in
// the other files. The program
// stores nothing of it, yet a line whose id is not a whole number marks a package made
// wrong, and the package is refused for it like for a bad id in any other file.
struct ActionsFile {
    enum Field : int { Status, Product };
    static constexpr const char* Member = "DATA/actions";
};

// Checks every line of the unpacked offers file below the context's temporary folder, when
// the package has one; an ImportError names the file, the line and the field.
void CheckActionsFile(const ImportContext& context);

} // namespace vendra::update
