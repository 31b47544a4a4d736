#pragma once

#include "ImportContext.h"

#include <QString>

namespace vendra::update {

struct DiscountInstallResult {
    // A group or the customer now has a discount: the window checks its discount switch and
    // shows it. Otherwise the switch stays as it was.
    bool discountSwitchOn = false;
};

// Installs a discount package chosen by the user: unpacks its file "discount", applies it,
// reads the main information and the customer anew, reopens the product list when it is
// open and shows the final message. A bad package (unreadable, wrong password, no
// "discount" member, a line the database rejects) is an error that changes nothing: the old
// discounts stay. So is another seat's import that holds the catalogue beyond the wait
// (db::ImportLockBusy).
DiscountInstallResult InstallDiscountPackage(ImportContext& context, const QString& archivePath);

// Applies the extracted file "discount" of the temporary folder: every discount to 0, then
// the file's instructions, all in one write transaction (the package's, within a package).
// The file is read before anything changes.
void ImportDiscount(ImportContext& context);

} // namespace vendra::update
