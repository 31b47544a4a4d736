/*
 * The tests here pin down two text functions by exact results. A table pairs inputs with expected
 * strings and expectResults runs one function over it. The length-limit tests build their long
 * inputs in code, and the one for formatPhone has its own loop because it also checks the size of
 * each result.
 */
#include "FnCore.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vendra::fn;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

void expectResults(std::string (*function)(std::string_view), const std::vector<TextCase>& cases) {
    // The input is added to the failure message because the loop would otherwise not tell which
    // case failed.
    for (const TextCase& c : cases)
        EXPECT_EQ(function(c.input), c.expected) << c.input;
}

} // namespace

TEST(DeleteAllSigns, RemovesTheElevenSeparatorsOnly) {
    const std::vector<TextCase> cases = {
        {"(044) 123-45-67", "0441234567"},
        {"a_b.c,d:e;f/g h", "abcdefgh"},
        {"", ""},
        {"a\\b", "ab"},
        {"/\\() .,:;-_", ""},
        {"a+b*c#d'e\"f", "a+b*c#d'e\"f"},
        {"\t12\n", "\t12\n"},
        {"\xCF\xF0\xE8-\xE2\xE5\xF2 \xA8\xB8", "\xCF\xF0\xE8\xE2\xE5\xF2\xA8\xB8"}, // WIN1251
        {std::string(3000, '-') + "7", "7"},
    };
    expectResults(deleteAllSigns, cases);
}

TEST(DeleteAllSigns, HasNoLengthLimit) {
    std::string input;
    for (int i = 0; i < 5000; ++i)
        input += "1-";
    EXPECT_EQ(deleteAllSigns(input), std::string(5000, '1'));
}

TEST(FormatPhone, InsertsDashesBetweenGroups) {
    const std::vector<TextCase> cases = {
        {"", ""},
        {"1", "--1"},
        {"5", "--5"},
        {"123", "-1-23"},
        {"12345", "1-23-45"},
        {"123456", "12-34-56"},
        {"1234567", "123-45-67"},
        {"823456", "8-2-3-4-56"},
        {"80382123456", "8-0382-12-34-56"},
        {"80441234567", "8-044-123-45-67"},
        {"80382", "8-03-82"},
    };
    expectResults(formatPhone, cases);
}

TEST(FormatPhone, CountsEveryCharacterLikeADigit) {
    // Groups of two are counted from the end, whatever the characters are: "12 34" splits into
    // "1", "2 " and "34", which gives "1-2 -34".
    const std::vector<TextCase> cases = {
        {"ab", "--ab"},
        {"12 34", "1-2 -34"},
        {"123-45-67", "123-4-5--67"},
    };
    expectResults(formatPhone, cases);
}

TEST(FormatPhone, NeverExceedsTheLengthLimit) {
    // Each expected string has 255 characters: 250 + 5, 6 + 246 + 3 and 250 + 5. With 255 ones,
    // two dashes would make 257, so the end is cut and 253 ones remain.
    const TextCase cases[] = {
        {std::string(255, '1'), std::string(250, '1') + "-111-"},
        {std::string(300, '8'), "8-888-" + std::string(246, '8') + "-88"},
        {std::string(254, '1'), std::string(250, '1') + "-11-1"},
    };
    for (const TextCase& c : cases) {
        const std::string result = formatPhone(c.input);
        EXPECT_EQ(result, c.expected) << c.input.size() << " characters";
        EXPECT_LE(result.size(), static_cast<std::size_t>(kFormatPhoneMaxLength));
    }
}
