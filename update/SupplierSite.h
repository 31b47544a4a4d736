#pragma once

#include <QString>

namespace vendra::update {

// The environment variable that points the program at a supplier site on this computer (a
// demo or a test site served by "vendra-supplier serve"). It is honoured only for a loopback
// host, so it can never send a customer's program to another site.
inline constexpr char SiteOverrideVariable[] = "VENDRA_SUPPLIER_SITE";

// The supplier's site: the build setting, or the loopback address of SiteOverrideVariable
// when that is set. An UpdateError when the variable names anything but http(s) on a
// loopback host, with no path.
QString SupplierSiteAddress();

} // namespace vendra::update
