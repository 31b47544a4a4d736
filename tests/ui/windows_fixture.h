#pragma once

#include "productlist_fixture.h"
#include "ui/MainWindow.h"
#include "ui/ProductListCatalogue.h"
#include "ui/SqlValue.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <functional>

namespace vendra::test {

inline QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The small catalogue in a started data module, per-user settings in a private folder,
// message boxes recorded, and the main window with its catalogue behaviour on demand.
class WindowsFixture : public testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        program = makeProgramFolder(dir);
        dm = std::make_unique<app::TDM>(program, QStringList{});
        dm->DataBankCreate();
        ASSERT_TRUE(dm->sharedDatasetsOpen());
        for (const QString& statement : smallCatalogue())
            exec(statement);
        reopenShared();
    }

    void exec(const QString& sql) { ASSERT_TRUE(dm->database().executeDirect(sql)) << sql.toStdString(); }
    void reopenShared() {
        dm->qryMainInfo.reopen();
        dm->qryCustomer.reopen();
        dm->qryGroups.reopen();
    }
    // One value read afresh from the database.
    db::DbValue stored(const QString& select) {
        db::DbValue value(select);
        EXPECT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, value)) << select.toStdString();
        return value;
    }

    std::unique_ptr<ui::TMain> mainWindow() {
        return std::make_unique<ui::TMain>(*dm, ui::attachProductCatalogue);
    }

    // Runs `act` on the first modal window of type T that is ready (by `ready`), from inside
    // its modal loop, and sets seenModal.
    template <typename T>
    void whenModal(std::function<void(T&)> act, std::function<bool(T&)> ready = {}) {
        seenModal = false;
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act, ready] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || (ready && !ready(*w)))
                return;
            poll->stop();
            poll->deleteLater();
            seenModal = true;
            act(*w);
        });
        poll->start();
        pendingPolls.push_back(poll);
    }
    // Stops watching for modal windows that did not appear.
    void stopWatching() {
        for (QPointer<QTimer>& poll : pendingPolls)
            delete poll.data();
        pendingPolls.clear();
    }
    void TearDown() override { stopWatching(); }

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    app::ProgramFiles program;
    db::RecordedMessages messages;
    db::ScopedUserMessages scope{messages};
    std::unique_ptr<app::TDM> dm;
    bool seenModal = false;
    std::vector<QPointer<QTimer>> pendingPolls;
};

} // namespace vendra::test
