#include "app/BuildSettings.h"
#include "app/ConnectSettings.h"
#include "app/ProtectedText.h"
#include "app/Scrambler.h"
#include "app/TempFolder.h"
#include "db/Win1251.h"

#include <QFile>
#include <gtest/gtest.h>
#include <tuple>

using namespace vendra::app;
using vendra::build::CredentialKeys;
using vendra::db::fromWin1251;
using vendra::db::toWin1251;

namespace {

// Taken from the build settings, so the expectations follow whatever default the program is built
// with.
const QString DefaultPassword = QString::fromLatin1(vendra::build::DefaultSqlPassword);

class ConnectSettingsTest : public testing::Test {
protected:
    QString iniPath() const { return folder.path("Vendra.ini"); }
    // Each call makes a new IniFile, so a second read has to work from what the first one left on
    // disk and not from values held in an object.
    ConnectSettings read() const {
        IniFile ini(iniPath());
        return ReadConnectSettings(ini);
    }

    vendra::test::TempFolder folder;
};

TEST_F(ConnectSettingsTest, NoFileGivesDefaultsAndLeavesProtectedCredentials) {
    const ConnectSettings settings = read();
    EXPECT_EQ(settings.userName, "sysdba");
    EXPECT_EQ(settings.password, DefaultPassword);
    EXPECT_EQ(settings.roleName, "");
    EXPECT_EQ(settings.dataBase, "");
    EXPECT_FALSE(settings.dontClearSqlSource);

    // The whole file is compared, which fixes the key order, the CRLF line ends and the role being
    // written empty, without the marker. DataBase was read as empty too, but no line is added for
    // it.
    const QByteArray file = folder.read("Vendra.ini");
    EXPECT_EQ(file, "[Connect]\r\nSQLRoleName=\r\nSQLUserName=" +
                        ProtectValue("sysdba", CredentialKeys.sqlUserName) + "\r\nSQLPassword=" +
                        ProtectValue(DefaultPassword.toLatin1(), CredentialKeys.sqlPassword) +
                        "\r\n");
    EXPECT_FALSE(file.contains("sysdba"));
    EXPECT_FALSE(file.contains(DefaultPassword.toLatin1()));

    // The second read finds protected values. It must return the same credentials and leave the
    // bytes alone; protecting a value twice would make it unreadable.
    const ConnectSettings again = read();
    EXPECT_EQ(again.userName, "sysdba");
    EXPECT_EQ(again.password, DefaultPassword);
    EXPECT_EQ(folder.read("Vendra.ini"), file);
}

// Whoever else uses the machine must not read the credentials: the file is its owner's only,
// whether the program made it or an administrator left it readable to all.
TEST_F(ConnectSettingsTest, TheFileWithTheCredentialsIsTheOwnersOnly) {
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const struct {
        const char* name;
        QByteArray content; // empty: no file
        QFileDevice::Permissions before;
    } cases[] = {
        {"no file", "", {}},
        {"a plain password, readable by all", "[Connect]\r\nSQLPassword=secret\r\n",
         ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {"protected already, writable by the group",
         "[Connect]\r\nSQLRoleName=\r\nSQLUserName=" +
             ProtectValue("seat1", CredentialKeys.sqlUserName) +
             "\r\nSQLPassword=" + ProtectValue("secret", CredentialKeys.sqlPassword) + "\r\n",
         ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the old file keeps the permissions and content of one case from leaking into
        // the next, and gives the "no file" case its starting point.
        QFile::remove(iniPath());
        if (!c.content.isEmpty()) {
            folder.write("Vendra.ini", c.content);
            ASSERT_TRUE(QFile::setPermissions(iniPath(), c.before));
        }
        read();
        // Qt also reports the rights of the current user as separate bits, so the comparison is
        // limited to the owner, group and other bits.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(iniPath()) & (ownerOnly | others), ownerOnly);
        // The marker shows that the password is in protected form in every case, including the
        // default one written when there was no file.
        EXPECT_TRUE(folder.read("Vendra.ini").contains("SQLPassword=crypto!"));
    }
}

TEST_F(ConnectSettingsTest, PlainValuesAreUsedThenProtectedAndReadBack) {
    struct Case {
        const char* name;
        QByteArray stored;
        QString plain;
    };
    // The marker counts only in lower case and at the very start of the value, so "Crypto!abc" and
    // "xcrypto!abc" are ordinary passwords. Enclosing quotes are dropped before use. The six
    // Cyrillic bytes are Windows-1251, one byte for each letter of the expected word.
    const Case cases[] = {
        {"typed by an administrator", "secret pass", "secret pass"},
        {"marker with a capital C counts as plain", "Crypto!abc", "Crypto!abc"},
        {"marker not at the start", "xcrypto!abc", "xcrypto!abc"},
        {"quoted by the administrator", "\"pass word\"", "pass word"},
        {"cyrillic", "\xEF\xE0\xF0\xEE\xEB\xFC", QString("пароль")},
        {"longer than 255 characters", QByteArray(300, 'p'), QString(300, u'p')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comment line and the second SQLPassword in [Other] are there to be left alone: only
        // the key in [Connect] may be rewritten, in its old position.
        folder.write("Vendra.ini", "; DB\r\n[Connect]\r\nSQLUserName=u\r\nSQLPassword=" + c.stored +
                                       "\r\nSQLRoleName=\r\n[Other]\r\nSQLPassword=x\r\n");
        EXPECT_EQ(read().password, c.plain);
        // Built from the plain value, not from the stored text, so the quoted password is expected
        // to be protected without its quotes.
        const QByteArray protectedFile =
            "; DB\r\n[Connect]\r\nSQLUserName=" + ProtectValue("u", CredentialKeys.sqlUserName) +
            "\r\nSQLPassword=" + ProtectValue(toWin1251(c.plain), CredentialKeys.sqlPassword) +
            "\r\nSQLRoleName=\r\n[Other]\r\nSQLPassword=x\r\n";
        EXPECT_EQ(folder.read("Vendra.ini"), protectedFile);

        // Now the value comes from the protected form and must match the plain one.
        EXPECT_EQ(read().password, c.plain);
        EXPECT_EQ(folder.read("Vendra.ini"), protectedFile);
    }
}

TEST_F(ConnectSettingsTest, EmptyKeysStayEmptyAndUntouched) {
    // A key that is present but empty, or holds only blanks, is not replaced by the default: the
    // user name stays empty and does not become "sysdba". Even the two blanks and the LF line ends
    // must survive.
    const QByteArray before = "[Connect]\nSQLUserName=\nSQLPassword=  \nSQLRoleName=\n";
    folder.write("Vendra.ini", before);
    const ConnectSettings settings = read();
    EXPECT_EQ(settings.userName, "");
    EXPECT_EQ(settings.password, "");
    EXPECT_EQ(settings.roleName, "");
    EXPECT_EQ(folder.read("Vendra.ini"), before);
}

TEST_F(ConnectSettingsTest, MissingRoleIsWrittenAsEmptyAfterTheSectionsLastKey) {
    const QByteArray user = ProtectValue("u", CredentialKeys.sqlUserName);
    const QByteArray password = ProtectValue("p", CredentialKeys.sqlPassword);
    // The new role line belongs after SQLPassword and before the blank line, with the LF ending
    // the file already uses. [InternetConnect] also ends in "Connect", so the section has to be
    // found by its whole name.
    folder.write("Vendra.ini", "[Connect]\nSQLUserName=" + user + "\nSQLPassword=" + password +
                                   "\n\n[InternetConnect]\nProxy=\n");
    const ConnectSettings settings = read();
    EXPECT_EQ(settings.userName, "u");
    EXPECT_EQ(settings.password, "p");
    EXPECT_EQ(settings.roleName, "");
    EXPECT_EQ(folder.read("Vendra.ini"), "[Connect]\nSQLUserName=" + user +
                                             "\nSQLPassword=" + password +
                                             "\nSQLRoleName=\n\n[InternetConnect]\nProxy=\n");
}

TEST_F(ConnectSettingsTest, RoleAndOtherKeysAreRead) {
    struct Case {
        QByteArray flag;
        bool dontClear;
    };
    // The flag is read as an integer and any value other than zero turns it on, so "-1" and "2"
    // count as true. Text that is not a whole number, such as "yes" or "1.0", counts as false,
    // like an empty value.
    const Case cases[] = {{"", false}, {"0", false},   {"1", true},   {"-1", true},
                          {"2", true}, {"yes", false}, {"1.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.toStdString());
        // The role is stored protected, as the Windows-1251 bytes of the word expected below,
        // while DataBase is plain text and keeps its colons and backslashes.
        folder.write("Vendra.ini",
                     "[ProgramSettings]\npsDontClearSQLSource=" + c.flag +
                         "\n[Connect]\nSQLRoleName=" +
                         ProtectValue("\xD0\xEE\xEB\xFC", CredentialKeys.sqlRoleName) +
                         "\nDataBase=server:C:\\Data\\Price.fdb\n");
        const ConnectSettings settings = read();
        EXPECT_EQ(settings.dontClearSqlSource, c.dontClear);
        EXPECT_EQ(settings.roleName, QString("Роль"));
        EXPECT_EQ(settings.dataBase, "server:C:\\Data\\Price.fdb");
    }
}

// The stored form of a value: escapes known by heart, with keys under which scrambling
// changes nothing.
// Where the file names no user or no password, ISC_USER and ISC_PASSWORD do, as for
// Firebird's tools, and the file does not keep them; a file's own values win.
TEST_F(ConnectSettingsTest, TheEnvironmentGivesWhatTheFileDoesNotName) {
    const struct {
        const char* name;
        QByteArray content;
        const char* envUser; // nullptr: unset
        const char* envPassword;
        const char* user;
        const char* password; // nullptr: the built-in one
    } cases[] = {
        {"both from the environment", "", "SEAT1", "secret", "SEAT1", "secret"},
        {"the file's user, the environment's password", "[Connect]\r\nSQLUserName=SEAT2\r\n",
         "SEAT1", "secret", "SEAT2", "secret"},
        {"the file's both", "[Connect]\r\nSQLUserName=SEAT2\r\nSQLPassword=own\r\n", "SEAT1",
         "secret", "SEAT2", "own"},
        {"no environment", "", nullptr, nullptr, "sysdba", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(iniPath());
        if (!c.content.isEmpty())
            folder.write("Vendra.ini", c.content);
        for (const auto& [variable, value] :
             {std::pair{"ISC_USER", c.envUser}, std::pair{"ISC_PASSWORD", c.envPassword}}) {
            if (value)
                qputenv(variable, value);
            else
                qunsetenv(variable);
        }
        const ConnectSettings settings = read();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        EXPECT_EQ(settings.userName, c.user);
        EXPECT_EQ(settings.password, c.password ? QString(c.password) : DefaultPassword);
        const QByteArray file = folder.read("Vendra.ini");
        EXPECT_FALSE(file.contains(ProtectValue("secret", CredentialKeys.sqlPassword)));
        EXPECT_FALSE(file.contains(ProtectValue("SEAT1", CredentialKeys.sqlUserName)));
    }
}

// The stored form of a value: escapes known by heart, with keys under which scrambling
// changes nothing.
TEST(ProtectedText, EscapesOnlyWhatAnIniLineCannotHold) {
    const KeySet identity{0, 0, 0};
    struct Case {
        QByteArray scrambled;
        QByteArray stored;
    };
    // Control characters and the backslash become \xNN with upper-case digits. A blank is escaped
    // only at the end of the value, where it could be trimmed on reading; leading blanks are
    // shielded by the marker before them. Bytes from 0x7F up are stored unchanged. The row with
    // the zero byte passes its length, since a C string would end there.
    const Case cases[] = {
        {"plain bytes", "crypto!plain bytes"},
        {QByteArray("\r\n\0", 3), "crypto!\\x0D\\x0A\\x00"},
        {"a\tb\x1F", "crypto!a\\x09b\\x1F"},
        {"a\\b", "crypto!a\\x5Cb"},
        {"a ", "crypto!a\\x20"},
        {"  a", "crypto!  a"},
        {"a;b=c\"'", "crypto!a;b=c\"'"},
        {"\x7F\x80\x98\xFF", "crypto!\x7F\x80\x98\xFF"},
        {"", "crypto!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrambled.toHex().toStdString());
        EXPECT_EQ(ProtectValue(c.scrambled, identity), c.stored);
    }
}

TEST(ProtectedText, EveryByteValueSurvivesTheFile) {
    const KeySet identity{0, 0, 0}; // the scrambled bytes are the plain ones
    QByteArray ascending;
    QByteArray descending;
    for (int b = 0; b < 256; ++b) {
        ascending += static_cast<char>(b);
        descending += static_cast<char>(255 - b);
    }
    // "\\x41" is four characters that look like an escape. They must come back as those four and
    // not as the letter A, which works only if the backslash itself is escaped.
    std::vector<QByteArray> values{ascending, descending, "\\x41", "\\x0D\\"};
    // The byte is appended twice, so the first copy stands inside the value and the second ends
    // it, where blanks need their escape.
    for (int b = 0; b < 256; ++b) // each byte inside a value and as its last byte
        values.push_back("a" + QByteArray(2, static_cast<char>(b)));

    vendra::test::TempFolder folder;
    IniFile written(folder.path("Vendra.ini"));
    for (std::size_t i = 0; i < values.size(); ++i)
        written.writeBytes("Connect", QString("K%1").arg(i), ProtectValue(values[i], identity));
    const QByteArray file = folder.read("Vendra.ini");
    // One line for the section and one for each of the 260 values, so 261 line ends. A line feed
    // stored unescaped would raise the count.
    EXPECT_EQ(file.count('\n'), values.size() + 1);

    // A second IniFile makes the values come from the file and not from the object that wrote
    // them.
    IniFile ini(folder.path("Vendra.ini"));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toHex().toStdString());
        EXPECT_EQ(ReadProtectedKey(ini, "Connect", QString("K%1").arg(i), "", identity),
                  fromWin1251(values[i]));
    }
    // Reading values that are already protected must not rewrite them.
    EXPECT_EQ(folder.read("Vendra.ini"), file);
}

// Values written by other tools: "crypto!" and the raw scrambled bytes, whatever they are.
TEST(ProtectedText, RawValuesOfOtherWritersReadUnchanged) {
    const KeySet keys = CredentialKeys.sqlUserName;
    // A backslash here is data unless a complete escape in the writer's own form follows. "\\x4"
    // is too short, "\\x4g" has a wrong digit and "\\xa0" uses a lower-case one, so all three stay
    // raw.
    const QByteArray rawForms[] = {"a\\b", "\\x", "\\x4",  "\\x4g", "\\xa0",
                                   "\\\\", "x\\", "a;b=c", "'\"",   "\x80\x98\xFF"};
    vendra::test::TempFolder folder;
    for (const auto& raw : rawForms) {
        SCOPED_TRACE(raw.toStdString());
        const QByteArray file = "[Connect]\r\nSQLUserName=crypto!" + raw + "\r\n";
        folder.write("Vendra.ini", file);
        IniFile ini(folder.path("Vendra.ini"));
        // The expected text unscrambles the raw bytes directly, so any unescaping on the way would
        // show as a difference.
        EXPECT_EQ(ReadProtectedKey(ini, "Connect", "SQLUserName", "", keys),
                  fromWin1251(UnscrambleText(raw, keys)));
        EXPECT_EQ(folder.read("Vendra.ini"), file);
    }
}

// Lets one comparison cover the four proxy fields and print them together.
std::tuple<QString, QString, QString, QString> fields(const ProxySettings& proxy) {
    return {proxy.host, proxy.port, proxy.userName, proxy.password};
}

// Unlike the connection settings, reading proxy settings creates no file when there is nothing to
// protect; the port falls back to 80.
TEST(ProxySettings, DefaultsWithoutWritingAnything) {
    vendra::test::TempFolder folder;
    IniFile ini(folder.path("Vendra.ini"));
    EXPECT_EQ(fields(ReadProxySettings(ini)), std::tuple("", "80", "", ""));
    EXPECT_FALSE(folder.exists("Vendra.ini"));
}

TEST(ProxySettings, PasswordIsProtectedWithItsOwnKeys) {
    vendra::test::TempFolder folder;
    const QByteArray keys = "[InternetConnect]\r\nProxy=proxy.local\r\nProxyPort=3128\r\n"
                            "ProxyUsername=Ivan\r\nProxyPassword=";
    folder.write("Vendra.ini", keys + "Secret\r\n");
    // The first pass reads the plain password and protects it, the second decodes the protected
    // one. Both must return the same fields and leave the same file, in which the proxy user name
    // stays plain.
    for (int pass = 0; pass < 2; ++pass) {
        IniFile ini(folder.path("Vendra.ini"));
        EXPECT_EQ(fields(ReadProxySettings(ini)),
                  std::tuple("proxy.local", "3128", "Ivan", "Secret"));
        EXPECT_EQ(folder.read("Vendra.ini"),
                  keys + ProtectValue("Secret", CredentialKeys.proxyPassword) + "\r\n");
    }
}

TEST(DatabaseName, SwitchThenConfigurationThenBesideTheProgram) {
    const ProgramFiles program = ProgramFiles::fromExecutable("/opt/vendra/Vendra");
    struct Case {
        QStringList params;
        QString configured;
        QString expected;
    };
    // The mere presence of the switch overrides the configuration: "/DATABASE" without a value
    // ignores "cfg" and goes straight to the path beside the program. The configured name is used
    // only when no argument is a valid switch, as with "DATABASE=x.fdb", which lacks the prefix
    // character.
    const Case cases[] = {
        {{"/database=host:c:\\x\\y.fdb"}, "cfg", "host:c:\\x\\y.fdb"},
        {{"/DATABASE"}, "cfg", "/opt/vendra/DB/price.fdb"},
        {{"/DATABASE="}, "cfg", "/opt/vendra/DB/price.fdb"},
        {{"-DATABASE= server:/srv/Price.fdb \t"}, "", "server:/srv/Price.fdb"},
        {{"/TM", "/DATABASE:first.fdb", "/DATABASE:second.fdb"}, "", "first.fdb"},
        {{"DATABASE=x.fdb"}, "cfg", "cfg"},
        {{}, "cfg", "cfg"},
        {{}, "", "/opt/vendra/DB/price.fdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.join(' ').toStdString());
        EXPECT_EQ(DatabaseName(c.params, c.configured, program), c.expected);
    }
}

} // namespace
