#pragma once
// How the store tests reach their stores. The same test objects link into
// kit_tests, where every store is local, and into kit_remote_tests, where a
// store made in memory is served on loopback and used through a remote
// connection (share/remote/RemoteStores.cpp; LocalStores.cpp here).

#include "kit/store/Store.h"

namespace bc::test {

// Whether stores made in memory are served ones in this test program.
bool servedStores();

// The connection on which a test's store file is open in this process: the
// store's own, or, for a served store, the sharing host's. Schema a test
// plants (tables, triggers, statistics) goes through it, since a remote
// session may change no schema.
SQLDatabase& hostConnection(Store& store);

} // namespace bc::test
