#include "AmountInWords.h"

#include <array>
#include <cmath>

namespace vendra::output {
namespace {

using Words = std::array<const char16_t*, 10>;

// Word tables of one language. Every word carries one leading space so that words can be
// appended one after another. The Ukrainian words keep the historic spelling of the printed
// forms: Latin "i" for the letter і and a double quote for the apostrophe.
struct Language {
    Words hundreds;
    Words tens;
    Words units;
    Words teens; // 10 to 19
    // Milliards, millions, thousands.
    std::array<const char16_t*, 3> scales;
    // Per scale, the endings for units digit 0, 1, 2 to 4, and 5 to 9 (teens count as 5).
    std::array<std::array<const char16_t*, 4>, 3> endings;
    // "две миллиона" -> "два миллиона": the pattern whose second letter becomes "а".
    const char16_t* feminineTwoBeforeScale;
};

const Language Russian = {
    {u"", u" сто", u" двести", u" триста", u" четыреста", u" пятьсот", u" шестьсот", u" семьсот",
     u" восемьсот", u" девятсот"},
    {u"", u"", u" двадцать", u" тридцать", u" сорок", u" пятьдесят", u" шестьдесят", u" семьдесят",
     u" восемьдесят", u" девяносто"},
    {u"", u" одна", u" две", u" три", u" четыре", u" пять", u" шесть", u" семь", u" восемь",
     u" девять"},
    {u" десять", u" одиннадцать", u" двенадцать", u" тринадцать", u" четырнадцать", u" пятнадцать",
     u" шестнадцать", u" семнадцать", u" восемнадцать", u" девятнадцать"},
    {u" миллиар", u" миллион", u" тысяч"},
    {{{u"дов", u"д", u"да", u"дов"}, {u"ов", u"", u"а", u"ов"}, {u"", u"а", u"и", u""}}},
    u"ве м",
};

const Language Ukrainian = {
    {u"", u" сто", u" двiстi", u" триста", u" чотириста", u" п\"ятсот", u" шiстсот", u" сiмсот",
     u" вiсiмсот", u" дев\"ятсот"},
    {u"", u"", u" двадцять", u" тридцять", u" сорок", u" п\"ятдесят", u" шiстдесят", u" сiмдесят",
     u" вiсiмдесят", u" дев\"яносто"},
    {u"", u" одна", u" двi", u" три", u" чотири", u" п\"ять", u" шiсть", u" сiм", u" вiсiм",
     u" дев\"ять"},
    {u" десять", u" одинадцять", u" дванадцять", u" тринадцять", u" чотирнадцять", u" п\"ятнадцять",
     u" шiстнадцять", u" сiмнадцять", u" вiсiмнадцять", u" дев\"ятнадцять"},
    {u" мiлiард", u" мiльйон", u" тисяч"},
    {{{u"iв", u"", u"а", u"iв"}, {u"iв", u"", u"а", u"iв"}, {u"", u"а", u"i", u""}}},
    u"вi м",
};

// Followed directly by the kopeck digits.
constexpr char16_t CurrencyWord[] = u" грн. ";
constexpr char16_t KopecksWord[] = u" коп.";
// Digits of the whole part that the fixed field holds: four triads.
constexpr qsizetype FieldWidth = 15;
constexpr int TriadCount = 4;

int digitOf(QChar c) {
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

int endingRow(int unitsDigit) {
    if (unitsDigit == 1)
        return 1;
    if (unitsDigit >= 2 && unitsDigit <= 4)
        return 2;
    return unitsDigit == 0 ? 0 : 3;
}

// The upper case of a letter of the Windows-1251 code page. Every letter of the code page has
// its case partner there, and Unicode maps them alike, except the micro sign, whose Unicode
// upper case (Greek capital mu) lies outside the code page and which the code page leaves alone.
QChar toUpperWin1251(QChar c) {
    return c == QChar(0x00B5) ? c : c.toUpper();
}

void replaceFirst(QString& text, QStringView pattern, qsizetype offset, QStringView with) {
    const qsizetype at = text.indexOf(pattern);
    if (at >= 0)
        text.replace(at + offset, with.size(), with.toString());
}

QString spell(double amount, const Language& lang) {
    if (!(amount >= 0.009) || !std::isfinite(amount))
        return QStringLiteral(" ");
    const QString field = QString::number(amount, 'f', 2).rightJustified(FieldWidth, u' ');
    if (field.size() > FieldWidth)
        return QStringLiteral(" ");

    QString text;
    for (int triad = 0; triad < TriadCount; ++triad) {
        const int hundreds = digitOf(field[triad * 3]);
        const QChar tensChar = field[triad * 3 + 1];
        const int tens = digitOf(tensChar);
        const int units = digitOf(field[triad * 3 + 2]);

        text += lang.hundreds[hundreds];
        if (tensChar == u'1') {
            text += lang.teens[units];
        } else {
            text += lang.tens[tens];
            text += lang.units[units];
        }

        if (text.isEmpty())
            continue;
        if (triad == TriadCount - 1) {
            text += CurrencyWord;
        } else if (hundreds + tens + units > 0) {
            text += lang.scales[triad];
            text += lang.endings[triad][endingRow(tensChar == u'1' ? 5 : units)];
        }
    }

    // "одна" and "две" are the forms before the feminine currency and thousands; before a
    // masculine scale word the first occurrence takes the masculine form.
    replaceFirst(text, u"на м", 0, u"ин");
    replaceFirst(text, lang.feminineTwoBeforeScale, 1, u"а");

    if (text.isEmpty())
        text = QStringLiteral(" ");
    text += field.right(2);
    text += KopecksWord;
    text.remove(0, 1);
    text[0] = toUpperWin1251(text[0]);
    return text;
}

} // namespace

QString AmountInWordsRus(double amount) {
    return spell(amount, Russian);
}

QString AmountInWordsUkr(double amount) {
    return spell(amount, Ukrainian);
}

} // namespace vendra::output
