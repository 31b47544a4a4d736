// The update download of a 200 MB package from `vendra-supplier serve` on 127.0.0.1,
// against curl fetching the same file in the same run: medians of interleaved pairs, the
// throughput ratio and the growth of the program's resident memory during its downloads.
// Then the same package from a site that breaks the first transfer off at its half: how much
// of the file the resumed download fetches again.

#include "BenchSupport.h"
#include "update/Sha256.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

using namespace vendra;

namespace {

// Generates a package file, has the supplier program serve it from a child process, and times
// curl, the plain download and the checksummed download against the same address. One
// UpdateDownload and one target path serve all the program's runs, so the old file is removed
// before each. Memory is sampled in this process while data arrives. Once that server has been
// told to stop, an HTTP server inside this process breaks transfers on demand and counts what it
// sends again. PackageBytes must be final before the package is written, since the size check, the
// cut point and the rates are computed from it.
qint64 PackageBytes = 200LL * 1024 * 1024; // 2 MiB in a smoke run

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The six characters of "VmRSS:" are skipped; stol passes over the blanks and stops at the
    // unit, so "VmRSS:   5120 kB" gives 5120. Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Keeps the text, because the interface lets the download read back what it set, and drops the
// progress figures, so no drawing enters the times.
class QuietDisplay : public update::DownloadDisplay {
public:
    QString infoText() const override { return text; }
    void setInfoText(const QString& value) override { text = value; }
    void setDownloadMaximum(int) override {}
    void setDownloadPosition(int) override {}
    QString text;
};

// Writes the package and returns its SHA-256, as the manifest would carry it.
QString writePackage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the package");
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7919 % 251);
    update::Sha256 hash;
    // Whole blocks of 1 MiB are written, so PackageBytes has to be a multiple of that: 200 blocks,
    // or 2 in a smoke run. Any other size would make the file longer than PackageBytes and fail
    // the size check in main.
    for (qint64 written = 0; written < PackageBytes; written += block.size()) {
        file.write(block);
        hash.addData(block);
    }
    return hash.hexResult();
}

