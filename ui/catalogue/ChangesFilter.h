#pragma once

#include "ui/catalogue/ProductList.h"

#include <QObject>
#include <QString>

class QToolButton;

namespace vendra::app {
class TDM;
}
namespace vendra::update {
struct CatalogueChanges;
}

namespace vendra::ui {

// The filter "Изменения" above the group tree, beside its "Весь каталог": the product list
// shows the products that the last catalogue package brought, made dearer or cheaper, or
// withdrew, with the mark and the price change in percent of each. Picking a group ends it.
class ChangesFilter : public QObject {
    Q_OBJECT
public:
    ChangesFilter(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                  QObject* parent = nullptr);

    QToolButton* button() const { return btChanges_; }
    // Lists the changes (on) or the selected group again (off).
    void showChanges(bool on);
    // Turns the filter on when the update wizard was asked to show the changes; once.
    void showIfAsked();
    // Shows the mark and percent columns while the filter is on and hides them otherwise,
    // whatever a stored column layout said.
    void followInColumns();

private:
    void showChangeColumns(bool on);

    CatalogueWidgets w_;
    app::TDM& dm_;
    ProductList& list_;
    QToolButton* btChanges_ = nullptr;
};

// The text of a mark of the product list (db::ProductChange code): "новинка", the price
// trend, "снят"; empty for no change.
QString ChangeMarkText(int change);

// The update wizard's part: the counts of a catalogue package's changes for its final message
// (empty when nothing changed), and the wish to see them once the program has restarted.
QString ChangesSummary(const update::CatalogueChanges& changes);
void AskToShowChangesAtStart(const app::TDM& dm);

} // namespace vendra::ui
