/*
 * Adds an export action to a grid and carries it out: the grid's columns and dataset are wrapped
 * as an export table, the user picks a file, the table is written there and the saved workbook is
 * opened. ExportGridToExcel serves dataset grids and hands over to ExportTableToExcel, which also
 * takes rows from elsewhere and holds the dialog and the error messages. Whether the action shows
 * depends on a flag in the current row of qryMainInfo, read again after that dataset opens, posts
 * or closes.
 */
#include "ui/grid/GridExportCommand.h"

#include "app/DataModule.h"
#include "common/UserMessages.h"
#include "db/FbError.h"
#include "db/ServerErrorText.h"
#include "output/DatasetExport.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/shell/DesignScale.h"
#include "ui/shell/RussianDialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

namespace vendra::ui {

using vendra::MessageKind;
using vendra::userMessages;

namespace {

// The grid's columns in the order the user sees them, hidden ones included.
std::vector<output::GridField> gridFields(const QTableView& grid, const DatasetTableModel& model) {
    std::vector<output::GridField> fields;
    const QHeaderView* header = grid.horizontalHeader();
    // Walks the visual positions and maps each one to its logical column: if the user has dragged
    // columns 0, 1, 2 into the order 2, 0, 1, the fields come out as 2, 0, 1.
    for (int visual = 0; visual < model.columnCount(); ++visual) {
        const GridColumn& column = model.column(header->logicalIndex(visual));
        fields.push_back({column.title, column.field});
    }
    return fields;
}

QString chooseFile(QTableView* grid) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QString name = grid->window()->windowTitle();
    // Characters that Windows does not allow in file names become underscores; a slash would also
    // be read as a folder. A window titled "Order 12/3" is offered as "Order 12_3.xlsx".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    QFileDialog dialog(grid->window(), QString::fromUtf8("Экспорт данных в Excel"),
                       QDir(folder).filePath(name + QStringLiteral(".xlsx")),
                       QString::fromUtf8("Книга Excel (*.xlsx)"));
    dialog.setObjectName("dlgExportSave");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    useRussianFileColumns(dialog);
    // An empty result tells ExportTableToExcel that no file was chosen, and it then stops without
    // a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The checks run left to right, so the flag is read only from an open dataset that stands on a
// row; otherwise the export is refused.
bool exportAllowed(const app::TDM& dm) {
    const db::Dataset& info = dm.qryMainInfo;
    return info.isOpen() && info.recNo() >= 0 && info.value("FLAG_EXPORT_EXCEL").toInt64() == 1;
}

} // namespace

void ExportGridToExcel(QTableView* grid) {
    // A null grid or a grid with another kind of model ends in the same message as a closed
    // dataset.
    const auto* model = grid ? qobject_cast<const DatasetTableModel*>(grid->model()) : nullptr;
    if (!model || !model->dataset().isOpen()) {
        userMessages().show(MessageKind::Information,
                            QString::fromUtf8("Hабор данных отсутствует!"));
        return;
    }
    // The workbook gets the whole list, not what was scrolled: read anew and streamed to the
    // file, the rows the grid has not read are never held.
    ExportTableToExcel(grid, output::DatasetExport(model->dataset(), gridFields(*grid, *model)));
}

void ExportTableToExcel(QTableView* grid, const output::ExportTable& table) {
    // chooseFile asks the grid for its window, so the grid must not be null here.
    const QString path = chooseFile(grid);
    if (path.isEmpty())
        return;
    try {
        // The cursor object lives only inside the try block, so it is gone before a message box
        // appears or the workbook is opened.
        BusyCursor busy;
        output::ExportGridToExcel(table, path);
    } catch (const db::FbError& e) {
        userMessages().show(MessageKind::Error, db::ServerErrorText(e, false));
        return;
    } catch (const output::ExportError& e) {
        userMessages().show(MessageKind::Error,
                            QString::fromUtf8("Не удалось сохранить книгу Excel в файл\n%1\n"
                                              "Проверьте, что папка доступна для записи, файл не "
                                              "открыт в другой программе и на диске есть место.")
                                .arg(e.path()));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        userMessages().show(MessageKind::Information,
                            QString::fromUtf8("Книга сохранена в файл\n%1\nПрограмма, которая "
                                              "открывает такие файлы, не найдена.")
                                .arg(QDir::toNativeSeparators(path)));
}

QAction* addExportCommand(QTableView* grid, const char* objectName, app::TDM& dm) {
    auto* command = new QAction(QString::fromUtf8("Экспорт данных в &Excel"), grid);
    command->setObjectName(objectName);
    QObject::connect(command, &QAction::triggered, grid, [grid] { ExportGridToExcel(grid); });
    grid->addAction(command);
    // This policy builds the menu from the grid's own actions, so others added to the grid appear
    // beside this one.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    command->setVisible(exportAllowed(dm));
    // The three signals share one signature, which lets one loop connect them. The command is the
    // context object, so the connections end when it is deleted with the grid.
    for (auto signal : {&db::Dataset::afterOpen, &db::Dataset::afterPost, &db::Dataset::afterClose})
        QObject::connect(&dm.qryMainInfo, signal, command,
                         [command, &dm] { command->setVisible(exportAllowed(dm)); });
    return command;
}

} // namespace vendra::ui
