#pragma once

class QAction;
class QTableView;

namespace vendra::app {
class TDM;
}

namespace vendra::output {
class ExportTable;
}

namespace vendra::ui {

// Exports the grid's rows to a workbook: asks where to save it (the documents folder and the
// window's title by default), writes it and opens it with the desktop's spreadsheet program.
// A grid without an open dataset gives "Hабор данных отсутствует!".
void ExportGridToExcel(QTableView* grid);

// The same for rows that a grid shows from elsewhere than a dataset.
void ExportTableToExcel(QTableView* grid, const output::ExportTable& table);

// Adds "Экспорт данных в &Excel" to the grid's context menu. It is shown while the supplier
// record allows the export (FLAG_EXPORT_EXCEL = 1) and follows that record when it is
// reopened or saved.
QAction* addExportCommand(QTableView* grid, const char* objectName, app::TDM& dm);

} // namespace vendra::ui
