#pragma once

#include "app/ConnectSettings.h"
#include "app/ProgramFiles.h"
#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/Fixed4.h"
#include "db/Prices.h"
#include "db/ProductQuery.h"
#include "db/UpgradeStep.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <future>
#include <memory>

namespace vendra::app {

// What the price calculation asks of the main window: whether it shows discounted prices.
class DiscountView {
public:
    virtual ~DiscountView() = default;
    virtual bool discountViewOn() const = 0;
};

// The data module: the catalogue database (its connection DB1 and transactions, owned by
// db::CatalogueDb, through which every write goes) and the shared datasets, for the whole
// run. Creating it runs nothing; DataBankCreate() is the start-up sequence, and StartUp()
// below runs it and hands the module on only when the program may go on.
class TDM : public QObject, private db::UpgradeEnvironment {
    Q_OBJECT
public:
    TDM(const ProgramFiles& program, const QStringList& params, QObject* parent = nullptr);
    ~TDM() override; // DataModuleDestroy

    // The start-up: client check, connection, schema upgrade, shared datasets.
    void DataBankCreate();
    // The same start-up in two halves, for a caller that has other work meanwhile (the program
    // builds its window's controls): the first reads the connection settings and leaves the
    // engine's attach (and the creation of a first catalogue) to a thread of its own; the
    // second waits for it, shows its failures as DataBankCreate shows them and runs the rest
    // on the calling thread. Nothing may use the connection in between. A module destroyed
    // in between waits for the attach first.
    void beginDataBankCreate();
    void finishDataBankCreate();
    bool CheckClientLibrary();
    bool ConnectDatabase();
    void AbortStartup();
    bool OpenProductById(int idProduct);
    // When another seat's import has ended since the shared datasets were read (the count of
    // the imports moved on), reads the supplier's row, the customer and the group rows anew
    // and returns true; the window then rebuilds its tree and its list. A connection that the
    // server dropped is made anew first (and the rows read anew); while the server is still
    // away, throws its lost-connection error.
    // Before that, a field this seat wrote in the supplier's or the customer's row that another
    // seat has written since is told to the user (db::Dataset::watchWrites); then the rows
    // are read anew as well and the result is true.
    bool RefreshAfterImports();
    // Reopens qryProducts with the statement the query describes.
    void OpenProducts(const db::ProductQuery& query);
    // Reopens qryProducts with the query at its last row: a count, then a read in the
    // opposite order (db::Dataset::openAtEnd). For an ordered query without a row limit.
    void OpenProductsAtEnd(const db::ProductQuery& query);
    const db::ProductQuery& productsQuery() const { return productsQuery_; }
    // The customer's code read anew from qryCustomer, as after the reference data dialog: a
    // code that is not empty becomes CustomerCode() (trimmed); an empty one leaves it as it
    // was. Returns whether there was a code.
    bool rereadCustomerCode();
    // The calculated-fields handler of every product-shaped dataset.
    void qryProductsCalcFields(db::Dataset& dataset) const;
    db::PriceSettings priceSettings() const;

    // The main window registers itself here while it exists; without it no discount applies.
    void setDiscountView(const DiscountView* view) { discountView_ = view; }
    // The quantity of a product in the current request draft (null when none), shown by the
    // product list's REQUESTED field; set by whoever keeps the draft.
    void setRequestedQuantity(std::function<db::DbValue(int idProduct)> requested) {
        requestedQuantity_ = std::move(requested);
    }
    // Hides the application's pop-up windows when the start-up is aborted (set by the GUI).
    void setHidePopups(std::function<void()> hide) { hidePopups_ = std::move(hide); }

    // The database's owner: reads through its read transaction, writes through write().
    db::CatalogueDb& database() override { return database_; }

    bool endRequested() const { return endRequested_; }
    bool mainWindowAllowed() const { return mainWindowAllowed_; }
    // After the start-up: the main window may be built on the module (what StartUp asks).
    bool mayShowMainWindow() const { return mainWindowAllowed_ && !endRequested_; }
    bool sharedDatasetsOpen() const { return qryMainInfo.isOpen(); }
    int upgradeCalls() const { return upgradeCalls_; }
    // This start created the empty catalogue of an installed program (CreateFirstCatalogue).
    bool firstRun() const { return firstRun_; }
    const ProgramFiles& program() const { return program_; }
    // The command-line parameters of this run (after the program path).
    const QStringList& params() const { return params_; }

