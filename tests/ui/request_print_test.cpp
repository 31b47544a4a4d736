// The printed request read back with pdftotext: whole codes, names, numbers and words, titles
// on every page, lines that add up, and a file that is only ever made new.
#include "db/DisplayFormat.h"
#include "output/AmountInWords.h"
#include "output/RequestPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra;

namespace {

// The text must be a valid number: the parsed result is dereferenced without a check.
db::Fixed4 fx(const QString& text) {
    return *db::Fixed4::parse(text);
}

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// pdftotext in the order the page was drawn.
QString pdfText(const QString& path) {
    QProcess pdftotext;
    // The "-raw" option keeps the order in which the text was drawn instead of rebuilding a
    // layout, and "-" sends it to standard output.
    pdftotext.start("pdftotext", {"-raw", path, "-"});
    // A tool that is missing, fails or takes over 30 seconds gives an empty string, so tests that
    // search long texts assert first that something was read.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Text without any blank or line break: what a wrapped cell still holds whole.
QString joined(QString text) {
    // Thousands separators, page breaks, line breaks and blanks all go, so a title printed on two
    // lines and "Цена, евро" both become "Цена,евро". The expected text must pass through here
    // too, or its own blanks would prevent a match.
    text.remove(QChar(db::ThousandsSeparator));
    text.remove(QChar(u'\f'));
    text.remove(QChar(u'\n'));
    text.remove(QChar(u' '));
    return text;
}

db::RequestLine line(const QString& code, const QString& name, const char* quantity,
                     const char* price, const char* euro) {
    db::RequestLine l;
    l.code = code;
    l.name = name;
    l.unit = u("шт");
    l.quantity = fx(quantity);
    // The totals below are computed from the price as linePrice returns it, not from the raw text,
    // so a line multiplies out from the figures it carries.
    l.price = db::linePrice(fx(price));
    // The euro price is optional in a line. It is filled in for every line made here, which is why
    // the tests dereference it freely.
    l.priceEuro = db::linePrice(fx(euro));
    l.total = db::lineTotal(l.quantity, l.price);
    l.totalEuro = db::lineTotal(l.quantity, *l.priceEuro);
    return l;
}

output::RequestDocument document(std::vector<db::RequestLine> lines) {
    output::RequestDocument d;
    d.supplier = u("ООО Поставщик");
    d.customer = u("ЧП Покупатель");
    d.customerCode = "4711";
    d.header.id = 12;
    d.header.number = "12";
    d.header.date = QDate(2026, 3, 2);
    d.header.rate = fx("45.5");
    // The header totals are sums of whole units, so no rounding creeps in however many lines there
    // are. The loop must run before the lines are moved into the document.
    for (const db::RequestLine& l : lines) {
        d.header.total.units += l.total.units;
        d.header.totalEuro.units += l.totalEuro.units;
    }
    d.lines = std::move(lines);
    return d;
}

QString money(db::Fixed4 v) {
    return db::formatFixed(v, output::RequestMoneyMask);
}

TEST(RequestPrint, LongCodesNamesAndLargeSumsArePrintedWhole) {
    const QString longName = u("Трубка топливная высокого давления форсунки третьего цилиндра "
                               "двигателя с уплотнительными кольцами и хомутами в сборе");
    // Each line strains the layout differently: a name that must wrap over several lines, a code
    // without any blank to break at, and amounts near zero. 283 pieces at about 9.19 million come
    // to some 2.6 billion, more than a signed 32-bit integer holds.
    const std::vector<db::RequestLine> lines = {
        line(u("ДВС-КАМАЗ-740.1000400-10"), longName, "283", "9193845.6749", "202062.54"),
        line(u("ВЕРЫНКАЧАЮЩИЙНАСОСБЕЗПРОБЕЛОВ123"), u("Насос"), "1", "28000000.005", "615384.62"),
        line("A", u("Шайба"), "2.5", "0.005", "0.0001"),
    };
    output::RequestDocument d = document(lines);
    // The note is long as well, so it has to wrap and still be found whole.
    d.header.note = u("Доставить до пятницы, въезд со двора, позвонить заранее по номеру на "
                      "воротах склада; при отсутствии кладовщика оставить у охраны.");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("request.pdf");
    output::writeRequestPdf(d, pdf);
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    // This character is the ellipsis, the usual mark of text shortened to fit its cell.
    EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString(); // nothing is cut
    const QString all = joined(text);
    QStringList expected = {output::requestTitle(d.header),
                            u("Поставщик: ООО Поставщик"),
                            u("Заказчик: ЧП Покупатель (клиент № 4711)"),
                            u("Курс евро: 45.50"),
                            u("Итого: ") + money(d.header.total) + u(" грн."),
                            u("Итого в евро: ") + money(d.header.totalEuro),
                            u("Сумма прописью: ") +
                                output::AmountInWordsRus(d.header.total.toDouble()),
                            d.header.note};
    for (const db::RequestLine& l : lines)
        expected << l.code << l.name << money(l.price) << money(*l.priceEuro) << money(l.total);
    for (const QString& e : expected)
        EXPECT_TRUE(all.contains(joined(e))) << e.toStdString() << "\n" << text.toStdString();
    // The words of a total of over two billion keep their kopecks.
    EXPECT_TRUE(d.header.total > fx("2000000000"));
    EXPECT_TRUE(output::AmountInWordsRus(d.header.total.toDouble()).endsWith(u(" коп.")));
    // With blanks removed, the end of the sum in words must run straight into the note's label, so
    // neither has lost its edge and nothing is printed between them.
    EXPECT_TRUE(all.contains(joined(u("коп.Примечание:")))) << text.toStdString();
}

// A column as narrow as its title's widest word keeps that word whole: short euro prices leave
// "Цена, евро" on two lines, never its comma on a line of its own.
TEST(RequestPrint, TitlesBreakOnlyBetweenWords) {
    // The length of the euro price influences how wide its column becomes, so short and longer
    // prices are tried.
    for (const char* euro : {"20.65", "0.05", "1234.56"}) {
        SCOPED_TRACE(euro);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("request.pdf");
        output::writeRequestPdf(document({line("BR-1", u("Кожух"), "2", "851.86", euro)}), pdf);
        // Splitting at blanks keeps each printed piece separate: a title broken inside a word
        // would give two fragments and miss the list. Joining the text, as the other tests do,
        // would hide such a break.
        const QStringList words = pdfText(pdf).split(QRegularExpression("\\s+"));
        for (const char* word :
             {"№", "Код", "Наименование", "Ед.", "Кол-во", "Цена,", "евро", "Сумма"})
            EXPECT_TRUE(words.contains(u(word))) << word << "\n" << words.join(u' ').toStdString();
    }
}

// 300 lines of awkward prices: every page starts with the whole titles, and every printed line
// and the printed total add up.
TEST(RequestPrint, EveryPageHasTheTitlesAndThePrintedLinesAddUp) {
    std::vector<db::RequestLine> lines;
    const char* const prices[] = {"428.1125", "3937.735", "1168.285", "656.105", "0.005",
                                  "9193.845", "17.995",   "250.0049", "1.3333",  "99.9951"};
    const char* const quantities[] = {"4",  "2",        "1",   "3",    "7",
                                      "13", "333.3333", "0.5", "0.75", "12.125"};
    for (int i = 0; i < 300; ++i) {
        // The price changes with every line and the quantity with every tenth, so 100 lines pair
        // each price with each quantity, and 300 do so three times. For i = 57 the line is K058
        // with quantity 13, price 250.0049 and the euro price three places further on, 428.1125.
        lines.push_back(line(QString("K%1").arg(i + 1, 3, 10, QChar('0')),
                             QString("N%1").arg(i + 1, 3, 10, QChar('0')),
                             quantities[(i / 10) % 10], prices[i % 10], prices[(i + 3) % 10]));
    }
    const output::RequestDocument d = document(lines);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("request.pdf");
    output::writeRequestPdf(d, pdf);
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());

    // pdftotext ends a page with a form feed, so each piece is one page.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    // Enough pages are required for the repeated titles to be put to the test.
    ASSERT_GE(pages.size(), 5);
    for (const QString& page : pages) {
        if (joined(page).isEmpty())
            continue;
        // Both sides are joined because a title may be wrapped in its cell.
        for (const char* title : {"Код", "Наименование", "Кол-во", "Цена, евро", "Сумма"})
            EXPECT_TRUE(joined(page).contains(joined(u(title)))) << title;
    }

    // Each line prints as one row of whole numbers; read back as printed, they add up.
    QString plain = text;
    // The separator becomes an ordinary blank here and in shown() below, so printed and expected
    // rows can be compared as plain text.
    plain.replace(QChar(db::ThousandsSeparator), u' ');
    const QStringList rows = plain.split(u'\n');
    // Takes the grouping out again, so "9 193.85" is read as 9193.85.
    auto read = [](QString printed) {
        printed.remove(u' ');
        return fx(printed);
    };
    auto shown = [](db::Fixed4 v, const QString& mask) {
        return db::formatFixed(v, mask).replace(QChar(db::ThousandsSeparator), u' ');
    };
    // These sums are built from the figures as read back from the print, so the printed totals are
    // checked against what a reader adding up the paper would get.
    db::Fixed4 sum;
    db::Fixed4 sumEuro;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const db::RequestLine& l = d.lines[i];
        const QString quantity = shown(l.quantity, output::RequestQuantityMask);
        const QString price = shown(l.price, output::RequestMoneyMask);
        const QString euro = shown(*l.priceEuro, output::RequestMoneyMask);
        const QString total = shown(l.total, output::RequestMoneyMask);
        // The first arg() fills %1 with the line number; the second fills %2 to %8 in a single
        // pass, so a percent sign inside a name could not be taken for a placeholder.
        const QString row = QString("%1 %2 %3 %4 %5 %6 %7 %8")
                                .arg(i + 1)
                                .arg(l.code, l.name, l.unit, quantity, price, euro, total);
        // The list is searched for a whole entry, so the row must stand on one line with nothing
        // before or after it.
        EXPECT_TRUE(rows.contains(row)) << row.toStdString();
        // This holds only if the quantity is printed with all its decimals: 333.3333 shortened to
        // 333.33 would already lose about 1.41 at a price of 428.11.
        EXPECT_EQ(db::lineTotal(read(quantity), read(price)), read(total)) << row.toStdString();
        sum.units += read(total).units;
        // The row has no euro total, so it is worked out from the printed quantity and euro price.
        sumEuro.units += db::lineTotal(read(quantity), read(euro)).units;
    }
    EXPECT_TRUE(rows.contains(u("Итого: ") + shown(sum, output::RequestMoneyMask) + u(" грн.")));
    EXPECT_TRUE(rows.contains(u("Итого в евро: ") + shown(sumEuro, output::RequestMoneyMask)));
}

