/*
 * Checks the reader of separated text files from raw bytes to decoded values. The tests write
 * bytes to a temporary file, set the parser's public settings, load the file, select a record and
 * compare the values and names that come back; splitting a line and detecting its separator are
 * tried on plain strings without a file. The settings go in before the load, because the first
 * line then decides the field names and how many fields can be asked for. The current record and
 * its values are state that stays between calls, so in several tests a check depends on the
 * selection made before it.
 */
#include "update/TextFileParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vendra::update::TextFileError;
using vendra::update::TTextFileParser;
using Strings = std::vector<std::string>;

// Copies the views into strings of their own, so they can be compared with the expected lists. The
// size goes along with the pointer because a value inside a line ends at a separator, not at a
// zero byte.
Strings toStrings(const std::vector<QByteArrayView>& views) {
    Strings out;
    for (const QByteArrayView v : views)
        out.emplace_back(v.data(), static_cast<std::size_t>(v.size()));
    return out;
}

// Runs the action and passes only if it throws a TextFileError with this kind and exactly this
// text. An exception of another type is not caught here and fails the test through googletest.
template <class Action>
void expectError(Action action, TextFileError::Kind kind, const char* text) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const TextFileError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.text().toStdString(), text);
    }
}

// Each test gets a fresh fixture, so parser_ starts with its default settings and nothing loaded,
// and the directory goes away with its files at the end.
class TextFileParserTest : public testing::Test {
protected:
    // Counts up for each call (file1.txt, file2.txt), so a second load in one test reads a
    // different file instead of overwriting the first. Opening without the Text flag keeps CR and
    // LF as given, and the QFile destructor flushes and closes before the caller loads the path.
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("file%1.txt").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The set-up of every package reader: "|" separated, no header line.
    void loadPackageFile(const QByteArray& bytes) {
        parser_.Delineator = '|';
        parser_.HasHeader = false;
        parser_.LoadFromFile(write(bytes));
    }
    // The selection outlasts the call: after values(1), ValueByIndex and ValueByName read from
    // record 1.
    Strings values(int record) {
        parser_.SelectRecord(record);
        return toStrings(parser_.RecordValues());
    }

    QTemporaryDir dir_;
    int count_ = 0;
    TTextFileParser parser_;
};

// CR LF is one line end, while LF followed by a lone CR is two: "a\n\r" gives "a" and an empty
// line. An end after the last line opens no further line, so "a\n\n" has two lines, not three.
TEST_F(TextFileParserTest, LinesEndAtCrLfLfOrCrAndEmptyLinesAreKept) {
    const struct {
        QByteArray bytes;
        Strings lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},     {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},         {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}}, {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},     {"a\n\r", {"a", ""}},
        {"a\n\n", {"a", ""}},           {"\n", {""}},
        {" a | b \t", {" a | b \t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        // A new parser for each case keeps lines from one case out of the next. HasHeader stays at
        // its default of true, yet LineCount includes the header: "a\nb" counts two lines.
        TTextFileParser parser;
        parser.Delineator = '|';
        parser.LoadFromFile(write(c.bytes));
        Strings lines;
        for (int i = 0; i < parser.LineCount(); ++i)
            lines.push_back(parser.Line(i).toByteArray().toStdString());
        EXPECT_EQ(lines, c.lines);
    }
}

