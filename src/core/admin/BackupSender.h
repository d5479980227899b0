#pragma once
// Where the support screen sends its backups: the office server or the maker's support server. A sender
// is made for one upload and freed after it, also when the upload fails. The program installs the
// factory of its sender at start; tests install a fake one.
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

using TBackupSenderFactory = std::function<std::unique_ptr<TBackupSender>()>;

// Installs the factory that makeBackupSender uses; an empty one removes it.
void setBackupSenderFactory(TBackupSenderFactory factory);
// A new sender from the installed factory; raises platform::Error when none is installed.
std::unique_ptr<TBackupSender> makeBackupSender();
