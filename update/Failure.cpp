/*
 * Turns failures into values and those values into plain text. FailureOf maps a caught exception
 * to a Failure and WriteFailure does the same for an errno; PlainText goes the other way, taking
 * the reason by kind from reasonText and putting the file and line in front when an import failed.
 * What limit, count, value and detail mean depends on the kind, so code that fills in a Failure
 * must set the fields that the kind's case in reasonText reads. FailureError carries such a value,
 * with its text, through a throw.
 */
#include "Failure.h"

#include "FieldRules.h"
#include "TextFileParser.h"
#include "db/FbError.h"
#include "db/ImportLock.h"

#include <cerrno>

namespace vendra::update {
namespace {

using K = FailureKind;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// How the plain text names a file of a package, or a file of its own.
QString fileName(const Failure& f) {
    // A member can be named only together with its package. If either name is empty the text falls
    // back to the path in `file`.
    if (!f.packageFile.isEmpty() && !f.member.isEmpty())
        return QStringLiteral("the package \"%1\", member \"%2\"").arg(f.packageFile, f.member);
    return quoted(f.file);
}

// Reads packageFile and member, so a kind that is phrased through here needs both filled in; an
// empty one leaves a gap in the sentence.
QString unpackText(const Failure& f, const QString& reason) {
    return QStringLiteral("The package \"%1\" cannot be unpacked (member %2): %3")
        .arg(f.packageFile, f.member, reason);
}

// The three texts go into one arg() call, which replaces the markers in a single pass: a field
// value such as "%3" is printed as it stands and is not taken for a marker. The field number is
// printed as it is stored, counted from 0.
QString fieldText(const Failure& f, const QString& what) {
    return QStringLiteral("field %1 \"%2\" %3").arg(QString::number(f.field), f.value, what);
}

// Completes the sentence "Not enough free space for ..." of the NoSpace case.
QString purpose(const Failure& f) {
    switch (f.activity) {
    case Activity::Download:
    case Activity::Manifest:
        return QStringLiteral("the download");
    case Activity::Unpack:
        return QStringLiteral("unpacking the package \"%1\"").arg(f.packageFile);
    case Activity::Import:
        return QStringLiteral("the import into the database");
    case Activity::None:
        break;
    }
    return QStringLiteral("the work");
}

// Dividing by a floating-point 1000 keeps fractions: 2500 gives "2.5" and 30000 gives "30".
QString seconds(qint64 milliseconds) {
    return QString::number(milliseconds / 1000.0);
}

// The reason alone, without the file being imported.
QString reasonText(const Failure& f) {
    // There is no default, so a compiler that checks switches over enums can point out a new kind
    // that has no case here. The return after the switch serves a value outside the enumerators.
    switch (f.kind) {
    case K::None:
        return {};
    case K::PackageUnreadable:
        return QStringLiteral("The package \"%1\" cannot be opened: %2")
            .arg(f.packageFile, f.detail);
    case K::MemberMissing:
        return unpackText(f, QStringLiteral("the package has no such member"));
    case K::MemberTwice:
        return unpackText(f, QStringLiteral("the package holds this member more than once"));
    case K::MemberDamaged:
        return unpackText(f, f.detail);
    case K::MemberTooLarge:
        return unpackText(f, QStringLiteral("it unpacks to more than %1, the limit for one file "
                                            "of a package")
                                 .arg(SizeText(f.limit)));
    case K::PackageTooLarge:
        return unpackText(f, QStringLiteral("the package unpacks to more than %1, the limit for "
                                            "one package")
                                 .arg(SizeText(f.limit)));
    case K::InfoLines:
        return QStringLiteral("The package information file %1 has %2 lines; it needs two (the "
                              "date and the format version).")
            .arg(fileName(f))
            .arg(f.count);
    case K::InfoDate:
        return QStringLiteral("The date \"%1\" in the package information file %2 is not a date "
                              "of the form dd.mm.yyyy.")
            .arg(f.value, fileName(f));
    case K::NotWholeNumber:
        return fieldText(f, QStringLiteral("is not a whole number"));
    case K::WholeNumberMissing:
        return QStringLiteral("field %1 is empty: it holds an id, a whole number").arg(f.field);
    case K::IntegerOutOfRange:
        return fieldText(
            f, QStringLiteral("is out of range: whole numbers run from -2147483648 to 2147483647"));
    case K::NotDecimal:
        return fieldText(f, QStringLiteral("is not a number with a point before its decimals"));
    case K::AmountOutOfRange:
        return fieldText(f, QStringLiteral("is out of range: numbers run from "
                                           "-922337203685477.5807 to 922337203685477.5807"));
    case K::PriceTooLarge:
        return fieldText(
            f, QStringLiteral("is beyond the largest price, %1").arg(MaxPackagePrice.toString()));
    case K::RecordUnreadable:
    case K::RecordRefused:
    case K::ServerError:
    case K::Unexpected:
        // For these kinds detail is the whole message. FailureOf fills it that way for
        // RecordUnreadable, ServerError and Unexpected.
        return f.detail;
    case K::Refused:
        return QStringLiteral("The package was refused");
    case K::PackageStale:
        // Here detail is the other half of a comparison, the date of the installed data; for
        // PackageOtherVersion below it is the expected version.
        return QStringLiteral("The package dated %1 is older than the data installed, dated %2")
            .arg(f.value, f.detail);
    case K::PackageOtherVersion:
        return QStringLiteral("The package has format version %1, not %2").arg(f.value, f.detail);
    case K::SetupMissing:
        return QStringLiteral("The package has no setup file");
    case K::CatalogueBusy:
        return QStringLiteral("Another seat's import holds the catalogue");
    case K::NoSpace:
        // With a member named, space ran short while that member was being unpacked, and `needed`
        // is the room that must stay free. Otherwise `needed` is the total wanted, set against
        // what `folder` has.
        if (f.activity == Activity::Unpack && !f.member.isEmpty())
            return unpackText(f, QStringLiteral("less than %1 would be left free on the disk of "
                                                "the temporary folder")
                                     .arg(SizeText(f.needed)));
        // The free space is rounded down to whole MiB, so SizeText prints a short figure that does
        // not overstate it: 70000000 bytes become 66 MiB, and anything under 1 MiB becomes 0 MiB.
        // The needed size is not rounded and may appear in bytes.
        return QStringLiteral("Not enough free space for %1: \"%2\" has %3 free, %4 are needed.")
            .arg(purpose(f), f.folder, SizeText(f.available & ~((qint64{1} << 20) - 1)),
                 SizeText(f.needed));
    case K::DiskFull:
    case K::FileNotWritten:
        if (f.activity == Activity::Unpack)
            return unpackText(
                f, QStringLiteral("cannot write it to the temporary folder: %1").arg(f.detail));
        // WriteFailure leaves `needed` at 0, so the amount in brackets appears only when the code
        // that raised or passed on the failure has set it.
        return QStringLiteral("The file \"%1\" cannot be written: %2").arg(f.file, f.detail) +
               (f.kind == K::DiskFull && f.needed > 0
                    ? QStringLiteral(" (%1 more are needed)").arg(SizeText(f.needed))
                    : QString());
    case K::FileNotCreated:
        return QStringLiteral("The file \"%1\" cannot be created: %2").arg(f.file, f.detail);
    case K::FileNotRead:
        return QStringLiteral("The file \"%1\" cannot be read: %2").arg(f.file, f.detail);
    case K::FolderIsLink:
    case K::FolderNotFolder:
    case K::FolderOtherOwner:
    case K::FolderUnusable:
        // The first three kinds have fixed wording, with the owner's uid taken from count;
        // FolderUnusable is explained by detail.
        return QStringLiteral("The temporary folder \"%1\" cannot be used: %2")
            .arg(f.folder, f.kind == K::FolderIsLink      ? QStringLiteral("it is a symbolic link")
                           : f.kind == K::FolderNotFolder ? QStringLiteral("it is not a folder")
                           : f.kind == K::FolderOtherOwner
                               ? QStringLiteral("it belongs to another user "
                                                "(uid %1)")
                                     .arg(f.count)
                               : f.detail);
    case K::RunFolderNotCreated:
        return QStringLiteral("A folder for the import cannot be created below \"%1\": %2")
            .arg(f.folder, f.detail);
    case K::RunFolderNotLocked:
        return QStringLiteral("The import folder \"%1\" cannot be locked.").arg(f.folder);
    case K::SiteSetting:
        return QStringLiteral("%1 may only name a site on this computer, such as "
                              "http://127.0.0.1:8080, not \"%2\"")
            .arg(f.detail, f.value);
    case K::NotWebAddress:
        return QStringLiteral("The package's address is not an http or https address");
    case K::SiteUnreachable:
        // count holds the QNetworkReply::NetworkError number that HttpClient::run stores.
        return QStringLiteral("%1 (network error %2)").arg(f.detail).arg(f.count);
    case K::SiteConnectTimeout:
        return QStringLiteral("No connection to the server within %1 s (connect timeout)")
            .arg(seconds(f.limit));
    case K::SiteSilent:
        return QStringLiteral("No data from the server for %1 s (inactivity timeout)")
            .arg(seconds(f.limit));
    case K::SiteStatus:
        return QStringLiteral("The server answered %1 %2").arg(f.count).arg(f.detail);
    case K::SiteNoResponse:
        return QStringLiteral("No response from the server");
    case K::SiteRedirect:
        return QStringLiteral("Redirect to another site refused: %1").arg(f.value);
    case K::SiteTooManyRedirects:
        // limit is a number of redirects here, not bytes or milliseconds as in the neighbouring
        // cases.
        return QStringLiteral("More than %1 redirects").arg(f.limit);
    case K::SiteAnnouncesTooMuch:
        // available carries the announced size, as AnnouncedOverLimit sets it, and has nothing to
        // do with disk space.
        return QStringLiteral("The server announces %1 bytes, more than the limit of %2 bytes")
            .arg(f.available)
            .arg(f.limit);
    case K::SiteTooMuch:
        return QStringLiteral("The file is larger than %1 bytes").arg(f.limit);
    case K::SiteMoreThanAnnounced:
        // limit is the length announced by the site here, not a limit of the program.
        return QStringLiteral("More data than the announced %1 bytes").arg(f.limit);
    case K::SiteCut:
        return QStringLiteral("The connection ended after %1 of %2 bytes")
            .arg(f.available)
            .arg(f.needed);
    case K::SiteChanged:
        return QStringLiteral("The file changed on the server");
    case K::RequestUnfinished:
        return QStringLiteral("The request ended before it finished");
    case K::RequestKeyInvalid:
        return QStringLiteral("The request's key is not valid");
    case K::RequestAlreadySent:
        return QStringLiteral("The request has been sent already");
    case K::NoReceipt:
        return QStringLiteral("The site gave no receipt number");
    case K::ChecksumMismatch:
        return QStringLiteral("The file's SHA-256 checksum differs from the one the site names");
    case K::SentCompressed:
        return QStringLiteral("The site sent the file compressed (%1) although it was asked "
                              "for none")
            .arg(f.detail);
    case K::CompressedTooLarge:
        return QStringLiteral("The file came compressed (%1) and unpacks to more than %2")
            .arg(f.detail, SizeText(f.limit));
    case K::CompressedDamaged:
        return QStringLiteral("The file came compressed (%1) and does not unpack: it is damaged")
            .arg(f.detail);
    }
    return f.detail;
}

} // namespace

// The base class is initialized before the member, so the text is built from `failure` before it
// is moved from. Swapping the roles of the two would give what() an emptied value.
FailureError::FailureError(Failure failure)
    : std::runtime_error(PlainText(failure).toStdString()), failure_(std::move(failure)) {}

// Phrased anew on each call. Facts added later through the non-const failure() therefore show up
// here, while what() keeps the text from construction.
QString FailureError::text() const {
    return PlainText(failure_);
}

Failure FailureOf(const std::exception& e) {
    // The pointer form of dynamic_cast gives null for another type instead of throwing, so the
    // tests can be chained. A FailureError is returned as a copy with all its facts; the branches
    // below know only the exception, so activity, package and member stay at their defaults for
    // the caller to fill in.
    if (const auto* error = dynamic_cast<const FailureError*>(&e))
        return error->failure();
    Failure failure;
    if (const auto* error = dynamic_cast<const db::FbError*>(&e)) {
        failure.kind = FailureKind::ServerError;
        failure.serverCodes = error->codes();
        failure.systemError = error->systemError();
        failure.detail = error->text();
    } else if (const auto* error = dynamic_cast<const TextFileError*>(&e)) {
        failure.kind = FailureKind::RecordUnreadable;
        failure.detail = error->text();
    } else if (dynamic_cast<const db::ImportLockBusy*>(&e)) {
        failure.kind = FailureKind::CatalogueBusy;
        // Kept as a detail for whoever inspects the value; the text for CatalogueBusy is fixed and
        // does not show it.
        failure.detail = QString::fromUtf8(e.what());
    } else {
        // Any other exception has nothing but what(), which is read as UTF-8.
        failure.kind = FailureKind::Unexpected;
        failure.detail = QString::fromUtf8(e.what());
    }
    return failure;
}

Failure WriteFailure(FailureKind otherwise, const QString& file, int systemError,
                     const QString& detail) {
    Failure failure;
    // EDQUOT means the user's quota is used up. It counts as a full disk because the remedy is the
    // same: space has to be freed.
    const bool full = systemError == ENOSPC || systemError == EDQUOT;
    // `otherwise` lets one function serve different steps, for example FileNotCreated for an open
    // and FileNotWritten for a write. The errno is kept in either case.
    failure.kind = full ? FailureKind::DiskFull : otherwise;
    failure.file = file;
    failure.systemError = systemError;
    failure.detail = detail;
    return failure;
}

QString PlainText(const Failure& f) {
    const QString reason = reasonText(f);
    // `importing` decides about the prefix, not the kind: the same NotDecimal reads as a bare
    // reason until the flag is set.
    if (!f.importing)
        return reason;
    return f.line > 0 ? QStringLiteral("Import of %1 failed at line %2: %3")
                            .arg(fileName(f), QString::number(f.line), reason)
                      : QStringLiteral("Import of %1 failed: %2").arg(fileName(f), reason);
}

QString SizeText(qint64 bytes) {
    constexpr qint64 MiB = qint64{1} << 20;
    // Only exact multiples are shown in MiB, so no digit is lost: 1572864 (1.5 MiB) stays in
    // bytes, and 0 gives "0 MiB".
    return bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB)
                            : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace vendra::update
