/*
 * Puts a checkable button above the group tree that switches the product list between the selected
 * group and the changes of the last catalogue update. The button's checked state is the filter's
 * state: toggled leads to showChanges, while the places that only correct the state block that
 * signal. An afterOpen of the product dataset releases the button when a different list takes
 * over. A stored setting carries the wish to see the changes over to the next start, where
 * showIfAsked uses it up.
 */
#include "ui/catalogue/ChangesFilter.h"

#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/ProductChanges.h"
#include "ui/shell/WindowSettings.h"
#include "update/CatalogueChanges.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace vendra::ui {
namespace {

const QString ShowChangesKey = QStringLiteral("ShowChangesAtStart");

} // namespace

QString ChangeMarkText(int change) {
    const auto kind = static_cast<db::ProductChange>(change);
    const QString word = db::productChangeWord(kind);
    // The trends carry an arrow in the grid, which a glance finds.
    if (kind == db::ProductChange::PriceUp)
        return QString::fromUtf8("▲ ") + word;
    if (kind == db::ProductChange::PriceDown)
        return QString::fromUtf8("▼ ") + word;
    return word;
}

QString ChangesSummary(const update::CatalogueChanges& changes) {
    if (changes.total() == 0)
        return {};
    return QString::fromUtf8("Изменения каталога: новых позиций %1, подорожало %2, "
                             "подешевело %3, снято %4.")
        .arg(changes.added)
        .arg(changes.rose)
        .arg(changes.fell)
        .arg(changes.withdrawn);
}

void AskToShowChangesAtStart(const app::TDM& dm) {
    programSettings(dm)->setValue(ShowChangesKey, true);
}

ChangesFilter::ChangesFilter(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                             QObject* parent)
    : QObject(parent), w_(widgets), dm_(dm), list_(list) {
    btChanges_ = new QToolButton;
    btChanges_->setObjectName("btChanges");
    btChanges_->setText(QString::fromUtf8("Изменения"));
    btChanges_->setToolTip(
        QString::fromUtf8("Новые, подорожавшие, подешевевшие и снятые позиции последнего "
                          "обновления каталога"));
    btChanges_->setCheckable(true);
    btChanges_->setAutoRaise(true);
    btChanges_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Index 0 places the button above the tree, which needs the tree's parent to have a box
    // layout.
    if (auto* layout = qobject_cast<QBoxLayout*>(w_.DBTree1->parentWidget()->layout()))
        layout->insertWidget(0, btChanges_);
    connect(btChanges_, &QToolButton::toggled, this, &ChangesFilter::showChanges);
    // Picking a group shows that group again.
    connect(w_.DBTree1->selectionModel(), &QItemSelectionModel::currentChanged, btChanges_, [this] {
        // Unblocked, the release would emit toggled and run showChanges(false), which loads the
        // group a second time.
        const QSignalBlocker blocker(btChanges_);
        btChanges_->setChecked(false);
    });
    // "Изменения" stays pressed only while the list shows the changes: another list opened in
    // its place (an offer or an analog gone to, a search) releases it.
    connect(&dm_.qryProducts, &db::Dataset::afterOpen, this, [this] {
        // The list of changes itself opens with changedOnly set, so its own opening keeps the
        // button pressed.
        if (!btChanges_->isChecked() || dm_.productsQuery().changedOnly)
            return;
        // Without the blocker showChanges(false) would load the tree's group over the list that
        // has just opened.
        const QSignalBlocker blocker(btChanges_);
        btChanges_->setChecked(false);
        showChangeColumns(false);
    });
    showChangeColumns(false);
    list_.products().setTextHandler(
        QStringLiteral("CHANGE_KIND"), [](const db::DbValue& value) -> std::optional<QString> {
            return value.isNull() ? QString() : ChangeMarkText(value.toInt());
        });
}

// The mark and percent columns belong to the list of changes; the catalogue's lists leave
// their width to the name. Shown, they stand right after the prices, in view beside them on
// a small screen.
void ChangesFilter::showChangeColumns(bool on) {
    QHeaderView* header = w_.grProduct->horizontalHeader();
    const DatasetTableModel& model = list_.products();
    int after = header->visualIndex(model.columnOfField(QStringLiteral("PRICE_RETAIL_EURO")));
    for (const char* field : {"CHANGE_KIND", "CHANGE_PERCENT"}) {
        const int column = model.columnOfField(QString::fromLatin1(field));
        if (column < 0)
            continue;
        header->setSectionHidden(column, !on);
        if (!on || after < 0)
            continue;
        // moveSection takes the section out before inserting it, so the target depends on the side
        // it comes from. With the price at 5, a column at 9 goes to 6; one at 2 goes to 5, because
        // the price slides to 4. Updating after then puts the percent behind the mark.
        const int from = header->visualIndex(column);
        const int to = from > after ? after + 1 : after;
        header->moveSection(from, to);
        after = header->visualIndex(column);
    }
}

void ChangesFilter::followInColumns() {
    showChangeColumns(btChanges_->isChecked() && dm_.PriceDate().isValid());
}

void ChangesFilter::showChanges(bool on) {
    showChangeColumns(on && dm_.PriceDate().isValid());
    if (!on) {
        list_.DBTree1Change(w_.DBTree1, w_.DBTree1->currentIndex());
        return;
    }
    if (!dm_.PriceDate().isValid()) {
        // The list shown before stays as it is: unchecking with signals on would enter the branch
        // above and reload the group.
        const QSignalBlocker blocker(btChanges_);
        btChanges_->setChecked(false);
        vendra::userMessages().show(vendra::MessageKind::Information,
                                    QString::fromUtf8("Каталог ещё не обновлялся."));
        return;
    }
    list_.presenter().showChanges(dm_.PriceDate());
}

void ChangesFilter::showIfAsked() {
    const auto settings = programSettings(dm_);
    if (!settings->value(ShowChangesKey).toBool())
        return;
    // The wish is removed before it is carried out, so it holds for one start. Checking the button
    // then runs showChanges through toggled.
    settings->remove(ShowChangesKey);
    btChanges_->setChecked(true);
}

} // namespace vendra::ui
