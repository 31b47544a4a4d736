#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vendra::test {

// Receives the addresses that the program asks the desktop to open (a handler for
// QDesktopServices::setUrlHandler with the slot "open").
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace vendra::test
