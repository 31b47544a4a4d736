#pragma once

#include <thread>

namespace vendra::ui {

// Fills Qt's font database on a thread of its own while the start-up opens the database, so
// that the first window does not wait for it. Reading the system's font configuration and
// listing its fonts is the costly part of the first text a program measures, and it grows
// with the fonts a desktop has installed. Qt's font database may be used from any thread; a
// window that needs it sooner simply waits for the fill. Construct it after the application
// object, in the same scope, so that it is joined before the application goes.
class FontDatabaseWarmUp {
public:
    FontDatabaseWarmUp();
    ~FontDatabaseWarmUp();
    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::thread filling_;
};

} // namespace vendra::ui
