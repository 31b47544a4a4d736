/*
 * Checks how IniFile reads settings from an ini file and writes them back without disturbing the
 * rest. Most tests put known bytes into a temporary folder, open an IniFile on them and compare
 * the answers with a table. The write tests look at the bytes on disk as well as at the object,
 * because the two must agree after a successful write and stay unchanged after a refused or failed
 * one.
 */
#include "app/FileIo.h"
#include "app/IniFile.h"
#include "app/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vendra::app;

namespace {

// Holds one example of each reading rule, with values whose bytes must come back exactly.
const QByteArray SampleFile = "; settings of the price list\r\n"
                              "[ProgramSettings]\r\n"
                              "psDontClearSQLSource=1\r\n"
                              "\r\n"
                              "  [ connect ]  ; comment after the header\r\n"
                              "DataBase = server:c:\\data\\price.fdb  \r\n"
                              ";SQLUserName=commented out\r\n"
                              "sqlusername=first\r\n"
                              "SQLUserName=second\r\n"
                              "SQLPassword=\"quoted value\"\r\n"
                              "SQLRoleName='half\r\n"
                              "Empty=\r\n"
                              "NoEquals\r\n"
                              "Blanks=\t a b \t\r\n"
                              "\r\n"
                              "[Connect]\r\n"
                              "Later=only in the second section\r\n"
                              "[Cyrillic]\r\n"
                              "Name=\xC2\xE5\xED\xE4\xF0\xE0\r\n";

// Names match in any case and blanks around names and values are dropped. One matching pair of
// quotes is removed, while a lone quote stays. The first of two equal keys counts, and so does the
// first of two equal sections: Later stands only in the second [Connect] and is not found.
TEST(IniFile, ReadsLikeWindows) {
    struct Case {
        const char* section;
        const char* key;
        // No value means that the key is absent. That differs from an empty value: "Empty=" is a
        // key, "NoEquals" is not.
        std::optional<QByteArray> value;
    };
    const Case cases[] = {
        {"ProgramSettings", "psDontClearSQLSource", "1"},
        {"PROGRAMSETTINGS", "PSDONTCLEARSQLSOURCE", "1"},
        {"Connect", "DataBase", "server:c:\\data\\price.fdb"},
        {"Connect", "SQLUserName", "first"},
        {"Connect", "SQLPassword", "quoted value"},
        {"Connect", "SQLRoleName", "'half"},
        {"Connect", "Empty", ""},
        {"Connect", "NoEquals", std::nullopt},
        {"Connect", "Blanks", "a b"},
        {"Connect", "Later", std::nullopt},
        {"Connect", "Missing", std::nullopt},
        {"Missing", "DataBase", std::nullopt},
        {"Cyrillic", "Name", "\xC2\xE5\xED\xE4\xF0\xE0"},
    };
    vendra::test::TempFolder folder;
    folder.write("vendra.ini", SampleFile);
    const IniFile ini(folder.path("vendra.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
        EXPECT_EQ(ini.readBytes(c.section, c.key), c.value);
        EXPECT_EQ(ini.hasKey(c.section, c.key), c.value.has_value());
    }
    // The bytes that readBytes returned as they are get decoded here as Windows-1251, one byte a
    // letter.
    EXPECT_EQ(ini.readString("Cyrillic", "Name", {}), QString("Вендра"));
    EXPECT_EQ(ini.readString("Connect", "Missing", "default"), "default");
}

TEST(IniFile, ReadsIntegersWithDefaultForAnythingElse) {
    struct Case {
        QByteArray value;
        int expected;
    };
    // The whole trimmed value must be an integer: " 25 " gives 25, but "12abc" gives the default 7
    // and not 12. The last value does not fit a 32-bit int and gives the default too.
    const Case cases[] = {{"0", 0},   {"1", 1},   {" 25 ", 25}, {"-3", -3},   {"", 7},
                          {"yes", 7}, {"1.0", 7}, {"1,0", 7},   {"12abc", 7}, {"99999999999", 7}};
    vendra::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        folder.write("vendra.ini", "[S]\nK=" + c.value + "\n");
        EXPECT_EQ(IniFile(folder.path("vendra.ini")).readInteger("S", "K", 7), c.expected);
    }
    EXPECT_EQ(IniFile(folder.path("vendra.ini")).readInteger("S", "Missing", 7), 7);
}

// Only the value is replaced: the key's spelling and the blank after the equals sign stay, and
// text after a semicolon counts as part of the old value. A new key goes below the section's last
// line that is not blank. A new section goes to the end, after one blank line, which is added only
// if missing.
TEST(IniFile, WritingAKeyKeepsEveryOtherByte) {
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        QByteArray after;
    };
    // Added lines use the file's own line break, or CR LF in an empty file. In "[A]\rX=1" that is
    // a lone CR: one ends the open line, a second makes the blank line, then [B] and the key
    // follow.
    const Case cases[] = {
        {"existing key, CR LF file",
         "; c\r\n[Connect]\r\nDataBase = x \r\nSQLPassword = plain ; not a comment\r\n[Other]\r\n",
         "connect", "sqlpassword",
         "; c\r\n[Connect]\r\nDataBase = x \r\nSQLPassword = NEW\r\n[Other]\r\n"},
        {"existing key, first one of two", "[S]\nK=1\nK=2\n", "S", "K", "[S]\nK=NEW\nK=2\n"},
        {"new key after the section's last line, before its blank lines",
         "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "A", "K", "[A]\r\nX=1\r\nK=NEW\r\n\r\n[B]\r\nY=2\r\n"},
        {"new key in the last section, file without final break", "[A]\nX=1", "A", "K",
         "[A]\nX=1\nK=NEW\n"},
        {"new key in an empty section", "[A]\n[B]\n", "A", "K", "[A]\nK=NEW\n[B]\n"},
        {"new section at the end, LF file", "[A]\nX=1\n", "Connect", "K",
         "[A]\nX=1\n\n[Connect]\nK=NEW\n"},
        {"new section after a final blank line", "[A]\r\n\r\n", "B", "K",
         "[A]\r\n\r\n[B]\r\nK=NEW\r\n"},
        {"new section, file without final break", "[A]\rX=1", "B", "K", "[A]\rX=1\r\r[B]\rK=NEW\r"},
        {"empty file", "", "Connect", "K", "[Connect]\r\nK=NEW\r\n"},
        {"UTF-8 byte order mark before the first section",
         "\xEF\xBB\xBF[Connect]\r\nDataBase=x\r\nSQLPassword=old\r\n", "Connect", "SQLPassword",
         "\xEF\xBB\xBF[Connect]\r\nDataBase=x\r\nSQLPassword=NEW\r\n"},
    };
    vendra::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("vendra.ini", c.before);
        IniFile ini(folder.path("vendra.ini"));
        ini.writeBytes(c.section, c.key, "NEW");
        EXPECT_EQ(folder.read("vendra.ini"), c.after);
        // The same object is asked first, then a new one that has to parse the written file.
        EXPECT_EQ(ini.readBytes(c.section, c.key), "NEW");
        EXPECT_EQ(IniFile(folder.path("vendra.ini")).readBytes(c.section, c.key), "NEW");
    }
}