TEST(RequestPrint, PartiesLeaveNoEmptyNameOrDoubleBlank) {
    const struct {
        const char* customer;
        const char* code;
        const char* line;
    } cases[] = {
        {"ЧП Покупатель", "4711", "Заказчик: ЧП Покупатель (клиент № 4711)"},
        {"", "4711", "Заказчик: клиент № 4711"},
        {"  ", " 4711 ", "Заказчик: клиент № 4711"},
        {"ЧП Покупатель", "", "Заказчик: ЧП Покупатель"},
    };
    // A name of blanks counts as missing, and without a name the client number stands alone,
    // without brackets. Outer blanks are trimmed from both parts.
    for (const auto& c : cases) {
        output::RequestDocument d;
        d.customer = u(c.customer);
        d.customerCode = u(c.code);
        EXPECT_EQ(output::customerLine(d), u(c.line));
    }
    output::RequestDocument d;
    d.supplier = u(" ООО Поставщик ");
    EXPECT_EQ(output::supplierLine(d), u("Поставщик: ООО Поставщик"));
    // A rate shows at least two decimals and keeps further ones: 45.5 becomes 45.50, while 41.2575
    // stays whole.
    for (const auto& [rate, shown] :
         {std::pair{"45.5", "45.50"}, std::pair{"41.2575", "41.2575"}, std::pair{"40", "40.00"}})
        EXPECT_EQ(output::requestRateText(fx(rate)), shown);
}

