/*
 * Keeps a single, lazily created "please wait" window that a long operation can put on screen
 * without returning to the event loop. Callers reach it through fWait, then use showNow for the
 * plain message or startProgress followed by setProgress for a bar. Hiding or closing the window
 * removes the bar, so the next showNow starts plain again.
 */
#include "ui/dialogs/WaitWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vendra::ui {

namespace {

// Kept by a guarded pointer: the window must go before the application object does.
QPointer<TfWait>& instance() {
    static QPointer<TfWait> wait;
    return wait;
}

} // namespace

TfWait::TfWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("fWait");
    setModal(false);
    setFixedSize(225, 59);
    setCursor(Qt::BusyCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QLabel(QString::fromUtf8("Подождите, пожалуйста  ..."));
    Panel1->setObjectName("Panel1");
    Panel1->setAlignment(Qt::AlignCenter);
    // A label does not paint its background by default; without this the Window colour set below
    // would not show.
    Panel1->setAutoFillBackground(true);
    QFont font = Panel1->font();
    font.setBold(true);
    font.setPointSize(10);
    Panel1->setFont(font);
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, QColor(0x3A, 0x6E, 0xA5)); // the desktop colour
    palette.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(palette);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    layout->addWidget(Panel1, 1);
    StatusBar = new QStatusBar;
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    progress = new QProgressBar;
    progress->setTextVisible(false);
    StatusBar->addWidget(progress, 1);
    layout->addWidget(StatusBar);
    StatusBar->hide();
}

// The bar is made visible before showNow so that it is part of the first paint. A maximum of 0
// gives Qt's busy indicator instead of a measured bar.
void TfWait::startProgress(int maximum) {
    progress->setRange(0, maximum);
    progress->setValue(0);
    StatusBar->show();
    showNow();
}

void TfWait::setProgress(int position) {
    progress->setValue(position);
}

void TfWait::showNow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    // Lets the window system's pending events through so the window really appears, but holds back
    // clicks and keys, which could otherwise start another action inside the caller's work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfWait::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    repaint();
}

void TfWait::closeEvent(QCloseEvent* event) {
    StatusBar->hide();
    QDialog::closeEvent(event);
}

// A plain hide() sends no close event, so the bar is reset here as well.
void TfWait::hideEvent(QHideEvent* event) {
    StatusBar->hide();
    QDialog::hideEvent(event);
}

TfWait& fWait() {
    auto& wait = instance();
    if (!wait) {
        wait = new TfWait;
        // The window has no parent to delete it, so its deletion is tied to the application's quit
        // signal.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, wait, &QObject::deleteLater);
    }
    return *wait;
}

bool fWaitExists() {
    return instance() != nullptr;
}

void destroyWait() {
    // Deleting null does nothing, and the guarded pointer clears itself, so repeated calls are
    // harmless and a later fWait creates a new window.
    delete instance().data();
}

} // namespace vendra::ui
