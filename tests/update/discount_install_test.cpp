#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "app/BuildSettings.h"
#include "update/DiscountInstall.h"
#include "update/ImportError.h"

#include <QFile>

using namespace vendra;
using update::ImportError;
using vendra::MessageKind;

namespace {

const QByteArray Password = build::DiscountPackagePassword;
const QString Installed = QString::fromUtf8("Спец.предложение подключенно!");

class DiscountInstall : public test::ImportFixture {
protected:
    // The old discounts differ from zero except in group 11, so one that an install fails to reset
    // shows up. Read through discounts(), this state is "C-17/3 4 0 2".
    DiscountInstall() {
        exec("insert into groups (id_group, id_parent, name, discount) values (10, -1, 'A', 4)");
        exec("insert into groups (id_group, id_parent, name, discount) values (11, -1, 'B', 0)");
        exec("insert into groups (id_group, id_parent, name, discount) values (12, -1, 'C', 2)");
        exec("update customer set code = 'C-17', discount = 3");
        exec("update main_info set flag_show_all_qty = 0, flag_export_excel = 0");
        restart();
    }

    QString pack(const QStringList& lines, const QByteArray& password = Password) {
        // The counter gives each archive its own name, so a table of cases can build all of them
        // before the first is installed.
        const QString archive = archivePath(QStringLiteral("discount-%1.zip").arg(++archives_));
        test::packWithWriter(test::PackageContent{{"discount", lines}}, password, archive);
        return archive;
    }

    update::DiscountInstallResult install(const QString& archive) {
        return update::InstallDiscountPackage(context_, archive);
    }

    // "code/discount" of the customer, then the discounts of groups 10, 11 and 12.
    QString discounts() {
        QStringList parts{scalar("select code from customer").toString() + '/' +
                          scalar("select discount from customer").toString()};
        for (int group : {10, 11, 12})
            parts << scalar(QString("select discount from groups where id_group = %1").arg(group))
                         .toString();
        return parts.join(' ');
    }

    // One context serves all installs of a test. It takes objects of the base class, which exist
    // before this member is built.
    update::ImportContext context_{update::catalogueDataOf(*dm_), progress_, tempFolder_};
    int archives_ = 0;
};

TEST_F(DiscountInstall, ReplacesEveryDiscountWithThoseOfThePackage) {
    dm_->qryProducts.open();
    // Group 99 is not seeded and the last line has an empty code; neither may stop the install.
    const auto result = install(pack({"CODE|123", "MAIN|5", "10|7.5", "SHOW_ALL_QTY|1",
                                      "EXPORT_EXCEL|1", "99|8", "", "|ignored"}));
    EXPECT_TRUE(result.discountSwitchOn);
    // Group 10 takes 7.5; groups 11 and 12 are not named in the package, so 12 falls from 2 to 0.
    EXPECT_EQ(discounts(), "123/5 7.5 0 0");
    EXPECT_TRUE(dm_->ShowAllQty()); // the main information was read anew
    EXPECT_EQ(dm_->qryCustomer.value("CODE").toString(), "123");
    EXPECT_EQ(scalar("select flag_export_excel from main_info").toInt(), 1);
    EXPECT_TRUE(dm_->qryProducts.isOpen());
    EXPECT_EQ(messages(), (std::vector<std::pair<MessageKind, QString>>{
                              {MessageKind::Information, Installed}}));
    // All eight lines count, the blank one and the one without a code included.
    EXPECT_EQ(progress_.max, 8);
    EXPECT_EQ(progress_.status, QString::fromUtf8("Импорт предложений завершен"));
    EXPECT_TRUE(leftInTempFolder().isEmpty());
}

TEST_F(DiscountInstall, TheSwitchFollowsTheDiscountsLeft) {
    struct Case {
        QStringList lines;
        const char* discounts;
        bool switchOn;
    };
    // The cases run one after another on the same database, so each must also clear what the one
    // before it set. 0.01 still leaves the switch off and 0.0101 turns it on, so the bound itself
    // counts as no discount.
    const Case cases[] = {
        {{"MAIN|0"}, "C-17/0 0 0 0", false},
        {{"MAIN|0", "11|0.01"}, "C-17/0 0 0.01 0", false},
        {{"MAIN|0", "11|0.0101"}, "C-17/0 0 0.0101 0", true},
        {{"MAIN|0.5"}, "C-17/0.5 0 0 0", true},
        // A blank line repeats the instruction before it.
        {{"12|1", "", "MAIN|2"}, "C-17/2 0 0 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(" / ").toStdString());
        EXPECT_EQ(install(pack(c.lines)).discountSwitchOn, c.switchOn);
        EXPECT_EQ(discounts(), c.discounts);
    }
}

TEST_F(DiscountInstall, ANamedInstructionTheDatabaseRejectsIsLeftOut) {
    // MAIN is refused twice, yet the customer ends at 0 and not at the old 3, because the old
    // discounts are cleared anyway. The code of 31 characters leaves C-17 in place, and 2.5 leaves
    // the EXPORT_EXCEL value at the 1 set before.
    const auto result =
        install(pack({"MAIN|viel", "SHOW_ALL_QTY|ja", "CODE|" + QString(31, u'9'), "EXPORT_EXCEL|1",
                      "10|6", "MAIN|0x10", "SHOW_ALL_QTY|1e0", "EXPORT_EXCEL|2.5"}));
    EXPECT_TRUE(result.discountSwitchOn);
    EXPECT_EQ(discounts(), "C-17/0 6 0 0");
    EXPECT_EQ(scalar("select flag_export_excel||'/'||flag_show_all_qty from main_info").toString(),
              "1/0");
    EXPECT_EQ(messageTexts(), QStringList{Installed});
}

TEST_F(DiscountInstall, ABadPackageLeavesTheOldDiscounts) {
    struct Case {
        const char* name;
        QString archive;
        const char* error;
    };
    const QString before = discounts();
    const test::Snapshot catalogue = test::CatalogueSnapshot(dm_->database());
    const Case cases[] = {
        {"wrong password", pack({"MAIN|5"}, "000000"), "Wrong password provided"},
        {"no discount member",
         [this] {
             const QString archive = archivePath("other.zip");
             test::packWithWriter(test::PackageContent{{"discounts", {"MAIN|5"}}}, Password,
                                  archive);
             return archive;
         }(),
         "member discount): the package has no such member"},
        {"a group value that is no number",
         pack({"CODE|555", "MAIN|9", "10|7.5", "11|abc", "12|1"}),
         "failed at line 4: field 1 \"abc\" is not a number"},
        {"a group id that is no whole number", pack({"MAIN|9", "10|7.5", "11.4|5"}),
         "failed at line 3: field 0 \"11.4\" is not a whole number"},
        {"a group value in hexadecimal", pack({"10|0x1A"}),
         "failed at line 1: field 1 \"0x1A\" is not a number"},
        {"a first line of one field", pack({"MAIN", "10|7.5"}),
         "failed at line 1: List index out of bounds (1)"},
        {"not a zip file",
         [this] {
             const QString archive = archivePath("page.zip");
             QFile file(archive);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("<html></html>");
             return archive;
         }(),
         "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        try {
            install(c.archive);
            ADD_FAILURE() << "no error";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(c.error)) << e.text().toStdString();
        }
        EXPECT_EQ(discounts(), before);
        const test::Snapshot after = test::CatalogueSnapshot(dm_->database());
        EXPECT_TRUE(catalogue == after)
            << test::DifferingTables(catalogue, after).join(", ").toStdString();
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

} // namespace
