/*
 * Gives each import test its own temporary program folder with a newly created catalogue database
 * and the means to inspect it. The folder is built before the data module that opens it.
 * Statements run by exec go straight to the database, so restart is needed before the two open
 * datasets show what they changed.
 */
#include "ImportFixture.h"

#include "db/Statement.h"
#include "support/ProgramFolder.h"
#include "update/TempFolder.h"

#include <QDir>
#include <QDirIterator>

namespace vendra::test {

ImportFixture::ImportFixture() {
    program_ = makeProgramFolder(dir_);
    dm_ = std::make_unique<app::TDM>(program_, QStringList{});
    dm_->DataBankCreate();
    EXPECT_TRUE(dm_->sharedDatasetsOpen());
    tempFolder_ = dir_.filePath(QStringLiteral("tmp"));
    update::MakePrivateFolder(tempFolder_);
    // Tests append member names directly, so the path must end in a slash: "DATA/units" then gives
    // tmp/DATA/units.
    tempFolder_ += u'/';
    QDir(dir_.path()).mkpath(QStringLiteral("archives"));
}

ImportFixture::~ImportFixture() = default;

db::DbValue ImportFixture::scalar(const QString& sql) {
    return update::QueryValue(dm_->database(), sql);
}

qint64 ImportFixture::count(const QString& table) {
    return scalar(QStringLiteral("select count(*) from ") + table).toInt64();
}

void ImportFixture::exec(const QString& sql) {
    // A failed ASSERT leaves only exec; the calling test runs on, already marked as failed.
    ASSERT_TRUE(dm_->database().executeDirect(sql)) << sql.toStdString();
}

void ImportFixture::restart() {
    dm_->qryMainInfo.reopen();
    dm_->qryCustomer.reopen();
}

QString ImportFixture::archivePath(const QString& name) const {
    return dir_.filePath(QStringLiteral("archives/") + name);
}

QStringList ImportFixture::leftInTempFolder() const {
    QStringList files;
    // Files count at any depth, hidden ones too; empty folders left behind do not.
    QDirIterator it(tempFolder_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(tempFolder_).relativeFilePath(it.next());
    return files;
}

QStringList ImportFixture::messageTexts() const {
    QStringList texts;
    for (const auto& [kind, text] : recorded_.shown)
        texts << text;
    return texts;
}

} // namespace vendra::test
