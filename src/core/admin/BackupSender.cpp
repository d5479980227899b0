#include "core/admin/BackupSender.h"

#include "core/platform/Errors.h"

namespace {
TBackupSenderFactory& installedFactory()
{
    static TBackupSenderFactory factory;
    return factory;
}
} // namespace

void setBackupSenderFactory(TBackupSenderFactory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<TBackupSender> makeBackupSender()
{
    if (!installedFactory())
        throw platform::Error("Backups cannot be sent: no sender is installed");
    auto sender = installedFactory()();
    if (!sender)
        throw platform::Error("Backups cannot be sent: no sender is installed");
    return sender;
}
