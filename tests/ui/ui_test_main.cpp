/*
 * Runs the tests under one QApplication on the offscreen platform, chosen before it is built, then
 * shuts the database client down.
 */
#include "db/FbClient.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vendra::db::FbClient::instance().shutdown();
    return result;
}
