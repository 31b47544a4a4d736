#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace vendra::db {

// A long text for a blob parameter, made piece by piece as the statement writes it, so that
// it is never held whole (the ids of a search's hits: a million of them would be megabytes
// of text for as long as the list is open). Copies share the one maker; two texts are equal
// when they share it.
class BlobText {
public:
    // The characters [from, from + length) of the text, in Windows-1251.
    using Piece = std::function<QByteArray(qsizetype from, qsizetype length)>;

    BlobText(qsizetype length, Piece piece)
        : maker_(std::make_shared<const Maker>(Maker{length, std::move(piece)})) {}

    qsizetype length() const { return maker_->length; }
    QByteArray piece(qsizetype from, qsizetype length) const { return maker_->piece(from, length); }
    // The whole text.
    QString toString() const;

    bool operator==(const BlobText&) const = default;

private:
    struct Maker {
        qsizetype length;
        Piece piece;
    };
    std::shared_ptr<const Maker> maker_;
};

} // namespace vendra::db
