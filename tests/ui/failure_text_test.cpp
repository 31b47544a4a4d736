// The customer's words for every failure of the engine: each raised by the engine itself where
// that is cheap, each phrased by the one presenter in Russian, with no English sentence, no
// temporary path and no bare number.

#include "FailureChecks.h"
#include "db/FbError.h"
#include "db/ImportLock.h"
#include "db/RequestBook.h"
#include "ui/grid/FieldLink.h"
#include "ui/support/FailureText.h"
#include "update/FieldRules.h"
#include "update/FreeSpace.h"
#include "update/ImportError.h"
#include "update/PackageText.h"
#include "update/PartialFile.h"
#include "update/TempFolder.h"
#include "update/UpdateError.h"
#include "update/ZipArchive.h"

#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace vendra::ui {
namespace {

using update::Activity;
using update::Failure;
using K = update::FailureKind;

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The failure that work raised; a failure of the test when it raised none.
Failure raised(const std::function<void()>& work) {
    // Only exceptions derived from std::exception are turned into a Failure; anything else would
    // leave this helper and end the test.
    try {
        work();
    } catch (const std::exception& e) {
        return update::FailureOf(e);
    }
    // ADD_FAILURE records the failure but does not stop, so an empty Failure is returned and the
    // remaining cases still run.
    ADD_FAILURE() << "nothing raised";
    return {};
}

// As an import step reports a field: the package's member and line around the field's failure.
Failure inImport(const QString& member, int line, const QString& value, update::FieldKind kind) {
    // Two layers, as in a real import: the inner handler wraps the field's error in a
    // FileImportError, and raised() turns that one into the Failure. The value must be one that
    // CheckedField refuses, otherwise the case reports "nothing raised".
    return raised([&] {
        try {
            // The field index counts from zero, the customer's text from one: index 9 is told as
            // "поле 10".
            update::CheckedField(value, kind, 9);
        } catch (const std::exception& e) {
            Failure file;
            file.packageFile = QStringLiteral("u-0");
            file.member = member;
            throw update::FileImportError(file, line, e);
        }
    });
}

// Adds the package's title, which the text then puts in front: "Каталог и цены: пакет повреждён".
// Without a title the text begins with the reason itself and a capital letter, as in "Временная
// папка — ссылка".
Failure titled(Failure failure, const char* title = "Каталог и цены") {
    failure.package = u(title);
    return failure;
}

// The failure is a function and not a ready value, so it is raised inside the test, under the
// case's trace and with the test's temporary folder at hand.
struct Case {
    const char* name;
    std::function<Failure(const QString& folder)> failure;
    const char* shown; // a part of the text
};

// The cases share one temporary folder, so those that create something in it use names of their
// own: u-0, link and n-0.
const Case cases[] = {
    {"a field that is no whole number",
     [](const QString&) {
         return titled(inImport("DATA/products", 7, "0.0000", update::FieldKind::Integer));
     },
     "Каталог и цены: список позиций, строка 7, поле 10: «0.0000» — не целое число. Сообщите "
     "об этом поставщику"},
    {"a price with a comma",
     [](const QString&) {
         // The large line number is also a check of its form: 50001 has to appear without a
         // separator between the thousands.
         return titled(inImport("DATA/products", 50001, "12,50", update::FieldKind::Price));
     },
     "строка 50001, поле 10: «12,50» — не число с точкой перед дробной частью"},
    {"a price beyond the largest",
     [](const QString&) {
         // Well formed as a number, so it is refused for its size and needs other words than the
         // price with a comma.
         return titled(inImport("DATA/products", 3, "2000000000", update::FieldKind::Price));
     },
     "цена «2000000000» больше наибольшей допустимой"},
    {"a stock amount out of range",
     [](const QString&) {
         // Twenty nines are about 10^20, beyond the roughly 9.2 * 10^18 that a signed 64-bit
         // integer holds.
         return titled(inImport("nalquan", 2, "99999999999999999999", update::FieldKind::Amount),
                       "Наличие");
     },
     "Наличие: наличие на складах, строка 2, поле 10: число «99999999999999999999» слишком "
     "велико"},
    {"a record the database refused",
     [](const QString&) {
         // Here the cause is a database error and no field is at fault, so the text names the list
         // and the line but no field. The reason comes in Russian, and the English server text
         // must not show through.
         return titled(raised([] {
             Failure file;
             file.packageFile = QStringLiteral("u-0");
             file.member = QStringLiteral("DATA/groups");
             throw update::FileImportError(
                 file, 4,
                 db::FbError({db::fbcode::UniqueKeyViolation}, QStringLiteral("violation of "
                                                                              "PRIMARY KEY")));
         }));
     },
     "список групп, строка 4: база данных не приняла запись: такая запись в базе данных уже "
     "есть"},
    {"a package older than the data installed",
     [](const QString&) {
         // value is the date of the offered package and detail that of the installed data;
         // exchanged, the sentence would say the opposite.
         return titled({.kind = K::PackageStale,
                        .member = QStringLiteral("DATA/info"),
                        .value = QStringLiteral("14.03.2026"),
                        .detail = QStringLiteral("15.03.2026")});
     },
     "Каталог и цены: пакет от 14.03.2026 старше уже подключённого (от 15.03.2026)."},
    {"another seat importing", [](const QString&) { return titled({.kind = K::CatalogueBusy}); },
     "Каталог и цены: другое рабочее место загружает обновление. Повторите обновление позже"},
    {"an archive that is no zip",
     [](const QString& folder) {
         // A web page saved under the package's name, as a site may answer in place of the file.
         // It is closed before the archive is opened, so that its bytes are on disk.
         QFile file(folder + QStringLiteral("/u-0"));
         file.open(QIODevice::WriteOnly);
         file.write("<html>404 Not Found</html>");
         file.close();
         return titled(raised([&] { update::ZipArchive(file.fileName(), "pw"); }));
     },
     "Каталог и цены: пакет повреждён или загружен не полностью. Повторите обновление"},
    {"a temporary folder that is a link",
     [](const QString& folder) {
         // The link leads to a folder that exists, so the refusal can only be due to its being a
         // link.
         QFile::link(folder, folder + QStringLiteral("/link"));
         return raised([&] { update::MakePrivateFolder(folder + QStringLiteral("/link")); });
     },
     "Временная папка — ссылка на другую папку. Проверьте временную папку"},
    {"a download file that exists",
     [](const QString& folder) {
         // The file is there beforehand, so PartialFile has to refuse the name instead of writing
         // over it.
         QFile file(folder + QStringLiteral("/n-0"));
         file.open(QIODevice::WriteOnly);
         file.close();
         return titled(raised([&] { update::PartialFile partial(file.fileName()); }), "Наличие");
     },
     "Наличие: файл не создаётся во временной папке"},
    {"too little room for a download",
     [](const QString& folder) {
         // 2^60 bytes are more than an ordinary disk has free. The cast comes before the shift
         // because an int cannot be shifted that far. The expected text stops before the amount,
         // which depends on the machine.
         return titled(raised([&] {
             update::RequireFreeSpace(folder, qint64{1} << 60, {.activity = Activity::Download});
         }));
     },
     "Каталог и цены: на диске временной папки не хватает места: нужно ещё "},
    {"a disk that filled during the download",
     [](const QString&) {
         // ENOSPC makes this a lack of room although the kind passed in is FileNotWritten, so the
         // customer is told to free space and not that a file was not written.
         Failure full = update::WriteFailure(K::FileNotWritten, QStringLiteral("/tmp/vendra-0/u-0"),
                                             ENOSPC, QStringLiteral("No space left on device"));
         full.activity = Activity::Download;
         // One byte more than 3 MB is told as 4 MB: the amount is rounded up, so that freeing what
         // the text asks for is enough.
         full.needed = 3 * (qint64{1} << 20) + 1;
         return titled(full);
     },
     "Каталог и цены: на диске временной папки не хватает места: нужно ещё 4 МБ. Освободите "
     "место на диске"},
    {"too little room beside the database",
     [](const QString&) {
         return titled(raised([] {
             // For an import the folder is named, unlike the temporary folder of a download. The
             // root folder in quotes is therefore text that the check for paths has to let
             // through.
             update::RequireFreeSpace(QStringLiteral("/"), qint64{1} << 60,
                                      {.activity = Activity::Import});
         }));
     },
     "на диске базы данных (папка «/») не хватает места"},
    {"a write that the system refused",
     [](const QString&) {
         // The same call as for the full disk with another errno: EACCES keeps the failure a
         // refused write and adds the missing right as its reason.
         return titled(update::WriteFailure(K::FileNotWritten, QStringLiteral("/tmp/x"), EACCES,
                                            QStringLiteral("Permission denied")));
     },
     "файл не записывается во временную папку: нет прав на запись"},
    {"a site that refuses connections",
     [](const QString&) {
         // count holds Qt's network error code here, while with SiteStatus it holds the HTTP
         // status. The kind decides how the number is read.
         return titled({.kind = K::SiteUnreachable,
                        .count = QNetworkReply::ConnectionRefusedError,
                        .detail = QStringLiteral("Connection refused")});
     },
     "сайт поставщика не принимает соединения. Проверьте подключение к интернету"},
    {"a package missing on the site",
     [](const QString&) {
         return titled(
             {.kind = K::SiteStatus, .count = 404, .detail = QStringLiteral("Not Found")});
     },
     "Каталог и цены: файла нет на сайте поставщика"},
    {"a redirect to another site",
     [](const QString&) {
         // The address of the other site is carried in value, but the text must not show it.
         return titled({.kind = K::SiteRedirect, .value = QStringLiteral("http://evil.example/")});
     },
     "сайт поставщика переслал загрузку на другой сайт"},
    {"a list larger than its limit",
     [](const QString&) {
         // The limit is 4 * 1024 * 1024 = 4194304 bytes, told as 4 MB. No package is named, so the
         // sentence starts with a capital letter.
         return Failure{.kind = K::SiteAnnouncesTooMuch, .available = 20971562, .limit = 4194304};
     },
     "Файл на сайте поставщика больше допустимых 4 МБ"},
    {"a connection that broke off",
     [](const QString&) {
         return titled({.kind = K::SiteCut, .needed = 100000, .available = 40000});
     },
     "связь с сайтом поставщика оборвалась"},
    {"a checksum that differs",
     [](const QString&) { return titled({.kind = K::ChecksumMismatch}); },
     "загруженный файл отличается от указанного на сайте поставщика"},
    {"anything else",
     [](const QString&) {
         // An exception of no type the engine knows falls to the general words, and its own
         // English text is dropped.
         return raised([] { throw std::runtime_error("cannot start printing"); });
     },
     "Непредвиденный сбой программы. Повторите действие"},
};

TEST(FailureText, EveryFailureIsToldInRussianWithoutPathsCodesOrEnglish) {
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's function runs here, so a case that raises nothing is reported under its own
        // name.
        const QString shown = FailureText(c.failure(dir.path()));
        EXPECT_TRUE(shown.contains(u(c.shown))) << shown.toStdString();
        // Checks the whole text, whereas the comparison above looks for a part of it. Comparing
        // with an empty list makes a failed run print the faults found.
        EXPECT_EQ(test::CustomerTextFaults(shown), QStringList()) << shown.toStdString();
        EXPECT_FALSE(shown.contains(dir.path())) << shown.toStdString();
    }
}

