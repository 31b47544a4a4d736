// Unpacking a package of catalogue-like text: the same members written with the traditional
// zip encryption (libzip decrypts them) and with WinZip AES-256 (decrypted, authenticated and
// inflated by the program's own reader), three rounds, interleaved, median. Prints MB/s of
// unpacked text for each and their ratio. Size in MB as the argument (default 100; the smoke
// run takes 2).

#include "update/ExtractedPackage.h"
#include "update/PackageWriter.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vendra;

namespace {

// Product-like lines: numbers, codes and repeated words, which deflate about as a catalogue does.
QByteArray lines(qint64 bytes) {
    QByteArray text;
    text.reserve(bytes + 200);
    for (qint64 i = 0; text.size() < bytes; ++i)
        text += "|" + QByteArray::number(i) + "|" + QByteArray::number(i % 997) + "|ABC-" +
                QByteArray::number(i * 7919 % 1000003) + "|SC-" + QByteArray::number(i % 31) +
                "|Detail of the engine " + QByteArray::number(i % 113) + "|1|" +
                QByteArray::number(i % 10000) + ".25|0|1||\r\n";
    return text;
}

double unpackSeconds(const QString& archive, const QString& out) {
    const auto start = std::chrono::steady_clock::now();
    const update::ExtractedPackage package(archive, "bench-password",
                                           {{"DATA/products", out + "products", true}},
                                           {qint64{1} << 40, qint64{1} << 40, 0});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const qint64 megabytes = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100;
    QTemporaryDir dir;
    const QString out = dir.path() + "/";
    const std::vector<update::PackageMember> members{{"DATA\\products", lines(megabytes << 20)}};
    const QString traditional = dir.filePath("traditional.zip");
    const QString aes = dir.filePath("aes.zip");
    update::WritePackage(traditional, "bench-password", members);
    update::WritePackage(aes, "bench-password", members, update::PackageEncryption::Aes256);

    std::vector<double> t, a, ratio;
    for (int round = 0; round < 3; ++round) {
        t.push_back(unpackSeconds(traditional, out));
        a.push_back(unpackSeconds(aes, out));
        ratio.push_back(a.back() / t.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double mb = double(members.front().content.size()) / 1e6;
    std::printf("unpacked %.1f MB of text\n", mb);
    std::printf("traditional (libzip): %.3f s, %.0f MB/s\n", median(t), mb / median(t));
    std::printf("AES-256 (own reader): %.3f s, %.0f MB/s\n", median(a), mb / median(a));
    std::printf("AES / traditional: %.2f\n", median(ratio));
    return 0;
}
