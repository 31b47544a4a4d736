// The download engine of the update wizard against real servers on 127.0.0.1: sizes and the
// texts shown, failures of every kind, the size limits, the checksum, a real proxy with
// Basic authentication and HTTPS with a certificate made here.

#include "RecordingDisplay.h"
#include "app/IniFile.h"
#include "common/UserMessages.h"
#include "support/TestSite.h"
#include "update/UpdateDownload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace vendra::update {
namespace {

// The expected texts contain Cyrillic, so the literals are decoded explicitly as UTF-8.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using test::RecordingDisplay;

// The 3000-byte body that several routes share. SmallSha is computed from it, so a change here
// changes the expected checksum too, but the literal sizes in the tests must be changed by hand.
const std::string Small(3000, 's');

// Routes whose behaviour the cases name.
void addRoutes(httplib::Server& server) {
    // httplib answers HEAD through the Get handlers as well, so one route serves both the size
    // request and the download that follows it.
    server.Get("/fixed", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000000, 'x'), "application/octet-stream");
    });
    server.Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Small, "application/octet-stream");
    });
    // A chunked answer carries no Content-Length, so the client cannot learn the size beforehand.
    // The provider is called at offsets 0, 100000 and 200000, writing 100000 bytes each time, and
    // ends the body at 300000.
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset >= 300000) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string chunk(100000, 'c');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
    // HEAD has to succeed here. Otherwise the download would stop at the size request, and the
    // failure of the GET itself would go untested.
    server.Get("/error-on-get", [](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "HEAD") {
            res.set_content(Small, "application/octet-stream");
            return;
        }
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    // Announces 100000 bytes but delivers 50000: the first call writes half, and the second, at
    // offset 50000, returns false, which makes httplib give up the response.
    server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "application/octet-stream",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset > 0)
                                         return false; // the connection ends here
                                     const std::string half(50000, 'h');
                                     return sink.write(half.data(), half.size());
                                 });
    });
    // Never calls done(), so the body ends only when the client drops the connection and the write
    // fails. With no length announced, a size limit can take effect only while data is arriving.
    server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink& sink) {
                                             const std::string chunk(65536, 'e');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
}

// Gives 64 lower-case hex digits, as toHex() writes them. The upper-case form is tested
// separately.
QString sha256(const std::string& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
            .toHex());
}

// Gives each test its own site, folder, display and downloader. Declaration order matters: scope
// refers to messages and download to display, so each is built after what it uses and destroyed
// before it.
class Download : public testing::Test {
protected:
    void SetUp() override {
        // The routes are in place before the site starts, so the first request already finds them.
        addRoutes(site.server());
        site.start();
    }

    // Each download creates its file anew, as the wizard's unique names make it do.
    DownloadOutcome fetch(const QString& url, const QString& sha = {}) {
        QFile::remove(file());
        // An empty checksum, the default, means that none is compared; the tests without one
        // succeed on any complete body.
        return download.DownloadFile(url, file(), DownloadPage::Files, sha);
    }
    QString file() const { return dir.filePath(QStringLiteral("n-0")); }

    QTemporaryDir dir;
    test::TestSite site;
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope{messages};
    RecordingDisplay display;
    UpdateDownload download{display};
};

TEST_F(Download, AnnouncedSizeMovesTheBarAndEndsWithTheBytesReceived) {
    const DownloadOutcome outcome = fetch(site.address() + "/fixed");
    ASSERT_TRUE(outcome.ok) << PlainText(outcome.failure).toStdString();
    // Kilobytes are whole units of 1024 bytes with the remainder dropped: 5000000 / 1024 = 4882.8,
    // shown as 4882. The bar's maximum and its final position use the same rounding, so the bar
    // ends exactly full.
    EXPECT_EQ(download.ExpectedSizeKb, 4882);
    EXPECT_EQ(display.maximum, 4882);
    EXPECT_EQ(display.position, 4882);
    // Guards the index below: the last text is the byte total, and the one before it the last
    // progress text.
    ASSERT_GE(display.texts.size(), 2);
    EXPECT_EQ(display.texts[display.texts.size() - 2], u("Получено 4882 Кб из 4882 Кб"));
    EXPECT_EQ(display.texts.back(), u("Принято 5000000 байт"));
    EXPECT_EQ(QFileInfo(file()).size(), 5000000);
    // HEAD first, for the size; then GET with the fixed request settings.
    const auto requests = site.requests();
    // An assertion rather than an expectation, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].header("User-Agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(requests[1].header("Accept"),
              "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(requests[1].header("Pragma"), "no-cache");
}