TEST(IniFile, AByteOrderMarkIsSkippedAndTheFileReadAsWithoutIt) {
    vendra::test::TempFolder folder;
    folder.write("vendra.ini", "\xEF\xBB\xBF" + SampleFile);
    const IniFile withMark(folder.path("vendra.ini"));
    folder.write("plain.ini", SampleFile);
    const IniFile plain(folder.path("plain.ini"));
    // Pairs that the sample lacks, such as Connect/Name, are compared too; both files must then
    // report no value.
    for (const char* section : {"ProgramSettings", "Connect", "Cyrillic"})
        for (const char* key : {"psDontClearSQLSource", "DataBase", "SQLUserName", "Name"})
            EXPECT_EQ(withMark.readBytes(section, key), plain.readBytes(section, key))
                << section << "/" << key;
    // Equal answers could also be two missing values, so one real value is checked.
    EXPECT_EQ(withMark.readString("Connect", "DataBase", ""), "server:c:\\data\\price.fdb");
    // The sample starts with a comment line, which a mark could not harm. Here the mark touches
    // the header, and [Connect] would be lost if it were not skipped.
    folder.write("first.ini", "\xEF\xBB\xBF[Connect]\r\nDataBase=x\r\n");
    EXPECT_EQ(IniFile(folder.path("first.ini")).readString("Connect", "DataBase", ""), "x");
    // Only at the very start: elsewhere the bytes are part of a line.
    folder.write("late.ini", "\r\n\xEF\xBB\xBF[Connect]\r\nDataBase=x\r\n");
    EXPECT_FALSE(IniFile(folder.path("late.ini")).hasKey("Connect", "DataBase"));
}

