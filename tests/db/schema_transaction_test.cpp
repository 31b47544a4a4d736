// The program's two transaction kinds on the catalogue: datasets read through a read-committed
// read-only transaction, writes go through a nowait snapshot transaction.
#include "schema_fixture.h"

#include "db/FbError.h"
#include "db/Statement.h"

namespace vendra::db::test {
namespace {

class TransactionKindsTest : public SchemaTest {
protected:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        Transaction setup(connection());
        Statement(setup, "EXECUTE PROCEDURE SP_IMPORT_GROUP_1 ('', '1', '-1', 'Group')").execute();
        setup.commit();
    }

    static std::vector<std::uint8_t> readTpb() {
        return tpbFromNames({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"});
    }
    static std::vector<std::uint8_t> writeTpb() {
        return tpbFromNames({"isc_tpb_write", "isc_tpb_nowait", "isc_tpb_concurrency"});
    }
    static QString discount(Transaction& t) {
        Statement statement(t, "select discount from groups where id_group = 1");
        statement.execute();
        EXPECT_TRUE(statement.fetch());
        return asText(statement.value(0));
    }
    static void setDiscount(Transaction& t, const QString& value) {
        Statement statement(t, "update groups set discount=:DISCOUNT where id_group=:ID_GROUP");
        statement.setParams({value, "1"});
        statement.execute();
    }
};

TEST_F(TransactionKindsTest, ReadTransactionSeesCommittedWritesWithoutWaiting) {
    Transaction read(connection(), readTpb());
    const QString before = discount(read);

    Transaction write(connection(), writeTpb());
    setDiscount(write, before == "2" ? "3" : "2");
    const QString written = discount(write);
    EXPECT_EQ(discount(read), before); // the uncommitted version is passed over, not waited for
    write.commit();
    EXPECT_EQ(discount(read), written); // the same read transaction sees the committed value
}

TEST_F(TransactionKindsTest, SnapshotWriterKeepsItsView) {
    Transaction writer(connection(), writeTpb());
    const QString before = discount(writer);
    Transaction other(connection(), writeTpb());
    setDiscount(other, before == "4" ? "5" : "4");
    other.commit();
    EXPECT_EQ(discount(writer), before);
}

TEST_F(TransactionKindsTest, TwoNowaitWritersOnOneRowConflictAtOnce) {
    Transaction first(connection(), writeTpb());
    Transaction second(connection(), writeTpb());
    second.start();
    setDiscount(first, "6");
    try {
        setDiscount(second, "7");
        ADD_FAILURE() << "the second writer was not stopped";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.isUpdateConflict()) << e.what();
    }
    first.commit();
}

TEST_F(TransactionKindsTest, ReadTransactionCannotWrite) {
    Transaction read(connection(), readTpb());
    EXPECT_THROW(setDiscount(read, "8"), FbError);
}

} // namespace
} // namespace vendra::db::test
