/*
 * Each server method keeps its own REST command member, built on first use by command() and reused
 * afterwards, so later calls only set their values by position and execute on the shared
 * connection. The three transaction calls share runTransactionCall and the three acknowledgement
 * calls share runAccepted. GetDataset and GetDatasetReply share getDatasetCommand: the first
 * executes and converts the result into a TableReader, while the second sends the request and
 * hands the reply back unread. Results are read from the command after execute and adapted to the
 * return type with resultText or resultInteger.
 */
#include "core/sync/ds_ServerHadromClient.h"

using nlohmann::json;
using platform::RestError;
using platform::RestParam;
using platform::RestRequestType;
namespace dbx = platform::dbx;

namespace {

constexpr int In = platform::ParamIn;
constexpr int Result = platform::ParamResult;

// The account and device ids open every parameter list, so positions 0 and 1 in every setParam
// sequence below always mean these two.
const RestParam kAccountId{"AccountId", In, dbx::Int32, "Integer"};
const RestParam kDeviceId{"DeviceId", In, dbx::Int32, "Integer"};
const RestParam kStringResult{"", Result, dbx::Text, "string"};
const RestParam kIntegerResult{"", Result, dbx::Int32, "Integer"};

// A new vector is built on every call, but command() reads it only when the command is first made;
// on later calls it is discarded.
std::vector<RestParam> textCallParams(const std::string& textName)
{
    return {kAccountId, kDeviceId, {textName, In, dbx::Text, "string"}, kStringResult};
}

std::vector<RestParam> acceptedParams(const std::string& arrayName)
{
    return {kAccountId, kDeviceId, {arrayName, In, dbx::JsonValue, "TJSONArray"}, kIntegerResult};
}

// The result is declared as a reader, so GetDataset has to turn it into rows with
// TableReader::fromJson rather than use it as plain JSON.
const std::vector<RestParam> kGetDataset = {kAccountId,
                                            kDeviceId,
                                            {"Tabelnaam", In, dbx::Text, "string"},
                                            {"parameters", In, dbx::JsonValue, "TJSONArray"},
                                            {"", Result, dbx::Reader, "TDBXReader"}};

const std::vector<RestParam> kDatasetArray = {kAccountId,
                                              kDeviceId,
                                              {"Dataset", In, dbx::JsonValue, "TJSONArray"},
                                              {"", Result, dbx::JsonValue, "TJSONArray"}};

// The five input parameters match setParam indices 0 to 4 in PostFile; the document number and
// kind are sent as Int32 values.
const std::vector<RestParam> kPostFile = {kAccountId,
                                          kDeviceId,
                                          {"DocumentNumber", In, dbx::Int32, "Integer"},
                                          {"DocumentKind", In, dbx::Int32, "Integer"},
                                          {"FileContents", In, dbx::JsonValue, "TJSONObject"},
                                          {"", Result, dbx::JsonValue, "TJSONObject"}};

// A result that the callers do not read is handed back as it came; only its kind is adapted.
std::string resultText(const json& result)
{
    // A string result comes back without quotes, while any other kind is serialised. For example,
    // the number 5 gives "5" and null gives "null".
    return result.is_string() ? result.get<std::string>() : result.dump();
}

int resultInteger(const json& result)
{
    // Any non-integer result, such as null, a string or 2.5, gives 0 instead of raising.
    return result.is_number_integer() ? result.get<int>() : 0;
}

} // namespace

// Only a reference is kept, so the connection must outlive the proxy; its host and port can change
// without rebuilding the commands.
TdsServerHadromClient::TdsServerHadromClient(platform::RestConnection& ARestConnection)
    : m_connection(ARestConnection)
{
}

TdsServerHadromClient::~TdsServerHadromClient() = default;

platform::RestCommand& TdsServerHadromClient::command(Command& field, RestRequestType type,
                                                      const std::string& method,
                                                      const std::vector<RestParam>& params)
{
    // Creation, the request text and prepare() run only once per member, so the request type and
    // parameters given on any later call have no effect.
    if (!field) {
        field = m_connection.createCommand();
        field->setRequestType(type);
        // A POST method name is quoted and a GET name is not. For example, DatasetArray gives
        // TdsServerHadrom."DatasetArray", and StartTransaction gives
        // TdsServerHadrom.StartTransaction.
        field->setText(type == RestRequestType::Post ? "TdsServerHadrom.\"" + method + "\""
                                                     : "TdsServerHadrom." + method);
        field->prepare(params);
    }
    return *field;
}

std::string TdsServerHadromClient::runTransactionCall(Command& field, const std::string& method,
                                                      int AccountId, int DeviceId, const std::string& text,
                                                      const std::string& textName,
                                                      const std::string& ARequestFilter)
{
    // textName becomes the name of the third parameter: "Name" for StartTransaction and
    // "TransactionId" for commit and rollback.
    auto& cmd = command(field, RestRequestType::Get, method, textCallParams(textName));
    cmd.setParam(0, AccountId);
    cmd.setParam(1, DeviceId);
    cmd.setParam(2, text);
    cmd.execute(ARequestFilter);
    return resultText(cmd.result());
}

std::string TdsServerHadromClient::StartTransaction(int AccountId, int DeviceId, const std::string& Name,
                                                    const std::string& ARequestFilter)
{
    const std::string id = runTransactionCall(FStartTransactionCommand, "StartTransaction", AccountId,
                                              DeviceId, Name, "Name", ARequestFilter);
    // The raw result's kind is checked as well as the text, because resultText turns a non-string
    // result into non-empty text; a null reply would otherwise pass as the id "null".
    if (!FStartTransactionCommand->result().is_string() || id.empty())
        throw RestError("The server gave no transaction id");
    return id;
}

