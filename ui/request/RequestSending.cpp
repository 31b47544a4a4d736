/*
 * Sends requests to the supplier and tells the user how each attempt ended. A request that fails
 * with an update error is marked as waiting, and offerWaitingRequests() later collects the waiting
 * ones and passes them through the same sendRequest().
 */
#include "ui/request/RequestSending.h"

#include "app/IniFile.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"
#include "ui/request/RequestCart.h"
#include "ui/support/FailureText.h"
#include "update/SupplierSite.h"
#include "update/UpdateError.h"

namespace vendra::ui {
update::SendOutcome sendRequest(RequestCart& cart, int requestId) {
    app::TDM& dm = cart.dataModule();
    update::SendOutcome outcome;
    try {
        update::RequestSender sender(update::SupplierSiteAddress());
        app::IniFile ini = dm.program().openConfiguration();
        // The proxy settings are read anew for each attempt, so a change to them counts from the
        // next one.
        sender.setProxy(update::ReadProxySettings(ini));
        outcome = update::submitRequest(cart.book(), requestId, dm.CustomerCode(), sender);
    } catch (const update::UpdateError& e) {
        outcome.failure = e.failure();
        // Only a request that can still be edited is put in the queue; another keeps the state it
        // has.
        if (cart.book().header(requestId).editable())
            cart.book().markToSend(requestId);
    }
    const QString title = text("Заявка № %1").arg(cart.book().header(requestId).number);
    if (outcome.delivered)
        vendra::userMessages().show(
            vendra::MessageKind::Information,
            text("%1 отправлена поставщику.\nНомер квитанции: %2").arg(title, outcome.receipt));
    else
        vendra::userMessages().show(vendra::MessageKind::Warning,
                                    text("%1 не отправлена: %2\nОна сохранена и будет предложена к "
                                         "отправке при следующем обновлении.")
                                        .arg(title, FailureReason(outcome.failure)));
    // A request that was sent may have been the cart's current draft; the refresh then moves the
    // cart to another draft.
    cart.refresh();
    return outcome;
}

void offerWaitingRequests(RequestCart& cart) {
    // The ids are gathered before the first sending, because sending changes the states they are
    // chosen by.
    std::vector<int> waiting;
    for (const db::RequestHeader& h : cart.book().requests(false)) {
        if (h.state == db::RequestState::ToSend)
            waiting.push_back(h.id);
    }
    if (waiting.empty() ||
        !vendra::userMessages().askYesNo(
            text("Есть неотправленные заявки: %1. Отправить их поставщику сейчас?")
                .arg(waiting.size())))
        return;
    // If 4, 7 and 9 wait and 7 fails, 9 is not tried and goes on waiting. This spares the user a
    // warning for each remaining request.
    for (const int id : waiting) {
        if (!sendRequest(cart, id).delivered)
            return; // the site is still out of reach
    }
}

} // namespace vendra::ui
