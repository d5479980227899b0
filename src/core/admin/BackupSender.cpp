/*
 * Supplies senders for backup uploads. A replaceable factory is kept in a function-local static.
 * When it is empty, makeBackupSender builds a TSynchroniserBackupSender, which forwards both sends
 * to a synchroniser module bound to the current profile database.
 */
#include "core/admin/BackupSender.h"

#include "core/data/dm_DatabaseConnection.h"

namespace {
TBackupSenderFactory& installedFactory()
{
    static TBackupSenderFactory factory;
    return factory;
}
} // namespace

TSynchroniserBackupSender::TSynchroniserBackupSender(platform::Connection& profileDatabase,
                                                     std::shared_ptr<platform::HttpTransport> transport)
    : m_module(std::move(transport))
{
    m_module.setConnection(&profileDatabase);
}

void TSynchroniserBackupSender::SendFile(const std::string& FileName, const std::string& B, int DocumentId,
                                         int DocumentKind)
{
    m_module.SendFile(FileName, B, DocumentId, DocumentKind);
}

void TSynchroniserBackupSender::SendFileTaldix(const std::string& FileName, const std::string& B)
{
    m_module.SendFileTaldix(FileName, B);
}

void setBackupSenderFactory(TBackupSenderFactory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<TBackupSender> makeBackupSender()
{
    // An empty std::function tests false, so after an empty factory is installed the default
    // sender is built again.
    if (installedFactory())
        return installedFactory()();
    return std::make_unique<TSynchroniserBackupSender>(CurrentDatabaseConnection().DbCon);
}