// A kind without words of its own would be told as an unexpected failure.
TEST(FailureText, EveryKindHasWordsOfItsOwn) {
    const QString unexpected = FailureReason({.kind = K::Unexpected});
    // Relies on the enumeration being contiguous, with None before and Unexpected after all other
    // kinds. A kind added between them is covered without a change here; one placed after
    // Unexpected would be missed.
    for (int kind = static_cast<int>(K::None) + 1; kind < static_cast<int>(K::Unexpected); ++kind) {
        SCOPED_TRACE(kind);
        // Many fields are filled at once, because the loop does not know which of them a kind puts
        // into its words. The values also serve as bait: a bare 500 or the English detail in the
        // text would be found as a fault.
        const Failure failure{.kind = static_cast<K>(kind),
                              .member = QStringLiteral("DATA/products"),
                              .value = QStringLiteral("x"),
                              .folder = QStringLiteral("/home/user/catalogue"),
                              .needed = 1 << 20,
                              .limit = 1 << 20,
                              .count = 500,
                              .detail = QStringLiteral("ENV")};
        const QString reason = FailureReason(failure);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_NE(reason, unexpected);
        EXPECT_EQ(test::CustomerTextFaults(FailureText(failure)), QStringList())
            << FailureText(failure).toStdString();
    }
}