// The printout is only ever a new file: a file or a link of its name is left as it is.
TEST(RequestPrint, FileIsMadeNewAndOwnedAndNeverFollowsALink) {
    QTemporaryDir dir;
    const output::RequestDocument d = document({line("A", "B", "1", "2", "0.05")});
    const QString first = dir.filePath(output::requestPdfName(d.header));
    EXPECT_EQ(QFileInfo(first).fileName(), u("Заявка 12 от 02.03.2026.pdf"));
    EXPECT_EQ(output::requestPdfName(d.header, 3), u("Заявка 12 от 02.03.2026 (3).pdf"));
    db::RequestHeader odd = d.header;
    // The slash and the colon are dropped from the file name, so "1/2:3" gives 123 and cannot
    // point into another folder.
    odd.number = "1/2:3";
    EXPECT_EQ(output::requestPdfName(odd), u("Заявка 123 от 02.03.2026.pdf"));

    // Another user's link at the first name, to a file of the victim's and to nowhere.
    const QString victim = dir.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ASSERT_TRUE(QFile::link(victim, first));
    const QString dangling = dir.filePath(output::requestPdfName(d.header, 2));
    // A link to nowhere is the harder case: an existence check follows the link and reports no
    // file, yet opening the name for writing would create the link's target.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.pdf"), dangling));
    for (const QString& taken : {first, dangling}) {
        try {
            output::writeRequestPdf(d, taken);
            // Returning without an exception is itself the failure, since the name was already
            // taken.
            ADD_FAILURE() << "written over " << taken.toStdString();
        } catch (const output::PrintError& e) {
            EXPECT_EQ(e.reason(), output::PrintError::Reason::FileExists);
            EXPECT_EQ(e.path(), taken);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere.pdf")));

    // This call chooses the name itself. The plain name and number 2 are held by the links, so it
    // has to arrive at 3.
    const QString written = output::writeRequestPdfInto(d, dir.path());
    EXPECT_EQ(QFileInfo(written).fileName(), u("Заявка 12 от 02.03.2026 (3).pdf"));
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    // Group and others get neither read nor write access to the printout, as it carries customer
    // data.
    for (const auto other : {QFileDevice::ReadGroup, QFileDevice::WriteGroup,
                             QFileDevice::ReadOther, QFileDevice::WriteOther})
        EXPECT_FALSE(QFileInfo(written).permissions().testFlag(other)) << "open to others";
    EXPECT_TRUE(pdfText(written).contains("Заявка № 12"));
    // Printing the same request again must take the next number instead of replacing the file just
    // made.
    EXPECT_EQ(QFileInfo(output::writeRequestPdfInto(d, dir.path())).fileName(),
              u("Заявка 12 от 02.03.2026 (4).pdf"));
    // The linked file is read at the very end, after every attempt to write, and must still hold
    // its original text.
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_TRUE(QFileInfo(first).isSymLink());

    try {
        output::writeRequestPdfInto(d, dir.filePath("no such folder"));
        ADD_FAILURE() << "written into a missing folder";
    } catch (const output::PrintError& e) {
        // A missing folder has a reason of its own, distinct from a taken name, because trying
        // further numbers could not help there.
        EXPECT_EQ(e.reason(), output::PrintError::Reason::CannotCreate);
    }
}

} // namespace
