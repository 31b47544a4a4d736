#include "AmountInWords.h"

#include <array>
#include <cmath>

namespace vendra::output {
namespace {

using Words = std::array<const char16_t*, 10>;

// The forms of a scale word after a number: one (1, 21, ...), few (2 to 4, 22 to 24, ...) and
// many (0, 5 to 20, 25 to 30, ...), and whether the word is masculine (один, два before it)
// or feminine (одна, две).
struct Scale {
    std::array<const char16_t*, 3> forms;
    bool masculine;
};

// Word tables of one language, spelled as the language's grammar wants. Every word carries one
// leading space so that words can be appended one after another.
//
// Printed forms of older versions spelled from tables with mistakes in them: "девятсот",
// Latin "i" for the Ukrainian і, a double quote for the apostrophe, "мiлiард", the endings of
// 2 to 4 taken from Russian ("два мiльйона") and only the first million or milliard made
// masculine ("Один миллиард одна миллион"). These tables mend all of them.
struct Language {
    Words hundreds;
    Words tens;
    Words units;                                    // feminine, as before hryvnias and thousands
    Words teens;                                    // 10 to 19
    std::array<const char16_t*, 3> masculineOneTwo; // "", один, два
    // Milliards, millions, thousands.
    std::array<Scale, 3> scales;
};

const Language Russian = {
    {u"", u" сто", u" двести", u" триста", u" четыреста", u" пятьсот", u" шестьсот", u" семьсот",
     u" восемьсот", u" девятьсот"},
    {u"", u"", u" двадцать", u" тридцать", u" сорок", u" пятьдесят", u" шестьдесят", u" семьдесят",
     u" восемьдесят", u" девяносто"},
    {u"", u" одна", u" две", u" три", u" четыре", u" пять", u" шесть", u" семь", u" восемь",
     u" девять"},
    {u" десять", u" одиннадцать", u" двенадцать", u" тринадцать", u" четырнадцать", u" пятнадцать",
     u" шестнадцать", u" семнадцать", u" восемнадцать", u" девятнадцать"},
    {u"", u" один", u" два"},
    {{{{u" миллиард", u" миллиарда", u" миллиардов"}, true},
      {{u" миллион", u" миллиона", u" миллионов"}, true},
      {{u" тысяча", u" тысячи", u" тысяч"}, false}}},
};

// The apostrophe is U+2019, which Windows-1251 holds.
const Language Ukrainian = {
    {u"", u" сто", u" двісті", u" триста", u" чотириста", u" п’ятсот", u" шістсот", u" сімсот",
     u" вісімсот", u" дев’ятсот"},
    {u"", u"", u" двадцять", u" тридцять", u" сорок", u" п’ятдесят", u" шістдесят", u" сімдесят",
     u" вісімдесят", u" дев’яносто"},
    {u"", u" одна", u" дві", u" три", u" чотири", u" п’ять", u" шість", u" сім", u" вісім",
     u" дев’ять"},
    {u" десять", u" одинадцять", u" дванадцять", u" тринадцять", u" чотирнадцять", u" п’ятнадцять",
     u" шістнадцять", u" сімнадцять", u" вісімнадцять", u" дев’ятнадцять"},
    {u"", u" один", u" два"},
    {{{{u" мільярд", u" мільярди", u" мільярдів"}, true},
      {{u" мільйон", u" мільйони", u" мільйонів"}, true},
      {{u" тисяча", u" тисячі", u" тисяч"}, false}}},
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

// The form of a scale word after a triad: its units digit decides, the teens take "many".
int formIndex(int tens, int units) {
    if (tens == 1 || units == 0 || units >= 5)
        return 2;
    return units == 1 ? 0 : 1;
}

// The upper case of a letter of the Windows-1251 code page. Every letter of the code page has
// its case partner there, and Unicode maps them alike, except the micro sign, whose Unicode
// upper case (Greek capital mu) lies outside the code page and which the code page leaves alone.
QChar toUpperWin1251(QChar c) {
    return c == QChar(0x00B5) ? c : c.toUpper();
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

        const bool masculine = triad < TriadCount - 1 && lang.scales[triad].masculine;
        text += lang.hundreds[hundreds];
        if (tensChar == u'1') {
            text += lang.teens[units];
        } else {
            text += lang.tens[tens];
            text += masculine && units <= 2 && units > 0 ? lang.masculineOneTwo[units]
                                                         : lang.units[units];
        }

        if (text.isEmpty())
            continue;
        if (triad == TriadCount - 1)
            text += CurrencyWord;
        else if (hundreds + tens + units > 0)
            text += lang.scales[triad].forms[formIndex(tens, units)];
    }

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