TEST_F(Download, WithoutContentLengthOnlyTheReceivedKilobytesShow) {
    const DownloadOutcome outcome = fetch(site.address() + "/chunked");
    ASSERT_TRUE(outcome.ok) << PlainText(outcome.failure).toStdString();
    // Zero stands for an unknown size. The bar then stays at 0, and the progress text leaves out
    // the "из" part with the total.
    EXPECT_EQ(download.ExpectedSizeKb, 0);
    for (int position : display.positions)
        EXPECT_EQ(position, 0);
    const QStringList progress = display.texts.filter(u("Получено"));
    ASSERT_FALSE(progress.isEmpty());
    for (const QString& text : progress)
        EXPECT_FALSE(text.contains(u("из"))) << text.toStdString();
    // 300000 / 1024 = 292.97, and the fraction is dropped as for a known size. The closing text
    // still gives the exact byte count.
    EXPECT_EQ(progress.back(), u("Получено 292 Кб"));
    EXPECT_EQ(display.texts.back(), u("Принято 300000 байт"));
}

TEST_F(Download, HeaderLinesAreKeptAndEachAddsADot) {
    ASSERT_TRUE(fetch(site.address() + "/small").ok);
    ASSERT_FALSE(download.ResponseHeaders.isEmpty());
    // The status line is kept as the first entry, ahead of the real headers.
    EXPECT_EQ(download.ResponseHeaders[0], QStringLiteral("HTTP/1.1 200 OK"));
    EXPECT_TRUE(download.ResponseHeaders.contains(QStringLiteral("Content-Length: 3000")));
    EXPECT_TRUE(display.texts.contains(u("Загрузка.")));
}

// The failure is the outcome's, for the window to tell; the download shows no box of its own.
TEST_F(Download, NotFoundOnHeadIsTheOutcomesFailureAndSendsNoGet) {
    const DownloadOutcome outcome = fetch(site.address() + "/missing");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure.kind, FailureKind::SiteStatus);
    EXPECT_EQ(outcome.failure.count, 404);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(display.info, u("failure: The server answered 404 Not Found"));
    // The 404 already arrives on HEAD, so the download ends before a GET is sent.
    EXPECT_EQ(site.count("GET"), 0);
    // QFileInfo gives size 0 for a missing file too, so this holds whether the download left an
    // empty file or none.
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

// Failures that differ only by what the server does: none of them is a good download.
struct FailureCase {
    const char* name;
    const char* path; // empty: a port where nothing listens
    // 0 keeps the client's own limit; a positive value is set as the largest body in bytes.
    qint64 limit;
    const char* sha;
    const char* info; // how the information label begins
};

class Failures : public Download, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, AreReportedAndNeverGood) {
    const FailureCase& c = GetParam();
    // This must come before fetch(), since the limit has to be in force when the body starts to
    // arrive.
    if (c.limit > 0)
        download.client().setMaxBodyBytes(c.limit);
    // The port is asked for only when the path is empty. The other cases use the fixture's running
    // site.
    const QString url = *c.path ? site.address() + QString::fromLatin1(c.path)
                                : QStringLiteral("http://127.0.0.1:%1/x").arg(test::ClosedPort());
    const DownloadOutcome outcome = fetch(url, QString::fromLatin1(c.sha));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(outcome.failure.failed());
    // Only the beginning is compared, so a case can leave the end of the text open. BodyCutShort
    // does so and requires just the "failure: " prefix.
    EXPECT_TRUE(display.info.startsWith(u(c.info))) << display.info.toStdString();
    if (c.limit > 0)
        EXPECT_LE(QFileInfo(file()).size(), c.limit);
}

// Small stands earlier in the same source file, so it is initialised before this constant reads
// it. Moving this line above Small would hash a string not yet constructed.
const QString SmallSha = sha256(Small);

