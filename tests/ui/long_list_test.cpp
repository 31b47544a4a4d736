#include "ui/GroupTreeModel.h"
#include "windows_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace vendra;
using test::u;

namespace {

// The main window over lists read five rows at a time.
class LongList : public test::WindowsFixture {
protected:
    void SetUp() override {
        test::WindowsFixture::SetUp();
        dm->qryProducts.setBatchSize(5);
    }
};

} // namespace

// The status bar counts the whole list, not the rows read, once its first rows are shown.
TEST_F(LongList, TheStatusBarCountsTheWholeListNotTheRowsRead) {
    const auto main = mainWindow();
    main->resize(1024, 768);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* groups = qobject_cast<ui::GroupTreeModel*>(main->DBTree1->model());
    const struct {
        const char* what;
        std::function<void()> show;
        const char* count;
        bool readInPart;
    } cases[] = {
        {"a group", [&] { main->DBTree1->setCurrentIndex(groups->indexOfGroup(3)); }, "Товаров: 45",
         true},
        {"a search",
         [&] {
             main->edSearch->setText("K");
             QTest::keyClick(main->edSearch, Qt::Key_Return);
         },
         "Найдено: 45", true},
        {"a search with fewer hits than a batch",
         [&] {
             main->edSearch->setText("MOTOR");
             QTest::keyClick(main->edSearch, Qt::Key_Return);
         },
         "Найдено: 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        for (int i = 0; i < 100 && main->StatusBar1Count->text() != u(c.count); ++i)
            QTest::qWait(10);
        EXPECT_EQ(main->StatusBar1Count->text(), u(c.count));
        EXPECT_EQ(dm->qryProducts.canFetchMore(), c.readInPart) << "counted, not read";
    }
}
