#pragma once

#include "app/DataModule.h"
#include "db/RequestBook.h"

#include <QObject>
#include <map>
#include <optional>

namespace vendra::ui {

// The request the catalogue's "В заявку" adds to: the newest draft unless the request window
// chose another, made when the first product is added. Keeps the draft's quantities for the
// product list's REQUESTED column. One lives on the main window.
class RequestCart : public QObject {
    Q_OBJECT
public:
    RequestCart(app::TDM& dm, QObject* parent);
    ~RequestCart() override;

    db::RequestBook& book() { return book_; }
    app::TDM& dataModule() const { return dm_; }

    std::optional<int> currentDraft() const { return draft_; }
    void setCurrentDraft(std::optional<int> id);
    // The current draft, made when there is none.
    int draft();
    // Adds one pack of the product to the current draft. Throws db::RequestError.
    db::Fixed4 add(int productId);
    // Re-reads the draft's quantities after the request window changed it.
    void refresh();

    // The cart of the main window the widget belongs to, or of the only one; null when none.
    static RequestCart* of(const QObject* widget);

signals:
    // The current draft or its quantities changed.
    void changed();

private:
    app::TDM& dm_;
    db::RequestBook book_;
    std::optional<int> draft_;
    std::map<int, db::Fixed4> quantities_;
};

} // namespace vendra::ui
