/*
 * Runs the tests under a QCoreApplication, then shuts the FbClient instance down before main
 * returns.
 */
#include "db/FbClient.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vendra::db::FbClient::instance().shutdown();
    return result;
}
