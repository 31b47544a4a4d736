#pragma once

// A program folder with a fresh catalogue database, started as the program starts it, and
// what the imports report: messages and progress.

#include "PackageFiles.h"
#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "update/ImportContext.h"
#include "update/ImportProgress.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vendra::test {

// The status panel and the progress bar as the window would show them.
class RecordingProgress : public update::ImportProgress {
public:
    QString statusText() const override { return status; }
    void showStatus(const QString& text) override {
        status = text;
        shown << text;
    }
    void setProgressMax(int value) override { max = value; }
    void setProgressPosition(int value) override { position = value; }

    QString status;
    QStringList shown;
    int max = -1;
    int position = -1;
};

class ImportFixture : public testing::Test {
protected:
    ImportFixture();
    ~ImportFixture() override;

    // The first column of the first row, through the read transaction.
    db::DbValue scalar(const QString& sql);
    qint64 count(const QString& table);
    void exec(const QString& sql);
    // The stored dates, read anew as the program reads them at start.
    void restart();

    // A path for an archive of this test (outside the temporary folder of the imports).
    QString archivePath(const QString& name) const;
    // The folder where the imports unpack; empty afterwards when they cleaned up.
    QStringList leftInTempFolder() const;
    std::vector<std::pair<vendra::MessageKind, QString>>& messages() { return recorded_.shown; }
    QStringList messageTexts() const;

    QTemporaryDir dir_;
    app::ProgramFiles program_;
    vendra::RecordedMessages recorded_;
    vendra::ScopedUserMessages scope_{recorded_};
    std::unique_ptr<app::TDM> dm_;
    RecordingProgress progress_;
    QString tempFolder_;
};

} // namespace vendra::test
