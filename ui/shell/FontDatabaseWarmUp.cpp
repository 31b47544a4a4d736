/*
 * Lists font families on a thread, discarding the result.
 */
#include "ui/shell/FontDatabaseWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

namespace vendra::ui {

FontDatabaseWarmUp::FontDatabaseWarmUp() : filling_([] { QFontDatabase::families(); }) {}

FontDatabaseWarmUp::~FontDatabaseWarmUp() {
    // Destroying a still joinable std::thread would terminate the program.
    filling_.join();
}

} // namespace vendra::ui
