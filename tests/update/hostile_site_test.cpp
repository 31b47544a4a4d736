// The update download against sites that misbehave, on raw sockets on loopback addresses:
// redirects, lengths that no limit allows, silence, slow drips, bodies that break off and
// the Range requests that fetch their rest. Each case checks the file written, the requests
// the site saw and the text shown.

#include "RecordingDisplay.h"
#include "support/FileSizeLimit.h"
#include "support/RawSite.h"
#include "support/TestSite.h"
#include "update/Manifest.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"
#include "update/UpdateSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace vendra::update {
namespace {

using test::RawConnection;
using test::RawRequest;
using test::RawSite;
using namespace std::chrono_literals;

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using test::RecordingDisplay;

// The bytes step by 31 modulo 97, and as the two share no factor, each run of 97 bytes holds 97
// different values. A rest written at the wrong offset therefore shows, unless it is off by a
// multiple of 97.
std::string pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 31 % 97);
    return bytes;
}

const std::string Body = pattern(100000, 'a');
const std::string Changed = pattern(100000, 'k');
const std::string Grown = pattern(180000, 'g');

QString sha256(const std::string& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
            .toHex());
}

// A file that cannot be opened reads as empty, so a case that expects no bytes passes whether or
// not the file was created.
std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

constexpr std::size_t Whole = std::string::npos;

// A response head; Connection: close, since the site serves one request per connection.
std::string head(const char* status, const std::vector<std::string>& headers) {
    std::string text = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n";
    for (const std::string& header : headers)
        text += header + "\r\n";
    return text + "\r\n";
}

std::string lengthOf(std::size_t size) {
    return "Content-Length: " + std::to_string(size);
}

// A file of the site: HEAD and GET of the whole, with a validator unless it has none.
void sendWhole(const RawRequest& request, RawConnection& out, const std::string& body,
               const char* etag = "\"v1\"", std::size_t cutAt = Whole) {
    // The length announced is that of the full body even when cutAt is smaller. Cut at 40000, the
    // client is promised 100000 bytes and gets 40000, which is how these tests make a break.
    std::vector<std::string> headers{lengthOf(body.size()), "Accept-Ranges: bytes"};
    if (*etag)
        headers.push_back(std::string("ETag: ") + etag);
    out.send(head("200 OK", headers));
    if (request.method == "GET")
        out.send(std::string_view(body).substr(0, cutAt));
}

// The rest of body from byte `from`, as a 206; it breaks off at cutAt when that is given.
void sendRest(RawConnection& out, const std::string& body, std::size_t from,
              const char* etag = "\"v1\"", std::size_t cutAt = Whole) {
    // For from = 40000 the head announces 60000 bytes and the range 40000-99999/100000.
    out.send(head("206 Partial Content",
                  {lengthOf(body.size() - from),
                   "Content-Range: bytes " + std::to_string(from) + "-" +
                       std::to_string(body.size() - 1) + "/" + std::to_string(body.size()),
                   std::string("ETag: ") + etag}));
    // cutAt is a position in the whole body and not in the rest: from 30000 with a cut at 60000
    // sends 30000 bytes.
    out.send(std::string_view(body).substr(from, cutAt == Whole ? Whole : cutAt - from));
}

// Where the first GET of a file breaks off; HEAD and later requests get all of it.
std::size_t cutOnFirstGet(const RawRequest& request, std::size_t at) {
    // Requests are counted from 0 and the download begins with a HEAD, so index 1 is the first
    // GET.
    return request.method == "GET" && request.header("range").empty() && request.index == 1 ? at
                                                                                            : Whole;
}

