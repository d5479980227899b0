#pragma once
// Where the support screen sends its backups: the office server or the maker's support server. A sender
// is made for one upload and freed after it, also when the upload fails. The program's sender is the
// synchroniser module on the current profile database; tests may install another factory.
#include "core/sync/dm_SynchroniserD10.h"

#include <functional>
#include <memory>
#include <string>

class TBackupSender {
public:
    virtual ~TBackupSender() = default;
    // Sends the Base64 text of a backup under its bare file name to the office server.
    virtual void SendFile(const std::string& FileName, const std::string& B, int DocumentId,
                          int DocumentKind) = 0;
    // Sends the Base64 text of a backup under its bare file name to the support server.
    virtual void SendFileTaldix(const std::string& FileName, const std::string& B) = 0;
};

// The synchroniser module made for one upload, with its Connection set to the given profile database.
class TSynchroniserBackupSender : public TBackupSender {
public:
    explicit TSynchroniserBackupSender(platform::Connection& profileDatabase,
                                       std::shared_ptr<platform::HttpTransport> transport = nullptr);
    void SendFile(const std::string& FileName, const std::string& B, int DocumentId,
                  int DocumentKind) override;
    void SendFileTaldix(const std::string& FileName, const std::string& B) override;

private:
    TdmSynchroniserD10 m_module;
};

using TBackupSenderFactory = std::function<std::unique_ptr<TBackupSender>()>;

// Installs the factory that makeBackupSender uses; an empty one puts the program's sender back.
void setBackupSenderFactory(TBackupSenderFactory factory);
// A new sender from the installed factory, else the synchroniser module on the current profile database.
std::unique_ptr<TBackupSender> makeBackupSender();
