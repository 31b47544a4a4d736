// vendrafn.dll as a Windows server loads it, run under Wine: one probe, built for Windows over
// the DLL and for Linux over vendrafn.so, calls the nine entry points over the same table of
// cases; both builds must give the same result for every case.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

ProbeRun run(const QString& program, const QStringList& args,
             const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // Wine's first start in a new prefix sets the prefix up.
    if (!process.waitForFinished(180000)) {
        process.kill(); // our own child
        process.waitForFinished();
    }
    ProbeRun result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QString text = QString::fromLatin1(process.readAllStandardOutput());
    text.remove(u'\r'); // a Windows console program ends its lines with CR LF
    result.lines = text.split(u'\n', Qt::SkipEmptyParts);
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

TEST(WindowsLibraryUnderWine, GivesTheLinuxLibrarysResultForEveryCase) {
    // The DLL, the stand-in for the server's ib_util.dll and the probe in one folder, where
    // Windows looks for a program's libraries first.
    QTemporaryDir folder;
    for (const QString& file : {QStringLiteral(VENDRAFN_DLL), QStringLiteral(VENDRA_PROBE_EXE),
                                QStringLiteral(VENDRA_IB_UTIL_DLL)})
        ASSERT_TRUE(QFile::copy(file, folder.filePath(QFileInfo(file).fileName())))
            << file.toStdString();

    QProcessEnvironment wine = QProcessEnvironment::systemEnvironment();
    wine.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(VENDRA_WINE_PREFIX));
    wine.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No .NET or browser engine is wanted, nor asked for.
    wine.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    wine.remove(QStringLiteral("DISPLAY"));
    const ProbeRun windows =
        run(QStringLiteral(VENDRA_WINE),
            {folder.filePath(QFileInfo(QStringLiteral(VENDRA_PROBE_EXE)).fileName()),
             folder.filePath(QStringLiteral("vendrafn.dll"))},
            wine);
    const ProbeRun onLinux = run(QStringLiteral(VENDRA_PROBE), {QStringLiteral(VENDRAFN_SO)},
                                 QProcessEnvironment::systemEnvironment());

    ASSERT_EQ(onLinux.exitCode, 0) << onLinux.errors.toStdString();
    ASSERT_EQ(windows.exitCode, 0) << windows.errors.toStdString();
    // Every entry point was called.
    for (const char* name :
         {"DeleteAllSigns(", "FormatPhone(", "SecondsToTimeString(", "TimeHourArray(", "SummaLog(",
          "TimeToRoundMinutes(", "TimeToSeconds(", "DateToPeriodDate(", "Sign("})
        EXPECT_TRUE(onLinux.lines.filter(QString::fromLatin1(name)).size() > 0) << name;
    ASSERT_EQ(windows.lines.size(), onLinux.lines.size());
    int differing = 0;
    for (qsizetype i = 0; i < onLinux.lines.size(); ++i)
        if (windows.lines[i] != onLinux.lines[i] && ++differing <= 20)
            ADD_FAILURE() << "Linux:   " << onLinux.lines[i].toStdString()
                          << "\nWindows: " << windows.lines[i].toStdString();
    EXPECT_EQ(differing, 0);
}

} // namespace
