/*
 * Takes the compression off a body held in memory, with a cap on the size of the result.
 * DecodeBody picks the zlib format from the coding's name, and one inflate loop does the work for
 * each format. The outcome is the whole body or a failure, never a part of it.
 */
#include "ContentCoding.h"

#include "common/SourceText.h"

#include <algorithm>
#include <zlib.h>

namespace vendra::update {
namespace {

enum class Inflated { Whole, TooLarge, Invalid };

// windowBits as zlib takes them: 15 + 16 for gzip, 15 for a zlib stream, -15 for raw deflate.
Inflated inflateBody(QByteArrayView body, int windowBits, qint64 limit, QByteArray& out) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return Inflated::Invalid;
    out.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = uInt(body.size());
    char buffer[64 * 1024];
    int status = Z_OK;
    Inflated result = Inflated::Invalid;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof buffer) - z.avail_out;
        // The size is tested before the append, so out never grows past the limit. With a limit of
        // 100000, a first round of 65536 bytes is kept; a second full one would make 131072 and
        // ends as TooLarge.
        if (out.size() + produced > limit) {
            result = Inflated::TooLarge;
            break;
        }
        out.append(buffer, produced);
        if (status == Z_STREAM_END) {
            // Bytes after the end are no part of the body.
            result = z.avail_in == 0 ? Inflated::Whole : Inflated::Invalid;
            break;
        }
        // A body cut short ends here: with no input left zlib reports Z_BUF_ERROR, and result is
        // still Invalid.
        if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    if (result != Inflated::Whole)
        out.clear();
    return result;
}

} // namespace

bool IsDecodableCoding(const QByteArray& coding) {
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate";
}

std::optional<QByteArray> DecodeBody(const QByteArray& coding, QByteArrayView body, qint64 limit,
                                     Failure& failure) {
    QByteArray out;
    Inflated result = Inflated::Invalid;
    if (coding == "gzip" || coding == "x-gzip") {
        result = inflateBody(body, 15 + 16, limit, out);
    } else if (coding == "deflate") {
        // "deflate" is a zlib stream; some servers send the raw deflate data instead.
        result = inflateBody(body, 15, limit, out);
        // Only Invalid earns the second try; TooLarge means that the data did decode as a zlib
        // stream.
        if (result == Inflated::Invalid)
            result = inflateBody(body, -15, limit, out);
    }
    const QString name = QString::fromLatin1(coding);
    switch (result) {
    case Inflated::Whole:
        return out;
    case Inflated::TooLarge:
        failure = {.kind = FailureKind::CompressedTooLarge, .limit = limit, .detail = name};
        break;
    case Inflated::Invalid:
        failure = {.kind = FailureKind::CompressedDamaged, .detail = name};
        break;
    }
    return std::nullopt;
}

} // namespace vendra::update
