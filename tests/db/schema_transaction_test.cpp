// The program's two transaction kinds on the catalogue: datasets read through a read-committed
// read-only transaction, writes go through a nowait snapshot transaction.
#include "schema_fixture.h"

#include "db/CatalogueDb.h"
#include "db/FbError.h"
#include "db/Statement.h"

namespace vendra::db::test {
namespace {

// The tests share one database and commit their changes, so none of them may count on a certain
// discount at its start. They read the present value first, or do not depend on it.
class TransactionKindsTest : public SchemaTest {
protected:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        database().execute("EXECUTE PROCEDURE SP_IMPORT_GROUP_1 ('', '1', '-1', 'Group')");
    }

    static std::vector<std::uint8_t> readTpb() {
        // With rec_version a reader gets the last committed version of a row even while another
        // transaction holds a newer, uncommitted one.
        return tpbFromNames({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"});
    }
    static std::vector<std::uint8_t> writeTpb() {
        // Concurrency is Firebird's snapshot mode. With nowait a locked row gives an error at once
        // instead of a wait.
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

    QString written;
    database().write([&](WriteWork& write) {
        // The new value always differs from the old one, so the checks can tell the two versions
        // apart.
        setDiscount(write.transaction(), before == "2" ? "3" : "2");
        written = discount(write.transaction());
        // The uncommitted version is passed over, not waited for.
        EXPECT_EQ(discount(read), before);
    });
    EXPECT_EQ(discount(read), written); // the same read transaction sees the committed value
}

TEST_F(TransactionKindsTest, SnapshotWriterKeepsItsView) {
    Transaction writer(connection(), writeTpb());
    const QString before = discount(writer);
    // This write is committed before the next line, yet the older snapshot must not see it.
    database().write(
        [&](WriteWork& other) { setDiscount(other.transaction(), before == "4" ? "5" : "4"); });
    EXPECT_EQ(discount(writer), before);
}

TEST_F(TransactionKindsTest, TwoNowaitWritersOnOneRowConflictAtOnce) {
    Transaction second(connection(), writeTpb());
    // The snapshot has to be older than the first writer's change.
    discount(second); // starts it
    database().write([&](WriteWork& first) {
        // This change stays uncommitted while the second writer tries. Both run on one thread, so
        // a waiting transaction would hang the test.
        setDiscount(first.transaction(), "6");
        try {
            setDiscount(second, "7");
            ADD_FAILURE() << "the second writer was not stopped";
        } catch (const FbError& e) {
            EXPECT_TRUE(e.isUpdateConflict()) << e.what();
        }
    });
}

TEST_F(TransactionKindsTest, ReadTransactionCannotWrite) {
    Transaction read(connection(), readTpb());
    EXPECT_THROW(setDiscount(read, "8"), FbError);
}

} // namespace
} // namespace vendra::db::test
