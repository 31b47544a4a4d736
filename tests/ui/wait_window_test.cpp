/*
 * Checks the shared wait window: first its life from creation to destruction, then how it behaves
 * when a message box opens. There is one instance, which fWait creates on demand and destroyWait
 * removes, so each test has to leave none behind for the next. The box test answers its boxes from
 * a timer, since the call that opens one returns only after an answer.
 */
#include "ui/dialogs/WaitWindow.h"
#include "ui/support/WidgetMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <optional>

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <gtest/gtest.h>

using vendra::ui::fWait;

TEST(WaitWindow, OneInstanceBorderlessWithTheProgressBarOnlyWhileAsked) {
    // An instance left by an earlier test would falsify the checks on a new one.
    vendra::ui::destroyWait();
    EXPECT_FALSE(vendra::ui::fWaitExists());
    vendra::ui::TfWait& wait = fWait();
    EXPECT_EQ(&wait, &fWait());
    EXPECT_EQ(wait.objectName(), "fWait");
    EXPECT_EQ(wait.size(), QSize(225, 59));
    EXPECT_TRUE(wait.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(wait.Panel1->text(), QString::fromUtf8("Подождите, пожалуйста  ..."));
    EXPECT_TRUE(wait.StatusBar->isHidden());

    wait.showNow();
    EXPECT_TRUE(wait.isVisible());
    EXPECT_TRUE(wait.StatusBar->isHidden());
    wait.startProgress(40);
    wait.setProgress(7);
    EXPECT_FALSE(wait.StatusBar->isHidden());
    EXPECT_EQ(wait.progress->maximum(), 40);
    EXPECT_EQ(wait.progress->value(), 7);

    wait.close();
    EXPECT_FALSE(wait.isVisible());
    // Closing also puts the progress bar away, so the next showing starts without it.
    EXPECT_TRUE(wait.StatusBar->isHidden());
    vendra::ui::destroyWait();
    EXPECT_FALSE(vendra::ui::fWaitExists());
}

// A message box that comes while the wait window is up (the discount package's "Спец.предложение
// подключенно!", a failure) opens with the wait window gone, its OK button in reach.
TEST(WaitWindow, GivesWayToAMessageBox) {
    vendra::ui::WidgetMessages boxes;
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"a message", [&] { boxes.show(vendra::MessageKind::Information, "x"); }},
        {"a question", [&] { boxes.askYesNo("x?"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fWait().startProgress(0);
        ASSERT_TRUE(fWait().isVisible());
        // Stays empty if no box ever appeared, which is told apart from a wait window found
        // hidden.
        std::optional<bool> waitShownUnderTheBox;
        QTimer poll;
        poll.setInterval(5);
        // Runs in the event loop of the open box and looks again every 5 ms until the box is
        // visible.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            // Read before the click, while the box is still open.
            waitShownUnderTheBox = fWait().isVisible();
            box->buttons().constFirst()->click();
        });
        poll.start();
        c.ask();
        ASSERT_TRUE(waitShownUnderTheBox.has_value());
        EXPECT_FALSE(*waitShownUnderTheBox);
        vendra::ui::destroyWait();
    }
}