// The application's exit ends every local event loop, and the next ones return at once: a
// short run of the application's own loop puts that right for the tests that follow.
void restoreEventLoops() {
    // The timer fires as soon as the loop below runs and ends it again; without it exec() would
    // not return.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

struct HostileCase {
    const char* name;
    RawSite::Handler handler;
    bool ok;
    const char* info;    // how the last text of the information label begins
    std::string written; // the file after the download
    // The Range headers of the GET requests the site received ("" for none); which, not how
    // many, since Qt itself sends a request again when its connection closed early.
    std::set<std::string> ranges;
    // In order and with repeats, unlike the ranges: five tries from the same byte are five
    // entries.
    std::vector<qint64> resumedAt;
};

class Hostile : public testing::TestWithParam<HostileCase> {
protected:
    QTemporaryDir dir;
    RecordingDisplay display;
    UpdateDownload download{display};
};

TEST_P(Hostile, WritesOnlyWhatTheRulesAllow) {
    const HostileCase& c = GetParam();
    RawSite site(c.handler);
    download.client().setTimeouts(5s, 1s);
    const QString file = dir.filePath(QStringLiteral("u-0"));
    const DownloadOutcome outcome = download.DownloadFile(
        site.url("/update.zip"), file, DownloadPage::Files, c.ok ? sha256(c.written) : QString());
    EXPECT_EQ(outcome.ok, c.ok) << PlainText(outcome.failure).toStdString();
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(display.info.startsWith(u(c.info))) << display.info.toStdString();
    EXPECT_EQ(fileBytes(file).size(), c.written.size());
    EXPECT_TRUE(fileBytes(file) == c.written);
    std::set<std::string> ranges;
    for (const RawRequest& request : site.requests())
        if (request.method == "GET")
            ranges.insert(request.header("range"));
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(outcome.resumedAt, QList<qint64>(c.resumedAt.begin(), c.resumedAt.end()));
    for (qint64 at : c.resumedAt)
        EXPECT_TRUE(display.texts.contains(u("продолжено с %1 Кб").arg(at / 1024)))
            << display.texts.join(u'|').toStdString();
    // The progress after a break says where the download went on, as long as the rest of the
    // same file comes in (the cases named "...Resumed..."); a file fetched anew drops it.
    const QStringList progress = display.texts.filter(u("Получено"));
    // Never above the whole: not in the text, not on the bar.
    const QRegularExpression ofWhole(u("^Получено (\\d+) Kb из (\\d+) Кб"));
    for (const QString& text : progress)
        if (const QRegularExpressionMatch match = ofWhole.match(text); match.hasMatch())
            EXPECT_LE(match.captured(1).toLongLong(), match.captured(2).toLongLong())
                << text.toStdString();
    EXPECT_TRUE(display.beyondMaximum.isEmpty());
    if (c.ok && !c.resumedAt.empty() && !progress.isEmpty())
        EXPECT_EQ(
            progress.back().endsWith(u(" (продолжено с %1 Кб)").arg(c.resumedAt.back() / 1024)),
            std::string(c.name).find("Resumed") != std::string::npos)
            << progress.back().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Download, Hostile,
    testing::Values(
        HostileCase{"FiveGibibytesAnnouncedByHead",
                    [](const RawRequest&, RawConnection& out) {
                        out.send(head("200 OK", {"Content-Length: 5368709120"}));
                        out.stayQuiet();
                    },
                    false,
                    "failure: The server announces 5368709120 bytes, more than the limit of "
                    "4294967296 bytes",
                    "",
                    {},
                    {}},
        HostileCase{"FiveGibibytesAnnouncedOnlyByGet",
                    [](const RawRequest& request, RawConnection& out) {
                        if (request.method == "HEAD")
                            return (void)out.send(head("200 OK", {}));
                        out.send(head("200 OK", {"Content-Length: 5368709120"}));
                        const std::string block(65536, 'x');
                        while (out.send(block))
                            ;
                    },
                    false,
                    "failure: The server announces 5368709120 bytes, more than the limit of "
                    "4294967296 bytes",
                    "",
                    {""},
                    {}},
        HostileCase{"BodyCutShortIsResumed",
                    [](const RawRequest& request, RawConnection& out) {
                        if (request.header("range") == "bytes=40000-" &&
                            request.header("if-range") == "\"v1\"")
                            return sendRest(out, Body, 40000);
                        sendWhole(request, out, Body, "\"v1\"", cutOnFirstGet(request, 40000));
                    },
                    true,
                    "Принято 100000 байт",
                    Body,
                    {"", "bytes=40000-"},
                    {40000}},
        HostileCase{"CutTwiceIsResumedTwice",
                    [](const RawRequest& request, RawConnection& out) {
                        if (request.header("range") == "bytes=30000-")
                            return sendRest(out, Body, 30000, "\"v1\"", 60000);
                        if (request.header("range") == "bytes=60000-")
                            return sendRest(out, Body, 60000);
                        sendWhole(request, out, Body, "\"v1\"", cutOnFirstGet(request, 30000));
                    },
                    true,
                    "Принято 100000 байт",
                    Body,
                    {"", "bytes=30000-", "bytes=60000-"},
                    {30000, 60000}},
        HostileCase{"ServerIgnoringRangeSendsTheWholeFileAgain",
                    [](const RawRequest& request, RawConnection& out) {
                        sendWhole(request, out, Body, "\"v1\"", cutOnFirstGet(request, 40000));
                    },
                    true,
                    "Принято 100000 байт",
                    Body,
                    {"", "bytes=40000-"},
                    {40000}},
        HostileCase{"ChangedETagStartsTheFileAnew",
                    [](const RawRequest& request, RawConnection& out) {
                        if (!request.header("range").empty())
                            return sendRest(out, Changed, 40000, "\"v2\"");
                        if (request.index == 1)
                            return sendWhole(request, out, Body, "\"v1\"", 40000);
                        sendWhole(request, out, Changed, "\"v2\"");
                    },
                    true,
                    "Принято 100000 байт",
                    Changed,
                    {"", "bytes=40000-"},
                    {40000}},
        HostileCase{"FileGrownDuringABreakIsFetchedAnewWithItsNewSize",
                    [](const RawRequest& request, RawConnection& out) {
                        if (!request.header("range").empty())
                            return sendRest(out, Grown, 40000, "\"v2\"");
                        // The HEAD and the first GET see the file before it grew.
                        if (request.index <= 1)
                            return sendWhole(request, out, Body, "\"v1\"", 40000);
                        sendWhole(request, out, Grown, "\"v2\"");
                    },
                    true,
                    "Принято 180000 байт",
                    Grown,
                    {"", "bytes=40000-"},
                    {40000}},
        HostileCase{"WithoutAValidatorABreakIsAFailure",
                    [](const RawRequest& request, RawConnection& out) {
                        sendWhole(request, out, Body, "", 40000);
                    },
                    false,
                    "failure: ",
                    Body.substr(0, 40000),
                    {""},
                    {}},
        HostileCase{"AcceptsAndNeverAnswers",
                    [](const RawRequest&, RawConnection& out) { out.stayQuiet(); },
                    false,
                    "failure: No data from the server for 1 s (inactivity timeout)",
                    "",
                    {},
                    {}},
        HostileCase{"SilentAfterPartOfTheBodyAndSilentAgain",
                    [](const RawRequest& request, RawConnection& out) {
                        sendWhole(request, out, Body, "\"v1\"",
                                  request.method == "GET" ? 40000 : Whole);
                        out.stayQuiet();
                    },
                    false,
                    "failure: No data from the server for 1 s (inactivity timeout)",
                    Body.substr(0, 40000),
                    {"", "bytes=40000-"},
                    {40000, 40000, 40000, 40000, 40000}},
        HostileCase{"SlowDripUnderTheInactivityTimeoutGoesOn",
                    [](const RawRequest& request, RawConnection& out) {
                        out.send(head("200 OK", {lengthOf(Body.size())}));
                        if (request.method == "HEAD")
                            return;
                        for (std::size_t at = 0; at < Body.size() && !out.stopping(); at += 5000) {
                            out.pause(20ms);
                            out.send(std::string_view(Body).substr(at, 5000));
                        }
                    },
                    true,
                    "Принято 100000 байт",
                    Body,
                    {""},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a redirect may lead: same site only, or from http to https on the same host.
struct RedirectCase {
    const char* name;
    const char* location; // %SELF% and %OTHER% stand for this site's port and another's
    bool followed;
};

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, AreFollowedOnlyOnTheSameSite) {
    const RedirectCase& c = GetParam();
    test::TestSite other;
    other.server().Get("/update.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Body, "application/zip");
    });
    other.start();
    QString location = QString::fromLatin1(c.location);
    RawSite site([&](const RawRequest& request, RawConnection& out) {
        if (request.target == "/update.zip")
            return sendWhole(request, out, Body);
        // A redirect with a small body of its own, whose length must not be taken for the
        // package's.
        out.send(head("302 Found", {"Location: " + location.toStdString(), lengthOf(5)}) + "moved");
    });
    location.replace(QStringLiteral("%SELF%"), QString::number(site.port()))
        .replace(QStringLiteral("%OTHER%"), QString::number(other.port()));
    QTemporaryDir dir;
    RecordingDisplay display;
    UpdateDownload download(display);
    // Several times: the size of the redirect's response came in now and then.
    for (int round = 0; round < 5; ++round) {
        const QString file = dir.filePath(QStringLiteral("n-%1").arg(round));
        const DownloadOutcome outcome = download.DownloadFile(
            site.url("/moved"), file, DownloadPage::Files, c.followed ? sha256(Body) : QString());
        EXPECT_EQ(outcome.ok, c.followed) << PlainText(outcome.failure).toStdString();
        if (c.followed) {
            EXPECT_TRUE(fileBytes(file) == Body);
            continue;
        }
        EXPECT_EQ(display.info, u("failure: Redirect to another site refused: ") + location);
        EXPECT_EQ(QFileInfo(file).size(), 0);
    }
    EXPECT_EQ(other.requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Download, Redirects,
    testing::Values(
        RedirectCase{"SamePathOnTheSameSite", "/update.zip", true},
        RedirectCase{"FullAddressOfTheSameSite", "http://127.0.0.1:%SELF%/update.zip", true},
        RedirectCase{"AnotherPort", "http://127.0.0.1:%OTHER%/update.zip", false},
        RedirectCase{"AnotherLoopbackAddress", "http://127.0.0.2:%SELF%/update.zip", false},
        RedirectCase{"AnotherHostName", "http://localhost:%SELF%/update.zip", false},
        RedirectCase{"WithUserInformation", "http://user@127.0.0.1:%SELF%/update.zip", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The host must match as a whole and regardless of case, and a missing port equals the default
// one. From http to https the port may change, but between two https addresses it may not, and the
// way back to http is refused.
TEST(SameSite, RedirectRules) {
    const struct {
        const char* from;
        const char* to;
        bool same;
    } cases[] = {
        {"http://a.example/x", "http://a.example/y", true},
        {"http://a.example/x", "http://A.EXAMPLE:80/y", true},
        {"http://a.example/x", "https://a.example/y", true},
        {"http://a.example:8080/x", "https://a.example:8443/y", true},
        {"https://a.example/x", "http://a.example/y", false},
        {"https://a.example/x", "https://a.example:8443/y", false},
        {"http://a.example/x", "http://b.example/y", false},
        {"http://a.example/x", "http://a.example.b.example/y", false},
        {"http://a.example/x", "ftp://a.example/y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            IsSameSiteRedirect(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))),
            c.same)
            << c.from << " -> " << c.to;
}

class Limits : public testing::Test {
protected:
    QTemporaryDir dir;
    RecordingDisplay display;
    UpdateDownload download{display};
    // Names a path and creates nothing, as DownloadFile needs a file that does not exist yet.
    QString file() const { return dir.filePath(QStringLiteral("n-0")); }
};

TEST_F(Limits, AnnouncedSizeMustFitOnTheTemporaryFileSystem) {
    RawSite site([](const RawRequest&, RawConnection& out) {
        out.send(head("200 OK", {"Content-Length: 36028797018963968"})); // 32 PiB
    });
    download.client().setMaxBodyBytes(qint64{1} << 60);
    const DownloadOutcome outcome =
        download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure.kind, FailureKind::NoSpace);
    EXPECT_TRUE(
        PlainText(outcome.failure).startsWith(u("Not enough free space for the download: ")))
        << PlainText(outcome.failure).toStdString();
    EXPECT_EQ(site.requests().size(), 1u); // the HEAD only
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

TEST_F(Limits, TheManifestHasALimitOfItsOwn) {
    // 20 MB of line breaks, without Content-Length.
    RawSite site([](const RawRequest& request, RawConnection& out) {
        out.send(head("200 OK", {}));
        if (request.method == "GET") {
            const std::string breaks(1 << 20, '\n');
            for (int i = 0; i < 20 && out.send(breaks); ++i)
                ;
        }
    });
    const DownloadOutcome outcome = download.DownloadFile(site.url("/protect/files/download.inf"),
                                                          file(), DownloadPage::Manifest);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(PlainText(outcome.failure),
              QStringLiteral("The file is larger than %1 bytes").arg(ManifestLimitBytes));
    EXPECT_LE(QFileInfo(file()).size(), ManifestLimitBytes);
}

TEST_F(Limits, ConnectTimeoutNamesItself) {
    RawSite site = RawSite::refusing();
    download.client().setTimeouts(300ms, 5s);
    const DownloadOutcome outcome =
        download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(PlainText(outcome.failure),
              QStringLiteral("No connection to the server within 0.3 s (connect timeout)"));
}

TEST_F(Limits, ARequestEndedByTheApplicationsExitIsNeverGood) {
    // A HEAD that gets no answer, and a GET without Content-Length.
    RawSite site([](const RawRequest& request, RawConnection& out) {
        if (request.method == "HEAD")
            return request.index == 0 ? out.stayQuiet() : (void)out.send(head("200 OK", {}));
        out.send(head("200 OK", {}));
        while (out.send(std::string(4096, 'g')))
            out.pause(5ms);
    });
    QTimer::singleShot(200ms, [] { QCoreApplication::exit(0); });
    const DownloadOutcome silent =
        download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files);
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.failure.kind, FailureKind::RequestUnfinished);
    restoreEventLoops();

    QFile::remove(file());
    QObject::connect(&download.client(), &HttpClient::docData, &download,
                     [] { QCoreApplication::exit(0); });
    const DownloadOutcome cut =
        download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.failure.kind, FailureKind::RequestUnfinished);
    EXPECT_GT(QFileInfo(file()).size(), 0);
    restoreEventLoops();
}

// A write that fails on the way is the outcome's failure, with the system's reason as a value,
// like every other failure of a download (the wizard sums it up with the others); it is never
// an exception that skips the summary.
TEST_F(Limits, AWriteThatFailsIsTheOutcomesFailure) {
    RawSite site(
        [](const RawRequest& request, RawConnection& out) { sendWhole(request, out, Body); });
    DownloadOutcome outcome;
    {
        // The body is cut after 64 kB, as on a full disk.
        const test::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_NO_THROW(
            outcome = download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files));
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure.kind, FailureKind::FileNotWritten);
    EXPECT_EQ(outcome.failure.systemError, EFBIG);
    EXPECT_EQ(outcome.failure.activity, Activity::Download);
    ASSERT_FALSE(display.failures.empty());
    EXPECT_EQ(display.failures.back().kind, FailureKind::FileNotWritten);
    // A full disk is a failure of its own.
    const Failure full =
        WriteFailure(FailureKind::FileNotWritten, file(), ENOSPC, QStringLiteral("full"));
    EXPECT_EQ(full.kind, FailureKind::DiskFull);
}

TEST_F(Limits, TheFileMustNotExistBefore) {
    RawSite site(
        [](const RawRequest& request, RawConnection& out) { sendWhole(request, out, Body); });
    const QString other = dir.filePath(QStringLiteral("other"));
    for (const bool link : {false, true}) {
        QFile::remove(file());
        QFile::remove(other);
        QFile existing(link ? other : file());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        if (link) {
            ASSERT_TRUE(QFile::link(other, file()));
        }
        const DownloadOutcome outcome =
            download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.failure.kind, FailureKind::FileNotCreated);
        EXPECT_EQ(fileBytes(link ? other : file()), "mine");
    }
    EXPECT_TRUE(site.requests().empty());
}

// Manifests of line breaks, announced or not, and one of 20 MB that fits no limit: the memory
// of reading one stays small, measured in a child of its own.
struct ManifestMemoryCase {
    const char* name;
    std::size_t bytes;
    bool announced;
    int offered;
    const char* failure;
};

class ManifestMemory : public testing::TestWithParam<ManifestMemoryCase> {};

TEST_P(ManifestMemory, StaysBounded) {
    const ManifestMemoryCase& c = GetParam();
    // The section at the end takes 57 bytes, which is where the 20000057 in the expected text
    // comes from. A change to it changes that number.
    const std::string manifest = std::string(c.bytes, '\n') +
                                 "[NalQuan]\r\nFile=Stock|1|http://127.0.0.1/n|nalquan.zip|\r\n";
    RawSite site([&](const RawRequest& request, RawConnection& out) {
        out.send(head("200 OK", c.announced ? std::vector{lengthOf(manifest.size())}
                                            : std::vector<std::string>{}));
        if (request.method == "GET")
            out.send(manifest);
    });
    QTemporaryDir dir;
    QProcess probe;
    // A process of its own, because this one holds the whole manifest in memory and would spoil
    // the measurement.
    probe.start(QStringLiteral(VENDRA_MANIFEST_PROBE),
                {site.url(""), dir.path() + QStringLiteral("/")});
    ASSERT_TRUE(probe.waitForFinished(120000));
    // The probe ends with 0 even when the download is refused; the refusal is part of its report.
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // The report is the memory growth in KiB, the offered count and the failure text, parted by
    // blanks. Without a failure only the first two fields remain after trimming, and these are
    // read by index below.
    const QString report = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    const QStringList fields = report.split(u' ');
    ASSERT_GE(fields.size(), 2) << report.toStdString();
    EXPECT_LT(fields[0].toLong(), 24 * 1024) << "KiB above the start: " << report.toStdString();
    EXPECT_EQ(fields[1].toInt(), c.offered);
    // From the third field to the end, since the failure text has blanks of its own; without a
    // failure this is empty.
    EXPECT_EQ(report.section(u' ', 2), QString::fromLatin1(c.failure));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Download, ManifestMemory,
    testing::Values(ManifestMemoryCase{"TwentyMegabytesOfLineBreaks", 20000000, false, 0,
                                       "The file is larger than 4194304 bytes"},
                    ManifestMemoryCase{
                        "TwentyMegabytesAnnounced", 20000000, true, 0,
                        "The server announces 20000057 bytes, more than the limit of 4194304 "
                        "bytes"},
                    ManifestMemoryCase{"FourMegabytesOfLineBreaksAreRead", 4000000, false, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A body compressed by gzip, as a server compresses it.
std::string gzipped(const std::string& bytes) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {"-c", "-n"});
    EXPECT_TRUE(gzip.waitForStarted());
    gzip.write(bytes.data(), qint64(bytes.size()));
    gzip.closeWriteChannel();
    EXPECT_TRUE(gzip.waitForFinished(60000));
    return gzip.readAllStandardOutput().toStdString();
}

// A zlib stream (what "deflate" names) and the raw deflate data some servers send instead.
std::string zlibStream(const std::string& bytes) {
    return qCompress(QByteArray::fromStdString(bytes)).mid(4).toStdString();
}
std::string rawDeflate(const std::string& bytes) {
    const std::string stream = zlibStream(bytes);
    return stream.substr(2, stream.size() - 6);
}

const std::string TwoEntries =
    "[Update]\r\nFile=Catalogue|15.03.2026|http://127.0.0.1/u|update.zip|"
    "\r\n[NalQuan]\r\nFile=Stock|16.03.2026|http://127.0.0.1/n|"
    "nalquan.zip|\r\n";

// A manifest sent with a content coding although the client asked for none ("identity"):
// decoded when it is one the client knows and fits the manifest's limit; otherwise no list,
// and a failure that says why.
TEST(CodedManifest, IsDecodedOrRefusedWithAReason) {
    const std::string large = std::string(5 << 20, '\n') + TwoEntries;
    const std::string gzip = gzipped(TwoEntries);
    const struct {
        const char* name;
        const char* coding;
        std::string body;
        int lines;
        FailureKind failure; // None for none
        const char* named;   // the coding the failure names
    } cases[] = {
        {"gzip", "gzip", gzip, 2, FailureKind::None, ""},
        {"x-gzip", "X-Gzip", gzip, 2, FailureKind::None, ""},
        {"zlib stream", "deflate", zlibStream(TwoEntries), 2, FailureKind::None, ""},
        {"raw deflate", "deflate", rawDeflate(TwoEntries), 2, FailureKind::None, ""},
        {"identity named", "identity", TwoEntries, 2, FailureKind::None, ""},
        {"beyond the manifest's limit once decoded", "gzip", gzipped(large), 0,
         FailureKind::CompressedTooLarge, "gzip"},
        {"cut short", "gzip", gzip.substr(0, gzip.size() - 12), 0, FailureKind::CompressedDamaged,
         "gzip"},
        {"not gzip at all", "gzip", TwoEntries, 0, FailureKind::CompressedDamaged, "gzip"},
        {"a coding the client does not know", "br", TwoEntries, 0, FailureKind::SentCompressed,
         "br"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSite site([&](const RawRequest& request, RawConnection& out) {
            out.send(head("200 OK",
                          {lengthOf(c.body.size()), std::string("Content-Encoding: ") + c.coding}));
            if (request.method == "GET")
                out.send(c.body);
        });
        QTemporaryDir dir;
        RecordingDisplay display;
        UpdateDownload download{display};
        UpdateSession session(download, dir.path() + u'/');
        const InfOutcome outcome = session.GetInf(site.url(""));
        EXPECT_EQ(outcome.lines.size(), c.lines) << outcome.lines.join(u'|').toStdString();
        EXPECT_EQ(outcome.failure.kind, c.failure) << PlainText(outcome.failure).toStdString();
        EXPECT_EQ(outcome.failure.detail, QString::fromLatin1(c.named));
        if (c.failure == FailureKind::CompressedTooLarge)
            EXPECT_EQ(outcome.failure.limit, 4194304);
        if (c.failure != FailureKind::None)
            EXPECT_EQ(display.info, u("failure: ") + PlainText(outcome.failure));
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
        for (const RawRequest& request : site.requests())
            EXPECT_EQ(request.header("accept-encoding"), "identity");
    }
}

// A package is the file its checksum names: one sent compressed is refused, not decoded.
TEST_F(Limits, APackageSentCompressedIsRefused) {
    const std::string body = gzipped(Body);
    RawSite site([&](const RawRequest& request, RawConnection& out) {
        out.send(head("200 OK", {lengthOf(body.size()), "Content-Encoding: gzip"}));
        if (request.method == "GET")
            out.send(body);
    });
    const DownloadOutcome outcome =
        download.DownloadFile(site.url("/update.zip"), file(), DownloadPage::Files, sha256(Body));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure.kind, FailureKind::SentCompressed);
    EXPECT_EQ(outcome.failure.detail, QStringLiteral("gzip"));
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

} // namespace
} // namespace vendra::update
