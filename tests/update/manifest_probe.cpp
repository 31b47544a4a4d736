// Reads a supplier's manifest as the wizard does (download, then the update list) and
// prints how far its resident memory rose meanwhile, in KiB, then the failure if any:
//     manifest_probe SITE TEMPFOLDER
// Run as a child of a test, so that the peak belongs to the manifest alone.

#include "update/UpdateDownload.h"
#include "update/UpdateSession.h"

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::char_traits<char>::length(field)));
    return -1;
}

class QuietDisplay : public vendra::update::DownloadDisplay {
public:
    QString infoText() const override { return text_; }
    void setInfoText(const QString& value) override { text_ = value; }
    void setDownloadMaximum(int) override {}
    void setDownloadPosition(int) override {}

private:
    QString text_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: manifest_probe SITE TEMPFOLDER\n");
        return 2;
    }
    QuietDisplay display;
    vendra::update::UpdateDownload download(display);
    vendra::update::UpdateSession session(download, QString::fromLocal8Bit(argv[2]));
    const long before = statusKiB("VmRSS:");
    const vendra::update::InfOutcome outcome = session.GetInf(QString::fromLocal8Bit(argv[1]));
    const long peak = statusKiB("VmHWM:");
    std::printf("%ld %d %s\n", peak - before, static_cast<int>(outcome.lines.size()),
                vendra::update::PlainText(outcome.failure).toUtf8().constData());
    return 0;
}
