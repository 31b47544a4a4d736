#pragma once

#include <QString>

namespace vendra::update {

// The folder where packages are downloaded and unpacked: "vendra-<uid>" below the system's
// temporary folder, private to the user (mode 0700), with a trailing "/". A folder shared by
// every user (as the system's own is) would let anyone replace an extracted file between
// its extraction and its import.
QString PackageTempFolder();

// Makes path a private folder of the current user: created with mode 0700 when missing, its
// mode set to 0700 when it is ours; an ImportError when it is a link, not a folder, or owned
// by someone else.
void MakePrivateFolder(const QString& path);

} // namespace vendra::update
