#pragma once
#include "OfficeStore.h"

namespace office {

// The demonstration account 1 with device 1 and its master data: document kinds with their
// relation kinds, group kinds with question lists that use every kind of answer, and relations of
// all four kinds. Does nothing when account 1 exists.
void seedDemo(OfficeStore& store);

} // namespace office
