/*
 * Checks the functions that spell an amount in words for report scripts, first through what
 * constructing the module adds to a script, then through calls by name, then through the handler
 * itself. The list of modules is shared by the whole process, while each test makes its own
 * script. An unknown name makes the script throw, but the handler answers it with an empty
 * QVariant.
 */
#include "output/Functions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace vendra::output;

TEST(ReportFunctions, ModuleRegistersBothFunctions) {
    TfsScript script;
    TFunctions module(script);

    const auto& functions = script.functions();
    // ASSERT rather than EXPECT: the lines below index both entries and must not run on a shorter
    // list.
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0].name, u"SumPropisRus");
    EXPECT_EQ(functions[0].declaration, u"function SumPropisRus(R:Real): string;");
    EXPECT_EQ(functions[0].category, QStringLiteral("Мои функции"));
    EXPECT_EQ(functions[0].description,
              QStringLiteral("Возвращает сумму прописью на русском языке."));
    EXPECT_EQ(functions[1].name, u"SumPropisUkr");
    EXPECT_EQ(functions[1].declaration, u"function SumPropisUkr(R:Real): string;");
    EXPECT_EQ(functions[1].category, QStringLiteral("Мои функции"));
    EXPECT_EQ(functions[1].description,
              QStringLiteral("Возвращает сумму прописью на украинском языке."));
}

TEST(ReportFunctions, GlobalListHoldsTheModuleOnceAndScriptsCallIt) {
    // Registering twice must leave one entry. The list outlives this test, so the check below
    // counts this one factory instead of the list's size.
    registerFunctionModule<TFunctions>();
    registerFunctionModule<TFunctions>();
    const auto& modules = functionModules();
    EXPECT_EQ(std::count(modules.begin(), modules.end(), &createFunctionModule<TFunctions>), 1);

    TfsScript script;
    script.addRegisteredModules();
    // Names are matched ignoring case; the argument is converted to a number.
    EXPECT_EQ(script.call(QStringLiteral("SumPropisRus"), {1234.56}).toString(),
              QStringLiteral("Одна тысяча двести тридцать четыре грн. 56 коп."));
    EXPECT_EQ(script.call(QStringLiteral("sumpropisukr"), {QStringLiteral("2.5")}).toString(),
              QStringLiteral("Дві грн. 50 коп."));
    // A prefix of a registered name is no match.
    EXPECT_THROW(script.call(QStringLiteral("SumPropis"), {1.0}), std::invalid_argument);
}

TEST(ReportFunctions, HandlerDispatchesOnTheUpperCaseName) {
    TfsScript script;
    const TFunctions module(script);
    struct Case {
        const char* name;
        QVariant argument;
        QVariant result;
    };
    // Whole amounts still end in "00 коп.", while 0.5 drops the hryvnia part and gives "50 коп."
    // alone. A negative amount gives a single space. The handler compares names exactly, so
    // "SumPropisRus" falls through just as "OTHER" does.
    const Case cases[] = {
        {"SUMPROPISRUS", 2000000, QStringLiteral("Два миллиона грн. 00 коп.")},
        {"SUMPROPISUKR", 2000000, QStringLiteral("Два мільйони грн. 00 коп.")},
        {"SUMPROPISRUS", QStringLiteral("0.5"), QStringLiteral("50 коп.")},
        {"SUMPROPISUKR", -3, QStringLiteral(" ")},
        {"SumPropisRus", 1000, QVariant()},
        {"OTHER", 1000, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(module.callMethod(QString::fromLatin1(c.name), {c.argument}), c.result);
    }
}

TEST(ReportFunctions, BadArgumentsAndDeclarationsAreRefused) {
    TfsScript script;
    const TFunctions module(script);
    // A missing argument and text that is not a number both throw; neither is taken as zero.
    EXPECT_THROW(module.callMethod(QStringLiteral("SUMPROPISRUS"), {}), std::invalid_argument);
    EXPECT_THROW(module.callMethod(QStringLiteral("SUMPROPISUKR"), {QStringLiteral("abc")}),
                 std::invalid_argument);
    EXPECT_THROW(script.addMethod(QStringLiteral("var X: Integer;"), nullptr, {}, {}),
                 std::invalid_argument);
}

} // namespace
