// kit_tests: every store is local (kit_remote_tests links
// share/remote/RemoteStores.cpp instead).
#include "HostConnection.h"

namespace bc::test {

bool servedStores() { return false; }

SQLDatabase& hostConnection(Store& store) { return *store.db; }

} // namespace bc::test
