#pragma once

#include <QString>
#include <stdexcept>

namespace vendra::supplier {

// A command that cannot be carried out; the text says why.
class SupplierError : public std::runtime_error {
public:
    explicit SupplierError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The command line itself is wrong.
class UsageError : public SupplierError {
public:
    using SupplierError::SupplierError;
};

} // namespace vendra::supplier
