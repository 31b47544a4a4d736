#pragma once

#include "update/UpdateDownload.h"

#include <QList>
#include <QStringList>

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
    QString info;
    QStringList texts;
    int maximum = -1;
    int position = -1;
    QList<int> positions;
    QList<int> beyondMaximum; // positions set above the maximum of their time
};

} // namespace vendra::test
