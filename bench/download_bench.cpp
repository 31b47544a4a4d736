// The update download of a 200 MB package from `vendra-supplier serve` on 127.0.0.1,
// against curl fetching the same file in the same run: medians of interleaved pairs, the
// throughput ratio and the growth of the program's resident memory during its downloads.

#include "BenchSupport.h"
#include "update/Sha256.h"
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

using namespace vendra;

namespace {

constexpr qint64 PackageBytes = 200LL * 1024 * 1024;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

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
    for (qint64 written = 0; written < PackageBytes; written += block.size()) {
        file.write(block);
        hash.addData(block);
    }
    return hash.hexResult();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    QObject::connect(&download.client(), &update::HttpClient::docData,
                     [&] { peak = std::max(peak, residentKiB()); });
    const QString ours = dir.filePath("u-0");
    const QString theirs = dir.filePath("curl-0");
    auto fetch = [&](const QString& checksum) {
        baseline = residentKiB();
        peak = baseline;
        const auto outcome =
            download.DownloadFile(address, ours, update::DownloadPage::Files, checksum);
        if (!outcome.ok || QFileInfo(ours).size() != PackageBytes)
            throw std::runtime_error("the download failed: " + outcome.failure.toStdString());
    };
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
        process.start("curl", {"-s", "-f", "-o", theirs, address});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            throw std::runtime_error("curl failed");
    };
    fetch(QString()); // warm the page cache and the connection set-up
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::vector<double> medians =
        bench::medianSeconds({curl, program, programChecked}, rounds);
    const double mb = PackageBytes / (1024.0 * 1024.0);
    std::printf("curl:          %8.1f ms  %7.1f MiB/s\n", medians[0] * 1000, mb / medians[0]);
    std::printf("program:       %8.1f ms  %7.1f MiB/s\n", medians[1] * 1000, mb / medians[1]);
    std::printf("with SHA-256:  %8.1f ms  %7.1f MiB/s\n", medians[2] * 1000, mb / medians[2]);
    std::printf("throughput ratio program/curl: %.2f, with SHA-256 %.2f (target >= 0.80)\n",
                medians[0] / medians[1], medians[0] / medians[2]);
    std::printf("resident memory growth during a download: %ld KiB (target < 20480)\n", growth);
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
