// The program's general error handler, with its own application object.

#include "common/UserMessages.h"
#include "db/FbError.h"
#include "ui/shell/GuardedApplication.h"
#include "update/FieldRules.h"

#include <QEvent>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vendra;

namespace {

// Fails on its first User event and answers normally after that, so one object shows both the
// caught failure and the program carrying on. Other event types go to QObject and raise nothing.
class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // The count rises before the throw, so the failed first delivery still leaves handled at
        // 1, and the second makes it 2 and returns true.
        if (++handled == 1)
            throw db::FbError(QString::fromUtf8("Ошибка базы данных"));
        return true;
    }
};

class ThrowingOther : public QObject {
public:
    explicit ThrowingOther(std::function<void()> raise) : raise_(std::move(raise)) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        raise_();
        return true;
    }

private:
    std::function<void()> raise_;
};

// What the handler showed for the one event whose handling raised.
QStringList shownFor(const std::function<void()>& raise) {
    // Declared before the scope, so the recorder is destroyed after the scope that was given it.
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope(messages);
    ThrowingOther target(raise);
    QEvent event(QEvent::User);
    // The target returns true for a User event unless it raised, so false here comes from the
    // application's handler.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    QStringList shown;
    for (const auto& [kind, text] : messages.shown)
        shown << text;
    return shown;
}

} // namespace

// Any other failure in the customer's words, never in the engine's English.
TEST(GeneralErrorHandler, ShowsOtherFailuresInTheCustomersWords) {
    // CheckedField is given index 2 and the text speaks of field 3: the index counts from zero,
    // the user's numbering from one.
    const struct {
        std::function<void()> raise;
        QString shown;
    } cases[] = {
        {[] { update::CheckedField(QStringLiteral("1.5"), update::FieldKind::Integer, 2); },
         QString::fromUtf8("Поле 3: «1.5» — не целое число. Сообщите об этом поставщику.")},
        {[] { throw std::runtime_error("cannot start printing"); },
         QString::fromUtf8("Непредвиденный сбой программы. Повторите действие; если не "
                           "поможет, сообщите поставщику.")},
    };
    // Comparing with a list of one string also checks that a failure is told once.
    for (const auto& c : cases)
        EXPECT_EQ(shownFor(c.raise), QStringList{c.shown});
}

TEST(GeneralErrorHandler, ShowsTheTextOfAnUncaughtExceptionAndGoesOn) {
    vendra::RecordedMessages messages;
    vendra::ScopedUserMessages scope(messages);
    Throwing target;
    QEvent first(QEvent::User), second(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &first));
    // An assertion that ends the test, because the next lines index the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, vendra::MessageKind::Error);
    EXPECT_EQ(messages.shown[0].second, QString::fromUtf8("Ошибка базы данных"));
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &second));
    EXPECT_EQ(target.handled, 2);
}

// A server's error reaches the user by its meaning, in Russian, and not in the server's words.
TEST(GeneralErrorHandler, ShowsAServersErrorByItsMeaning) {
    // Two codes together, as in the conflict case, still give one message. The last code stands
    // for errors without a text of their own and gets the general sentence. The English text
    // passed with each code must not appear in any of them.
    const struct {
        std::vector<std::intptr_t> codes;
        QString shown;
    } cases[] = {
        {{db::fbcode::NetWriteError},
         QString::fromUtf8("Связь с сервером базы данных потеряна. Когда сервер снова доступен, "
                           "повторите действие (F5): программа подключится заново.")},
        {{db::fbcode::Deadlock, db::fbcode::UpdateConflict},
         QString::fromUtf8("Эти данные одновременно изменяет другое рабочее место. Обновите их "
                           "(F5) и повторите действие.")},
        {{db::fbcode::NoPrivilege},
         QString::fromUtf8("У пользователя базы данных нет прав на это действие.")},
        {{335544569}, QString::fromUtf8("Ошибка сервера базы данных.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            shownFor([&] { throw db::FbError(c.codes, "Error writing data to the connection."); }),
            QStringList{c.shown});
}

// The tests need their own main, because sendEvent goes through the application object and the
// handler under test belongs to GuardedApplication. The platform is set before that object is
// constructed, since Qt chooses its platform plugin then. A platform already set in the
// environment is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also when CTest only lists the tests
    ui::GuardedApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
