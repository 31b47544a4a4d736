/*
 * Picks the supplier site's address: the build setting, or an environment variable that must pass
 * a loopback check.
 */
#include "SupplierSite.h"

#include "UpdateError.h"
#include "app/BuildSettings.h"

#include <QHostAddress>
#include <QUrl>

namespace vendra::update {
namespace {

bool isLoopbackSite(const QUrl& url) {
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return false;
    if (!url.userInfo().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QStringLiteral("/")))
        return false;
    const QString host = url.host();
    return host == QStringLiteral("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

QString SupplierSiteAddress() {
    const QString override = qEnvironmentVariable(SiteOverrideVariable);
    if (override.isEmpty())
        return QString::fromUtf8(build::SupplierSiteAddress);
    const QUrl url(override, QUrl::StrictMode);
    if (!isLoopbackSite(url))
        throw UpdateError({.kind = FailureKind::SiteSetting,
                           .value = override,
                           .detail = QString::fromLatin1(SiteOverrideVariable)});
    QString address = override;
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

} // namespace vendra::update
