#pragma once
// Client-side proxy of the office server's remote class TdsServerHadrom: one method per server
// method that the program calls. Each method builds its REST command on first use and reuses it;
// parameters go in the server's wire order. Every failure (no connection, an HTTP error, an error
// reply, an unreadable reply, a number that does not fit where it goes) is raised as
// platform::RestError carrying the message.
#include "core/platform/RestCommand.h"
#include "core/platform/TableReader.h"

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

    // A server method: its request type, name and parameter description (defined with the methods).
    struct MethodDescription;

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
    // The reply arrays of one upload array; the keys after "ins", "insorig" and "ack" are 64-bit
    // integers (a reply with any other key is refused).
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
    platform::RestCommand& command(Command& field, const MethodDescription& method);
    // Runs one method: its command (made on first use), the values as its input parameters in
    // order, the request filter; gives the result, valid until the next call of the method.
    // The command of one method with the values as its input parameters in order, not yet sent.
    template <typename... Values>
    platform::RestCommand& prepared(Command& field, const MethodDescription& method, const Values&... values);
    template <typename... Values>
    const nlohmann::json& call(Command& field, const MethodDescription& method,
                               const std::string& ARequestFilter, const Values&... values);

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
