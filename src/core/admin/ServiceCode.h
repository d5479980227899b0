#pragma once
// The service code that unlocks the maintenance screen. It changes with the date and the hour, so a
// code is good for the hour in which it was given out. The code is only compared, never kept.
#include <string>

// Whether the typed text is the decimal text of this hour's code, exactly as typed (no trimming).
bool serviceCodeAccepted(const std::string& typed);