// The endless case allows 1 << 20 = 1048576 bytes, which is 16 chunks of 65536, and its message
// names the same number. The checksum case passes 64 valid hex digits that do not match, so the
// body arrives whole and fails only on the comparison.
INSTANTIATE_TEST_SUITE_P(
    Download, Failures,
    testing::Values(FailureCase{"ServerErrorOnGet", "/error-on-get", 0, "",
                                "failure: The server answered 500 Internal Server Error"},
                    FailureCase{"ClosedPort", "", 0, "", "failure: Connection refused"},
                    FailureCase{"BodyCutShort", "/cut", 0, "", "failure: "},
                    FailureCase{"EndlessBodyStopsAtTheLimit", "/endless", 1 << 20, "",
                                "failure: The file is larger than 1048576 bytes"},
                    FailureCase{"ChecksumMismatch", "/small", 0,
                                "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                                "failure: The file's SHA-256 checksum differs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, MatchingChecksumIsAGoodDownload) {
    EXPECT_TRUE(fetch(site.address() + "/small", SmallSha).ok);
    // Hex digits are compared without regard to case, so a checksum published in capitals is
    // accepted.
    EXPECT_TRUE(fetch(site.address() + "/small", SmallSha.toUpper()).ok);
}

TEST_F(Download, AbortEndsTheRequestAsCancelled) {
    // Aborts from inside the download, as soon as body data is reported. The endless route would
    // never finish by itself, so fetch() returning at all shows that the abort took effect.
    QObject::connect(&download.client(), &HttpClient::docData, &download,
                     [this] { download.client().abort(); });
    const DownloadOutcome outcome = fetch(site.address() + "/endless");
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.cancelled);
    // The client must be idle again after an abort, not left in the middle of a request.
    EXPECT_FALSE(download.client().busy());
}

// The proxy settings of the configuration file, as a table.
struct ProxyCase {
    const char* name;
    // The whole text of the configuration file, written to disk as it stands.
    const char* ini;
    const char* host;
    quint16 port;
    const char* user;
    const char* password;
};

class ProxySettingsRead : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxySettingsRead, FromTheInternetConnectSection) {
    const ProxyCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vendra.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.ini);
    // Closing flushes the text to disk before IniFile opens the same path.
    file.close();
    app::IniFile ini(path);
    const ProxySettings proxy = ReadProxySettings(ini);
    EXPECT_EQ(proxy.host, QString::fromLatin1(c.host));
    // Port 80 is expected when the section is absent, when the key is absent and when the value is
    // not a number, as with "ProxyPort=x".
    EXPECT_EQ(proxy.port, c.port);
    EXPECT_EQ(proxy.user, QString::fromLatin1(c.user));
    EXPECT_EQ(proxy.password, QString::fromLatin1(c.password));
    // A plain password is stored protected once read, and reads back the same.
    if (*c.password) {
        EXPECT_TRUE(
            app::IniFile(path)
                .readString(QStringLiteral("InternetConnect"), QStringLiteral("ProxyPassword"), {})
                .startsWith(QStringLiteral("crypto!")));
        // A fresh IniFile reads the protected form from disk, so this checks the way back from
        // "crypto!..." to the plain password and not a value the first object may still hold.
        app::IniFile again(path);
        EXPECT_EQ(ReadProxySettings(again).password, QString::fromLatin1(c.password));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ini, ProxySettingsRead,
    testing::Values(ProxyCase{"NoSection", "[Connect]\r\n", "", 80, "", ""},
                    ProxyCase{"PortDefaultsTo80", "[InternetConnect]\r\nProxy=proxy.lan\r\n",
                              "proxy.lan", 80, "", ""},
                    ProxyCase{"Everything",
                              "[InternetConnect]\r\nProxy=10.0.0.1\r\nProxyPort=3128\r\n"
                              "ProxyUsername=anna\r\nProxyPassword=s3cret\r\n",
                              "10.0.0.1", 3128, "anna", "s3cret"},
                    ProxyCase{"BadPortIsTheDefault",
                              "[InternetConnect]\r\nProxy=p\r\nProxyPort=x\r\n", "p", 80, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A real tinyproxy on 127.0.0.1 that asks for Basic authentication.
class Tinyproxy {
public:
    // Returns only once the proxy accepts connections, and throws otherwise. When it throws,
    // ~Tinyproxy does not run, but the destructor of process_ still kills a child that was
    // started.
    Tinyproxy(const QString& folder, const QString& user, const QString& password) {
        port_ = test::ClosedPort();
        const QString config = folder + QStringLiteral("/tinyproxy.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the proxy configuration");
        // The first arg() fills %1 with the port; the two-argument call then fills the lowest
        // markers left, %2 and %3, giving for example "BasicAuth anna s3cret".
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                                  "BasicAuth %2 %3\nLogLevel Connect\nMaxClients 10\n")
                       .arg(port_)
                       .arg(user, password)
                       .toLatin1());
        file.close();
        // With -d tinyproxy stays in the foreground, so process_ is the proxy itself. As a daemon
        // it would detach, and the destructor would have nothing to stop.
        process_.start(QStringLiteral("tinyproxy"),
                       {QStringLiteral("-d"), QStringLiteral("-c"), config});
        if (!process_.waitForStarted())
            throw std::runtime_error("tinyproxy does not start");
        // A started process may not be listening yet, so the port is probed up to 100 times. At no
        // more than 100 ms of waiting and 50 ms of sleep per round, that gives up after about 15
        // seconds.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
            if (probe.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        throw std::runtime_error("tinyproxy does not listen");
    }
    ~Tinyproxy() {
        process_.terminate(); // our own child, by its pid
        // Asks politely first and kills only if the proxy has not ended within 5 seconds.
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    quint16 port() const { return static_cast<quint16>(port_); }

private:
    QProcess process_;
    int port_ = 0;
};

TEST_F(Download, ThroughAProxyWithBasicAuthentication) {
    if (QStandardPaths::findExecutable(QStringLiteral("tinyproxy")).isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed (tools/install-deps.sh installs it)";
    Tinyproxy proxy(dir.path(), QStringLiteral("anna"), QStringLiteral("s3cret"));

    download.client().setProxy({QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("anna"),
                                QStringLiteral("s3cret")});
    const DownloadOutcome good = fetch(site.address() + "/small", SmallSha);
    ASSERT_TRUE(good.ok) << PlainText(good.failure).toStdString();
    // A copy of the list as it is now, so its size still counts two requests when it is compared
    // after the second download.
    const auto passed = site.requests();
    // Both the HEAD and the GET must have gone through the proxy, which adds its name in the Via
    // header.
    ASSERT_EQ(passed.size(), 2u);
    for (const test::SeenRequest& request : passed)
        EXPECT_NE(request.header("Via").find("tinyproxy"), std::string::npos);

    // Only the password changes, so the refusal can come from nothing but the proxy's
    // authentication.
    download.client().setProxy({QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("anna"),
                                QStringLiteral("wrong")});
    const DownloadOutcome refused = fetch(site.address() + "/small");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.cancelled);
    EXPECT_TRUE(display.info.startsWith(u("failure: "))) << display.info.toStdString();
    EXPECT_EQ(site.requests().size(), passed.size()); // nothing reached the site
}

// A certificate authority and a server certificate for 127.0.0.1, made with openssl.
struct TestCertificates {
    // Makes the files in the order they depend on each other: the self-signed authority, then the
    // server's key and signing request, then the server certificate signed by the authority. Each
    // openssl run must succeed, or the constructor throws.
    explicit TestCertificates(const QString& folder) {
        ca = folder + "/ca.pem";
        certificate = folder + "/server.pem";
        key = folder + "/server.key";
        const QString caKey = folder + "/ca.key";
        const QString request = folder + "/server.csr";
        const QString extensions = folder + "/ext.cnf";
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the extensions");
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        // -nodes leaves the key unencrypted; otherwise openssl would ask for a passphrase and the
        // run would hang until its timeout.
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days",
             "2", "-subj", "/CN=Vendra Test CA"});
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj",
             "/CN=127.0.0.1"});
        run({"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out",
             certificate, "-days", "2", "-extfile", extensions});
    }
    static void run(const QStringList& args) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), args);
        // waitForFinished() also returns false when openssl could not be started, so a missing
        // program ends here as well.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl failed: " +
                                     openssl.readAllStandardError().toStdString());
    }
    QString ca, certificate, key;
};

