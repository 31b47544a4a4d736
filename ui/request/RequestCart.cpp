/*
 * Keeps one draft request current and tells the data module how much of a product it holds.
 * Changes go through refresh(), which checks that the draft can still be edited, re-reads its
 * quantities into a map and emits changed(). The data module's callback answers from that map, so
 * the lookup itself asks nothing of the database.
 */
#include "ui/request/RequestCart.h"

#include <QApplication>
#include <QDate>
#include <QWidget>

namespace vendra::ui {

RequestCart::RequestCart(app::TDM& dm, QObject* parent)
    : QObject(parent), dm_(dm), book_(dm.database(), [&dm] { return dm.priceSettings(); }) {
    setObjectName(QStringLiteral("requestCart"));
    draft_ = book_.newestDraft();
    dm_.setRequestedQuantity([this](int productId) {
        const auto it = quantities_.find(productId);
        return it == quantities_.end() ? db::DbValue() : db::DbValue(it->second);
    });
    refresh();
}

RequestCart::~RequestCart() {
    // The callback captures this, so it must be taken back before the cart is gone.
    dm_.setRequestedQuantity({});
}

// An id that is deleted or no longer editable does not stay: refresh() puts the newest draft in
// its place.
void RequestCart::setCurrentDraft(std::optional<int> id) {
    draft_ = id;
    refresh();
}

int RequestCart::draft() {
    if (!draft_)
        setCurrentDraft(book_.createDraft(QDate::currentDate()));
    return *draft_;
}

db::Fixed4 RequestCart::add(int productId) {
    const db::Fixed4 quantity = book_.addProduct(draft(), productId);
    refresh();
    return quantity;
}

void RequestCart::refresh() {
    if (draft_) {
        try {
            if (!book_.header(*draft_).editable())
                draft_ = book_.newestDraft();
        } catch (const db::RequestError&) { // deleted
            draft_ = book_.newestDraft();
        }
    }
    quantities_ = draft_ ? book_.quantities(*draft_) : std::map<int, db::Fixed4>{};
    emit changed();
}

RequestCart* RequestCart::of(const QObject* widget) {
    // A dialog opened over the main window reaches the cart too, through its parent.
    for (const QObject* o = widget; o; o = o->parent()) {
        if (auto* cart = o->findChild<RequestCart*>(QStringLiteral("requestCart"),
                                                    Qt::FindDirectChildrenOnly))
            return cart;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* cart = top->findChild<RequestCart*>(QStringLiteral("requestCart"),
                                                      Qt::FindDirectChildrenOnly))
            return cart;
    }
    return nullptr;
}

} // namespace vendra::ui