// "a|b||d|" holds four separators and gives five values, the third and the last of them empty.
// Spaces around a value are kept, and with a set separator the other candidates are plain text.
TEST_F(TextFileParserTest, SplitLineGivesOneValueMoreThanSeparators) {
    const struct {
        char delineator;
        const char* line;
        Strings values;
    } cases[] = {
        {'|', "a|b||d|", {"a", "b", "", "d", ""}},
        {'|', "abc", {"abc"}},
        {'|', "|", {"", ""}},
        {'|', " x ; y ", {" x ; y "}},
        {'\t', "a,b\tc", {"a,b", "c"}},
        // Detected for each line: tab, then comma, then semicolon, then space.
        {'\0', "1;2,3", {"1;2", "3"}},
        {'\0', "two words", {"two", "words"}},
        {'\0', "a b\tc,d", {"a b", "c,d"}},
        {'\0', "a b;c", {"a b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        parser_.Delineator = c.delineator;
        std::vector<QByteArrayView> target;
        parser_.SplitLine(c.line, target);
        EXPECT_EQ(toStrings(target), c.values);
    }
}

// An empty line returns before any separator is looked for, so it raises no error even with
// detection on. A line with no detectable separator throws, and the target keeps its old content
// in both cases.
TEST_F(TextFileParserTest, SplitLineLeavesTargetAloneForEmptyOrUnsplittableLines) {
    std::vector<QByteArrayView> target{"kept"};
    parser_.Delineator = '\0';
    parser_.SplitLine("", target);
    EXPECT_EQ(toStrings(target), Strings{"kept"});
    expectError([&] { parser_.SplitLine("abc", target); }, TextFileError::Kind::Range,
                "Delineator is not within the valid range.");
    EXPECT_EQ(toStrings(target), Strings{"kept"});
}

// The order of preference decides, not the position in the line: in "a,b;c d" the comma wins. "|"
// is not a candidate, which is why files separated by it must set Delineator themselves.
TEST_F(TextFileParserTest, DetectDelineator) {
    const struct {
        const char* line;
        char expected;
    } cases[] = {
        {"a\tb,c;d e", '\t'}, {"a,b;c d", ','}, {"a;b c", ';'},
        {"a b", ' '},         {"a|b", '\0'},    {"", '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TTextFileParser::DetectDelineator(c.line), c.expected);
    }
}

// KeepCase outranks UpperCaseValues: both are true by default, and "bolt" still comes back in
// lower case.
TEST_F(TextFileParserTest, DefaultsReadTabSeparatedFilesWithHeader) {
    EXPECT_TRUE(parser_.KeepCase);
    EXPECT_TRUE(parser_.UpperCaseValues);
    EXPECT_EQ(parser_.Delineator, '\t');
    EXPECT_TRUE(parser_.HasHeader);
    EXPECT_EQ(parser_.CurrentRecord(), 0);

    parser_.LoadFromFile(write("code\tname\r\n7\tbolt\r\n"));
    EXPECT_EQ(parser_.RecordCount(), 1);
    EXPECT_EQ(parser_.FieldNames(), QStringList({"code", "name"}));
    parser_.SelectRecord(0);
    EXPECT_EQ(parser_.ValueByName("NAME"), u"bolt");
}

// The same bytes are read both ways. Without a header the first line is record 0 and the names are
// made up from the position; with one it supplies the names and drops out of the count, leaving 2
// of 3 lines.
TEST_F(TextFileParserTest, HeaderSettingDecidesRecordsAndNames) {
    const QByteArray file = "a|b|c\n1|2|3\n4|5|6\n";
    const struct {
        bool hasHeader;
        int records;
        QStringList names;
        Strings firstRecord;
    } cases[] = {
        {false, 3, {"field_0", "field_1", "field_2"}, {"a", "b", "c"}},
        {true, 2, {"a", "b", "c"}, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hasHeader);
        TTextFileParser parser;
        parser.Delineator = '|';
        parser.HasHeader = c.hasHeader;
        parser.LoadFromFile(write(file));
        EXPECT_EQ(parser.RecordCount(), c.records);
        EXPECT_EQ(parser.FieldNames(), c.names);
        parser.SelectRecord(0);
        EXPECT_EQ(toStrings(parser.RecordValues()), c.firstRecord);
        EXPECT_EQ(parser.ValueByName(c.names[2]).toStdString(), c.firstRecord[2]);
    }
}

// The first line fixes the number of fields at four. RecordValues still returns all six values of
// the longer record, but index 4 and "field_4" are out of range. In the shorter record the fields
// without a value read as empty instead of failing.
TEST_F(TextFileParserTest, RecordsLongerOrShorterThanTheFirstLine) {
    loadPackageFile("a|b|c|d\n1|2|3|4|5|6\nx|y\n");

    EXPECT_EQ(values(1), Strings({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(parser_.ValueByIndex(3), u"4");
    expectError([&] { parser_.ValueByIndex(4); }, TextFileError::Kind::Range,
                "Field \"4\" is not within the valid range.");
    expectError([&] { parser_.ValueByName("field_4"); }, TextFileError::Kind::Range,
                "Field \"field_4\" is not within the valid range.");

    EXPECT_EQ(values(2), Strings({"x", "y"}));
    EXPECT_EQ(parser_.ValueByName("field_1"), u"y");
    EXPECT_EQ(parser_.ValueByName("field_2"), QString());
    EXPECT_EQ(parser_.ValueByIndex(3), QString());
}

TEST_F(TextFileParserTest, FieldErrorsNameTheFieldOrPosition) {
    loadPackageFile("a|b\n");
    parser_.SelectRecord(0);
    EXPECT_EQ(parser_.ValueByName("FIELD_1"), u"b");
    // Every lambda has a type of its own; std::function gives them a common one so that they fit
    // in one table. With two fields, -1 and 2 are the nearest positions outside the range.
    const struct {
        std::function<void()> action;
        const char* text;
    } cases[] = {
        {[&] { parser_.ValueByName("code"); }, "Field \"code\" is not within the valid range."},
        {[&] { parser_.ValueByName(""); }, "Field \"\" is not within the valid range."},
        {[&] { parser_.ValueByIndex(-1); }, "Field \"-1\" is not within the valid range."},
        {[&] { parser_.ValueByIndex(2); }, "Field \"2\" is not within the valid range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectError(c.action, TextFileError::Kind::Range, c.text);
    }
}

TEST_F(TextFileParserTest, NameSearchIgnoresCaseAndTakesTheFirstMatch) {
    parser_.Delineator = '|';
    parser_.LoadFromFile(write("Code|CODE|code|Name\n1|2|3|4\n"));
    parser_.SelectRecord(0);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"Code", "1"}, {"CODE", "1"}, {"code", "1"}, {"cOdE", "1"}, {"NAME", "4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parser_.ValueByName(c.name), QString::fromLatin1(c.value));
    }
}

// The order of the steps matters. Record 1 is the blank line, which leaves the earlier values in
// place, so it reads as a|1 after record 0 but as c|3 after the last record.
TEST_F(TextFileParserTest, SelectingRecords) {
    loadPackageFile("a|1\n\nb|2\nc|3");
    EXPECT_EQ(parser_.RecordCount(), 4);
    // Before the first selection every value reads as empty.
    EXPECT_EQ(parser_.ValueByIndex(0), QString());

    const struct {
        int index;
        int current;
        Strings values;
    } steps[] = {
        {0, 0, {"a", "1"}}, {1, 1, {"a", "1"}}, // the blank line presents the previous record again
        {2, 2, {"b", "2"}}, {99, 3, {"c", "3"}}, // past the end: the last record
        {1, 1, {"c", "3"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        EXPECT_EQ(values(s.index), s.values);
        EXPECT_EQ(parser_.CurrentRecord(), s.current);
    }

    // A negative index is refused before anything changes, so the current record is still 1 from
    // the last step.
    expectError([&] { parser_.SelectRecord(-1); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (-1)");
    EXPECT_EQ(parser_.CurrentRecord(), 1);
}

// With no records, index 0 is already past the end and moves to the last record, 0 - 1 = -1; that
// is the number in the message.
TEST_F(TextFileParserTest, HeaderIsNeverSelectedAsARecord) {
    parser_.LoadFromFile(write("code\tname\n"));
    EXPECT_EQ(parser_.RecordCount(), 0);
    expectError([&] { parser_.SelectRecord(0); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (-1)");
}

// The load succeeds because the first line has a comma to split at, giving two fields. Only
// selecting "plain" fails, and it leaves record 0 and its values in place.
TEST_F(TextFileParserTest, RecordWithoutDetectableSeparatorFails) {
    parser_.Delineator = '\0';
    parser_.HasHeader = false;
    parser_.LoadFromFile(write("1;2,3\nplain\n"));
    EXPECT_EQ(parser_.FieldNames(), QStringList({"field_0", "field_1"}));
    EXPECT_EQ(values(0), Strings({"1;2", "3"}));
    expectError([&] { parser_.SelectRecord(1); }, TextFileError::Kind::Range,
                "Delineator is not within the valid range.");
    EXPECT_EQ(parser_.CurrentRecord(), 0);
    EXPECT_EQ(parser_.ValueByIndex(1), u"3");
}

// RecordValues returns the bytes of the file, before decoding and case change, whatever the
// settings; only the lookups by name or index give decoded text.
TEST_F(TextFileParserTest, ValuesAreDecodedFromWindows1251AndCaseChangesOnlyAsciiLetters) {
    // "Жж" in Windows-1251.
    const QByteArray file = "Ab\xC6\xE6|x\n";
    const struct {
        bool keepCase;
        bool upper;
        QString value;
    } cases[] = {
        {true, false, QStringLiteral("AbЖж")},
        {false, true, QStringLiteral("ABЖж")},
        {false, false, QStringLiteral("abЖж")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TTextFileParser parser;
        parser.Delineator = '|';
        parser.HasHeader = false;
        parser.KeepCase = c.keepCase;
        parser.UpperCaseValues = c.upper;
        parser.LoadFromFile(write(file));
        parser.SelectRecord(0);
        EXPECT_EQ(parser.ValueByName("field_0"), c.value);
        EXPECT_EQ(parser.RecordValues()[0], QByteArrayView("Ab\xC6\xE6"));
    }

    // Header names are decoded too, and the name search ignores case for Cyrillic letters as well,
    // unlike the case change of values, which leaves them alone.
    TTextFileParser withHeader;
    withHeader.Delineator = '|';
    withHeader.LoadFromFile(write("\xCA\xEE\xE4|b\n1|2\n"));
    withHeader.SelectRecord(0);
    EXPECT_EQ(withHeader.ValueByName(QStringLiteral("кОД")), u"1");
}

TEST_F(TextFileParserTest, EmptyAndNearlyEmptyFiles) {
    expectError([&] { parser_.LoadFromFile(write("")); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (0)");

    loadPackageFile("\n");
    EXPECT_EQ(parser_.RecordCount(), 1);
    EXPECT_TRUE(parser_.FieldNames().isEmpty());
    expectError([&] { parser_.FieldName(0); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (0)");
}

// The message is checked for the path only, so the exact comparison in expectError does not fit
// here.
TEST_F(TextFileParserTest, MissingFileCannotBeOpened) {
    const QString path = dir_.filePath("missing.txt");
    try {
        parser_.LoadFromFile(path);
        ADD_FAILURE() << "no error";
    } catch (const TextFileError& e) {
        EXPECT_EQ(e.kind(), TextFileError::Kind::CannotOpen);
        EXPECT_TRUE(e.text().contains(path));
    }
}

// A failed load leaves the records and the selection as they were. A successful one clears the
// selection too: value 0 reads as empty, not as "d".
TEST_F(TextFileParserTest, ReloadingReplacesEverythingAndAFailedLoadKeepsTheOldFile) {
    loadPackageFile("a|b|c\nd|e|f\n");
    parser_.SelectRecord(1);

    expectError([&] { parser_.LoadFromFile(write("")); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (0)");
    EXPECT_EQ(parser_.RecordCount(), 2);
    EXPECT_EQ(parser_.ValueByIndex(2), u"f");

    parser_.LoadFromFile(write("x\n"));
    EXPECT_EQ(parser_.FieldNames(), QStringList({"field_0"}));
    EXPECT_EQ(parser_.RecordCount(), 1);
    EXPECT_EQ(parser_.CurrentRecord(), 0);
    EXPECT_EQ(parser_.ValueByIndex(0), QString());

    // The names come from the first line even when it is blank, so the two values of the second
    // line give no fields.
    parser_.LoadFromFile(write("\nx|y\n"));
    EXPECT_TRUE(parser_.FieldNames().isEmpty());
}

// Goes from position to name to value, the way a reader of packages would. The short record "3"
// gives two empty values. FieldName past the end fails with ListIndex, while ValueByIndex reports
// Range.
TEST_F(TextFileParserTest, PackageReaderWalksEveryRecordByName) {
    loadPackageFile("1|Bolt|12.5\r\n2|Nut|\r\n3\r\n");
    const Strings expected[] = {{"1", "Bolt", "12.5"}, {"2", "Nut", ""}, {"3", "", ""}};
    for (int i = 0; i < parser_.RecordCount(); ++i) {
        parser_.SelectRecord(i);
        Strings row;
        for (int k = 0; k < 3; ++k)
            row.push_back(parser_.ValueByName(parser_.FieldName(k)).toStdString());
        EXPECT_EQ(row, expected[i]);
    }
    expectError([&] { parser_.FieldName(3); }, TextFileError::Kind::ListIndex,
                "List index out of bounds (3)");
}

} // namespace
