/*
 * Runs tables of argument lists through the command line helpers and checks which spellings count
 * as a given option. One test covers an option that carries a value, the other a bare switch whose
 * name must match to the end of the argument.
 */
#include "app/CmdLine.h"

#include <gtest/gtest.h>

using namespace vendra::app;

namespace {

TEST(CmdLine, DatabaseSwitchForms) {
    struct Case {
        QStringList params;
        bool present;
        QString value;
    };
    // One leading character is skipped, even a letter, and one after the name is dropped as the
    // separator: "/DATABASEvalue" gives "alue". Blanks and control characters around the value are
    // trimmed, inner blanks stay, and the first match wins.
    const Case cases[] = {
        {{"/database=host:c:\\x\\y.fdb"}, true, "host:c:\\x\\y.fdb"},
        {{"/DATABASE"}, true, ""},
        {{"-DATABASE=/srv/Price.fdb"}, true, "/srv/Price.fdb"},
        {{"xDaTaBaSe:value"}, true, "value"},
        {{"/DATABASEvalue"}, true, "alue"},
        {{"/DATABASE=\t value \x01\n"}, true, "value"},
        {{"/DATABASE= a b "}, true, "a b"},
        {{"/TM", "/DATABASE=first", "/DATABASE=second"}, true, "first"},
        {{}, false, ""},
        {{"DATABASE=x"}, false, ""},
        {{"/DATABAS"}, false, ""},
        {{"//DATABASE=x"}, false, ""},
        {{"/TM"}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.join(' ').toStdString());
        EXPECT_EQ(HasCmdLineParam(c.params, "DATABASE"), c.present);
        EXPECT_EQ(GetCmdLineParamValue(c.params, "DATABASE"), c.value);
    }
}

TEST(CmdLine, TmSwitchForms) {
    struct Case {
        QStringList params;
        bool present;
    };
    // Here the prefix does matter: "+TM" is refused.
    const Case cases[] = {
        {{"/TM"}, true},
        {{"-tm"}, true},
        {{"\\Tm"}, true},
        {{"/DATABASE=x", "/TM"}, true},
        {{}, false},
        {{"TM"}, false},
        {{"+TM"}, false},
        {{"/TMX"}, false},
        {{"//TM"}, false},
        {{"/T"}, false},
        {{"/DATABASE=/TM"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.join(' ').toStdString());
        EXPECT_EQ(HasCmdLineSwitch(c.params, "TM"), c.present);
    }
}

} // namespace