    // Overridable for tests: the client library that CheckClientLibrary loads.
    QString clientLibraryName;

private:
    // Gives qryProducts the way to read again by product the rows it let go.
    void readAgainByProduct(const db::ProductQuery& query);
    db::CatalogueDb database_;

public:
    db::Dataset qryTempDataSet;
    db::Dataset qryGroups;
    db::Dataset qryProducts;
    db::Dataset qryMainInfo;
    db::Dataset qryRequest;
    db::Dataset qryCustomer;
    db::Dataset qryProductsTemp;
    bool psDontClearSQLSource = false;

    // Shared values, published when their datasets open (the supplier's row: the rate, the
    // package dates, whether stock shows as the quantity itself; the customer's row: the
    // customer's number) and changed only by reading those rows.
    const db::Fixed4& CurrentRate() const { return currentRate_; }
    const QDate& PriceDate() const { return priceDate_; }
    const QDate& StockDate() const { return stockDate_; }
    bool ShowAllQty() const { return showAllQty_; }
    const QString& CustomerCode() const { return customerCode_; }
    // The type-ahead's pause after the last key, as the configuration file sets it.
    int typeAheadPauseMs() const { return typeAheadPauseMs_; }

private:
    void setUpDatasets();
    void qryMainInfoAfterOpen(db::Dataset& dataset);
    void qryCustomerAfterOpen(db::Dataset& dataset);
    void reportConnectFailure(const QString& text, const QString& serverText);
    // ConnectDatabase's halves: the settings read (false after a failure, shown), then the
    // engine's work, which may run on another thread and reports its failures as values, and
    // the result shown on the calling thread.
    struct EngineResult {
        bool created = false;
        std::exception_ptr createFailure; // the first catalogue could not be made
        std::exception_ptr attachFailure;
    };
    bool readConnectSettings();
    EngineResult attachEngine();
    bool connected(const EngineResult& result);
    void upgradeAndOpen();
    // The indexes that a title click on a price reads along, for this build's price factors.
    void keepPriceOrderIndexes();
    // The count of the imports of the catalogue; -1 for a catalogue without one.
    qint64 importCount();
    void endStartup();

    // db::UpgradeEnvironment
    QString scriptFolder() const override { return program_.shareFolder; }
    QString logFolder() const override { return program_.dataFolder; }
    bool dontClearSqlSource() const override { return psDontClearSQLSource; }
    QStringList loadScript(const QString& path) override;
    void reconnect() override { ConnectDatabase(); }
    void abortStartup() override { AbortStartup(); }

    ProgramFiles program_;
    QStringList params_;
    const DiscountView* discountView_ = nullptr;
    std::function<db::DbValue(int)> requestedQuantity_;
    std::function<void()> hidePopups_;
    bool endRequested_ = false;
    bool mainWindowAllowed_ = true;
    int upgradeCalls_ = 0;
    qint64 importCount_ = -1; // when the shared datasets were read
    bool firstRun_ = false;
    db::Fixed4 customerDiscount_; // of the current qryCustomer row
    db::Fixed4 currentRate_;
    QDate priceDate_;
    QDate stockDate_;
    bool showAllQty_ = false;
    QString customerCode_;
    db::ProductQuery productsQuery_;
    // Between the halves of the start-up: what the attach needs, and the attach itself.
    ConnectSettings pendingSettings_;
    db::ConnectParams pendingParams_;
    std::future<EngineResult> attaching_;
    int typeAheadPauseMs_ = ConnectSettings::DefaultTypeAheadPauseMs;
};

// Runs the start-up. Returns the data module when the main window may be built from it;
// otherwise every failure has been shown to the user and the result is empty.
std::unique_ptr<TDM> StartUp(const ProgramFiles& program, const QStringList& params,
                             std::function<void()> hidePopups = {});

} // namespace vendra::app
