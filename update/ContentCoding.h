#pragma once

#include "Failure.h"
#include <QByteArray>
#include <QByteArrayView>

#include <QString>
#include <optional>

namespace vendra::update {

// The content codings the client decodes when a server sends one although it was asked for
// none (a manifest only): gzip (also as "x-gzip") and deflate. Names in lower case.
bool IsDecodableCoding(const QByteArray& coding);

// The body with its coding taken off, at most limit bytes of it; nothing, and the reason in
// failure, when it does not decode or decodes to more.
std::optional<QByteArray> DecodeBody(const QByteArray& coding, QByteArrayView body, qint64 limit,
                                     Failure& failure);

} // namespace vendra::update