TEST(IniFile, FirstWriteCreatesTheFile) {
    vendra::test::TempFolder folder;
    IniFile ini(folder.path("Vendra.ini"));
    // A missing file reads as one without keys, and reading does not create it.
    EXPECT_FALSE(ini.hasKey("Connect", "SQLRoleName"));
    EXPECT_FALSE(folder.exists("Vendra.ini"));
    // An empty value is still written as a key. The second write below must find the section made
    // here and add to it.
    ini.writeBytes("Connect", "SQLRoleName", "");
    ini.writeString("Connect", "SQLUserName", QString("пользователь"));
    EXPECT_EQ(folder.read("Vendra.ini"),
              "[Connect]\r\nSQLRoleName=\r\nSQLUserName=\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5"
              "\xEB\xFC\r\n");
}

TEST(IniFile, RefusesValuesThatWouldNotReadBack) {
    // A line break would end the value early, and outer blanks or a matching pair of quotes would
    // be stripped on reading: " a" would come back as "a". The length 3 is given because a C
    // string would end at the zero byte.
    const QByteArray values[] = {"a\rb",  "a\nb", QByteArray("a\0b", 3), " a", "a ", "\ta",
                                 "\"a\"", "'a'"};
    vendra::test::TempFolder folder;
    const QByteArray before = "[S]\r\nK=old\r\n";
    folder.write("vendra.ini", before);
    IniFile ini(folder.path("vendra.ini"));
    for (const auto& value : values) {
        // Hex keeps line breaks and the zero byte visible in a failure message.
        SCOPED_TRACE(value.toHex().toStdString());
        EXPECT_THROW(ini.writeBytes("S", "K", value), std::invalid_argument);
    }
    EXPECT_EQ(folder.read("vendra.ini"), before);
    EXPECT_EQ(ini.readBytes("S", "K"), "old");
}

TEST(IniFile, FailedWriteChangesNothing) {
    vendra::test::TempFolder folder;
    // Opening succeeds although the folder is missing; only the write reports it.
    IniFile ini(folder.path("no such folder/vendra.ini"));
    EXPECT_THROW(ini.writeBytes("S", "K", "v"), FileError);
    // The object must not keep a key that never reached the disk.
    EXPECT_FALSE(ini.hasKey("S", "K"));
    EXPECT_FALSE(folder.exists("no such folder"));
}

TEST(IniFile, FolderInPlaceOfTheFileThrows) {
    vendra::test::TempFolder folder;
    ASSERT_TRUE(QDir(folder.path("")).mkdir("vendra.ini"));
    // A missing file is accepted as empty, but a path that exists and cannot be read as a file is
    // refused on opening.
    EXPECT_THROW(IniFile{folder.path("vendra.ini")}, FileError);
}

} // namespace
