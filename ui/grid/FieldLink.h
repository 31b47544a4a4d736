#pragma once

#include "db/Dataset.h"

#include <QObject>
#include <stdexcept>

class QLineEdit;
class QPlainTextEdit;

namespace vendra::ui {

// A typed text that its field cannot hold (a number field given "abc").
class FieldTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text control bound to a field of a dataset's current row, as data-aware edits are: it
// shows the row's value, typing into it puts the dataset into editing, and updateRecord()
// writes the typed text into the row before it is posted.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(db::Dataset& dataset, const QString& field, QLineEdit* edit);
    FieldLink(db::Dataset& dataset, const QString& field, QPlainTextEdit* memo);

    db::Dataset& dataset() const { return dataset_; }
    const QString& field() const { return field_; }
    QString text() const;
    // Shows the value of the current row again and forgets what was typed.
    void showValue();
    // Writes the typed text, if any, into the row being edited.
    void updateRecord();

private:
    void link();
    void typed();
    void setText(const QString& text);

    db::Dataset& dataset_;
    QString field_;
    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    bool modified_ = false;
    bool showing_ = false;
};

} // namespace vendra::ui
