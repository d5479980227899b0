#pragma once
// The program itself run as separate processes (offscreen) on a Data folder of their own beside a copy
// of the executable, as a user who starts it would: what it has open, what it says on standard error,
// and its end.
#include "gui/platform/DataFolderLock.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/ReadOnly.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A copy of the program itself with its Data folder (ProgramFolder), and what a test reads of the folder
// while the program runs.
struct ProgramCopy : ProgramFolder {
    ProgramCopy() : ProgramFolder(PROGRAM_EXE) {}
    std::string lockFile() const { return data(qtplatform::DataFolderLock::kFileName); }

    // The process id that the lock file names, or 0.
    qint64 lockHolder() const
    {
        std::ifstream in(lockFile());
        qint64 pid = 0;
        in >> pid;
        return pid;
    }

    // Each database file of the folder (journals included) with its time of change and its content.
    std::map<std::string, std::string> databases() const
    {
        return ProgramFolder::databases(qtplatform::DataFolderLock::kFileName);
    }
};

// How the program is run.
struct ProgramOptions {
    QString locale = QStringLiteral("C");
    // The debug log goes to standard error; it holds every message the user is shown.
    bool debugLog = false;
    // Runs as the unprivileged user of ReadOnly.h, for whom file modes apply.
    bool unprivileged = false;
    // Runs as the first process (id 1) of a process-id namespace of its own with its own /proc, as the
    // program runs in a container (pidNamespacesWork says whether the system allows it).
    bool ownPidNamespace = false;
};

// Whether a process can be started as the first process of a process-id namespace of its own.
inline bool pidNamespacesWork()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--pid"), QStringLiteral("--fork"),
                                            QStringLiteral("--mount-proc"), QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// One run of the program on the folder, under the given locale.
class Program {
public:
    explicit Program(const ProgramCopy& folder, const QString& locale = QStringLiteral("C"))
        : Program(folder, ProgramOptions{.locale = locale})
    {
    }
    Program(const ProgramCopy& folder, const ProgramOptions& options) : m_folder(folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LANGUAGE", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LC_ALL"), options.locale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (options.debugLog)
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("bezoekverslagen.debug=true"));
        if (options.unprivileged)
            m_process.setChildProcessModifier([] {
                if (!dropPrivileges())
                    _exit(127);
            });
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString::fromStdString(folder.dir.path()));
        const QString executable = QString::fromStdString(folder.executable);
        if (options.ownPidNamespace) {
            // The program is the launcher's only child; it goes when the launcher goes.
            m_process.start(QStringLiteral("unshare"),
                            {QStringLiteral("--pid"), QStringLiteral("--fork"),
                             QStringLiteral("--mount-proc"), QStringLiteral("--kill-child"), executable});
            m_process.waitForStarted(10000);
            const std::string launcher = std::to_string(m_process.processId());
            std::error_code ec;
            const std::filesystem::path program = std::filesystem::canonical(folder.executable, ec);
            waitUntil([&] {
                std::ifstream children("/proc/" + launcher + "/task/" + launcher + "/children");
                qint64 child = 0;
                if (children >> child &&
                    std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", ec) == program)
                    m_pid = child;
                return m_pid != 0 || !running();
            });
        } else {
            m_process.start(executable, {});
            m_process.waitForStarted(10000);
            m_pid = m_process.processId();
        }
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program's process id as the test sees it.
    qint64 pid() const { return m_pid; }
    // The id that the program has in its own process-id namespace, as it writes it into its lock file
    // (1 as the first process of a namespace of its own); 0 when it does not run.
    qint64 ownId() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("NSpid:", 0) == 0)
                return std::stoll(line.substr(line.find_last_of(" \t") + 1));
        return 0;
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    // The files of the Data folder that the process has open now.
    std::vector<std::string> openDataFiles() const
    {
        std::vector<std::string> open;
        std::error_code ec;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid()) + "/fd", ec)) {
            const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
            if (!ec && target.parent_path() == m_folder.dataDir)
                open.push_back(target.filename().string());
        }
        return open;
    }

    // Whether the program has come up on the profile: it holds the folder and has the profile open.
    bool upOnTheProfile() const
    {
        return waitUntil([&] {
            const auto open = openDataFiles();
            return m_folder.lockHolder() == ownId() &&
                   std::find(open.begin(), open.end(), "Test2021.sqlite3") != open.end();
        });
    }

    // What the program wrote on standard error so far, waiting until it holds the text.
    std::string errorOutputWith(const std::string& text)
    {
        waitUntil([&] {
            m_process.waitForReadyRead(50);
            m_errors += m_process.readAllStandardError().toStdString();
            return m_errors.find(text) != std::string::npos || !running();
        });
        m_errors += m_process.readAllStandardError().toStdString();
        return m_errors;
    }

    // Asks the program to end, as the system does, and returns its exit status (-1 when it did not end
    // by itself, for example when the signal killed it).
    int terminate()
    {
        sendSignal(SIGTERM);
        return finished();
    }
    // Kills the program with SIGKILL and waits until it has ended (and so left its files).
    void kill()
    {
        sendSignal(SIGKILL);
        m_process.waitForFinished(10000);
    }
    int finished()
    {
        if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    void sendSignal(int number) const
    {
        // Never 0, which would signal the test's own process group.
        if (m_pid > 0)
            ::kill(static_cast<pid_t>(m_pid), number);
    }

    const ProgramCopy& m_folder;
    QProcess m_process;
    qint64 m_pid = 0;
    std::string m_errors;
};

// The databases once the running program has stopped writing them.
inline std::map<std::string, std::string> settledDatabases(const ProgramCopy& folder)
{
    std::map<std::string, std::string> last = folder.databases();
    waitUntil([&] {
        QThread::msleep(300);
        auto now = folder.databases();
        const bool same = now == last;
        last = std::move(now);
        return same;
    });
    return last;
}

} // namespace testing_support
