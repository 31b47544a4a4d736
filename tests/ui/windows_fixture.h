#pragma once

#include "datamodule_fixture.h"
#include "productlist_fixture.h"
#include "ui/catalogue/ProductListCatalogue.h"
#include "ui/shell/MainWindow.h"
#include "ui/support/SqlValue.h"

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
class WindowsFixture : public testing::Test, protected DataModuleFixture {
protected:
    void SetUp() override {
        makeProgram();
        startDataModule();
        for (const QString& statement : smallCatalogue())
            exec(statement);
        indexSearch();
        reopenShared();
    }
    // One value read afresh from the database.
    db::DbValue stored(const QString& select) {
        db::DbValue value(select);
        EXPECT_TRUE(ui::GetSQLValue(dm->qryTempDataSet, value)) << select.toStdString();
        return value;
    }

    // The codes (NAME) of the main product list's rows, in their order.
    QStringList mainNames() const {
        QStringList names;
        const int f = dm->qryProducts.fieldIndex("NAME");
        for (int r = 0; r < dm->qryProducts.recordCount(); ++r)
            names << dm->qryProducts.value(r, f).toString();
        return names;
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

    bool seenModal = false;
    std::vector<QPointer<QTimer>> pendingPolls;
};

} // namespace vendra::test
