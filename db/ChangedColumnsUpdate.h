#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendra::db {

// An update statement "update t set a = :A, b = :B where ..." cut down, at each post, to the
// assignments whose parameters name fields the user changed. A seat that changed the rate
// writes the rate alone, and leaves what another seat wrote to the row's other columns since
// it read the row as that seat wrote it.
class ChangedColumnsUpdate {
public:
    ChangedColumnsUpdate() = default;
    explicit ChangedColumnsUpdate(const QString& sql);

    // The statement that writes the assignments for which changed(parameter) is true, and
    // those whose value names no parameter; empty when no parameter changed. A statement
    // without a "set ... where" list is written whole.
    QString sqlFor(const std::function<bool(const QString& parameter)>& changed) const;

private:
    struct Assignment {
        QString text;
        QStringList parameters; // upper case, without the colon
    };
    QString head_;  // "update t set "
    QString where_; // " where ..."; empty when the statement could not be split
    std::vector<Assignment> assignments_;
};

} // namespace vendra::db
