/*
 * Wraps a QTemporaryDir for tests: the helpers take a name relative to the folder and resolve it
 * through path(), so tests build no absolute paths themselves.
 */
#pragma once

#include "app/PrintBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vendra::test {

// A fresh folder for one test, removed afterwards, with helpers for whole-file contents.
class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // ASSERT_ returns from this helper only, so the calling test continues after a failed write.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // ASSERT_ needs a void function, hence EXPECT_ here.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    bool exists(const QString& name) const { return QFile::exists(path(name)); }

private:
    QTemporaryDir dir_;
};

} // namespace vendra::test
