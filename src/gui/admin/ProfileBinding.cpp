/*
 * Gives the open profile's database path, or empty text without a profile or an open connection.
 */
#include "gui/admin/ProfileBinding.h"

#include "core/data/dm_DatabaseConnection.h"

std::string openProfileDatabase()
{
    if (!dmDatabaseConnection || !dmDatabaseConnection->Profile() || !dmDatabaseConnection->DbCon.connected())
        return {};
    return dmDatabaseConnection->DbCon.database();
}
