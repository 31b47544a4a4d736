/*
 * Opens, replaces and closes one attachment to a Firebird database. attach() and create() both go
 * through open(), which builds the parameter block, adds a configuration of its own for a file
 * opened in-process, and swaps the new attachment in after the old one is closed. detach(),
 * drop(), the destructor and a reconnect all end in close(), which has the registered dependents
 * let go before the attachment they work on does. Callers reach the engine through handle(), which
 * throws while there is no attachment.
 */
#include "Connection.h"

#include "DatabaseName.h"
#include "FbStatus.h"
#include "PageCache.h"
#include "Transaction.h"
#include "Win1251.h"

#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vendra::db {

using detail::call;
using detail::FbStatus;

// Names are trimmed and "Remote" is matched in either case: "Remote, Engine12, Loopback" gives
// "Engine12,Loopback". A list of "Remote" alone gives an empty text, as an attachment with no
// provider at all could open nothing.
QString localFileProviders(const QString& configuredProviders) {
    QStringList kept;
    bool dropped = false;
    for (const QString& entry : configuredProviders.split(u',', Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        if (name.compare(u"Remote", Qt::CaseInsensitive) == 0)
            dropped = true;
        else if (!name.isEmpty())
            kept << name;
    }
    return dropped && !kept.isEmpty() ? kept.join(u',') : QString();
}

namespace {

// The attachment's own configuration for a local file: the providers without the network
// client, and the page cache for reading or sized to the file and what a write is about to add
// to it (never smaller than a configured one).
QByteArray localFileConfig(Firebird::IMaster* master, const QString& path,
                           std::optional<qint64> growth) {
    Firebird::IFirebirdConf* conf = master->getConfigManager()->getFirebirdConf();
    const auto releaser = qScopeGuard([conf] { conf->release(); });
    QStringList lines;
    const QString providers =
        localFileProviders(QString::fromLatin1(conf->asString(conf->getKey("Providers"))));
    if (!providers.isEmpty())
        lines << "Providers=" + providers;
    const auto configuredPages = conf->asInteger(conf->getKey("DefaultDbCachePages"));
    // The larger count wins: with 10000 pages configured and 4000 worked out for the file, 10000
    // is written. Without a growth the file's size plays no part, and the fixed count for reading
    // is compared instead.
    lines << QStringLiteral("DefaultDbCachePages=%1")
                 .arg(std::max<qint64>(configuredPages, growth ? pageBuffersForFile(path, *growth)
                                                               : ReadingPageBuffers));
    return lines.join(u'\n').toLatin1();
}

} // namespace

Connection::~Connection() {
    closeQuietly();
}

void Connection::attach(const ConnectParams& params, std::optional<qint64> growth) {
    // The page size of 0 and the forced writes are placeholders here: open() reads them only when
    // it creates a database.
    open(params, false, 0, true, growth);
}

EnvironmentCredentials environmentCredentials() {
    return {qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
}

void Connection::create(const ConnectParams& params, int pageSize, bool forcedWrites) {
    open(params, true, pageSize, forcedWrites);
}

void Connection::open(const ConnectParams& params, bool createNew, int pageSize, bool forcedWrites,
                      std::optional<qint64> growth) {
    // A reconnect attaches anew before it lets the old attachment go: while one attachment
    // is alive the engine keeps the database open, so the new one need not reopen the file.
    // Should the new attachment fail, the old one is closed all the same.
    Firebird::IAttachment* fresh = nullptr;
    FbClient& client = FbClient::instance();
    FbStatus status;
    // Runs on every way out, also when call() throws. As it may run while an error is on its way
    // to the caller, it uses closeQuietly(), so that a failing detach does not hide the error of
    // the attach.
    const auto closeOld = qScopeGuard([&] {
        if (!fresh)
            closeQuietly();
    });
    call([&] {
        Firebird::IXpbBuilder* dpb =
            client.util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        const auto disposer = qScopeGuard([dpb] { dpb->dispose(); });
        if (!params.user.isEmpty())
            dpb->insertString(&status, isc_dpb_user_name, params.user.toUtf8().constData());
        if (!params.password.isEmpty())
            dpb->insertString(&status, isc_dpb_password, params.password.toUtf8().constData());
        if (!params.role.isEmpty())
            dpb->insertString(&status, isc_dpb_sql_role_name, params.role.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, params.charset.toLatin1().constData());
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        if (params.headerPageBuffers > 0)
            dpb->insertInt(&status, isc_dpb_set_page_buffers, params.headerPageBuffers);
        const QByteArray path = params.database.toLocal8Bit();
        if (const DatabaseName name = DatabaseName::parse(params.database); name.inProcess())
            dpb->insertString(&status, isc_dpb_config,
                              localFileConfig(client.master(), name.path, growth).constData());
        // Page size, forced writes and the default character set are properties of the file, fixed
        // or first set at its creation, so an attach does not send them.
        if (createNew) {
            dpb->insertInt(&status, isc_dpb_page_size, pageSize);
            dpb->insertInt(&status, isc_dpb_force_write, forcedWrites ? 1 : 0);
            dpb->insertString(&status, isc_dpb_set_db_charset,
                              params.charset.toLatin1().constData());
            fresh = client.provider()->createDatabase(
                &status, path.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        } else {
            fresh = client.provider()->attachDatabase(
                &status, path.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        }
    });
    // Reached only with a new attachment. The old one is closed while attachment_ still points to
    // it, so that the dependents drop handles that belong to it; only then does the new pointer
    // take its place.
    closeQuietly();
    attachment_ = fresh;
    params_ = params;
}

void Connection::closeQuietly() {
    try {
        detach();
    } catch (const FbError&) {
        // The old attachment is abandoned; the server drops it with its transactions.
    }
}

void Connection::detach() {
    if (attachment_)
        close(false);
}

void Connection::drop() {
    handle(); // throws when not connected
    close(true);
}

// Works on a copy of the list, so that a dependent may remove itself from dependents_ while it is
// being told. attachment_ must not be null here: detach() and drop() check it first.
void Connection::close(bool dropDatabase) {
    // Newest first: statements drop their cursors before their transactions end.
    const auto dependents = dependents_;
    for (auto it = dependents.rbegin(); it != dependents.rend(); ++it)
        (*it)->connectionClosing();
    // The member is cleared before the engine is asked, so the connection counts as closed even
    // when the call below fails.
    Firebird::IAttachment* attachment = std::exchange(attachment_, nullptr);
    FbStatus status;
    try {
        if (dropDatabase)
            attachment->dropDatabase(&status);
        else
            attachment->detach(&status);
    } catch (const Firebird::FbException& e) {
        // A successful detach or drop releases the interface itself; after a failed one the
        // reference is still held and has to be given back here.
        attachment->release();
        throw detail::toFbError(e);
    }
}

Firebird::IAttachment* Connection::handle() const {
    if (!attachment_)
        throw FbError(QStringLiteral("The database is not connected."));
    return attachment_;
}

PageCacheSize Connection::pageCache() const {
    const std::uint8_t items[] = {isc_info_num_buffers, isc_info_set_page_buffers, isc_info_end};
    std::uint8_t buffer[64] = {};
    FbStatus status;
    call([&] { handle()->getInfo(&status, sizeof items, items, sizeof buffer, buffer); });
    PageCacheSize cache;
    // Each answer: its item, a 16-bit length and a number of that length, low byte first.
    for (const std::uint8_t* p = buffer; p + 3 <= std::end(buffer) && *p != isc_info_end;) {
        const std::uint8_t item = p[0];
        const unsigned length = p[1] | p[2] << 8;
        p += 3;
        // An answer that claims more bytes than the buffer has left ends the reading, and the
        // sizes found so far are returned.
        if (p + length > std::end(buffer))
            break;
        qint64 value = 0;
        // The bytes 00 08 00 00 with length 4 give 8 << 8 = 2048. Bytes past the eighth would not
        // fit the 64-bit value and are passed over, while p still moves by the full length.
        for (unsigned i = 0; i < length && i < 8; ++i)
            value |= qint64{p[i]} << (8 * i);
        p += length;
        if (item == isc_info_num_buffers)
            cache.buffers = static_cast<int>(value);
        else if (item == isc_info_set_page_buffers)
            cache.headerBuffers = static_cast<int>(value);
    }
    return cache;
}

void Connection::addDependent(ConnectionDependent* dependent) {
    dependents_.push_back(dependent);
}

// A pointer that was not added leaves the list as it is. The others keep their order, on which
// close() relies to tell the newest first.
void Connection::removeDependent(ConnectionDependent* dependent) {
    dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), dependent),
                      dependents_.end());
}

} // namespace vendra::db