std::string TdsServerHadromClient::CommitTransaction(int AccountId, int DeviceId,
                                                     const std::string& TransactionId,
                                                     const std::string& ARequestFilter)
{
    // Unlike StartTransaction, the reply is not checked here and is handed back as text whatever
    // its kind.
    return runTransactionCall(FCommitTransactionCommand, "CommitTransaction", AccountId, DeviceId,
                              TransactionId, "TransactionId", ARequestFilter);
}

std::string TdsServerHadromClient::RollBackTransaction(int AccountId, int DeviceId,
                                                       const std::string& TransactionId,
                                                       const std::string& ARequestFilter)
{
    return runTransactionCall(FRollBackTransactionCommand, "RollBackTransaction", AccountId, DeviceId,
                              TransactionId, "TransactionId", ARequestFilter);
}

platform::RestCommand& TdsServerHadromClient::getDatasetCommand(int AccountId, int DeviceId,
                                                                const std::string& Tabelnaam,
                                                                const json& parameters)
{
    // Both fetch forms go through this one command member, so the table name and parameters always
    // sit at indices 2 and 3.
    auto& cmd = command(FGetDatasetCommand, RestRequestType::Post, "GetDataset", kGetDataset);
    cmd.setParam(0, AccountId);
    cmd.setParam(1, DeviceId);
    cmd.setParam(2, Tabelnaam);
    cmd.setParam(3, parameters);
    return cmd;
}

platform::HttpReply TdsServerHadromClient::GetDatasetReply(int AccountId, int DeviceId,
                                                           const std::string& Tabelnaam,
                                                           const json& parameters,
                                                           const std::string& ARequestFilter)
{
    // The reply is not converted here; reading its body is left to the caller.
    return getDatasetCommand(AccountId, DeviceId, Tabelnaam, parameters).sendUnread(ARequestFilter);
}

TableReader TdsServerHadromClient::GetDataset(int AccountId, int DeviceId, const std::string& Tabelnaam,
                                              const json& parameters, const std::string& ARequestFilter)
{
    auto& cmd = getDatasetCommand(AccountId, DeviceId, Tabelnaam, parameters);
    cmd.execute(ARequestFilter);
    // A null result gives a default TableReader without parsing anything.
    if (cmd.result().is_null())
        return {};
    // A conversion failure is raised again as RestError, so callers handle one error type for
    // every failure of the proxy.
    try {
        return TableReader::fromJson(cmd.result());
    } catch (const platform::ConversionError& e) {
        throw RestError(e.message());
    }
}

json TdsServerHadromClient::DatasetArray(int AccountId, int DeviceId, const json& Dataset,
                                         const std::string& ARequestFilter)
{
    auto& cmd = command(FDatasetArrayCommand, RestRequestType::Post, "DatasetArray", kDatasetArray);
    cmd.setParam(0, AccountId);
    cmd.setParam(1, DeviceId);
    cmd.setParam(2, Dataset);
    cmd.execute(ARequestFilter);
    // The result is returned as it came; no check of its kind is made here.
    return cmd.result();
}

int TdsServerHadromClient::runAccepted(Command& field, const std::string& method,
                                       const std::string& paramName, int AccountId, int DeviceId,
                                       const json& ids, const std::string& ARequestFilter)
{
    auto& cmd = command(field, RestRequestType::Post, method, acceptedParams(paramName));
    cmd.setParam(0, AccountId);
    cmd.setParam(1, DeviceId);
    cmd.setParam(2, ids);
    cmd.execute(ARequestFilter);
    // The server's integer is returned as is, and 0 is returned when the result is not an integer,
    // so 0 can mean either answer.
    return resultInteger(cmd.result());
}

int TdsServerHadromClient::BezoekverslagAccepted(int AccountId, int DeviceId, const json& Bezoekverslagen,
                                                 const std::string& ARequestFilter)
{
    return runAccepted(FBezoekverslagAcceptedCommand, "BezoekverslagAccepted", "Bezoekverslagen", AccountId,
                       DeviceId, Bezoekverslagen, ARequestFilter);
}

int TdsServerHadromClient::WorkorderAccepted(int AccountId, int DeviceId, const json& WorkOrders,
                                             const std::string& ARequestFilter)
{
    return runAccepted(FWorkorderAcceptedCommand, "WorkorderAccepted", "WorkOrders", AccountId, DeviceId,
                       WorkOrders, ARequestFilter);
}

int TdsServerHadromClient::TimeregItemsAccepted(int AccountId, int DeviceId, const json& HourItems,
                                                const std::string& ARequestFilter)
{
    return runAccepted(FTimeregItemsAcceptedCommand, "TimeregItemsAccepted", "HourItems", AccountId, DeviceId,
                       HourItems, ARequestFilter);
}

json TdsServerHadromClient::PostFile(int AccountId, int DeviceId, int DocumentNumber, int DocumentKind,
                                     const json& FileContents, const std::string& ARequestFilter)
{
    auto& cmd = command(FPostFileCommand, RestRequestType::Post, "PostFile", kPostFile);
    cmd.setParam(0, AccountId);
    cmd.setParam(1, DeviceId);
    cmd.setParam(2, DocumentNumber);
    cmd.setParam(3, DocumentKind);
    // The file contents go as a JSON object, matching the TJSONObject parameter; the reply object
    // is returned unchecked.
    cmd.setParam(4, FileContents);
    cmd.execute(ARequestFilter);
    return cmd.result();
}