// What a window caught around its own work: the engine's failures and the server's errors in
// the customer's words, the window's own Russian texts as they stand.
TEST(FailureText, CaughtExceptionsAreToldInTheCustomersWords) {
    // Unlike the table above, these are whole texts compared for equality, so the final stop and
    // the closing advice count too. The window's own message without a stop must not gain one.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[] {
             // Thrown without an import around it, so the reason stands alone as a sentence, with
             // no list or line in front.
             throw db::FbError({db::fbcode::UniqueKeyViolation},
                               QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"));
         },
         u("Такая запись в базе данных уже есть.")},
        {[] { update::CheckedField(QStringLiteral("x"), update::FieldKind::Integer, 0); },
         u("Поле 1: «x» — не целое число. Сообщите об этом поставщику.")},
        {[] { throw FieldTextError("Значение не является числом"); },
         u("Значение не является числом")},
        {[] { throw db::RequestError(u("Заявка не найдена.")); }, u("Заявка не найдена.")},
        {[] { throw db::ImportLockBusy(); },
         u("Другое рабочее место загружает обновление. Повторите обновление позже; если не "
           "поможет, сообщите поставщику.")},
        {[] { throw std::runtime_error("cannot start printing"); },
         u("Непредвиденный сбой программы. Повторите действие; если не поможет, сообщите "
           "поставщику.")},
    };
    for (const auto& [raise, shown] : cases) {
        try {
            raise();
            // Reached only when raise() returned normally; it records the failure and the loop
            // goes on with the next pair.
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(CaughtText(e), shown);
        }
    }
}

