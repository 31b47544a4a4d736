// The program's general error handler, with its own application object.

#include "db/FbError.h"
#include "db/UserMessages.h"
#include "ui/GuardedApplication.h"

#include <QEvent>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vendra;

namespace {

class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (++handled == 1)
            throw db::FbError(QString::fromUtf8("Ошибка базы данных"));
        return true;
    }
};

} // namespace

TEST(GeneralErrorHandler, ShowsTheTextOfAnUncaughtExceptionAndGoesOn) {
    db::RecordedMessages messages;
    db::ScopedUserMessages scope(messages);
    Throwing target;
    QEvent first(QEvent::User), second(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &first));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, db::MessageKind::Error);
    EXPECT_EQ(messages.shown[0].second, QString::fromUtf8("Ошибка базы данных"));
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &second));
    EXPECT_EQ(target.handled, 2);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also when CTest only lists the tests
    ui::GuardedApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
