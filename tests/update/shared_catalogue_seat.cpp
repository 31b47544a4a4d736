// One seat of an office that shares a catalogue on a server: the program's data module over
// the seat's own configuration (<folder>/vendra.ini), reopening the product list until a file
// <folder>/stop appears. Prints "price <retail price of product 100>" after each reopen and
// "final <price>" after the last one; messages and failures go to stderr (exit code 1).

#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

using namespace vendra;

namespace {

class PrintedMessages : public vendra::UserMessages {
public:
    void show(vendra::MessageKind, const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    db::FbClientScope client;
    if (argc != 2)
        return 64;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    PrintedMessages messages;
    vendra::ScopedUserMessages scope(messages);
    try {
        const auto dm = app::StartUp(app::ProgramFiles::fromExecutable(folder + "/vendra"), {});
        if (!dm)
            return 1;
        const auto price = [&dm] {
            return dm->OpenProductById(100) ? dm->qryProducts.value("PRICE_RETAIL").toString()
                                            : QStringLiteral("none");
        };
        while (!QFile::exists(folder + "/stop")) {
            std::printf("price %s\n", qPrintable(price()));
            std::fflush(stdout);
            QThread::msleep(20);
        }
        std::printf("final %s\n", qPrintable(price()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
