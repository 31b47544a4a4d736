/*
 * Provides a vertical header sized for the current-row mark alone, and the function that puts it
 * into a view in place of the present header.
 */
#include "ui/grid/RowMarkerHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace vendra::ui {

QString currentRowMark() {
    return QStringLiteral("\u25B6");
}

RowMarkerHeader::RowMarkerHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

QSize RowMarkerHeader::sizeHint() const {
    // The marked row's title as the header measures a section: bold, in the header's style.
    ensurePolished();
    QStyleOptionHeader mark;
    initStyleOption(&mark);
    QFont bold = font();
    bold.setBold(true);
    mark.fontMetrics = QFontMetrics(bold);
    mark.text = currentRowMark();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &mark, QSize(), this);
}

void useRowMarkerHeader(QTableView& view) {
    const QHeaderView* present = view.verticalHeader();
    auto* rows = new RowMarkerHeader(&view);
    // The settings are copied before setVerticalHeader, which deletes the view's old header. Only
    // these three carry over, so other header settings and connections have to be made after this
    // call.
    rows->setMinimumSectionSize(present->minimumSectionSize());
    rows->setDefaultSectionSize(present->defaultSectionSize());
    rows->setHidden(present->isHidden());
    view.setVerticalHeader(rows);
}

} // namespace vendra::ui
