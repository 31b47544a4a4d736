#pragma once

#include "update/UpdateDownload.h"

#include <QList>
#include <QStringList>
#include <vector>

namespace vendra::test {

// The wizard's information label and download bar, as a record of what a download showed.
class RecordingDisplay : public update::DownloadDisplay {
public:
    QString infoText() const override { return info; }
    void setInfoText(const QString& text) override {
        info = text;
        texts << text;
    }
    void setDownloadMaximum(int value) override { maximum = value; }
    void setDownloadPosition(int value) override {
        position = value;
        positions << value;
        if (maximum >= 0 && value > maximum)
            beyondMaximum << value;
    }
    // A failure shows as "failure: " and its plain text.
    void showFailure(const update::Failure& failure) override {
        failures.push_back(failure);
        setInfoText(QStringLiteral("failure: ") + update::PlainText(failure));
    }
    std::vector<update::Failure> failures;
    QString info;
    QStringList texts;
    int maximum = -1;
    int position = -1;
    QList<int> positions;
    QList<int> beyondMaximum; // positions set above the maximum of their time
};

} // namespace vendra::test
