/*
 * Turns failures and exceptions into Russian sentences that tell the customer what went wrong,
 * where, and what can be done. CaughtText sorts an exception by its type; one that carries an
 * update::Failure, or is turned into one, goes on to FailureText, which joins the lead, the place
 * in the package, the reason and the advice. Reason and advice come from one table searched by the
 * failure's kind, whose functions fill their words from the fields of the Failure. Those words
 * carry no closing full stop, because FailureText adds it.
 */
#include "ui/support/FailureText.h"

#include "app/FileIo.h"

#include "common/SourceText.h"
#include "db/FbError.h"
#include "db/RequestBook.h"
#include "db/ServerErrorText.h"
#include "ui/grid/FieldLink.h"

#include <QNetworkReply>
#include <cerrno>
#include <functional>

namespace vendra::ui {
namespace {

using update::Activity;
using update::Failure;
using K = update::FailureKind;

// Whole megabytes, rounded up: "нужно ещё 3 МБ" never asks for less than is needed.
QString megabytes(qint64 bytes) {
    constexpr qint64 MiB = qint64{1} << 20;
    // Adding MiB - 1 before the division rounds up: 3 MiB stay 3, and one byte more gives 4. The
    // lower bound of 1 keeps zero or a negative amount from reading as "0 МБ".
    return text("%1 МБ").arg(std::max<qint64>((bytes + MiB - 1) / MiB, 1));
}

QString quoted(const QString& value) {
    return text("«") + value + text("»");
}

// A member of a package as the customer knows its content.
QString memberTitle(const QString& member) {
    // Names are compared whole and without regard to case. Several names may share one title, and
    // a name not listed gets the general "файл пакета", so a raw member name does not reach the
    // customer.
    static const std::pair<const char*, const char*> titles[] = {
        {"DATA/products", "список позиций"}, {"DATA/groups", "список групп"},
        {"DATA/units", "единицы измерения"}, {"DATA/parts", "комплектация"},
        {"DATA/actions", "акции"},           {"DATA/info", "сведения о пакете"},
        {"infon", "сведения о пакете"},      {"DATA/setup", "указания поставщика"},
        {"setup", "указания поставщика"},    {"nalquan", "наличие на складах"},
        {"discount", "спецпредложения"},
    };
    for (const auto& [name, title] : titles)
        if (member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return text(title);
    return text("файл пакета");
}

// What the operating system's error means, in words.
QString systemReason(int error) {
    // Takes errno values. A code without a case of its own, zero included, ends in the general
    // refusal at the bottom.
    switch (error) {
    case EACCES:
    case EPERM:
        return text("нет прав на запись");
    case EROFS:
        return text("диск доступен только для чтения");
    case EFBIG:
        return text("файл больше, чем разрешено записывать");
    case EIO:
        return text("сбой чтения или записи диска");
    case ENOENT:
    case ENOTDIR:
        return text("папка не найдена");
    case EMFILE:
    case ENFILE:
        return text("открыто слишком много файлов");
    default:
        return text("система отказала в записи");
    }
}

QString networkReason(qint64 error) {
    // The number is a QNetworkReply::NetworkError that travels in the failure's `count`. Causes
    // the customer would handle alike share one text, such as the five proxy errors; the rest fall
    // to the general "нет связи".
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return text("сайт поставщика не принимает соединения");
    case QNetworkReply::HostNotFoundError:
        return text("сайт поставщика не найден (нет связи с интернетом?)");
    case QNetworkReply::RemoteHostClosedError:
        return text("сайт поставщика прервал соединение");
    case QNetworkReply::TimeoutError:
        return text("сайт поставщика не отвечает");
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return text("защищённое соединение с сайтом поставщика не установлено");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return text("нет подключения к сети");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return text("прокси-сервер не пропускает соединение");
    default:
        return text("нет связи с сайтом поставщика");
    }
}

QString statusReason(qint64 status) {
    // Takes an HTTP status, also from `count`. The single codes are tested before the ranges; what
    // is left over, such as 400 or 429, counts as a plain refusal. A 3xx status gets here as a
    // failure of its own, and is worded as a redirect without an address.
    if (status == 404 || status == 410)
        return text("файла нет на сайте поставщика");
    if (status == 401 || status == 403 || status == 407)
        return text("сайт поставщика не разрешил загрузку");
    if (status >= 500)
        return text("на сайте поставщика сбой");
    if (status >= 300 && status <= 399)
        return text("сайт поставщика переслал загрузку без адреса");
    return text("сайт поставщика отказал в загрузке");
}

// The meaning of the database server's error, without its closing full stop.
QString serverReason(const Failure& f) {
    // The server error is built again from the parts the failure carries, so that its wording
    // comes from the same function CaughtText uses for a live FbError.
    QString meaning =
        db::ServerErrorText(db::FbError(f.serverCodes, f.detail, f.systemError), false);
    // The meaning is placed after a colon or a place, and FailureText ends the sentence itself:
    // hence no full stop and a small first letter. The empty case is split off because front()
    // needs at least one character.
    if (meaning.endsWith(u'.'))
        meaning.chop(1);
    return meaning.isEmpty() ? meaning : meaning.front().toLower() + meaning.mid(1);
}

// Where the room is missing.
QString diskOf(const Failure& f) {
    // An import fills the disk of the database, so its folder is named; the other activities fill
    // the disk of the temporary folder.
    return f.activity == Activity::Import
               ? text("на диске базы данных (папка %1)").arg(quoted(f.folder))
               : text("на диске временной папки");
}

// Retry, Later and Again differ in what is repeated and when: the update at once, the update after
// a while, or whatever action failed. A new value needs its sentence in adviceText, or the
// customer gets no advice.
enum class Advice { None, Supplier, Retry, Space, Folder, Internet, Later, Again };

// One row of the table. `why` gives the reason without a closing full stop. What a field of the
// Failure holds depends on the kind: `count` is a network error for SiteUnreachable but an HTTP
// status for SiteStatus, and `limit` is in bytes for sizes but in milliseconds for
// SiteConnectTimeout. A function must therefore read only what its own kind fills in.
struct Wording {
    K kind;
    Advice advice;
    std::function<QString(const Failure& f)> why;
};

// One entry for each failure: its words and what the customer can do.
const Wording wordings[] = {
    {K::None, Advice::None, [](const Failure&) { return QString(); }},
    {K::PackageUnreadable, Advice::Retry,
     [](const Failure&) { return text("пакет повреждён или загружен не полностью"); }},
    {K::MemberMissing, Advice::Supplier,
     [](const Failure& f) { return text("в пакете нет файла «%1»").arg(memberTitle(f.member)); }},
    {K::MemberTwice, Advice::Supplier,
     [](const Failure& f) {
         return text("файл «%1» есть в пакете дважды").arg(memberTitle(f.member));
     }},
    {K::MemberDamaged, Advice::Retry,
     [](const Failure& f) {
         // One text for two causes, as the damage does not show which of them it was; the advice
         // to try again fits the first and leads to the supplier for the second.
         return text("файл «%1» в пакете повреждён или пакет не для этой программы")
             .arg(memberTitle(f.member));
     }},
    {K::MemberTooLarge, Advice::Supplier,
     [](const Failure& f) {
         // Both values go into one arg() call, which replaces the two places at once, so a percent
         // sign inside a value is not taken for a place.
         return text("файл «%1» больше допустимых %2")
             .arg(memberTitle(f.member), megabytes(f.limit));
     }},
    {K::PackageTooLarge, Advice::Supplier,
     [](const Failure& f) { return text("пакет больше допустимых %1").arg(megabytes(f.limit)); }},
    {K::InfoLines, Advice::Supplier,
     [](const Failure&) { return text("в сведениях о пакете нет его даты или версии"); }},
    {K::InfoDate, Advice::Supplier,
     [](const Failure& f) { return text("дата пакета %1 — не дата").arg(quoted(f.value)); }},
    {K::NotWholeNumber, Advice::Supplier,
     [](const Failure& f) { return text("%1 — не целое число").arg(quoted(f.value)); }},
    {K::WholeNumberMissing, Advice::Supplier,
     [](const Failure&) { return text("поле пусто, а в нём должен стоять код — целое число"); }},
    {K::IntegerOutOfRange, Advice::Supplier,
     [](const Failure& f) { return text("число %1 слишком велико").arg(quoted(f.value)); }},
    {K::NotDecimal, Advice::Supplier,
     [](const Failure& f) {
         return text("%1 — не число с точкой перед дробной частью").arg(quoted(f.value));
     }},
    {K::AmountOutOfRange, Advice::Supplier,
     [](const Failure& f) { return text("число %1 слишком велико").arg(quoted(f.value)); }},
    {K::PriceTooLarge, Advice::Supplier,
     [](const Failure& f) {
         return text("цена %1 больше наибольшей допустимой").arg(quoted(f.value));
     }},
    {K::RecordUnreadable, Advice::Supplier,
     [](const Failure&) { return text("в строке не хватает полей или файл не читается"); }},
    {K::RecordRefused, Advice::Supplier,
     [](const Failure& f) {
         // The server's reason follows a colon, which is why serverReason begins it with a small
         // letter.
         return text("база данных не приняла запись: %1").arg(serverReason(f));
     }},
    {K::Refused, Advice::None, [](const Failure&) { return text("отклонён"); }},
    {K::PackageStale, Advice::None,
     [](const Failure& f) {
         // Here `value` is the date of the package offered and `detail` that of the one already
         // connected.
         return text("пакет от %1 старше уже подключённого (от %2)").arg(f.value, f.detail);
     }},
    {K::PackageOtherVersion, Advice::Supplier,
     [](const Failure&) {
         return text("пакет другого формата, эта версия программы его не читает");
     }},
    {K::SetupMissing, Advice::Supplier,
     [](const Failure&) { return text("в пакете нет указаний поставщика"); }},
    {K::CatalogueBusy, Advice::Later,
     [](const Failure&) { return text("другое рабочее место загружает обновление"); }},
    {K::NoSpace, Advice::Space,
     [](const Failure& f) {
         // Names the shortfall, not the whole need: with 10 MiB needed and 7.5 MiB free, 2.5 MiB
         // are missing and the text says "3 МБ".
         return text("%1 не хватает места: нужно ещё %2")
             .arg(diskOf(f), megabytes(f.needed - f.available));
     }},
    {K::DiskFull, Advice::Space,
     [](const Failure& f) {
         // Unlike NoSpace above, `needed` goes in as it stands, with nothing subtracted.
         return text("%1 не хватает места: нужно ещё %2").arg(diskOf(f), megabytes(f.needed));
     }},
    {K::FileNotCreated, Advice::Folder,
     [](const Failure& f) {
         // `systemError` is an errno value here, put into words by systemReason.
         return text("файл не создаётся во временной папке: %1").arg(systemReason(f.systemError));
     }},
    {K::FileNotWritten, Advice::Folder,
     [](const Failure& f) {
         return text("файл не записывается во временную папку: %1")
             .arg(systemReason(f.systemError));
     }},
    {K::FileNotRead, Advice::Folder,
     [](const Failure&) { return text("загруженный файл не читается во временной папке"); }},
    {K::FolderIsLink, Advice::Folder,
     [](const Failure&) { return text("временная папка — ссылка на другую папку"); }},
    {K::FolderNotFolder, Advice::Folder,
     [](const Failure&) { return text("на месте временной папки лежит файл"); }},
    {K::FolderOtherOwner, Advice::Folder,
     [](const Failure&) { return text("временная папка принадлежит другому пользователю"); }},
    {K::FolderUnusable, Advice::Folder,
     [](const Failure& f) {
         return text("временная папка недоступна: %1").arg(systemReason(f.systemError));
     }},
    {K::RunFolderNotCreated, Advice::Folder,
     [](const Failure& f) {
         return text("во временной папке не создаётся рабочая папка: %1")
             .arg(systemReason(f.systemError));
     }},
    {K::RunFolderNotLocked, Advice::Again,
     [](const Failure&) { return text("рабочая папка во временной папке занята"); }},
    {K::SiteSetting, Advice::None,
     [](const Failure& f) {
         // `detail` completes "в ...": it says where the address is set.
         return text("адрес сайта поставщика в %1 указывает не на этот компьютер").arg(f.detail);
     }},
    {K::NotWebAddress, Advice::Supplier,
     [](const Failure&) {
         return text("адрес пакета на сайте поставщика — не адрес в интернете");
     }},
    {K::SiteUnreachable, Advice::Internet, [](const Failure& f) { return networkReason(f.count); }},
    {K::SiteConnectTimeout, Advice::Internet,
     [](const Failure& f) {
         // Milliseconds to whole seconds, the remainder dropped: 30000 gives 30, 2500 gives 2.
         return text("сайт поставщика не ответил за %1 с").arg(f.limit / 1000);
     }},
    {K::SiteSilent, Advice::Internet,
     [](const Failure&) { return text("сайт поставщика перестал передавать данные"); }},
    {K::SiteStatus, Advice::Later, [](const Failure& f) { return statusReason(f.count); }},
    {K::SiteNoResponse, Advice::Later,
     [](const Failure&) { return text("сайт поставщика ничего не ответил"); }},
    {K::SiteRedirect, Advice::Supplier,
     [](const Failure&) { return text("сайт поставщика переслал загрузку на другой сайт"); }},
    {K::SiteTooManyRedirects, Advice::Supplier,
     [](const Failure&) { return text("сайт поставщика пересылает загрузку по кругу"); }},
    {K::SiteAnnouncesTooMuch, Advice::Supplier,
     [](const Failure& f) {
         return text("файл на сайте поставщика больше допустимых %1").arg(megabytes(f.limit));
     }},
    {K::SiteTooMuch, Advice::Supplier,
     [](const Failure& f) {
         return text("файл на сайте поставщика больше допустимых %1").arg(megabytes(f.limit));
     }},
    {K::SiteMoreThanAnnounced, Advice::Retry,
     [](const Failure&) { return text("сайт поставщика передал больше данных, чем обещал"); }},
    {K::SiteCut, Advice::Internet,
     [](const Failure&) { return text("связь с сайтом поставщика оборвалась"); }},
    {K::SiteChanged, Advice::Retry,
     [](const Failure&) { return text("файл на сайте поставщика сменился во время загрузки"); }},
    {K::RequestUnfinished, Advice::Again, [](const Failure&) { return text("загрузка прервана"); }},
    {K::ChecksumMismatch, Advice::Retry,
     [](const Failure&) {
         return text("загруженный файл отличается от указанного на сайте поставщика");
     }},
    {K::SentCompressed, Advice::Supplier,
     [](const Failure& f) {
         // `detail` is the name of the compression, as in the two entries that follow.
         return text("сайт поставщика прислал файл сжатым (%1), хотя его просили прислать "
                     "без сжатия")
             .arg(f.detail);
     }},
    {K::CompressedTooLarge, Advice::Supplier,
     [](const Failure& f) {
         // The limit applies to the unpacked size, so a file that is small on the wire can end
         // here.
         return text("файл пришёл сжатым (%1) и распаковывается больше чем в %2")
             .arg(f.detail, megabytes(f.limit));
     }},
    {K::CompressedDamaged, Advice::Retry,
     [](const Failure& f) {
         return text("файл пришёл сжатым (%1) и не распаковывается: он повреждён").arg(f.detail);
     }},
    {K::RequestKeyInvalid, Advice::Supplier,
     [](const Failure&) { return text("ключ заявки неверен"); }},
    {K::RequestAlreadySent, Advice::None,
     [](const Failure&) { return text("заявка уже отправлена"); }},
    {K::NoReceipt, Advice::Later,
     [](const Failure&) { return text("сайт поставщика не выдал номер квитанции"); }},
    {K::ServerError, Advice::Again, [](const Failure& f) { return serverReason(f); }},
    {K::Unexpected, Advice::Again,
     [](const Failure&) { return text("непредвиденный сбой программы"); }},
};

// The first row of the kind wins. A kind without a row gets the last one, so the row for
// K::Unexpected has to stay at the end of the table.
const Wording& wordingOf(K kind) {
    for (const Wording& w : wordings)
        if (w.kind == kind)
            return w;
    return wordings[std::size(wordings) - 1];
}

QString adviceText(Advice advice) {
    switch (advice) {
    case Advice::None:
        return {};
    case Advice::Supplier:
        return text("Сообщите об этом поставщику.");
    case Advice::Retry:
        return text("Повторите обновление; если не поможет, сообщите поставщику.");
    case Advice::Space:
        return text("Освободите место на диске и повторите обновление.");
    case Advice::Folder:
        return text("Проверьте временную папку и права на неё и повторите обновление.");
    case Advice::Internet:
        return text("Проверьте подключение к интернету и повторите обновление позже.");
    case Advice::Later:
        return text("Повторите обновление позже; если не поможет, сообщите поставщику.");
    case Advice::Again:
        return text("Повторите действие; если не поможет, сообщите поставщику.");
    }
    // Reached only by a value outside the enumeration; the switch has no default, which lets a
    // compiler warn about a new value left out.
    return {};
}

// "список позиций, строка 7, поле 10: " for a failure tied to a file of a package.
QString whereText(const Failure& f) {
    QStringList where;
    // Outside an import and without a line the member is left out here; reasons about a whole
    // member name it in their own words.
    if (!f.member.isEmpty() && (f.importing || f.line > 0))
        where << memberTitle(f.member);
    if (f.line > 0)
        where << text("строка %1").arg(f.line);
    if (f.field >= 0)
        where << text("поле %1").arg(f.field + 1);
    return where.isEmpty() ? QString() : where.join(QStringLiteral(", ")) + QStringLiteral(": ");
}

} // namespace

QString PackageMemberTitle(const QString& member) {
    return memberTitle(member);
}

QString FailureReason(const Failure& failure) {
    // The place already ends in a colon and a space, or is empty, so the two are simply joined.
    // The result has no full stop added; FailureText sees to that.
    return whereText(failure) + wordingOf(failure.kind).why(failure);
}

QString FailureAdvice(const Failure& failure) {
    return adviceText(wordingOf(failure.kind).advice);
}

// Example: the lead "Пакет" and the kind PackageUnreadable give "Пакет: пакет повреждён или
// загружен не полностью. Повторите обновление; если не поможет, сообщите поставщику."
QString FailureText(const QString& lead, const Failure& failure) {
    QString shown = FailureReason(failure);
    // The check prevents a doubled full stop where a reason brings its own.
    if (!shown.isEmpty() && !shown.endsWith(u'.'))
        shown += u'.';
    // Without a lead the reason opens the sentence and gets a capital letter; after a lead and a
    // colon it keeps its small one.
    if (lead.isEmpty() && !shown.isEmpty())
        shown.front() = shown.front().toUpper();
    else
        shown = lead + QStringLiteral(": ") + shown;
    // Comes after the full stop has been added, as the advice is a complete sentence with its own.
    if (const QString advice = FailureAdvice(failure); !advice.isEmpty())
        shown += u' ' + advice;
    return shown;
}

QString FailureText(const Failure& failure) {
    // The package serves as the lead; if it is empty, the text starts with the reason.
    return FailureText(failure.package, failure);
}

QString CaughtText(const std::exception& e) {
    // The first type that matches decides, and the types handled with their own texts come before
    // the general conversion at the end. Only the paths through FailureText add a place and
    // advice.
    if (const auto* error = dynamic_cast<const update::FailureError*>(&e))
        return FailureText(error->failure());
    // Without server codes there is nothing for ServerErrorText to look up, so the error's own
    // text is shown.
    if (const auto* error = dynamic_cast<const db::FbError*>(&e))
        return error->codes().empty() ? error->text() : db::ServerErrorText(*error, false);
    if (const auto* error = dynamic_cast<const app::FileError*>(&e))
        return app::StartupFileText(*error);
    // Texts the program words in Russian itself.
    if (dynamic_cast<const db::RequestError*>(&e) || dynamic_cast<const FieldTextError*>(&e))
        return QString::fromUtf8(e.what());
    // Whatever is left becomes a Failure first, so even an unforeseen exception is shown with a
    // reason from the table and not with its raw what().
    return FailureText(update::FailureOf(e));
}

} // namespace vendra::ui
