#pragma once
// The connection on which a test's store file is open in this process: the
// store's own, or, when the store tests run on served stores
// (kit_remote_tests), the sharing host's. Schema a test plants (tables,
// triggers, statistics) goes through it, since a remote session may change
// no schema.

#include "kit/store/Store.h"

namespace bc::test {

#ifdef BC_REMOTE_STORES
// In share/remote/RemoteStores.cpp.
SQLDatabase& hostConnection(Store& store);
#else
inline SQLDatabase& hostConnection(Store& store) { return *store.db; }
#endif

} // namespace bc::test
