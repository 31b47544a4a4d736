// vendrafn.dll, the library's Windows build: it exports exactly the nine entry points and the
// UDR plugin's entry, and needs no DLL beyond the system's and the server's ib_util.dll.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Sections {
    QStringList exports;
    QStringList imports; // DLL names, lower case
};

Sections readDll() {
    QProcess objdump;
    objdump.start(QStringLiteral(VENDRA_MINGW_OBJDUMP), {"-p", QStringLiteral(VENDRAFN_DLL)});
    EXPECT_TRUE(objdump.waitForFinished(60000));
    EXPECT_EQ(objdump.exitCode(), 0) << objdump.readAllStandardError().toStdString();
    const QString text = QString::fromLocal8Bit(objdump.readAllStandardOutput());
    Sections dll;
    // "[Ordinal/Name Pointer] Table" is followed by one "\t[   n] Name" line per export.
    const qsizetype table = text.indexOf(QStringLiteral("[Ordinal/Name Pointer] Table"));
    EXPECT_GE(table, 0) << "no export table";
    static const QRegularExpression exportLine(QStringLiteral(R"(^\s+\[\s*\d+\] (\S+)$)"),
                                               QRegularExpression::MultilineOption);
    const QString tail = table >= 0 ? text.mid(table) : QString();
    const QString exportsText = tail.left(tail.indexOf(QStringLiteral("\n\n")));
    for (auto match = exportLine.globalMatch(exportsText); match.hasNext();)
        dll.exports << match.next().captured(1);
    static const QRegularExpression importLine(QStringLiteral(R"(DLL Name: (\S+))"));
    for (auto match = importLine.globalMatch(text); match.hasNext();)
        dll.imports << match.next().captured(1).toLower();
    return dll;
}

TEST(WindowsLibrary, ExportsExactlyTheEntryPoints) {
    QStringList expected{"DateToPeriodDate",
                         "DeleteAllSigns",
                         "FormatPhone",
                         "SecondsToTimeString",
                         "Sign",
                         "SummaLog",
                         "TimeHourArray",
                         "TimeToRoundMinutes",
                         "TimeToSeconds",
                         "firebird_udr_plugin"};
    QStringList exports = readDll().exports;
    exports.sort();
    expected.sort();
    EXPECT_EQ(exports, expected);
}

TEST(WindowsLibrary, NeedsOnlyTheSystemAndTheServer) {
    QStringList imports = readDll().imports;
    imports.sort();
    EXPECT_EQ(imports, QStringList({"ib_util.dll", "kernel32.dll", "msvcrt.dll"}));
}

} // namespace
