#include "FnCore.h"

#include <algorithm>
#include <array>

namespace vendra::fn {

namespace {

constexpr std::array<bool, 256> separatorTable() {
    std::array<bool, 256> table{};
    for (const unsigned char c : std::string_view("/\\() .,:;-_"))
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> kSeparator = separatorTable();

// Puts a dash in front of the character at the 1-based position; positions below 1 count as 1,
// positions past the end append. Characters pushed past the length limit are dropped.
void insertDash(std::string& text, int position) {
    const auto index = static_cast<std::size_t>(std::max(position, 1) - 1);
    text.insert(std::min(index, text.size()), 1, '-');
    if (text.size() > kFormatPhoneMaxLength)
        text.resize(kFormatPhoneMaxLength);
}

int length(const std::string& text) {
    return static_cast<int>(text.size());
}

} // namespace

std::string deleteAllSigns(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (!kSeparator[static_cast<unsigned char>(c)])
            result.push_back(c);
    }
    return result;
}

std::string formatPhone(std::string_view phone) {
    std::string text(phone.substr(0, kFormatPhoneMaxLength));
    if (text.empty())
        return text;
    insertDash(text, length(text) - 1);
    insertDash(text, length(text) - 4);
    if (text.size() > 7 && text.front() == '8') {
        insertDash(text, 2);
        // A four-digit area code 0382 is one character longer than the usual three.
        insertDash(text, text.find("8-0382") != std::string::npos ? 7 : 6);
    }
    return text;
}

} // namespace vendra::fn
