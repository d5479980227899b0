#pragma once
// Client-side proxy of the office server's remote class TdsServerHadrom: one method per server
// method that the program calls. Each method builds its REST command on first use and reuses it;
// parameters go in the server's wire order. Every failure (no connection, an HTTP error, an error
// reply, an unreadable reply) is raised as platform::RestError carrying the message.
#include "core/platform/RestCommand.h"
#include "core/sync/un_TableReader.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class TdsServerHadromClient {
public:
    // The proxy works on the given connection, which must outlive it; its protocol, host and port
    // may change between calls.
    explicit TdsServerHadromClient(platform::RestConnection& ARestConnection);
    ~TdsServerHadromClient();
    TdsServerHadromClient(const TdsServerHadromClient&) = delete;
    TdsServerHadromClient& operator=(const TdsServerHadromClient&) = delete;

    // The transaction id.
    std::string StartTransaction(int AccountId, int DeviceId, const std::string& Name,
                                 const std::string& ARequestFilter = {});
    std::string CommitTransaction(int AccountId, int DeviceId, const std::string& TransactionId,
                                  const std::string& ARequestFilter = {});
    std::string RollBackTransaction(int AccountId, int DeviceId, const std::string& TransactionId,
                                    const std::string& ARequestFilter = {});
    // The rows of a remote data set; a null result gives a reader without columns.
    TableReader GetDataset(int AccountId, int DeviceId, const std::string& Tabelnaam,
                           const nlohmann::json& parameters, const std::string& ARequestFilter = {});
    // The same call, with the reply handed back unread: for large sets, which the caller reads
    // straight from the text (see RemoteDataset).
    platform::HttpReply GetDatasetReply(int AccountId, int DeviceId, const std::string& Tabelnaam,
                                        const nlohmann::json& parameters,
                                        const std::string& ARequestFilter = {});
    // The reply arrays of one upload array.
    nlohmann::json DatasetArray(int AccountId, int DeviceId, const nlohmann::json& Dataset,
                                const std::string& ARequestFilter = {});
    int BezoekverslagAccepted(int AccountId, int DeviceId, const nlohmann::json& Bezoekverslagen,
                              const std::string& ARequestFilter = {});
    int WorkorderAccepted(int AccountId, int DeviceId, const nlohmann::json& WorkOrders,
                          const std::string& ARequestFilter = {});
    int TimeregItemsAccepted(int AccountId, int DeviceId, const nlohmann::json& HourItems,
                             const std::string& ARequestFilter = {});
    nlohmann::json PostFile(int AccountId, int DeviceId, int DocumentNumber, int DocumentKind,
                            const nlohmann::json& FileContents, const std::string& ARequestFilter = {});

private:
    using Command = std::unique_ptr<platform::RestCommand>;
    platform::RestCommand& getDatasetCommand(int AccountId, int DeviceId, const std::string& Tabelnaam,
                                             const nlohmann::json& parameters);
    platform::RestCommand& command(Command& field, platform::RestRequestType type, const std::string& method,
                                   const std::vector<platform::RestParam>& params);
    int runAccepted(Command& field, const std::string& method, const std::string& paramName, int AccountId,
                    int DeviceId, const nlohmann::json& ids, const std::string& ARequestFilter);
    std::string runTransactionCall(Command& field, const std::string& method, int AccountId, int DeviceId,
                                   const std::string& text, const std::string& textName,
                                   const std::string& ARequestFilter);

    platform::RestConnection& m_connection;
    Command FStartTransactionCommand;
    Command FCommitTransactionCommand;
    Command FRollBackTransactionCommand;
    Command FGetDatasetCommand;
    Command FDatasetArrayCommand;
    Command FBezoekverslagAcceptedCommand;
    Command FWorkorderAcceptedCommand;
    Command FTimeregItemsAcceptedCommand;
    Command FPostFileCommand;
};
