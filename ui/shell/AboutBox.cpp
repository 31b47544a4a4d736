/*
 * Builds a small modal box with the program's title, version and credits above an OK button, and
 * returns once the user has closed it.
 */
#include "ui/shell/AboutBox.h"

#include "app/ProgramFiles.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vendra::ui {

void ShowAboutBox(QWidget* parent) {
    QDialog box(parent);
    box.setObjectName("AboutBox");
    box.setWindowTitle(QString::fromUtf8("О программе"));
    auto* layout = new QVBoxLayout(&box);
    auto* name =
        new QLabel(QString::fromUtf8("<h2>%1</h2>").arg(QString::fromUtf8(app::ApplicationTitle)));
    name->setObjectName("ProgramName");
    auto* version =
        new QLabel(QString::fromUtf8("Версия %1").arg(QString::fromUtf8(app::ProgramVersion)));
    version->setObjectName("ProgramVersion");
    auto* credits =
        new QLabel(QString::fromUtf8("Каталог товаров поставщика с ценами, наличием на складах,\n"
                                     "аналогами и комплектацией.\n\nСделано по заказу Вендра."));
    // The labels are made without a parent. Adding them to the layout makes them children of the
    // box, which deletes them when it goes out of scope.
    for (QLabel* label : {name, version, credits}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // Blocks here, so the box can live on the stack.
    box.exec();
}

} // namespace vendra::ui
