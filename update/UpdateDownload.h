#pragma once

#include "HttpClient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vendra::update {

// What the update wizard shows of a download: its information label and its download bar.
class DownloadDisplay {
public:
    virtual ~DownloadDisplay() = default;
    virtual QString infoText() const = 0;
    virtual void setInfoText(const QString& text) = 0;
    virtual void setDownloadMaximum(int maximum) = 0;
    virtual void setDownloadPosition(int position) = 0;
    // The download failed; a display that tells no failures ignores it.
    virtual void showFailure(const Failure& failure) { (void)failure; }
    // Bytes of a package came in: `received` so far, of `announced` (0 when the site announced
    // no size); resumedAt is where the download went on after a break (0: it did not). By
    // default the information label says "Получено N Кб из M Кб".
    virtual void showReceived(qint64 received, qint64 announced, qint64 resumedAt);
    // A download ended with `bytes` in its file, whole or not: "Принято N байт".
    virtual void showDownloaded(qint64 bytes);
};

// Which page of the wizard a download serves: the manifest shows its byte count, a package
// its size in KiB against the announced one.
enum class DownloadPage { Manifest, Files };

struct DownloadOutcome {
    bool ok = false;
    bool cancelled = false;
    Failure failure; // what went wrong, for the final message
    // Where the download went on after its connection broke off, in bytes, one for each time.
    QList<qint64> resumedAt;
};

// One file at a time: HEAD for the size, then GET straight to disk, with the wizard's texts
// and progress rules. A body that breaks off is fetched on from where it stopped (a Range
// request), as long as the server answers ranges of the same file (its ETag or Last-Modified
// and its length unchanged); otherwise the file is fetched anew from its start. The
// checksum covers the whole file either way.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownload(DownloadDisplay& display, QObject* parent = nullptr);

    HttpClient& client() { return client_; }

    // Fetches url into localPath, which must not exist yet (it is created here, and only
    // here). sha256, when not empty, is the hex digest that the file must have. Before the
    // body, the announced size (and for a package a margin) must fit on localPath's file
    // system. A local file that cannot be created or written is a failure of the outcome
    // (DiskFull, naming the room still needed, when the disk is full).
    DownloadOutcome DownloadFile(const QString& url, const QString& localPath, DownloadPage page,
                                 const QString& sha256 = {});

    // The header lines of the current request, one per line; emptied when a request is sent
    // and when a response starts.
    QStringList ResponseHeaders;
    // The size announced by the last HEAD response that was not a 404, in KiB; then that of
    // the response whose body starts the file, and at least what has come of it.
    qint64 ExpectedSizeKb = 0;
    // Bytes of the current package download received so far.
    qint64 ReceivedBytes = 0;

private:
    void HttpCliHeaderBegin();
    void HttpCliHeaderData(const QString& line);
    void HttpCliDocData(qint64 chunkLength, qint64 received);
    void showFailure(const RequestResult& result, DownloadOutcome& outcome);
    void showFailure(Failure failure, DownloadOutcome& outcome);

    DownloadDisplay& display_;
    HttpClient client_;
    DownloadPage page_ = DownloadPage::Manifest;
    qint64 announced_ = 0; // the size announced for the current file, in bytes
    qint64 resumedAt_ = 0; // where the download went on after its last break, in bytes
};

} // namespace vendra::update