// Trusts the test authority the way the system's store would, for the scope.
class TrustedAuthority {
public:
    // Changes the default TLS configuration of the whole process, so it must exist before the
    // connection that is to trust the authority. The previous configuration is kept for the
    // destructor.
    explicit TrustedAuthority(const QString& ca)
        : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration configuration = saved_;
        configuration.addCaCertificates(ca);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    // Without this, later tests in the same process would still trust the test authority.
    ~TrustedAuthority() { QSslConfiguration::setDefaultConfiguration(saved_); }

private:
    QSslConfiguration saved_;
};

TEST(Https, TrustedCertificateSucceedsAndUntrustedFails) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    const TestCertificates certificates(dir.path());
    test::TestSite site(certificates.certificate, certificates.key);
    site.server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Small, "application/octet-stream");
    });
    site.start();
    RecordingDisplay display;
    UpdateDownload download(display);
    const QString file = dir.filePath(QStringLiteral("u-0"));

    const DownloadOutcome untrusted =
        download.DownloadFile(site.address(true) + "/small", file, DownloadPage::Files);
    EXPECT_FALSE(untrusted.ok);
    EXPECT_TRUE(display.info.startsWith(u("failure: "))) << display.info.toStdString();
    // The TLS handshake fails before any HTTP is exchanged, so the site sees no GET.
    EXPECT_EQ(site.count("GET"), 0);

    // A new client, as a new run of the wizard: connections are kept per client.
    const TrustedAuthority trusted(certificates.ca);
    UpdateDownload again(display);
    // The refused attempt used the same path; removing what it may have left lets this download
    // create its file anew.
    QFile::remove(file);
    const DownloadOutcome good =
        again.DownloadFile(site.address(true) + "/small", file, DownloadPage::Files, SmallSha);
    EXPECT_TRUE(good.ok) << PlainText(good.failure).toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 3000);
}

