#pragma once

namespace vendra::db {

// How many of the embedded engine's look-ups for ICU versions this process answered at once
// (see IcuLookups.cpp); for tests.
int answeredIcuLookups();

} // namespace vendra::db
