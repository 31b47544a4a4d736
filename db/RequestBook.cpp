/*
 * Keeps customer requests and their lines in a Firebird database, from draft through sending to
 * repeating. A change runs inside database_.write: editableRate locks the request and refuses a
 * sent one, the lines are altered, and writeTotals then recomputes the stored sums from them.
 * Products are priced by priceProduct, for single additions, bulk additions and repricing alike,
 * and the money arithmetic goes through lineTotal so that stored and displayed sums agree. Reads
 * use the database's read transaction instead. Failures meant for the user leave as RequestError,
 * thrown out of the write.
 */
#include "RequestBook.h"

#include "CatalogueDb.h"
#include "Statement.h"

namespace vendra::db {
namespace {

// readHeader reads these columns by position, so a column added, removed or moved here must be
// matched there. The text ends in a space and has no where clause, because requests() and header()
// append their own.
const QString HeaderSelect =
    QStringLiteral("select r.id_request, r.number_request, r.date_request, r.rate, "
                   "r.sum_request, r.sum_euro, r.note, r.state, r.receipt, r.date_sent, "
                   "(select count(*) from request_lines l where l.id_request = r.id_request), "
                   "r.seat from requests r ");

RequestHeader readHeader(const Statement& s) {
    RequestHeader h;
    h.id = s.value(0).toInt();
    h.number = s.value(1).toString();
    h.date = s.value(2).toDate();
    h.rate = s.value(3).toFixed();
    h.total = s.value(4).toFixed();
    h.totalEuro = s.value(5).toFixed();
    h.note = s.value(6).toString();
    h.state = static_cast<RequestState>(s.value(7).toInt());
    h.receipt = s.value(8).toString();
    // A request that has not been sent has no timestamp here; sentAt then keeps its default, an
    // invalid QDateTime.
    const DbValue sent = s.value(9);
    if (sent.holds<QDateTime>())
        h.sentAt = std::get<QDateTime>(sent.storage());
    h.lineCount = s.value(10).toInt();
    h.seat = s.value(11).toString();
    return h;
}

// The product as a line takes it, priced with the given settings.
struct PricedProduct {
    // Stays false when readProduct gets no row; the remaining fields are then only defaults and
    // must not be used.
    bool found = false;
    QString name;
    QString code;
    Fixed4 inPack;
    ProductPrices prices;
    Fixed4 discount;
};

// The product's columns a line is priced from, named: both statements that price a line
// select them, and priceProduct() reads them by these names.
const QString ProductPriceColumns =
    QStringLiteral("p.name as product_code, p.fullname as product_name, p.price_retail as "
                   "product_price, p.flag_action as product_action, p.in_pack as product_pack, "
                   "g.discount as group_discount");

// Built from ProductPriceColumns, which must stay defined above it: constants of one source file
// are initialised in order of definition. The left join keeps a product without a group, whose
// group discount then comes back as null.
const QString ProductSelect =
    QStringLiteral("select ") + ProductPriceColumns +
    QStringLiteral(" from products p left join groups g on p.id_group = g.id_group "
                   "where p.id_product = ?");

// The current row holds ProductPriceColumns; the product's id is given.
PricedProduct priceProduct(const Statement& s, std::int64_t productId,
                           const PriceSettings& settings) {
    // Values are read by name because the callers' selects place these columns differently:
    // reprice() puts three others in front of them. The names are in upper case since Firebird
    // reports unquoted aliases that way.
    PricedProduct p;
    p.found = true;
    // The two columns cross over: products.name is the short code and products.fullname the name
    // shown to people. Lines store them the same way round.
    p.code = s.value(QStringLiteral("PRODUCT_CODE")).toString();
    p.name = s.value(QStringLiteral("PRODUCT_NAME")).toString();
    p.inPack = s.value(QStringLiteral("PRODUCT_PACK")).toFixed();
    const DbValue group = s.value(QStringLiteral("GROUP_DISCOUNT"));
    const DbValue action = s.value(QStringLiteral("PRODUCT_ACTION"));
    p.prices = computeProductPrices(productId, s.value(QStringLiteral("PRODUCT_PRICE")).toFixed(),
                                    group, action, settings);
    // A product with no applicable discount is recorded with a discount of 0, not an empty one.
    p.discount = appliedDiscount(group, action, settings).value_or(Fixed4{});
    // Past this check prices.local is known to be set, and the callers dereference it without
    // testing. The euro price has no such guarantee and stays optional.
    if (!p.prices.local)
        throw RequestError(QStringLiteral("Цена товара %1 не помещается в заявку.").arg(p.name));
    return p;
}

// Looks up and prices one product inside the caller's transaction. A missing product is reported
// through found, not by an exception, so the caller chooses the error.
PricedProduct readProduct(Transaction& t, int productId, const PriceSettings& settings) {
    Statement s(t, ProductSelect);
    s.setParams({productId});
    s.execute();
    if (!s.fetch())
        return {};
    return priceProduct(s, productId, settings);
}

// Turns an empty optional into a default DbValue for binding, which is how a missing euro price or
// discount reaches the statement.
DbValue optionalValue(const std::optional<Fixed4>& v) {
    return v ? DbValue(*v) : DbValue();
}

// The request's state and rate, read in the write; throws unless it may change.
Fixed4 editableRate(Transaction& t, int requestId) {
    // "with lock" holds the row until the transaction ends, so the request cannot be marked as
    // sent by another transaction between this check and the caller's changes. Callers that need
    // no rate still call this for the check and the lock.
    Statement s(t, QStringLiteral("select state, rate from requests where id_request = ? "
                                  "with lock"));
    s.setParams({requestId});
    s.execute();
    if (!s.fetch())
        throw RequestError(QStringLiteral("Заявка не найдена."));
    // Only Sent is refused. A request waiting to be sent can still be changed.
    if (s.value(0).toInt() == static_cast<int>(RequestState::Sent))
        throw RequestError(QStringLiteral("Заявка отправлена и не может быть изменена."));
    return s.value(1).toFixed();
}

void addToTotal(Fixed4& total, Fixed4 line) {
    // The builtin stores the wrapped sum even when it reports overflow, so after the throw the
    // total is meaningless and has to be dropped.
    if (__builtin_add_overflow(total.units, line.units, &total.units))
        throw RequestError(QStringLiteral("Сумма заявки слишком велика."));
}

// Writes the request's totals from its lines, in the same transaction as the lines.
void writeTotals(Transaction& t, int requestId) {
    // The sum is built here and not by SQL because each line is rounded before it is added. Two
    // lines of 1.5 at 0.33 give 0.50 + 0.50 = 1.00, while rounding the unrounded sum would give
    // 0.99. Reading through the caller's transaction includes its own line changes, so this has to
    // run after them.
    Statement lines(t, QStringLiteral("select quantity, price, price_euro from request_lines "
                                      "where id_request = ?"));
    lines.setParams({requestId});
    lines.execute();
    Fixed4 total;
    Fixed4 totalEuro;
    while (lines.fetch()) {
        const Fixed4 quantity = lines.value(0).toFixed();
        addToTotal(total, lineTotal(quantity, lines.value(1).toFixed()));
        // A line without a euro price adds nothing to the euro total. A request with no lines gets
        // 0 for both sums.
        if (!lines.value(2).isNull())
            addToTotal(totalEuro, lineTotal(quantity, lines.value(2).toFixed()));
    }
    lines.close();
    Statement update(t, QStringLiteral("update requests set sum_request = ?, sum_euro = ? "
                                       "where id_request = ?"));
    update.setParams({total, totalEuro, requestId});
    update.execute();
}

// Rounds the price inside the optional and passes an empty one through, so a missing euro price
// does not turn into 0.
std::optional<Fixed4> linePrice(const std::optional<Fixed4>& price) {
    return price ? std::optional(linePrice(*price)) : std::nullopt;
}

} // namespace

// Works on whole ten-thousandths, so fractional quantities and packs need no floating point.
// Wanted 7 with a pack of 5 is 70000 / 50000 = 1, plus 1 makes 2 packs, and the result is 10 with
// rounded set.
PackFit fitToPack(Fixed4 wanted, Fixed4 pack) {
    if (wanted.units <= 0)
        throw RequestError(QStringLiteral("Количество должно быть больше нуля."));
    // Exact multiples leave here, which is what makes the + 1 below a true rounding up. Testing
    // the pack first also keeps the remainder from dividing by zero.
    if (pack.units <= 0 || wanted.units % pack.units == 0)
        return {wanted, false};
    const std::int64_t packs = wanted.units / pack.units + 1;
    std::int64_t units = 0;
    // Rounding up can pass the 64-bit range even though the wanted quantity fitted, hence the
    // checked multiplication.
    if (__builtin_mul_overflow(packs, pack.units, &units))
        throw RequestError(QStringLiteral("Количество слишком велико."));
    return {Fixed4::fromUnits(units), true};
}

Fixed4 lineTotal(Fixed4 quantity, Fixed4 price) {
    // The quantity in ten-thousandths times the price in kopecks: exact, in ten-thousandths
    // of a kopeck, then rounded half away from zero to the kopeck.
    constexpr __int128 toKopecks = Fixed4::Scale / 100;
    // Rounding the price first makes the division by toKopecks exact. For 1.5 at 0.33 this is
    // 15000 * 33 = 495000. The product of two 64-bit values can exceed 64 bits, so it is kept in
    // 128.
    const __int128 product =
        static_cast<__int128>(quantity.units) * (linePrice(price).units / toKopecks);
    constexpr __int128 step = Fixed4::Scale;
    __int128 kopecks = product / step;
    // Division truncates toward zero and the remainder takes the product's sign, so both signs are
    // tested and the correction moves away from zero. With 495000 the quotient is 49 and the rest
    // 5000, exactly half, which gives 50 kopecks.
    const __int128 rest = product % step;
    if (rest * 2 >= step || rest * 2 <= -step)
        kopecks += product < 0 ? -1 : 1;
    // Back from kopecks to ten-thousandths: 50 becomes 5000, that is 0.50. The range is checked
    // before the cast, which would otherwise lose the high bits.
    const __int128 units = kopecks * toKopecks;
    if (units > INT64_MAX || units < INT64_MIN)
        throw RequestError(QStringLiteral("Сумма строки заявки слишком велика."));
    return Fixed4::fromUnits(static_cast<std::int64_t>(units));
}

RequestBook::RequestBook(CatalogueDb& database, std::function<PriceSettings()> prices)
    : database_(database), prices_(std::move(prices)) {}

// Takes the id from the generator first because the same value is also stored as the request's
// number. Firebird generators are not rolled back with a transaction, so an abandoned draft leaves
// a gap in the numbers.
int RequestBook::createDraft(const QDate& date) {
    int id = 0;
    database_.write([&](WriteWork& work) {
        Statement next(work.transaction(),
                       QStringLiteral("select next value for gen_requests from rdb$database"));
        next.execute();
        next.fetch();
        id = next.value(0).toInt();
        next.close();
        Statement insert(work.transaction(),
                         QStringLiteral("insert into requests (id_request, number_request, "
                                        "date_request, sum_request, sum_euro, rate, state) "
                                        "values (?, ?, ?, 0, 0, ?, 0)"));
        // The rate is stored with the request; addProduct and addQuantities price by this stored
        // rate until reprice() replaces it.
        insert.setParams({id, QString::number(id), date, prices_().rate});
        insert.execute();
    });
    return id;
}

// The unsent list covers both Draft and ToSend and is limited to the user of this connection,
// while the sent list has no such filter. newestDraft() relies on the descending id order.
std::vector<RequestHeader> RequestBook::requests(bool sent) const {
    Statement s(database_.readTransaction(), HeaderSelect +
                                                 (sent ? QStringLiteral("where r.state = 2 ")
                                                       : QStringLiteral("where r.state <> 2 and "
                                                                        "r.seat = current_user ")) +
                                                 QStringLiteral("order by r.id_request desc"));
    s.execute();
    std::vector<RequestHeader> result;
    while (s.fetch())
        result.push_back(readHeader(s));
    return result;
}

// May return a request already marked to be sent, since requests(false) includes those.
std::optional<int> RequestBook::newestDraft() const {
    const std::vector<RequestHeader> drafts = requests(false);
    if (drafts.empty())
        return std::nullopt;
    return drafts.front().id;
}

QString RequestBook::databaseOwner() const {
    // Firebird pads names in its system tables with blanks, hence the trim, and keeps unquoted
    // table names in upper case. Without a matching row the result is a null QString.
    Statement s(database_.readTransaction(),
                QStringLiteral("select trim(rdb$owner_name) from rdb$relations "
                               "where rdb$relation_name = 'REQUESTS'"));
    s.execute();
    return s.fetch() ? s.value(0).toString() : QString();
}

RequestHeader RequestBook::header(int requestId) const {
    Statement s(database_.readTransaction(),
                HeaderSelect + QStringLiteral("where r.id_request = ?"));
    s.setParams({requestId});
    s.execute();
    if (!s.fetch())
        throw RequestError(QStringLiteral("Заявка не найдена."));
    return readHeader(s);
}

// A sent request shows the code, name and unit stored in its lines, so later catalogue changes do
// not alter it. A draft shows the catalogue's current ones and falls back to the stored code and
// name when the product is gone. An unknown request gives an empty list, whereas header() throws.
std::vector<RequestLine> RequestBook::lines(int requestId) const {
    Statement s(database_.readTransaction(),
                QStringLiteral(
                    "select l.id_product, iif(r.state = 2, l.name, coalesce(p.name, l.name)), "
                    "iif(r.state = 2, l.fullname, coalesce(p.fullname, l.fullname)), "
                    "iif(r.state = 2, coalesce(l.unit, u.name), u.name), p.in_pack, l.quantity, "
                    "l.price, l.price_euro, l.discount, p.id_product, "
                    "(select sum(c.rest) from product_cards c where c.id_product = l.id_product) "
                    "from request_lines l join requests r on r.id_request = l.id_request "
                    "left join products p on p.id_product = l.id_product "
                    "left join units u on u.id_unit = p.id_unit "
                    "where l.id_request = ? order by l.line_no"));
    s.setParams({requestId});
    s.execute();
    std::vector<RequestLine> result;
    while (s.fetch()) {
        RequestLine line;
        line.productId = s.value(0).toInt();
        line.code = s.value(1).toString();
        line.name = s.value(2).toString();
        line.unit = s.value(3).toString();
        line.inPack = s.value(4).toFixed();
        line.quantity = s.value(5).toFixed();
        // Drafts priced before prices were kept in kopecks show them as they now count.
        line.price = linePrice(s.value(6).toFixed());
        if (!s.value(7).isNull())
            line.priceEuro = linePrice(s.value(7).toFixed());
        line.discount = s.value(8).toFixed();
        // Column 9 is the id from the joined products table; null means the left join found no
        // product.
        line.inCatalogue = !s.value(9).isNull();
        if (!s.value(10).isNull())
            line.stock = s.value(10).toFixed();
        // Totals are computed on each read and not stored per line. They use the same lineTotal as
        // writeTotals, which lets settleTotals compare the two.
        line.total = lineTotal(line.quantity, line.price);
        if (line.priceEuro)
            line.totalEuro = lineTotal(line.quantity, *line.priceEuro);
        result.push_back(std::move(line));
    }
    return result;
}

std::map<int, Fixed4> RequestBook::quantities(int requestId) const {
    Statement s(
        database_.readTransaction(),
        QStringLiteral("select id_product, quantity from request_lines where id_request = ?"));
    s.setParams({requestId});
    s.execute();
    std::map<int, Fixed4> result;
    while (s.fetch())
        result[s.value(0).toInt()] = s.value(1).toFixed();
    return result;
}

Fixed4 RequestBook::addProduct(int requestId, int productId) {
    Fixed4 quantity;
    database_.write([&](WriteWork& work) {
        Transaction& t = work.transaction();
        PriceSettings settings = prices_();
        // Today's discounts are combined with the request's own rate, so that a line added later
        // is priced at the same rate as the lines already there.
        settings.rate = editableRate(t, requestId);
        const PricedProduct product = readProduct(t, productId, settings);
        if (!product.found)
            throw RequestError(QStringLiteral("Товара нет в каталоге."));
        // Products without a pack size are added one unit at a time.
        const Fixed4 pack = product.inPack.units > 0 ? product.inPack : Fixed4::fromInt(1);

        Statement existing(t, QStringLiteral("select quantity from request_lines "
                                             "where id_request = ? and id_product = ?"));
        existing.setParams({requestId, productId});
        existing.execute();
        if (existing.fetch()) {
            // Only the quantity grows; the line keeps the price it was given earlier. The sum is
            // not rounded to packs again: 3 on the line and a pack of 12 give 15.
            if (__builtin_add_overflow(existing.value(0).toFixed().units, pack.units,
                                       &quantity.units))
                throw RequestError(QStringLiteral("Количество слишком велико."));
            existing.close();
            Statement update(t, QStringLiteral("update request_lines set quantity = ? "
                                               "where id_request = ? and id_product = ?"));
            update.setParams({quantity, requestId, productId});
            update.execute();
        } else {
            existing.close();
            quantity = pack;
            // The aggregate returns one row even when the request has no lines, so the first line
            // gets number 1 and later ones the highest number plus 1.
            Statement insert(
                t,
                QStringLiteral("insert into request_lines (id_request, id_product, line_no, name, "
                               "fullname, quantity, price, price_euro, discount) select ?, ?, "
                               "coalesce(max(line_no), 0) + 1, ?, ?, ?, ?, ?, ? from request_lines "
                               "where id_request = ?"));
            // The request id is bound twice: first as the new line's value, last as the filter for
            // the highest line number.
            insert.setParams({requestId, productId, product.code, product.name, quantity,
                              linePrice(*product.prices.local),
                              optionalValue(linePrice(product.prices.euro)), product.discount,
                              requestId});
            insert.execute();
        }
        writeTotals(t, requestId);
    });
    return quantity;
}

std::vector<PackFit> RequestBook::addQuantities(int requestId,
                                                const std::vector<std::pair<int, Fixed4>>& items) {
    std::vector<PackFit> fits;
    database_.write([&](WriteWork& work) {
        // The list lives outside the lambda, so it is emptied at the start of a run; otherwise
        // results of an earlier run would stay in front.
        fits.clear();
        Transaction& t = work.transaction();
        PriceSettings settings = prices_();
        settings.rate = editableRate(t, requestId);
        // Holds the request's quantities as they stand during the loop, not just at its start. A
        // product listed twice is therefore inserted the first time and found here the second.
        // With a pack of 4, items of 5 and 3 become 8 and 4: an insert of 8, then an update to 12.
        std::map<int, Fixed4> quantities;
        {
            Statement existing(t, QStringLiteral("select id_product, quantity from request_lines "
                                                 "where id_request = ?"));
            existing.setParams({requestId});
            existing.execute();
            while (existing.fetch())
                quantities[existing.value(0).toInt()] = existing.value(1).toFixed();
        }
        // Counted on in memory from the highest stored number, so the loop needs no query per
        // inserted line.
        int lineNo = 0;
        {
            Statement last(t, QStringLiteral("select coalesce(max(line_no), 0) from request_lines "
                                             "where id_request = ?"));
            last.setParams({requestId});
            last.execute();
            if (last.fetch())
                lineNo = last.value(0).toInt();
        }
        // The three statements are created once and executed anew for each item with fresh
        // parameters.
        Statement product(t, ProductSelect);
        Statement update(t, QStringLiteral("update request_lines set quantity = ? "
                                           "where id_request = ? and id_product = ?"));
        Statement insert(
            t, QStringLiteral("insert into request_lines (id_request, id_product, line_no, name, "
                              "fullname, quantity, price, price_euro, discount) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const auto& [productId, wanted] : items) {
            product.setParams({productId});
            product.execute();
            if (!product.fetch())
                throw RequestError(QStringLiteral("Товара нет в каталоге."));
            const PricedProduct p = priceProduct(product, productId, settings);
            // The row's values have been copied into p, so the cursor can be closed before the
            // next item executes the statement again.
            product.close();
            const PackFit fit = fitToPack(wanted, p.inPack);
            fits.push_back(fit);
            const auto it = quantities.find(productId);
            if (it != quantities.end()) {
                if (__builtin_add_overflow(it->second.units, fit.quantity.units, &it->second.units))
                    throw RequestError(QStringLiteral("Количество слишком велико."));
                update.setParams({it->second, requestId, productId});
                update.execute();
            } else {
                quantities[productId] = fit.quantity;
                insert.setParams({requestId, productId, ++lineNo, p.code, p.name, fit.quantity,
                                  linePrice(*p.prices.local),
                                  optionalValue(linePrice(p.prices.euro)), p.discount});
                insert.execute();
            }
        }
        writeTotals(t, requestId);
    });
    return fits;
}

PackFit RequestBook::setQuantity(int requestId, int productId, Fixed4 wanted) {
    PackFit fit;
    database_.write([&](WriteWork& work) {
        Transaction& t = work.transaction();
        // The rate is not needed, because changing a quantity leaves the line's price alone.
        editableRate(t, requestId);
        // Starting from request_lines with a left join keeps the row when the product has left the
        // catalogue, so getting no row means that the request has no such line.
        Statement pack(t, QStringLiteral("select p.in_pack from request_lines l left join "
                                         "products p on p.id_product = l.id_product "
                                         "where l.id_request = ? and l.id_product = ?"));
        pack.setParams({requestId, productId});
        pack.execute();
        if (!pack.fetch())
            throw RequestError(QStringLiteral("Строки нет в заявке."));
        fit = fitToPack(wanted, pack.value(0).toFixed());
        pack.close();
        Statement update(t, QStringLiteral("update request_lines set quantity = ? "
                                           "where id_request = ? and id_product = ?"));
        update.setParams({fit.quantity, requestId, productId});
        update.execute();
        writeTotals(t, requestId);
    });
    return fit;
}

void RequestBook::removeLine(int requestId, int productId) {
    database_.write([&](WriteWork& work) {
        Transaction& t = work.transaction();
        editableRate(t, requestId);
        // Removing a product that has no line deletes nothing and raises no error. The remaining
        // lines keep their numbers, so gaps may appear.
        Statement remove(t, QStringLiteral("delete from request_lines "
                                           "where id_request = ? and id_product = ?"));
        remove.setParams({requestId, productId});
        remove.execute();
        writeTotals(t, requestId);
    });
}

void RequestBook::setNote(int requestId, const QString& note) {
    database_.write([&](WriteWork& work) {
        editableRate(work.transaction(), requestId);
        Statement update(work.transaction(),
                         QStringLiteral("update requests set note = ? where id_request = ?"));
        // Longer notes are cut to 150 characters without an error. The totals are untouched since
        // no line changes.
        update.setParams({note.left(150), requestId});
        update.execute();
    });
}

void RequestBook::deleteDraft(int requestId) {
    database_.write([&](WriteWork& work) {
        // Refuses a sent or missing request; one waiting to be sent can be deleted like a draft.
        editableRate(work.transaction(), requestId);
        Statement remove(work.transaction(),
                         QStringLiteral("delete from requests where id_request = ?"));
        remove.setParams({requestId});
        remove.execute();
    });
}

void RequestBook::reprice(int requestId) {
    // A sent request is left alone quietly, but a missing one makes header() throw. The state is
    // tested again under the lock below, and a request sent in between then raises an error
    // instead.
    if (!header(requestId).editable())
        return;
    database_.write([&](WriteWork& work) {
        Transaction& t = work.transaction();
        editableRate(t, requestId);
        // Unlike the additions, this keeps the current rate from the settings instead of the
        // request's stored one.
        const PriceSettings settings = prices_();
        Statement read(t, QStringLiteral("select l.id_product, l.price_euro, p.id_product as "
                                         "catalogue_product, ") +
                              ProductPriceColumns +
                              QStringLiteral(" from request_lines l "
                                             "left join products p on p.id_product = l.id_product "
                                             "left join groups g on p.id_group = g.id_group "
                                             "where l.id_request = ?"));
        read.setParams({requestId});
        read.execute();
        struct Priced {
            int productId;
            Fixed4 price;
            std::optional<Fixed4> euro;
            std::optional<Fixed4> discount; // empty: keep the line's
        };
        // All new prices are collected before the first update, so the cursor over request_lines
        // is closed by the time those rows are changed.
        std::vector<Priced> priced;
        while (read.fetch()) {
            const int productId = read.value(QStringLiteral("ID_PRODUCT")).toInt();
            if (read.value(QStringLiteral("CATALOGUE_PRODUCT")).isNull()) {
                // Gone from the catalogue: its euro price at today's rate.
                const Fixed4 euro = linePrice(read.value(QStringLiteral("PRICE_EURO")).toFixed());
                // lineTotal serves as a rounded multiplication here, with the rate in the place of
                // the quantity: a rate of 90.5 and a euro price of 2.35 give 212.675, stored as
                // 212.68.
                priced.push_back({productId, lineTotal(settings.rate, euro),
                                  settings.rate.units > 0 ? std::optional(euro) : std::nullopt,
                                  std::nullopt});
                continue;
            }
            const PricedProduct p = priceProduct(read, productId, settings);
            priced.push_back(
                {productId, linePrice(*p.prices.local), linePrice(p.prices.euro), p.discount});
        }
        read.close();
        Statement update(t, QStringLiteral("update request_lines set price = ?, price_euro = ?, "
                                           "discount = coalesce(?, discount) "
                                           "where id_request = ? and id_product = ?"));
        // An empty discount is bound as null, and the coalesce in the statement then keeps the one
        // on the line.
        for (const Priced& p : priced) {
            update.setParams({p.price, optionalValue(p.euro), optionalValue(p.discount), requestId,
                              p.productId});
            update.execute();
        }
        // The new rate is stored along with the new prices, so products added afterwards are
        // priced at the rate these lines now use.
        Statement rate(t, QStringLiteral("update requests set rate = ? where id_request = ?"));
        rate.setParams({settings.rate, requestId});
        rate.execute();
        writeTotals(t, requestId);
    });
}

bool RequestBook::settleTotals(int requestId) {
    const RequestHeader h = header(requestId);
    if (!h.editable())
        return false;
    Fixed4 total;
    Fixed4 totalEuro;
    // Repeats the arithmetic of writeTotals on the lines as read. lineTotal rounds the price
    // itself, so a stored price of 0.335 counts as 0.34 in both places.
    for (const RequestLine& line : lines(requestId)) {
        addToTotal(total, line.total);
        addToTotal(totalEuro, line.totalEuro);
    }
    // When the sums already agree no write is started. Otherwise only the request's totals are
    // rewritten; the stored line prices stay as they are.
    if (total == h.total && totalEuro == h.totalEuro)
        return false;
    database_.write([&](WriteWork& work) {
        editableRate(work.transaction(), requestId);
        writeTotals(work.transaction(), requestId);
    });
    return true;
}

// Records only that the request waits to be sent. It stays editable, and markSent() does not
// require this step to have happened.
void RequestBook::markToSend(int requestId) {
    database_.write([&](WriteWork& work) {
        editableRate(work.transaction(), requestId);
        Statement update(work.transaction(),
                         QStringLiteral("update requests set state = 1 where id_request = ?"));
        update.setParams({requestId});
        update.execute();
    });
}

void RequestBook::markSent(int requestId, const QString& receipt, const QDateTime& at) {
    database_.write([&](WriteWork& work) {
        // Also refuses a request that is already sent, so the first receipt and sending time are
        // not overwritten.
        editableRate(work.transaction(), requestId);
        // The lines keep what the request file named: the catalogue's code, name and unit now.
        Statement freeze(
            work.transaction(),
            QStringLiteral("update request_lines l set "
                           "name = coalesce((select p.name from products p "
                           "where p.id_product = l.id_product), l.name), "
                           "fullname = coalesce((select p.fullname from products p "
                           "where p.id_product = l.id_product), l.fullname), "
                           "unit = coalesce((select u.name from products p join units u "
                           "on u.id_unit = p.id_unit where p.id_product = l.id_product), '') "
                           "where l.id_request = ?"));
        // Freezing the lines and setting the state belong in one write: once the state is 2,
        // lines() shows the stored texts. A product gone from the catalogue keeps the code and
        // name its line already had.
        freeze.setParams({requestId});
        freeze.execute();
        Statement update(work.transaction(),
                         QStringLiteral("update requests set state = 2, receipt = ?, "
                                        "date_sent = ? where id_request = ?"));
        update.setParams({receipt.left(30), at, requestId});
        update.execute();
    });
}

RepeatResult RequestBook::repeat(int sentRequestId, const QDate& date) {
    // Read before the write begins; the old quantities drive the copy, and the old prices are
    // compared with the new ones at the end.
    const std::vector<RequestLine> old = lines(sentRequestId);
    RepeatResult result;
    database_.write([&](WriteWork&) {
        result.requestId = createDraft(date);
        for (const RequestLine& line : old) {
            if (!line.inCatalogue) {
                // The empty last field, newPrice, tells the caller that the product was left out.
                result.changes.push_back({line.productId, line.code, line.name, line.price, {}});
                continue;
            }
            // The order matters: addProduct creates the line with today's price and one pack, and
            // setQuantity, which needs an existing line, replaces that quantity. An old quantity
            // of 10 becomes 12 if the pack is now 4.
            addProduct(result.requestId, line.productId);
            setQuantity(result.requestId, line.productId, line.quantity);
        }
    });
    // Reads the finished draft to compare prices as they were stored. Products left out have no
    // line in it, so they are not reported a second time.
    for (const RequestLine& line : lines(result.requestId)) {
        const auto was = std::find_if(old.begin(), old.end(), [&](const RequestLine& o) {
            return o.productId == line.productId;
        });
        // lines() returns both prices rounded to kopecks, so an old stored price of 10.004 does
        // not count as different from 10.00.
        if (was != old.end() && was->price != line.price)
            result.changes.push_back(
                {line.productId, line.code, line.name, was->price, line.price});
    }
    return result;
}

} // namespace vendra::db
