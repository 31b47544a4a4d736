/*
 * Ties one text editor, a line edit or a memo, to a field of the dataset's current record.
 * Opening, scrolling, posting or closing the dataset refills the editor, while typing puts the
 * dataset into edit mode and sets a modified flag. The typed text reaches the record only through
 * updateRecord(), which must run before a post, because afterPost refills the editor and clears
 * the flag.
 */
#include "ui/grid/FieldLink.h"

#include "app/DecimalSeparator.h"
#include "db/DisplayFormat.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vendra::ui {

FieldLink::FieldLink(db::Dataset& dataset, const QString& field, QLineEdit* edit)
    : QObject(edit), dataset_(dataset), field_(field), edit_(edit) {
    connect(edit, &QLineEdit::textEdited, this, &FieldLink::typed);
    link();
}

FieldLink::FieldLink(db::Dataset& dataset, const QString& field, QPlainTextEdit* memo)
    : QObject(memo), dataset_(dataset), field_(field), memo_(memo) {
    // Unlike textEdited, textChanged also fires when setText() fills the memo; showing_ keeps that
    // from counting as typing.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            typed();
    });
    link();
}

void FieldLink::link() {
    for (auto signal : {&db::Dataset::afterOpen, &db::Dataset::afterScroll, &db::Dataset::afterPost,
                        &db::Dataset::afterClose})
        connect(&dataset_, signal, this, &FieldLink::showValue);
    // A dataset that is already open sends no afterOpen now, so the first value is fetched here.
    showValue();
}

QString FieldLink::text() const {
    return edit_ ? edit_->text() : memo_->toPlainText();
}

void FieldLink::setText(const QString& text) {
    showing_ = true;
    if (edit_) {
        edit_->setText(text);
        edit_->setCursorPosition(0);
    } else {
        memo_->setPlainText(text);
    }
    showing_ = false;
}

void FieldLink::showValue() {
    modified_ = false;
    const int f = dataset_.isOpen() ? dataset_.fieldIndex(field_) : -1;
    if (f < 0 || dataset_.recNo() < 0) {
        setText({});
        return;
    }
    const db::FieldDef& def = dataset_.field(f);
    if (edit_ && def.kind == db::FieldKind::Text)
        edit_->setMaxLength(def.displayWidth);
    const QString mask = def.editFormat.isEmpty() ? def.displayFormat : def.editFormat;
    setText(db::formatValue(dataset_.value(dataset_.recNo(), f), mask));
}

void FieldLink::typed() {
    if (dataset_.recNo() < 0)
        return;
    dataset_.edit();
    modified_ = true;
}

void FieldLink::updateRecord() {
    // Untouched text is not written back: it went through the display mask and need not parse to
    // the same value.
    if (!modified_ || !dataset_.isEditing())
        return;
    const QString typedText = text();
    switch (dataset_.field(dataset_.fieldIndex(field_)).kind) {
    case db::FieldKind::Text:
    case db::FieldKind::Blob:
        dataset_.setValue(field_, typedText);
        break;
    default: {
        if (typedText.trimmed().isEmpty()) {
            dataset_.setValue(field_, db::DbValue());
            break;
        }
        const std::optional<db::Fixed4> number = app::ParseTypedNumber(typedText);
        // The throw leaves modified_ set and the field unwritten, so the next call tries the text
        // again.
        if (!number)
            throw FieldTextError(
                QString::fromUtf8("'%1' не является числом.").arg(typedText).toStdString());
        dataset_.setValue(field_, *number);
    }
    }
    modified_ = false;
}

} // namespace vendra::ui
