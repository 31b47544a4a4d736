#include "DataModule.h"

#include "app/BuildSettings.h"
#include "app/CmdLine.h"
#include "app/ConnectFailure.h"
#include "app/ConnectSettings.h"
#include "app/DecimalSeparator.h"
#include "app/FileIo.h"
#include "app/FirstRun.h"
#include "app/IniFile.h"
#include "app/PriceFactors.h"
#include "app/ProgramLocation.h"
#include "app/Scrambler.h"
#include "app/ScriptChecksum.h"
#include "app/TerminationSignals.h"
#include "app/TextLines.h"
#include "common/UserMessages.h"
#include "db/BulkIndexes.h"
#include "db/DisplayFormat.h"
#include "db/FbClient.h"
#include "db/FbError.h"
#include "db/ProductChanges.h"
#include "db/ProductColumns.h"
#include "db/ServerPageCache.h"
#include "db/Statement.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <limits>

namespace vendra::app {

using vendra::MessageKind;
using vendra::userMessages;

namespace {

constexpr int UpgradeCallLimit = 20;

const QString CannotConnect = QString::fromUtf8("Не могу подсоединиться к базе данных!");

// The embedded engine's first attach or create puts its own termination handlers in place;
// the program's take over again as soon as the call returns or throws, before any message.
template <typename EngineCall> auto startingTheEngine(EngineCall&& call) {
    const auto reclaim = qScopeGuard(ReclaimTerminationSignals);
    return call();
}

// A start-up failure in the customer's words where the program words it; the text as it
// stands otherwise.
QString startupFailureText(const std::exception& e) {
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return StartupFileText(*file);
    return QString::fromUtf8(e.what());
}

} // namespace

TDM::TDM(const ProgramFiles& program, const QStringList& params, QObject* parent)
    : QObject(parent), clientLibraryName(QString::fromLatin1(db::FbClient::LibraryName)),
      qryTempDataSet("qryTempDataSet", database_, this), qryGroups("qryGroups", database_, this),
      qryProducts("qryProducts", database_, this), qryMainInfo("qryMainInfo", database_, this),
      qryRequest("qryRequest", database_, this), qryCustomer("qryCustomer", database_, this),
      qryProductsTemp("qryProductsTemp", database_, this), program_(program), params_(params) {
    setUpDatasets();
}

// The datasets close before the connection that database_ owns goes away.
TDM::~TDM() = default;

void TDM::setUpDatasets() {
    qryGroups.setSelectSql(
        "select id_group, id_parent, name\nfrom groups\norder by id_parent, name");

    db::setProductQuery(qryProducts, productsQuery_);
    qryProducts.setRefreshSql("select p.*, u.name as unitname\nfrom products p left join units u "
                              "on p.id_unit=u.id_unit\n WHERE \nP.ID_PRODUCT = :OLD_ID_PRODUCT");
    qryProducts.setFieldOrder({"ID_PRODUCT", "NAME", "FULLNAME", "DESCRIPTION", "ID_GROUP",
                               "PRICE_RETAIL", "PRICE_RETAIL_GRN", "ID_UNIT", "UNITNAME",
                               "SHORTCODE", "WARNING", "ID_ANALOG", "FLAG_ACTION", "DISCOUNT",
                               "IN_PACK", "RAZMER", "PRICE_RETAIL_EURO", "FLAG_PICTURE"});
    // The list's columns with their formats; the calculated ones are filled below: the
    // prices, the quantity in the request draft and what the last catalogue package changed.
    db::addProductColumns(qryProducts);
    qryProducts.setDisplayFormat("PRICE_RETAIL", "#,###0.00");
    qryProducts.setEditFormat("PRICE_RETAIL", "0.00");
    qryProducts.setCalcFieldsHandler([this](db::Dataset& d) {
        qryProductsCalcFields(d);
        db::calculateProductChange(d, priceDate_);
        static const db::FieldName requested(QStringLiteral("REQUESTED"));
        static const db::FieldName product(QStringLiteral("ID_PRODUCT"));
        d.setValue(requested, requestedQuantity_ ? requestedQuantity_(d.value(product).toInt())
                                                 : db::DbValue());
    });

    const QString details = "NAME, ADDRESS, PHONE, FAX, BANK, TAX_NUMBER, TAX_NDS_NUMBER";
    auto assignments = [](const QString& columns) {
        QStringList parts;
        for (const QString& c : columns.split(", "))
            parts << c.toLower() + " = :" + c;
        return parts.join(", ");
    };
    qryMainInfo.setSelectSql("select *\nfrom main_info");
    qryMainInfo.setUpdateSql("update main_info set " +
                             assignments(details +
                                         ", RATE, PROGRAM_VERSION, DATE_PRICE, DATE_CARD, "
                                         "FLAG_EXPORT_EXCEL, FLAG_SHOW_ALL_QTY") +
                             " where id_main_info = :OLD_ID_MAIN_INFO");
    qryMainInfo.setRefreshSql("select *\nfrom main_info where id_main_info = :OLD_ID_MAIN_INFO");
    qryCustomer.setSelectSql("select *\nfrom customer");
    qryCustomer.setUpdateSql("update customer set " +
                             assignments("NAME, CODE, ADDRESS, PHONE, FAX, BANK, TAX_NUMBER, "
                                         "TAX_NDS_NUMBER, DISCOUNT") +
                             " where id_customer = :OLD_ID_CUSTOMER");
    qryCustomer.setRefreshSql("select *\nfrom customer where id_customer = :OLD_ID_CUSTOMER");
    for (db::Dataset* d : {&qryMainInfo, &qryCustomer}) {
        d->setDisplayFormat("DISCOUNT", "#,##0.##");
        d->setEditFormat("DISCOUNT", "0.##");
        d->setDisplayFormat("RATE", db::RateDisplayFormat);
        d->setEditFormat("RATE", db::RateEditFormat);
        for (const char* field : {"DATE_PRICE", "DATE_CARD"})
            d->setDisplayFormat(field, "dd.mm.yyyy");
    }
    // What the windows change in those rows: a seat that wrote a field another seat wrote
    // later is told on its next refresh.
    qryMainInfo.watchWrites("RATE", QString::fromUtf8("Курс у.е."));
    const std::pair<const char*, const char*> customerFields[] = {
        {"NAME", "Наименование вашей фирмы"},
        {"ADDRESS", "Адрес вашей фирмы"},
        {"PHONE", "Телефон"},
        {"FAX", "Факс"},
        {"BANK", "Банковские реквизиты"},
        {"TAX_NUMBER", "Инд. нал. №"},
        {"TAX_NDS_NUMBER", "№ св-ва пл-ка НДС"},
        {"CODE", "№ клиента"}};
    for (const auto& [field, caption] : customerFields)
        qryCustomer.watchWrites(field, QString::fromUtf8(caption));
    connect(&qryMainInfo, &db::Dataset::afterOpen, this, &TDM::qryMainInfoAfterOpen);
    // A posted rate is the rate from now on, as if the record had been opened anew.
    connect(&qryMainInfo, &db::Dataset::afterPost, this, &TDM::qryMainInfoAfterOpen);
    connect(&qryCustomer, &db::Dataset::afterOpen, this, &TDM::qryCustomerAfterOpen);
    // The price calculation runs for every product row: it reads the customer's discount
    // from here rather than from the dataset.
    for (auto signal :
         {&db::Dataset::afterOpen, &db::Dataset::afterPost, &db::Dataset::afterScroll})
        connect(&qryCustomer, signal, this,
                [this](db::Dataset& d) { customerDiscount_ = d.value("DISCOUNT").toFixed(); });
    connect(&qryCustomer, &db::Dataset::afterClose, this,
            [this] { customerDiscount_ = db::Fixed4{}; });

    qryRequest.setSelectSql("select r.*\nfrom requests r");
    qryRequest.setDisplayFormat("SUM_REQUEST", "#,###0.00");
    qryRequest.setDisplayFormat("RATE", db::RateDisplayFormat);
    qryRequest.setDisplayFormat("DATE_REQUEST", "dd.mm.yyyy");

    qryProductsTemp.setSelectSql("select *\nfrom products");
    qryProductsTemp.setUpdateSql(
        "update products set " +
        assignments("NAME, SHORTCODE, FULLNAME, DESCRIPTION, ID_GROUP, ID_UNIT, PRICE_RETAIL, "
                    "WARNING, ID_ANALOG, FLAG_ACTION, IN_PACK, RAZMER, FLAG_PICTURE") +
        " where id_product = :OLD_ID_PRODUCT");
}

void TDM::DataBankCreate() {
    beginDataBankCreate();
    finishDataBankCreate();
}

void TDM::beginDataBankCreate() {
    try {
        UseDotDecimalSeparator();
        CheckClientLibrary();
        if (readConnectSettings())
            attaching_ = std::async(std::launch::async, [this] { return attachEngine(); });
    } catch (const std::exception& e) {
        userMessages().show(MessageKind::Error, QString::fromUtf8(e.what()));
        endStartup();
    }
}

void TDM::finishDataBankCreate() {
    if (!attaching_.valid())
        return; // the settings' failure has been shown
    try {
        if (!connected(attaching_.get()))
            return;
        upgradeAndOpen();
    } catch (const std::exception& e) {
        // An unwritable configuration file, a failing upgrade log, a dataset that cannot
        // open: the text, and the program ends, since nothing can be shown without them.
        userMessages().show(MessageKind::Error, startupFailureText(e));
        endStartup();
    }
}

void TDM::upgradeAndOpen() {
    int result = 0;
    bool anyUpgrade = false;
    if (QFileInfo::exists(program_.shareFolder + "upd.def")) {
        do {
            result = db::UpgradeStep(*this);
            ++upgradeCalls_;
            anyUpgrade = anyUpgrade || result == 1;
        } while (result == 1 && upgradeCalls_ < UpgradeCallLimit);
    }
    // An upgraded catalogue on a server gets the page buffers that suit it in its header
    // (ServerPageCache.h). Only its owner may write them; the cache is a matter of speed.
    if (anyUpgrade) {
        try {
            db::setServerPageBuffers(database_);
        } catch (const db::FbError&) {
        }
    }
    // Twenty steps that all ran a block leave the datasets closed for this run: the
    // schema may still be behind. A last step that found nothing to do opens them.
    if (result == 0 || (result == 1 && upgradeCalls_ < UpgradeCallLimit)) {
        // A catalogue this start created is brought up to date silently: there is nothing
        // older that its user could be told about.
        if (anyUpgrade && !firstRun_)
            userMessages().show(
                MessageKind::Information,
                QString::fromUtf8("'Обновление базы данных программы произведено успешно.'"));
        // Indexes that an import left inactive when its process was killed: built again
        // before the lists read through them (a seat may not, or another uses the tables:
        // the lists read right without them, only slower, until a start or import that may).
        try {
            db::ActivateSecondaryIndexes(database_, {QString()});
        } catch (const std::exception&) {
        }
        keepPriceOrderIndexes();
        importCount_ = importCount();
        qryMainInfo.open();
        qryCustomer.open();
        qryGroups.open();
        productsQuery_ = {};
        db::setProductQuery(qryProducts, productsQuery_);
        qryRequest.open();
    }
}

void TDM::keepPriceOrderIndexes() {
    try {
        db::keepPriceOrderIndexes(database_, PriceFactors());
    } catch (const db::FbError&) {
        // A seat that may not change the catalogue orders by price without the indexes; the
        // next start of a seat that may makes them.
    }
}

void TDM::endStartup() {
    mainWindowAllowed_ = false;
    endRequested_ = true;
}

bool TDM::CheckClientLibrary() {
    if (db::canLoadClientLibrary(clientLibraryName.toLocal8Bit().constData()))
        return true;
    userMessages().show(MessageKind::Error,
                        QString::fromUtf8("Не могу загрузить библиотеку FBCLIENT.DLL. Возможно "
                                          "не установлен клиент СУБД!"));
    endRequested_ = true;
    return false;
}

bool TDM::ConnectDatabase() {
    return readConnectSettings() && connected(attachEngine());
}

bool TDM::readConnectSettings() {
    try {
        MakeUserFolders(program_);
        IniFile ini = program_.openConfiguration();
        pendingSettings_ = ReadConnectSettings(ini);
        pendingParams_ = {};
        pendingParams_.database = DatabaseName(params_, pendingSettings_.dataBase, program_);
        pendingParams_.user = pendingSettings_.userName;
        pendingParams_.password = pendingSettings_.password;
        pendingParams_.role = pendingSettings_.roleName;
        return true;
    } catch (const std::exception& e) {
        userMessages().show(MessageKind::Error, startupFailureText(e));
        endStartup();
        return false;
    }
}

TDM::EngineResult TDM::attachEngine() {
    EngineResult result;
    try {
        result.created = startingTheEngine(
            [&] { return CreateFirstCatalogue(program_, pendingParams_.database); });
    } catch (const std::exception&) {
        result.createFailure = std::current_exception();
        return result;
    }
    try {
        startingTheEngine([&] { database_.attach(pendingParams_); });
    } catch (const std::exception&) {
        result.attachFailure = std::current_exception();
    }
    return result;
}

bool TDM::connected(const EngineResult& result) {
    if (result.createFailure) {
        try {
            std::rethrow_exception(result.createFailure);
        } catch (const std::exception& e) {
            userMessages().show(MessageKind::Error, QString::fromUtf8(e.what()));
        }
        endStartup();
        return false;
    }
    firstRun_ = result.created || firstRun_;
    const ConnectSettings& settings = pendingSettings_;
    psDontClearSQLSource = settings.dontClearSqlSource;
    typeAheadPauseMs_ = settings.typeAheadPauseMs;
    // Which file named the database, so that a user's own file left over from another
    // installation is seen to override the administrator's.
    const bool onCommandLine = HasCmdLineParam(params_, QStringLiteral("DATABASE"));
    const QString origin =
        onCommandLine || settings.dataBaseFile.isEmpty()
            ? QString()
            : QString::fromUtf8("\n\rПодключение задано в файле ") + settings.dataBaseFile;
    if (!result.attachFailure)
        return true;
    try {
        std::rethrow_exception(result.attachFailure);
    } catch (const db::FbError& e) {
        if (!e.codes().empty())
            reportConnectFailure(CannotConnect +
                                     ConnectFailureHint(e, settings.userFile,
                                                        onCommandLine ? DatabaseNamedBy::CommandLine
                                                                      : DatabaseNamedBy::IniFile) +
                                     origin,
                                 e.text());
        else
            userMessages().show(MessageKind::Warning, CannotConnect + origin);
    } catch (const std::exception&) {
        userMessages().show(MessageKind::Warning, CannotConnect + origin);
    }
    endStartup();
    return false;
}

void TDM::reportConnectFailure(const QString& text, const QString& serverText) {
    userMessages().show(MessageKind::Warning, text);
    if (HasCmdLineSwitch(params_, "TM"))
        userMessages().show(MessageKind::Warning,
                            QString::fromUtf8("ТЕХНИЧЕСКАЯ ИНФОРМАЦИЯ:\n\r") + serverText);
}

void TDM::AbortStartup() {
    if (hidePopups_)
        hidePopups_();
    endStartup();
}

QStringList TDM::loadScript(const QString& path) {
    return SplitTextLines(VerifiedScript(LoadScrambledBytes(path, build::UpgradeScriptKeys), path));
}

qint64 TDM::importCount() {
    try {
        db::Statement count(
            database_.readTransaction(),
            QStringLiteral("select gen_id(import_generation, 0) from rdb$database"));
        count.execute();
        return count.fetch() ? count.value(0).toInt64() : -1;
    } catch (const db::FbError& e) {
        if (e.isConnectionLost())
            throw;
        return -1; // a catalogue that the upgrade has not reached yet
    }
}

bool TDM::RefreshAfterImports() {
    // A server that went away: a new attachment once it is back; while it is still away, the
    // failure to attach (a lost connection as well) goes to the user.
    const auto reconnect = [this] {
        const db::ConnectParams params = database_.params();
        database_.attach(params);
    };
    bool reconnected = !database_.isConnected();
    if (reconnected)
        reconnect();
    qint64 now = -1;
    try {
        now = importCount();
    } catch (const db::FbError& e) {
        if (!e.isConnectionLost() || reconnected)
            throw;
        reconnect();
        reconnected = true;
        now = importCount();
    }
    // Both rows are compared, whatever the first one showed.
    const bool overwritten =
        qryMainInfo.tellOverwrittenWrites() | qryCustomer.tellOverwrittenWrites();
    if (now == importCount_ && !reconnected && !overwritten)
        return false;
    importCount_ = now;
    qryMainInfo.reopen();
    qryCustomer.reopen();
    qryGroups.reopen();
    return true;
}

bool TDM::OpenProductById(int idProduct) {
    db::ProductQuery query;
    query.productId = idProduct;
    OpenProducts(query);
    return !qryProducts.isEmpty();
}

namespace {

db::ProductQuery inOppositeOrder(const db::ProductQuery& query) {
    db::ProductQuery reversed = query;
    reversed.orderDescending = !query.orderDescending;
    for (auto& then : reversed.thenBy)
        then.ascending = !then.ascending;
    return reversed;
}

} // namespace

void TDM::readAgainByProduct(const db::ProductQuery& query) {
    // The rows the list let go are read again by their products, wherever they lie.
    qryProducts.setRowKey(QStringLiteral("ID_PRODUCT"),
                          [query](int count) { return db::productsByIdSql(query, count); });
}

void TDM::OpenProducts(const db::ProductQuery& query) {
    qryProducts.close();
    productsQuery_ = query;
    productsQuery_.priceFactors = PriceFactors(); // a price column orders by the full price
    db::setProductQuery(qryProducts, productsQuery_);
    // A list in an order reads the rows it let go back through the opposite order.
    if (!query.orderBy.isEmpty() && query.first == 0)
        qryProducts.setReversedSql(db::productQuerySql(inOppositeOrder(productsQuery_)));
    readAgainByProduct(productsQuery_);
    qryProducts.open();
}

void TDM::OpenProductsAtEnd(const db::ProductQuery& query) {
    const auto total =
        db::countProducts(database_.readTransaction(), query, std::numeric_limits<int>::max());
    qryProducts.close();
    productsQuery_ = query;
    productsQuery_.priceFactors = PriceFactors();
    db::setProductQuery(qryProducts, productsQuery_);
    readAgainByProduct(productsQuery_);
    qryProducts.openAtEnd(db::productQuerySql(inOppositeOrder(productsQuery_)),
                          static_cast<int>(total));
}

db::PriceSettings TDM::priceSettings() const {
    db::PriceSettings settings;
    settings.factors = PriceFactors();
    settings.rate = currentRate_;
    settings.customerDiscount = customerDiscount_;
    settings.discountView = discountView_ && discountView_->discountViewOn();
    return settings;
}

void TDM::qryProductsCalcFields(db::Dataset& dataset) const {
    db::calculateProductRow(dataset, priceSettings());
}

void TDM::qryMainInfoAfterOpen(db::Dataset& dataset) {
    currentRate_ = dataset.value("RATE").toFixed();
    priceDate_ = dataset.value("DATE_PRICE").toDate();
    stockDate_ = dataset.value("DATE_CARD").toDate();
    showAllQty_ = dataset.value("FLAG_SHOW_ALL_QTY").toInt64() == 1;
}

bool TDM::rereadCustomerCode() {
    const QString code = qryCustomer.isOpen() ? qryCustomer.value("CODE").toString() : QString();
    if (code.isEmpty())
        return false;
    customerCode_ = code.trimmed();
    return true;
}

void TDM::qryCustomerAfterOpen(db::Dataset& dataset) {
    customerCode_ = dataset.value("CODE").toString().trimmed();
}

std::unique_ptr<TDM> StartUp(const ProgramFiles& program, const QStringList& params,
                             std::function<void()> hidePopups) {
    auto dataModule = std::make_unique<TDM>(program, params);
    dataModule->setHidePopups(std::move(hidePopups));
    dataModule->DataBankCreate();
    if (!dataModule->mayShowMainWindow())
        return nullptr;
    return dataModule;
}

} // namespace vendra::app
