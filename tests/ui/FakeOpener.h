#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace vendra::test {

// An xdg-open of the test's own, first on PATH for its lifetime: it notes the files it is
// asked to open and ends with the exit code given (0 opened; 3 as without a browser, 4 as
// without a program for the type). Without it on PATH, there is no xdg-open at all.
class FakeOpener {
public:
    enum Kind { Opens, NoBrowser, Missing };

    explicit FakeOpener(Kind kind = Opens) : savedPath_(qgetenv("PATH")) {
        if (kind != Missing) {
            QFile script(dir_.filePath(QStringLiteral("xdg-open")));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log().toUtf8() + "'\nexit " +
                         (kind == Opens ? "0" : "3") + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without the system's folders an xdg-open installed there is not found either.
        qputenv("PATH", dir_.path().toUtf8() + (kind == Missing ? "" : ":/usr/bin:/bin"));
    }
    ~FakeOpener() { qputenv("PATH", savedPath_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The files xdg-open was asked to open, in order.
    QStringList opened() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString log() const { return dir_.filePath(QStringLiteral("opened")); }

    QTemporaryDir dir_;
    QByteArray savedPath_;
};

} // namespace vendra::test