// The checks themselves catch what they are for.
TEST(FailureText, TheChecksFindEnglishPathsAndBareNumbers) {
    // Each faulty text is paired with the start of the fault it must produce. Without this test, a
    // check that found nothing would let the tests above pass unnoticed.
    const std::pair<const char*, const char*> faulty[] = {
        {"Ошибка : 0 Redirect to another site refused", "English"},
        {"Не подключены: Наличие (500)", "number"},
        {"файл /tmp/vendra-1005/u-0 не записан", "path"},
        {"Не подключены: Каталог (DATA/products)", "path"},
    };
    for (const auto& [text, fault] : faulty) {
        const QStringList faults = test::CustomerTextFaults(u(text));
        // The test for emptiness comes first because front() may not be called on an empty list.
        // Only the first fault is compared, and any others appear in the output.
        EXPECT_TRUE(!faults.isEmpty() && faults.front().startsWith(QLatin1String(fault)))
            << text << ": " << faults.join(u'|').toStdString();
    }
    // The opposite case: numbers that belong to a line, a field, a quoted value or a size are
    // allowed, so the check must not object to every digit.
    EXPECT_EQ(test::CustomerTextFaults(u("строка 7, поле 10: «0.0000» — нужно ещё 4 МБ")),
              QStringList());
}

} // namespace
} // namespace vendra::ui
