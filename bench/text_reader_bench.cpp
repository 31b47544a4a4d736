// The delimited text reader's peak memory against the size of the file it reads, side by
// side with reading the same file's bytes alone, for a file of 100,000 product lines, one of
// 48 MB of line breaks and one line of 48 MB of field separators. Each measurement runs in a child
// process of its own, which reports how far its resident memory rose above where it stood before
// reading; three rounds, interleaved, median. Exits with 1 when the reader takes more than three
// times the file's size (a smoke run, --smoke, reads files a hundredth of the size and exits
// with 0).

#include "BenchSupport.h"
#include "update/PackageText.h"
#include "update/TextFileParser.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace vendra;

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// Runs work in a child process; the KiB its resident memory rose to above where it began.
long peakRiseKiB(const std::function<void()>& work) {
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const long before = statusKiB("VmRSS");
        work();
        const long rise = statusKiB("VmHWM") - before;
        (void)!::write(channel[1], &rise, sizeof rise);
        ::_exit(0);
    }
    ::close(channel[1]);
    long rise = -1;
    (void)!::read(channel[0], &rise, sizeof rise);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return rise;
}

void readAllRecords(const QString& path) {
    update::TTextFileParser reader;
    update::LoadPackageFile(reader, path);
    qsizetype characters = 0;
    for (int i = 0; i < reader.RecordCount(); ++i) {
        reader.SelectRecord(i);
        // As the imports read: at most the thirteen fields of the widest package file.
        for (int f = 0; f < std::min(reader.FieldCount(), 13); ++f)
            characters += update::PackageField(reader, f).size();
    }
    std::fprintf(stderr, "%s", characters < 0 ? "?" : "");
}

void readBytes(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s", file.readAll().isEmpty() ? "?" : "");
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

} // namespace

int main(int argc, char** argv) {
    const bool smoke = bench::smokeRun(argc, argv);
    const int lines = smoke ? 1000 : 100000;
    const qint64 big = smoke ? 480'000 : 48'000'000;
    QTemporaryDir dir;
    QByteArray products;
    for (int id = 1; id <= lines; ++id)
        products += QByteArray("|") + QByteArray::number(id) + "|" + QByteArray::number(id % 200) +
                    "|ABC-" + QByteArray::number(id) + "|SC-" + QByteArray::number(id * 7) +
                    "|Piston ring|Piston ring set, chrome, for engines of the series|" +
                    QByteArray::number(id % 10) + "|" + QByteArray::number(id % 997) +
                    ".25|0|4|76 mm|" + QByteArray::number(id / 3) + "\r\n";
    const QByteArray megabytes = QByteArray::number(big / 1e6);
    const struct {
        QByteArray name;
        QString path;
        qint64 size;
    } files[] = {
        {QByteArray::number(lines) + " product lines", writeFile(dir, "products", products),
         products.size()},
        {megabytes + " MB of line breaks", writeFile(dir, "breaks", QByteArray(big, '\n')), big},
        {"one line of " + megabytes + " MB of \"|\"",
         writeFile(dir, "separators", QByteArray(big, '|')), big},
    };
    products.clear();
    products.squeeze();

    bool withinBound = true;
    std::printf("%-28s %10s %14s %14s %8s %8s\n", "file", "size", "bytes alone", "reader", "ratio",
                "bytes");
    for (const auto& f : files) {
        std::vector<long> reader;
        std::vector<long> bytes;
        for (int round = 0; round < 3; ++round) {
            reader.push_back(peakRiseKiB([&] { readAllRecords(f.path); }));
            bytes.push_back(peakRiseKiB([&] { readBytes(f.path); }));
        }
        std::sort(reader.begin(), reader.end());
        std::sort(bytes.begin(), bytes.end());
        const double sizeKiB = f.size / 1024.0;
        const double ratio = reader[1] / sizeKiB;
        std::printf("%-28s %7.1f MiB %10.1f MiB %10.1f MiB %7.2fx %7.2fx\n", f.name.constData(),
                    sizeKiB / 1024, bytes[1] / 1024.0, reader[1] / 1024.0, ratio,
                    bytes[1] / sizeKiB);
        withinBound = withinBound && ratio <= 3.0;
    }
    return withinBound || smoke ? 0 : 1;
}
