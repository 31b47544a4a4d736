#pragma once

#include "Fixed4.h"
#include "Prices.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vendra::db {

class CatalogueDb;

// A request that cannot be changed as asked: it is sent, it is gone, or the product is not in
// the catalogue. The text is for the user.
class RequestError : public std::runtime_error {
public:
    explicit RequestError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

enum class RequestState { Draft = 0, ToSend = 1, Sent = 2 };

struct RequestHeader {
    int id = 0;
    QString number;
    QDate date;
    Fixed4 rate;      // local currency per euro, fixed when the request was last priced
    Fixed4 total;     // SUM_REQUEST: the sum of the line totals
    Fixed4 totalEuro; // SUM_EURO: the sum of the lines' euro totals
    QString note;
    RequestState state = RequestState::Draft;
    QString receipt;
    QDateTime sentAt;
    int lineCount = 0;
    QString seat; // the user who made it (CURRENT_USER of its attachment)

    bool editable() const { return state != RequestState::Sent; }
};

struct RequestLine {
    int productId = 0;
    QString code; // NAME
    QString name; // FULLNAME
    QString unit;
    Fixed4 inPack; // 0 when the product has none
    Fixed4 quantity;
    Fixed4 price;                    // local currency, discount applied, in kopecks
    std::optional<Fixed4> priceEuro; // in cents; empty at a rate of 0
    Fixed4 discount;
    Fixed4 total;                // lineTotal(quantity, price)
    Fixed4 totalEuro;            // lineTotal(quantity, priceEuro); 0 without a euro price
    std::optional<Fixed4> stock; // the stock pane's total; empty without stock cards
    bool inCatalogue = true;     // false once a catalogue package removed the product
};

// A quantity made a whole number of packs.
struct PackFit {
    Fixed4 quantity;
    bool rounded = false; // the wanted quantity was not a multiple of the pack
};

// Rounds a positive quantity up to the next multiple of the pack size; a pack of 0 or less
// leaves it as it is. Throws RequestError for a quantity that is not positive.
PackFit fitToPack(Fixed4 wanted, Fixed4 pack);
// The money of a request is exact as it is printed: a line's price is rounded to kopecks (cents
// for the euro price) before anything is multiplied, a line's sum is that price times the
// quantity rounded to kopecks, and a total is the sum of the line sums. Rounding is half away
// from zero, as an invoice rounds.
inline constexpr int MoneyPlaces = 2;
// A price as a request line carries it: rounded to kopecks.
inline Fixed4 linePrice(Fixed4 price) {
    return price.rounded(MoneyPlaces);
}
// quantity x linePrice(price), rounded to kopecks; throws RequestError on overflow.
Fixed4 lineTotal(Fixed4 quantity, Fixed4 price);

// What a repeated request found changed since the sent one.
struct RepeatChange {
    int productId = 0;
    QString code;
    QString name;
    Fixed4 oldPrice;
    std::optional<Fixed4> newPrice; // empty: the product is no longer in the catalogue
};

struct RepeatResult {
    int requestId = 0;
    std::vector<RepeatChange> changes;
};

// The customer's requests: drafts with their lines, their totals, sending state and receipts.
// Reads through the database's read transaction; every change is one write of the database's
// owner, which changes the lines and the request's totals together or not at all.
class RequestBook {
public:
    // prices: the price settings of today (the current rate, discounts, discount view).
    RequestBook(CatalogueDb& database, std::function<PriceSettings()> prices);

    // A new empty draft at today's rate; its number is its id.
    int createDraft(const QDate& date);
    // This seat's drafts (also those waiting to be sent), or every seat's sent requests,
    // newest first. A draft is its seat's: another seat's changes to it are refused.
    std::vector<RequestHeader> requests(bool sent) const;
    // The newest draft, if any.
    std::optional<int> newestDraft() const;
    RequestHeader header(int requestId) const;
    // The login of the database's owner (the owner of the requests' table).
    QString databaseOwner() const;
    std::vector<RequestLine> lines(int requestId) const;
    // Requested quantity by product.
    std::map<int, Fixed4> quantities(int requestId) const;

    // Adds one pack of the product (1 without a pack size), or raises the quantity of its line
    // by one pack. The line takes the product's price at the request's rate. Returns the line's
    // quantity.
    Fixed4 addProduct(int requestId, int productId);
    // Adds each product with its wanted quantity, rounded up to whole packs, in one write: a
    // product already in the request has its line's quantity raised, a product that comes
    // twice is added twice. Returns each item's fit in order; throws RequestError and changes
    // nothing when one of them cannot be added.
    std::vector<PackFit> addQuantities(int requestId,
                                       const std::vector<std::pair<int, Fixed4>>& items);
    // Sets a line's quantity, rounded up to whole packs.
    PackFit setQuantity(int requestId, int productId, Fixed4 wanted);
    void removeLine(int requestId, int productId);
    void setNote(int requestId, const QString& note);
    void deleteDraft(int requestId);
    // Prices every line of a draft anew at today's prices and rate (a product that is gone
    // keeps its euro price). Does nothing to a sent request.
    void reprice(int requestId);

    // Writes a draft's totals anew from its lines when they differ from them (a draft stored
    // before prices were kept in kopecks); does nothing to a sent request. Whether it wrote.
    bool settleTotals(int requestId);

    void markToSend(int requestId);
    void markSent(int requestId, const QString& receipt, const QDateTime& at);

    // Copies a sent request into a new draft at today's prices; products that are gone are
    // left out and reported, like those whose price changed.
    RepeatResult repeat(int sentRequestId, const QDate& date);

private:
    CatalogueDb& database_;
    std::function<PriceSettings()> prices_;
};

} // namespace vendra::db
