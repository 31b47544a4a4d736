// The program's answer to the embedded engine's ICU look-ups: the engine still attaches,
// with Qt's ICU, and Cyrillic text and upper-casing still work. A program of its own, so that
// the engine's first attach in the process happens here.

#include "db/CatalogueDb.h"
#include "db/IcuLookups.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/ScratchDatabase.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <string>
#include <string_view>
#include <vector>

using namespace vendra::db;

namespace {

// The version of the ICU this process loaded with Qt ("72" for "libicuuc.so.72").
std::string loadedIcuVersion() {
    // Stays empty if no loaded library matches.
    std::string version;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The lambda captures nothing, as the C callback requires, so the result travels
            // through the data pointer. The searched text is 13 characters long, and substr(at +
            // 13) therefore starts at the version.
            const std::string_view name = info->dlpi_name;
            const auto at = name.find("/libicuuc.so.");
            if (at != std::string_view::npos)
                *static_cast<std::string*>(data) = name.substr(at + 13);
            // Zero tells dl_iterate_phdr to go on to the next library.
            return 0;
        },
        &version);
    // Cuts a longer version at its first point, "72.1" to "72"; without a point the whole text is
    // kept.
    return version.substr(0, version.find('.'));
}

struct OpenCase {
    const char* what;
    std::string name;
    bool byCallerLibrary; // dlopen called from a library whose RUNPATH is $ORIGIN
    bool loads;
    bool answered; // refused at once, without a search
};

// GoogleTest finds this overload by its name and prints the description instead of the raw bytes
// of the case.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.what;
}

class Dlopen : public testing::TestWithParam<OpenCase> {};

TEST_P(Dlopen, AnswersOnlyTheEnginesProbeForMissingIcuVersions) {
    const OpenCase& c = GetParam();
    void* caller = dlopen(VENDRA_ORIGIN_CALLER, RTLD_NOW);
    ASSERT_NE(caller, nullptr) << dlerror();
    using OpenBeside = void* (*)(const char*);
    const auto openBeside = reinterpret_cast<OpenBeside>(dlsym(caller, "vendra_open_beside"));
    ASSERT_NE(openBeside, nullptr);

    // The counter runs on through the whole process, so only the difference across one call says
    // whether that call was answered.
    const int before = answeredIcuLookups();
    // The system searches the RUNPATH of the library that calls dlopen. The same name can thus
    // load through openBeside and fail when opened from here.
    void* library =
        c.byCallerLibrary ? openBeside(c.name.c_str()) : dlopen(c.name.c_str(), RTLD_NOW);
    EXPECT_EQ(library != nullptr, c.loads) << c.name;
    EXPECT_EQ(answeredIcuLookups() - before, c.answered ? 1 : 0);
    if (library) {
        dlclose(library);
    } else {
        // Read straight after the failed call, because dlerror() hands out a message once and then
        // clears it. A look-up answered without a search must leave the same wording as a real
        // failure.
        const char* error = dlerror();
        ASSERT_NE(error, nullptr);
        EXPECT_NE(std::string(error).find("cannot open shared object file"), std::string::npos);
    }
    dlclose(caller);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Dlopen,
    testing::Values(
        OpenCase{"a missing versioned ICU name", "libicuuc.so.5_2", false, false, true},
        OpenCase{"a missing ICU name from a library", "libicui18n.so.4_19", true, false, true},
        OpenCase{"an ICU component of the loaded version, not loaded yet",
                 "libicuio.so." + loadedIcuVersion(), false, true, false},
        OpenCase{"an ICU name beside the calling library", "libicuvendrapeer.so.99", true, true,
                 false},
        OpenCase{"the same name from the program, which does not search there",
                 "libicuvendrapeer.so.99", false, false, true},
        OpenCase{"a library beside the calling library", "libvendrapeer.so", true, true, false},
        OpenCase{"a system library", "libm.so.6", false, true, false},
        OpenCase{"a missing library that is not ICU", "libvendra-missing.so.1", false, false,
                 false}));

// What a probe learnt of the loaded objects goes with the next load: a name refused while
// nothing held it is found once a library has loaded it.
TEST(IcuLookups, ANameLoadedAfterARefusedProbeIsFound) {
    void* caller = dlopen(VENDRA_ORIGIN_CALLER, RTLD_NOW);
    ASSERT_NE(caller, nullptr) << dlerror();
    using OpenBeside = void* (*)(const char*);
    const auto openBeside = reinterpret_cast<OpenBeside>(dlsym(caller, "vendra_open_beside"));
    ASSERT_NE(openBeside, nullptr);
    const char* name = "libicuvendrapeer.so.99";

    EXPECT_EQ(dlopen(name, RTLD_NOW), nullptr) << "the program's search does not reach it";
    void* beside = openBeside(name);
    ASSERT_NE(beside, nullptr);
    const int before = answeredIcuLookups();
    void* again = dlopen(name, RTLD_NOW);
    EXPECT_EQ(again, beside);
    EXPECT_EQ(answeredIcuLookups(), before);
    if (again)
        dlclose(again);
    dlclose(beside);
    dlclose(caller);
}

// dlerror tells the last failure once, whether the program answered it or the system did.
TEST(IcuLookups, DlerrorTellsTheLastFailureOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> opened; // in this order, each failing
        std::string told;                // the name the text starts with
    };
    const Case cases[] = {
        {"an answered probe", {"libicuuc.so.4_19"}, "libicuuc.so.4_19"},
        {"the system's failure after an answered probe",
         {"libicuuc.so.4_19", "libvendra-missing.so.1"},
         "libvendra-missing.so.1"},
        {"an answered probe after the system's failure",
         {"libvendra-missing.so.1", "libicuuc.so.4_18"},
         "libicuuc.so.4_18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlerror();
        for (const std::string& name : c.opened)
            ASSERT_EQ(dlopen(name.c_str(), RTLD_NOW), nullptr) << name;
        const char* error = dlerror();
        ASSERT_NE(error, nullptr);
        const std::string text = error;
        EXPECT_EQ(text.rfind(c.told + ":", 0), 0u) << text;
        EXPECT_NE(text.find("cannot open shared object file"), std::string::npos) << text;
        EXPECT_EQ(dlerror(), nullptr) << "told twice";
    }
}

} // namespace

TEST(IcuLookups, TheEngineAttachesAndHandlesCyrillic) {
    const int before = answeredIcuLookups();
    // Creating the scratch database already makes the engine attach, so the count is taken before
    // it and compared right after.
    vendra::test::ScratchDatabase scratch;
    EXPECT_GT(answeredIcuLookups(), before) << "the engine's look-ups did not reach the program";

    CatalogueDb database;
    database.attach(scratch.params());
    database.execute("create table names (name varchar(60))");
    const QString lower = QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    // The insert runs in a write transaction of its own, finished before the select below reads
    // through the read transaction.
    database.write([&](WriteWork& write) {
        Statement insert(write.transaction(), "insert into names values (?)");
        insert.setParam(0, lower);
        insert.execute();
    });

    Statement select(database.readTransaction(),
                     "select name, upper(name), char_length(name), octet_length(name) "
                     "from names where upper(name) starting with upper(?)");
    // Small letters on purpose: the row is found only if upper() turns both the stored name and
    // the parameter into capitals.
    select.setParam(0, QString::fromUtf8("абв"));
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.value(0).toString(), lower);
    EXPECT_EQ(select.value(1).toString(), lower.toUpper());
    EXPECT_EQ(select.value(2).toInt64(), 33);
    EXPECT_EQ(select.value(3).toInt64(), 33); // one byte a letter: WIN1251
}
