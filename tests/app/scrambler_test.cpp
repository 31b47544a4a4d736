/*
 * Pins down the byte format of the scrambled upgrade script and of its checksum. Text is scrambled
 * byte by byte with a key set of three numbers; known answers fix the exact result, and a round
 * trip over many texts and keys shows that nothing is lost. The line functions add a layer on top:
 * they turn windows-1251 bytes into a list of lines and back. The checksum works on plain script
 * bytes and wraps them between a first and a last line, which VerifiedScript checks and takes off
 * again.
 */
#include "app/FileIo.h"
#include "app/Scrambler.h"
#include "app/ScriptChecksum.h"
#include "app/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>

using namespace vendra::app;

namespace {

// The answers fit a 16-bit register that begins at the start value. Its high byte is XORed with
// the text byte, and then the register becomes (scrambled byte + register) * multiplier + addend,
// modulo 65536. For "ABC" with {0x4142, 1, 0}: 0x41 ^ 0x41 = 0x00 and the register stays 0x4142;
// 0x42 ^ 0x41 = 0x03 moves it to 0x4145; 0x43 ^ 0x41 = 0x02. Since the scrambled byte drives the
// register, both directions must feed in that one.
struct KnownAnswer {
    const char* name;
    QByteArray plain;
    KeySet keys;
    QByteArray scrambled;
};

// Worked out by hand (the first three) and by an independent script (the rest).
const KnownAnswer KnownAnswers[] = {
    {"zero keys leave the text alone", "abc", {0, 0, 0}, "abc"},
    {"only the first byte sees the start value", "abc", {0x0100, 0, 0}, "`bc"},
    {"register moves by the scrambled byte", "ABC", {0x4142, 1, 0}, QByteArray("\x00\x03\x02", 3)},
    {"latin text", "masterkey", {52845, 22719, 31415}, "\xA3\x16\xBB\x75\x1F\xED\xAD\xE6\x3C"},
    {"arithmetic wraps at 65536",
     QByteArray("\x00\r\n\xFF\\ ", 6),
     {65535, 65535, 65535},
     QByteArray("\xFF\xF2\x0A\x00\x5C\xDF", 6)},
    {"cyrillic text", "\xCF\xE0\xF0\xEE\xEB\xFC", {4862, 20517, 11833}, "\xDD\x9C\xE1\x47\xE3\xC8"},
};

TEST(Scrambler, KnownAnswersBothWays) {
    for (const auto& c : KnownAnswers) {
        SCOPED_TRACE(c.name);
        // Compared as hex so that a failure shows control bytes and bytes above 127 legibly.
        EXPECT_EQ(ScrambleText(c.plain, c.keys).toHex(), c.scrambled.toHex());
        EXPECT_EQ(UnscrambleText(c.scrambled, c.keys).toHex(), c.plain.toHex());
    }
}

TEST(Scrambler, UnscrambleUndoesScrambleForEveryByteAndKeySet) {
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    // Covers the empty text, every byte value, a text of 10240 bytes and a run of zero bytes,
    // which must not be taken for the end of the text.
    const QByteArray texts[] = {QByteArray(), allBytes, allBytes.repeated(40),
                                QByteArray(1000, '\0')};
    const KeySet keySets[] = {
        {0, 0, 0},      {1, 1, 1},        {65535, 65535, 65535}, {52845, 22719, 31415},
        {0x8000, 2, 0}, {12345, 0, 54321}};
    for (const auto& keys : keySets) {
        for (const auto& text : texts) {
            SCOPED_TRACE(testing::Message() << keys.start << "/" << keys.multiplier << "/"
                                            << keys.addend << " length " << text.size());
            const QByteArray scrambled = ScrambleText(text, keys);
            EXPECT_EQ(scrambled.size(), text.size());
            EXPECT_EQ(UnscrambleText(scrambled, keys), text);
        }
    }
}

TEST(ScrambledLines, SplitLikeATextFile) {
    struct Case {
        const char* name;
        QByteArray text;
        QStringList lines;
    };
    // A break ends a line and does not begin another: "\r\n" alone is one empty line, and
    // "a\r\nb\r\n" has two lines, not three. CR LF counts as one break, but LF CR as two.
    const Case cases[] = {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF and CR", "a\nb\rc", {"a", "b", "c"}},
        {"empty lines kept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"lone break", "\r\n", {""}},
        {"zero byte stays in the line",
         QByteArray("a\0b\r\n", 5),
         {QString("a") + QChar(u'\0') + QString("b")}},
        {"windows-1251",
         "%VERSION-ID 3 0 8 \xC2\xE5\xF0\xF1\xE8\xFF\r\n%D.O.A.",
         {QString("%VERSION-ID 3 0 8 Версия"), "%D.O.A."}},
    };
    const KeySet keys{5417, 28463, 14593};
    vendra::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("upd.def", ScrambleText(c.text, keys));
        // The old entry shows that loading replaces the contents of the list; for the empty file
        // the list must end up empty.
        QStringList lines{"left over"};
        LoadScrambledLines(folder.path("upd.def"), keys, lines);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(ScrambledLines, SavedLinesLoadBack) {
    const KeySet keys{5417, 28463, 14593};
    const QStringList lines{QString("%VERSION-ID 3 0 8 "), QString("ALTER TABLE Т ADD X INTEGER;"),
                            "", "%D.O.A."};
    vendra::test::TempFolder folder;
    SaveScrambledLines(folder.path("upd.def"), keys, lines);
    // Every line gets CR LF, the last one too, and the Cyrillic letter is stored as its single
    // windows-1251 byte. Loading must not make an extra empty line out of the final break.
    EXPECT_EQ(UnscrambleText(folder.read("upd.def"), keys),
              "%VERSION-ID 3 0 8 \r\nALTER TABLE \xD2 ADD X INTEGER;\r\n\r\n%D.O.A.\r\n");
    QStringList loaded;
    LoadScrambledLines(folder.path("upd.def"), keys, loaded);
    EXPECT_EQ(loaded, lines);
}

TEST(ScrambledLines, MissingFileThrowsWithItsName) {
    vendra::test::TempFolder folder;
    QStringList lines;
    try {
        LoadScrambledLines(folder.path("upd.def"), {}, lines);
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("upd.def"), std::string::npos) << e.what();
    }
}

} // namespace

TEST(ScriptChecksum, AScriptIsTakenWhenItsChecksumMatchesOrItIsNotSigned) {
    using vendra::app::VerifiedScript;
    using vendra::app::WithScriptChecksum;
    const QByteArray script = "%VERSION-ID 3 0 8 \r\nalter table t add c integer;\r\n"
                              "alter table t add d integer;\r\n%D.O.A.\r\n";
    const QByteArray signedScript = WithScriptChecksum(script);
    const QByteArray firstLine = "%% SIGNED SHA-256\r\n";
    // The script itself stays byte for byte between the two added lines, so it can be cut out
    // again unchanged.
    EXPECT_TRUE(signedScript.startsWith(firstLine + script));
    EXPECT_TRUE(
        signedScript.sliced(firstLine.size() + script.size()).startsWith("%% CHECKSUM SHA-256 "));
    EXPECT_TRUE(signedScript.endsWith("\r\n"));
    // Signing again replaces the signature; a script without a final break gets one first.
    EXPECT_EQ(WithScriptChecksum(signedScript), signedScript);
    EXPECT_EQ(WithScriptChecksum(script.chopped(2)), signedScript);

    QByteArray changed = signedScript;
    // Keeps the length and the layout of the text, so only the checksum can tell the difference.
    changed.replace("add d", "add e");
    // Still begins with the line that announces a signature. That line is what makes a missing
    // checksum an error; the same script without it is taken as not signed.
    const QByteArray withoutChecksum = signedScript.left(signedScript.indexOf("%% CHECKSUM"));
    const struct {
        const char* name;
        QByteArray text;
        // An empty byte array is a valid result and not the same as no value: the case "empty"
        // expects the first, the damaged cases the second.
        std::optional<QByteArray> taken; // empty: damaged
    } cases[] = {
        {"signed", signedScript, script},
        {"signed, LF only", WithScriptChecksum("a;\nb;\n"), QByteArray("a;\nb;\n")},
        {"not signed", script, script},
        {"empty", "", QByteArray()},
        {"a statement changed", changed, std::nullopt},
        {"cut inside the last block", signedScript.left(firstLine.size() + 40), std::nullopt},
        {"cut before the checksum line", withoutChecksum, std::nullopt},
        {"the checksum cut", signedScript.chopped(10), std::nullopt},
        {"the checksum line's marker only", withoutChecksum + "%% CHECKSUM SHA-256 \r\n",
         std::nullopt},
        {"a line after the checksum line", signedScript + "drop table t;\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.taken) {
            EXPECT_EQ(VerifiedScript(c.text, "upd.def"), *c.taken);
        } else {
            try {
                VerifiedScript(c.text, "upd.def");
                ADD_FAILURE() << "taken";
            } catch (const vendra::app::FileError& e) {
                // Only the beginning is fixed, with the name that was passed in; whatever follows
                // it may vary.
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    "The upgrade script \"upd.def\" is damaged"));
            }
        }
    }
}
