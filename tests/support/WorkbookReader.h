#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace vendra::test {

// A workbook as an independent reader (openpyxl) sees it: cells by row and column from 0,
// each {"value", "type" ("s", "n", "d", "b"), "format", "bold"}; widths by column letter.
struct Workbook {
    QJsonArray rows;
    QJsonObject widths;

    int rowCount() const { return static_cast<int>(rows.size()); }
    QJsonObject cell(int row, int column) const {
        return rows.at(row).toArray().at(column).toObject();
    }
    double width(const QString& letter) const { return widths.value(letter).toDouble(); }
};

inline Workbook readWorkbook(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(VENDRA_PYTHON), {QStringLiteral(VENDRA_WORKBOOK_READER), path});
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    return {json.value("rows").toArray(), json.value("widths").toObject()};
}

} // namespace vendra::test
