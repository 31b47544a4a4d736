#pragma once

#include "update/RequestSend.h"

class QWidget;

namespace vendra::ui {

class RequestCart;

// Sends a draft to the supplier's site with the program's settings (site, proxy, customer
// number) and tells the user the receipt, or that the draft waits to be sent.
update::SendOutcome sendRequest(RequestCart& cart, int requestId);

// The drafts that a failed sending left waiting: asks whether to send them now and sends
// them. Runs after an update.
void offerWaitingRequests(RequestCart& cart);

} // namespace vendra::ui
