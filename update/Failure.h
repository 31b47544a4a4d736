#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

namespace vendra::update {

// What went wrong, as a value: the facts a window or a terminal needs to phrase it. The
// engine fills in what it knows where it fails; the words are the presenter's (the window's,
// in ui/support/FailureText) or PlainText's (a terminal's, below).
enum class FailureKind {
    None, // no failure

    // The package as an archive.
    PackageUnreadable, // not a zip archive, cut short or damaged (detail: the library's text)
    MemberMissing,     // a required member is not in the package
    MemberTwice,       // the package holds the member more than once
    MemberDamaged,     // the member cannot be read: damaged, or a wrong password (detail)
    MemberTooLarge,    // the member unpacks to more than `limit`
    PackageTooLarge,   // the package unpacks to more than `limit`

    // A file of the package.
    InfoLines,           // the information file has `count` lines instead of two
    InfoDate,            // the information file's date (`value`) is no date
    NotWholeNumber,      // field `field` (`value`)
    WholeNumberMissing,  // field `field` is empty where a whole number (an id) must stand
    IntegerOutOfRange,   // field `field` (`value`): beyond a 32-bit integer
    NotDecimal,          // field `field` (`value`): no number with a decimal point
    AmountOutOfRange,    // field `field` (`value`): beyond a NUMERIC(18,4) value
    PriceTooLarge,       // field `field` (`value`): beyond MaxPackagePrice
    RecordUnreadable,    // the reader found no such field or line (detail)
    RecordRefused,       // the database refused the record (serverCodes, detail)
    Refused,             // refused by the supplier's instructions (a setup file)
    PackageStale,        // the package (of `member`'s info) is older than the data installed
    PackageOtherVersion, // the package's format version (`value`) is not the expected one
    SetupMissing,        // the package has no setup file: refused
    CatalogueBusy,       // another seat's import held the catalogue beyond the wait

    // This computer.
    NoSpace,             // less than `needed` bytes free in `folder` (`available` are)
    DiskFull,            // a write stopped for lack of space; `needed` more bytes are wanted
    FileNotCreated,      // `file` cannot be created (systemError, detail)
    FileNotWritten,      // `file` cannot be written (systemError, detail)
    FileNotRead,         // `file` cannot be read (detail)
    FolderIsLink,        // the temporary `folder` is a symbolic link
    FolderNotFolder,     // the temporary `folder` is something else than a folder
    FolderOtherOwner,    // the temporary `folder` belongs to user `count`
    FolderUnusable,      // the temporary `folder` cannot be made or used (systemError)
    RunFolderNotCreated, // no import folder below `folder` (systemError)
    RunFolderNotLocked,  // the import `folder` cannot be locked

    // The supplier's site.
    SiteSetting,           // the site override names no site on this computer (`value`)
    NotWebAddress,         // a package's address is not http or https
    SiteUnreachable,       // no connection: network error `count` (detail)
    SiteConnectTimeout,    // no connection within `limit` ms
    SiteSilent,            // no data for `limit` ms
    SiteStatus,            // the site answered HTTP status `count` (detail: its reason phrase)
    SiteNoResponse,        // the site answered nothing
    SiteRedirect,          // a redirect to another site (`value`) was refused
    SiteTooManyRedirects,  // more than `limit` redirects
    SiteAnnouncesTooMuch,  // the site announces `available` bytes, more than `limit`
    SiteTooMuch,           // the body grew past `limit`
    SiteMoreThanAnnounced, // more data than the announced `limit` bytes
    SiteCut,               // the connection ended after `available` of `needed` bytes
    SiteChanged,           // the file changed on the server during a resumed download
    RequestUnfinished,     // the request ended before it finished (the program was closing)
    ChecksumMismatch,      // the file's SHA-256 is not the one the site names
    SentCompressed,        // the site sent the file in a content coding (detail) although asked
                           // for none, and it is no manifest that can be decoded
    CompressedTooLarge,    // the compressed file (coding: detail) decodes to more than `limit`
    CompressedDamaged,     // the compressed file (coding: detail) does not decode

    // A request sent to the supplier.
    RequestKeyInvalid,  // the request's key is not one the site takes
    RequestAlreadySent, // the request was sent before
    NoReceipt,          // the site gave no receipt number for the request

    // Anything else.
    ServerError, // the database server failed (serverCodes, detail)
    Unexpected,  // detail
};

// What the failing work was doing, where the kind alone does not say.
enum class Activity { None, Download, Unpack, Import, Manifest };

struct Failure {
    FailureKind kind = FailureKind::None;
    Activity activity = Activity::None;
    // The package as the customer knows it: its title from the update list, or the file the
    // customer chose. Empty until someone who knows it fills it in.
    QString package = {};
    // The package's archive as the engine opened it (a path or a file name), for a terminal.
    QString packageFile = {};
    QString member = {}; // the member of the package, "DATA/products"
    int line = 0;        // 1-based; 0 when not tied to a line
    int field = -1;      // the position in the line, from 0
    QString value = {};  // the field's value as shown (cut at 40), a date, an address
    QString file = {};   // a file or folder path, for a terminal and for the customer's own files
    QString folder = {}; // the folder whose disk is full or that cannot be used
    qint64 needed = 0;
    qint64 available = 0;
    qint64 limit = 0;
    qint64 count = 0;
    int systemError = 0; // errno
    std::vector<std::intptr_t> serverCodes = {};
    QString detail = {};    // the library's, system's or server's own text, never for the customer
    bool importing = false; // the failure ended the import of `member` (at `line`)

    bool failed() const { return kind != FailureKind::None; }
};

// A failure raised by the engine. what() is the plain text.
class FailureError : public std::runtime_error {
public:
    explicit FailureError(Failure failure);
    const Failure& failure() const { return failure_; }
    Failure& failure() { return failure_; }
    // The plain text, as a terminal shows it.
    QString text() const;

private:
    Failure failure_;
};

// The failure an exception stands for: a FailureError's own, a server error's codes, the
// text file reader's and anything else as Unexpected with its text.
Failure FailureOf(const std::exception& e);

// The failure of a write that stopped: a full disk (ENOSPC, EDQUOT) is DiskFull, anything
// else `otherwise`.
Failure WriteFailure(FailureKind otherwise, const QString& file, int systemError,
                     const QString& detail);

// The failure in plain English, for a terminal and for logs: names paths, codes and the
// library's own texts.
QString PlainText(const Failure& failure);

// "512 MiB" for whole MiB, otherwise the bytes ("70000 bytes").
QString SizeText(qint64 bytes);

} // namespace vendra::update
