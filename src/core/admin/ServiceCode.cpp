/*
 * Checks a typed service code against this hour's computed code.
 */
#include "core/admin/ServiceCode.h"

#include "core/data/un_GeneralMethods.h"

bool serviceCodeAccepted(const std::string& typed)
{
    return !typed.empty() && typed == std::to_string(CreateMultiplySecurityId());
}
