#pragma once

#include "update/Failure.h"

#include <QString>
#include <exception>

namespace vendra::ui {

// The customer's words for a failure of the engine: what failed, in the customer's terms (the
// package by its title, "временная папка", "сайт поставщика"), why, in words (no error
// numbers, no library texts, no temporary paths), and what to do next. Every window that
// tells a failure asks here.

// A file of a package as the customer knows its content: "список позиций" for
// "DATA/products".
QString PackageMemberTitle(const QString& member);

// Why, with where it happened: "список позиций, строка 7, поле 10: «0.0000» — не целое
// число".
QString FailureReason(const update::Failure& failure);

// What the customer can do about it: "Сообщите поставщику…"; empty when there is nothing.
QString FailureAdvice(const update::Failure& failure);

// The whole: "Каталог и цены: " (when the package is known), the reason and the advice.
QString FailureText(const update::Failure& failure);

// The same after a lead of the window's own: "Перечень обновлений не получен: " and the
// reason and the advice.
QString FailureText(const QString& lead, const update::Failure& failure);

// The words for an exception a window caught around its own work: a failure of the engine as
// above, a database server's error by its meaning (db::ServerErrorText), the texts the program
// words in Russian itself (a request's, a typed field's) as they stand, and anything else as
// an unexpected failure.
QString CaughtText(const std::exception& e);

} // namespace vendra::ui