TEST(Https, RedirectsMayOnlyGoFromHttpToHttpsOnTheSameHost) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    const TestCertificates certificates(dir.path());
    // The authority is trusted from the start, so the refused redirect below cannot be mistaken
    // for a certificate failure.
    const TrustedAuthority trusted(certificates.ca);
    test::TestSite secure(certificates.certificate, certificates.key);
    test::TestSite plain;
    for (test::TestSite* site : {&secure, &plain})
        site->server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Small, "application/octet-stream");
        });
    secure.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.address().toStdString() + "/small");
    });
    plain.server().Get("/up", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(secure.address(true).toStdString() + "/small");
    });
    secure.start();
    plain.start();
    RecordingDisplay display;
    UpdateDownload download(display);

    const QString up = dir.filePath(QStringLiteral("u-0"));
    const DownloadOutcome upgraded =
        download.DownloadFile(plain.address() + "/up", up, DownloadPage::Files, SmallSha);
    // The checksum and the size show that the redirect was followed to the real body, not that the
    // redirect answer itself was saved.
    EXPECT_TRUE(upgraded.ok) << PlainText(upgraded.failure).toStdString();
    EXPECT_EQ(QFileInfo(up).size(), 3000);

    const QString down = dir.filePath(QStringLiteral("u-1"));
    const DownloadOutcome downgraded =
        download.DownloadFile(secure.address(true) + "/down", down, DownloadPage::Files);
    // The HTTPS request itself works; it is the step down to plain HTTP that is refused, and the
    // message names the target address.
    EXPECT_FALSE(downgraded.ok);
    EXPECT_EQ(display.info,
              u("failure: Redirect to another site refused: ") + plain.address() + "/small");
    EXPECT_EQ(QFileInfo(down).size(), 0);
    // The plain site's only traffic is the earlier "/up" download. A "/small" here would mean that
    // a refused redirect had been followed after all.
    for (const test::SeenRequest& request : plain.requests())
        EXPECT_EQ(request.path, "/up") << request.method;
}

} // namespace
} // namespace vendra::update
