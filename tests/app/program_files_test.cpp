/*
 * Derives the program's file names from the path of its executable and compares them with
 * written-out answers, first for made-up paths and then for the running test program itself. The
 * running program's version is held against the newest block of the upgrade script, so a new block
 * without a new version number fails here. The remaining test looks only at the shape of the
 * built-in settings and at the key sets being different from each other, so a value may change as
 * long as it keeps its form.
 */
#include "app/BuildSettings.h"
#include "app/KeySet.h"
#include "app/ProgramFiles.h"
#include "app/TextLines.h"
#include "db/UpgradeStep.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendra::app;
namespace build = vendra::build;

namespace {

TEST(ProgramFiles, NamesFromTheProgramPath) {
    struct Case {
        QString executable;
        QString folder;
        QString configFile;
        QString baseName;
    };
    // The two names treat dots differently: "price.client.bin" loses only its last extension for
    // the configuration file, "price.client.ini", but is cut at the first dot for the base name,
    // "price". Letter case changes in the base name alone: "VENDRA" and "ПРАЙС" become "Vendra"
    // and "Прайс", while "vendra" stays as it is.
    const Case cases[] = {
        {"/opt/vendra/Vendra", "/opt/vendra/", "/opt/vendra/Vendra.ini", "Vendra"},
        {"/opt/Vendra/VENDRA.EXE", "/opt/Vendra/", "/opt/Vendra/VENDRA.ini", "Vendra"},
        {"/opt/v/price.client.bin", "/opt/v/", "/opt/v/price.client.ini", "price"},
        {"/vendra", "/", "/vendra.ini", "vendra"},
        {QString("/opt/ПРАЙС.exe"), "/opt/", QString("/opt/ПРАЙС.ini"), QString("Прайс")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        const ProgramFiles files = ProgramFiles::fromExecutable(c.executable);
        EXPECT_EQ(files.programFolder, c.folder);
        EXPECT_EQ(files.configFileName, c.configFile);
        EXPECT_EQ(files.programBaseName, c.baseName);
        EXPECT_EQ(files.defaultDatabase(), c.folder + "DB/price.fdb");
    }
    const ProgramFiles files = ProgramFiles::fromExecutable("/opt/vendra/VENDRA.exe");
    // The folder may come with or without its final slash; one is added only where it is missing.
    EXPECT_EQ(files.schemaCacheFileName("/tmp/"), "/tmp/Vendra-CacheSchema.fib");
    EXPECT_EQ(files.schemaCacheFileName("/var/tmp"), "/var/tmp/Vendra-CacheSchema.fib");
}

TEST(ProgramFiles, RunningProgram) {
    const ProgramFiles program = RunningProgramFiles();
    EXPECT_TRUE(program.programFolder.endsWith('/'));
    EXPECT_EQ(program.configFileName, program.programFolder + "app_tests.ini");
    EXPECT_EQ(program.programBaseName, "app_tests");
    // The newest block of the upgrade script that the program ships.
    QFile script(VENDRA_UPGRADE_SCRIPT);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const vendra::db::VersionBlock newest =
        vendra::db::NewestBlock(SplitTextLines(script.readAll()));
    EXPECT_GT(newest.major, 0);
    EXPECT_EQ(QString::fromUtf8(ProgramVersion),
              QStringLiteral("%1.%2.%3").arg(newest.major).arg(newest.minor).arg(newest.build));
    EXPECT_EQ(QString::fromUtf8(ApplicationTitle), QString("Вендра-прайс"));
    EXPECT_STREQ(HelpFileName, "vendra.hlp");
}

bool sameKeys(const KeySet& a, const KeySet& b) {
    return a.start == b.start && a.multiplier == b.multiplier && a.addend == b.addend;
}

TEST(BuildSettings, HaveTheirDocumentedForms) {
    // The group inside the anchors makes the whole value match, even for a pattern with
    // alternatives, and \z also refuses a trailing line break.
    const auto matches = [](const char* value, const char* pattern) {
        return QRegularExpression(QString("\\A(?:%1)\\z").arg(pattern)).match(value).hasMatch();
    };
    EXPECT_TRUE(matches(build::DefaultSqlPassword, "[a-z]{9}"));
    EXPECT_TRUE(matches(build::CataloguePackagePassword, "[a-z0-9]{8}"));
    EXPECT_TRUE(matches(build::StockPackagePassword, "[0-9]{3}"));
    EXPECT_TRUE(matches(build::DiscountPackagePassword, "[0-9]{6}"));
    EXPECT_TRUE(matches(build::SupplierSiteAddress, "https?://[A-Za-z0-9.-]+(:[0-9]+)?"));
    for (std::size_t i = 0; i < build::PriceFactorText.size(); ++i) {
        SCOPED_TRACE(build::PriceFactorText[i]);
        EXPECT_TRUE(matches(build::PriceFactorText[i], "[0-9]+\\.[0-9]"));
        EXPECT_GT(build::PriceFactorTenths[i], 0);
        // The pattern allows exactly one digit after the point, so dropping the point gives
        // tenths: "1.5" would become 15. Text and number at the same index must be changed
        // together.
        EXPECT_EQ(QString(build::PriceFactorText[i]).remove('.').toInt(),
                  build::PriceFactorTenths[i]);
    }
    const KeySet sets[] = {build::CredentialKeys.sqlUserName, build::CredentialKeys.sqlPassword,
                           build::CredentialKeys.sqlRoleName, build::CredentialKeys.proxyPassword,
                           build::UpgradeScriptKeys};
    // Starting j at i + 1 compares each pair once and no set with itself: five sets give ten
    // pairs. Sets count as different when one of their three numbers differs.
    for (std::size_t i = 0; i < std::size(sets); ++i)
        for (std::size_t j = i + 1; j < std::size(sets); ++j)
            EXPECT_FALSE(sameKeys(sets[i], sets[j])) << i << " and " << j;
}

} // namespace