// A site whose first GET of the package ends at its half; every request with a Range gets
// the rest, and the bytes sent for those are counted.
class CuttingSite {
public:
    explicit CuttingSite(const QString& path) : path_(path.toStdString()) {
        server_.Get("/update.zip", [this](const httplib::Request& req, httplib::Response& res) {
            const bool ranged = req.has_header("Range");
            res.set_header("ETag", "\"bench-1\"");
            res.set_header("Accept-Ranges", "bytes");
            // Shared, because the content provider is stored in a copyable function and runs after
            // this handler has returned. Each request gets a stream of its own.
            auto file = std::make_shared<std::ifstream>(path_, std::ios::binary);
            res.set_content_provider(
                PackageBytes, "application/octet-stream",
                [this, file, ranged](std::size_t offset, std::size_t length,
                                     httplib::DataSink& sink) {
                    // The test order matters: exchange clears the flag only for a request without
                    // Range that has reached the half, so one cutNext breaks one transfer. With
                    // 200 MiB and pieces of 256 KiB, 400 pieces go out and the call at offset
                    // 104857600 returns false, which ends the response early.
                    if (!ranged && offset >= PackageBytes / 2 && cut_.exchange(false))
                        return false;
                    // The length offered can be the whole rest of the file; the cap keeps the
                    // buffer small, and the server calls again for what remains.
                    std::vector<char> buffer(std::min<std::size_t>(length, 256 * 1024));
                    file->seekg(static_cast<std::streamoff>(offset));
                    file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                    const auto got = static_cast<std::size_t>(file->gcount());
                    if (ranged)
                        resent_ += got;
                    return got > 0 && sink.write(buffer.data(), got);
                });
        });
        // Binding before the thread starts makes the port known to address() as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CuttingSite() {
        // stop() makes listen_after_bind return, so the join can end; destroying a thread that is
        // still joinable would terminate the program.
        server_.stop();
        thread_.join();
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/update.zip").arg(port_); }
    // Call it before each download: it arms one break and starts the count at zero. Both members
    // are atomic because the server's threads use them while main's thread sets and reads them.
    void cutNext() {
        cut_ = true;
        resent_ = 0;
    }
    qint64 resent() const { return resent_; }

private:
    std::string path_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> cut_{false};
    std::atomic<qint64> resent_{0};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smokeRun(argc, argv);
    if (smoke)
        PackageBytes = 2LL * 1024 * 1024;
    QTemporaryDir dir;
    const QString site = dir.filePath("site");
    QDir().mkpath(site);
    const QString sha256 = writePackage(site + "/update.zip");

    QProcess server;
    server.start(QStringLiteral(VENDRA_SUPPLIER_PROGRAM), {"serve", site, "--port", "0"});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "vendra-supplier serve did not start\n");
        return 1;
    }
    const QString line = QString::fromLocal8Bit(server.readLine()).trimmed();
    const QString address = line.mid(line.indexOf("http://")) + "/protect/files/update.zip";
    std::printf("Package: %lld bytes at %s\n", PackageBytes, qPrintable(address));

    QuietDisplay display;
    update::UpdateDownload download(display);
    long baseline = 0;
    long peak = 0;
    // Runs at each docData signal, so the peak is the highest sample rather than a true high-water
    // mark. Reading /proc is part of the timed download.
    QObject::connect(&download.client(), &update::HttpClient::docData,
                     [&] { peak = std::max(peak, residentKiB()); });
    const QString ours = dir.filePath("u-0");
    const QString theirs = dir.filePath("curl-0");
    auto fetch = [&](const QString& checksum) {
        QFile::remove(ours); // a download creates its file anew
        // The baseline is taken anew for each download, so memory kept from an earlier one does
        // not count as growth of this one.
        baseline = residentKiB();
        peak = baseline;
        const auto outcome =
            download.DownloadFile(address, ours, update::DownloadPage::Files, checksum);
        if (!outcome.ok || QFileInfo(ours).size() != PackageBytes)
            throw std::runtime_error("the download failed: " +
                                     update::PlainText(outcome.failure).toStdString());
    };
    // The largest growth of the timed downloads. The warm-up below calls fetch directly and
    // therefore leaves it at 0.
    long growth = 0;
    auto program = [&] {
        fetch(QString());
        growth = std::max(growth, peak - baseline);
    };
    auto programChecked = [&] {
        fetch(sha256);
        growth = std::max(growth, peak - baseline);
    };
    auto curl = [&] {
        QProcess process;
        // With -f curl exits with an error on an HTTP failure instead of saving the error page,
        // which would otherwise be timed as a fast download.
        process.start("curl", {"-s", "-f", "-o", theirs, address});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            throw std::runtime_error("curl failed");
    };
    fetch(QString()); // warm the page cache and the connection set-up
    const int rounds = smoke ? 1 : argc > 1 ? std::atoi(argv[1]) : 5;
    // The medians come in the order of this list: 0 is curl, 1 the plain download, 2 the one with
    // the checksum.
    const std::vector<double> medians =
        bench::medianSeconds({curl, program, programChecked}, rounds);
    const double mb = PackageBytes / (1024.0 * 1024.0);
    std::printf("curl:          %8.1f ms  %7.1f MiB/s\n", medians[0] * 1000, mb / medians[0]);
    std::printf("program:       %8.1f ms  %7.1f MiB/s\n", medians[1] * 1000, mb / medians[1]);
    std::printf("with SHA-256:  %8.1f ms  %7.1f MiB/s\n", medians[2] * 1000, mb / medians[2]);
    // Throughput is the inverse of time, so curl's time stands on top: 100 ms for curl and 125 ms
    // for the program give 0.80, just on target.
    std::printf("throughput ratio program/curl: %.2f, with SHA-256 %.2f (target >= 0.80)\n",
                medians[0] / medians[1], medians[0] / medians[2]);
    std::printf("resident memory growth during a download: %ld KiB (target < 20480)\n", growth);
    server.terminate();
    server.waitForFinished(5000);

    // The resumed download: the first transfer breaks off at the half.
    CuttingSite cutting(site + "/update.zip");
    std::vector<double> fractions;
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(ours);
        cutting.cutNext();
        const auto start = std::chrono::steady_clock::now();
        const auto outcome =
            download.DownloadFile(cutting.address(), ours, update::DownloadPage::Files, sha256);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Exactly one resume is required. None would mean that the cut never took effect, and more
        // than one that the transfer broke elsewhere too, so the fraction would not measure the
        // planned break.
        if (!outcome.ok || outcome.resumedAt.size() != 1)
            throw std::runtime_error("the resumed download failed: " +
                                     update::PlainText(outcome.failure).toStdString());
        // A resume exactly at the half sends 100 of 200 MiB again, or 50 %; the 55 % target leaves
        // 10 MiB for data lost around the break.
        fractions.push_back(static_cast<double>(cutting.resent()) / PackageBytes);
    }
    std::printf("resumed download: %.1f ms, fetched again after the break: %.1f %% of the "
                "file (target <= 55 %%)\n",
                bench::median(seconds) * 1000, bench::median(fractions) * 100);
    return 0;
}
