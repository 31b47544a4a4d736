#include "ui/dialogs/WaitWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <gtest/gtest.h>

using vendra::ui::fWait;

TEST(WaitWindow, OneInstanceBorderlessWithTheProgressBarOnlyWhileAsked) {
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
    EXPECT_TRUE(wait.StatusBar->isHidden());
    vendra::ui::destroyWait();
    EXPECT_FALSE(vendra::ui::fWaitExists());
}
