#include "core/sync/ds_ServerHadromClient.h"

#include "core/platform/JsonChecks.h"

#include <limits>

using nlohmann::json;
using platform::RestError;
using platform::RestParam;
using platform::RestRequestType;
namespace dbx = platform::dbx;

namespace {

constexpr int In = platform::ParamIn;
constexpr int Result = platform::ParamResult;

const RestParam kAccountId{"AccountId", In, dbx::Int32, "Integer"};
const RestParam kDeviceId{"DeviceId", In, dbx::Int32, "Integer"};
const RestParam kStringResult{"", Result, dbx::Text, "string"};
const RestParam kIntegerResult{"", Result, dbx::Int32, "Integer"};

// Every method called here takes the account and the device first; the result record comes last.
std::vector<RestParam> withIds(std::vector<RestParam> inputs, const RestParam& result)
{
    inputs.insert(inputs.begin(), {kAccountId, kDeviceId});
    inputs.push_back(result);
    return inputs;
}

std::vector<RestParam> textCallParams(const std::string& textName)
{
    return withIds({{textName, In, dbx::Text, "string"}}, kStringResult);
}

std::vector<RestParam> acceptedParams(const std::string& arrayName)
{
    return withIds({{arrayName, In, dbx::JsonValue, "TJSONArray"}}, kIntegerResult);
}

// A result that the callers do not read is handed back as it came; only its kind is adapted.
std::string resultText(const json& result)
{
    return result.is_string() ? result.get<std::string>() : result.dump();
}

int resultInteger(const json& result)
{
    if (!result.is_number())
        return 0;
    const auto value = platform::exactInteger(result);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw RestError("The server's result " + result.dump() + " is no 32-bit integer");
    return static_cast<int>(*value);
}

std::string transactionId(const json& result)
{
    if (!result.is_string() || result.get_ref<const std::string&>().empty())
        throw RestError("The server gave no transaction id");
    return result.get<std::string>();
}

TableReader tableReader(const json& result)
{
    if (result.is_null())
        return {};
    try {
        return TableReader::fromJson(result);
    } catch (const platform::ConversionError& e) {
        throw RestError(e.message());
    }
}

// The keys after the tags "ins", "insorig" and "ack" become local keys: each must be a whole number
// of 64 bits, and is handed on as an integer.
json uploadReply(json reply)
{
    if (!reply.is_array())
        return reply;
    for (json& part : reply) {
        if (!part.is_array() || part.empty() ||
            (part[0] != "ins" && part[0] != "insorig" && part[0] != "ack"))
            continue;
        for (size_t i = 1; i < part.size(); ++i) {
            const auto key = platform::exactInteger(part[i]);
            if (!key)
                throw RestError("The server's reply holds the key " + part[i].dump() + " under \"" +
                                part[0].get<std::string>() + "\", which is no 64-bit integer");
            part[i] = *key;
        }
    }
    return reply;
}

} // namespace

struct TdsServerHadromClient::MethodDescription {
    RestRequestType type;
    std::string name;
    std::vector<RestParam> params;
};

namespace {

using Method = TdsServerHadromClient::MethodDescription;
constexpr auto Get = RestRequestType::Get;
constexpr auto Post = RestRequestType::Post;

const Method kStartTransaction{Get, "StartTransaction", textCallParams("Name")};
const Method kCommitTransaction{Get, "CommitTransaction", textCallParams("TransactionId")};
const Method kRollBackTransaction{Get, "RollBackTransaction", textCallParams("TransactionId")};
const Method kGetDataset{
    Post, "GetDataset",
    withIds({{"Tabelnaam", In, dbx::Text, "string"}, {"parameters", In, dbx::JsonValue, "TJSONArray"}},
            {"", Result, dbx::Reader, "TDBXReader"})};
const Method kDatasetArray{
    Post, "DatasetArray",
    withIds({{"Dataset", In, dbx::JsonValue, "TJSONArray"}}, {"", Result, dbx::JsonValue, "TJSONArray"})};
const Method kBezoekverslagAccepted{Post, "BezoekverslagAccepted", acceptedParams("Bezoekverslagen")};
const Method kWorkorderAccepted{Post, "WorkorderAccepted", acceptedParams("WorkOrders")};
const Method kTimeregItemsAccepted{Post, "TimeregItemsAccepted", acceptedParams("HourItems")};
const Method kPostFile{Post, "PostFile",
                       withIds({{"DocumentNumber", In, dbx::Int32, "Integer"},
                                {"DocumentKind", In, dbx::Int32, "Integer"},
                                {"FileContents", In, dbx::JsonValue, "TJSONObject"}},
                               {"", Result, dbx::JsonValue, "TJSONObject"})};

} // namespace

TdsServerHadromClient::TdsServerHadromClient(platform::RestConnection& ARestConnection)
    : m_connection(ARestConnection)
{
}

TdsServerHadromClient::~TdsServerHadromClient() = default;

platform::RestCommand& TdsServerHadromClient::command(Command& field, const MethodDescription& method)
{
    if (!field) {
        field = m_connection.createCommand();
        field->setRequestType(method.type);
        field->setText(method.type == Post ? "TdsServerHadrom.\"" + method.name + "\""
                                           : "TdsServerHadrom." + method.name);
        field->prepare(method.params);
    }
    return *field;
}

template <typename... Values>
platform::RestCommand& TdsServerHadromClient::prepared(Command& field, const MethodDescription& method,
                                                       const Values&... values)
{
    platform::RestCommand& cmd = command(field, method);
    size_t index = 0;
    (cmd.setParam(index++, json(values)), ...);
    return cmd;
}

template <typename... Values>
const json& TdsServerHadromClient::call(Command& field, const MethodDescription& method,
                                        const std::string& ARequestFilter, const Values&... values)
{
    platform::RestCommand& cmd = prepared(field, method, values...);
    cmd.execute(ARequestFilter);
    return cmd.result();
}

std::string TdsServerHadromClient::StartTransaction(int AccountId, int DeviceId, const std::string& Name,
                                                    const std::string& ARequestFilter)
{
    return transactionId(
        call(FStartTransactionCommand, kStartTransaction, ARequestFilter, AccountId, DeviceId, Name));
}

std::string TdsServerHadromClient::CommitTransaction(int AccountId, int DeviceId,
                                                     const std::string& TransactionId,
                                                     const std::string& ARequestFilter)
{
    return resultText(call(FCommitTransactionCommand, kCommitTransaction, ARequestFilter, AccountId, DeviceId,
                           TransactionId));
}

std::string TdsServerHadromClient::RollBackTransaction(int AccountId, int DeviceId,
                                                       const std::string& TransactionId,
                                                       const std::string& ARequestFilter)
{
    return resultText(call(FRollBackTransactionCommand, kRollBackTransaction, ARequestFilter, AccountId,
                           DeviceId, TransactionId));
}

platform::HttpReply TdsServerHadromClient::GetDatasetReply(int AccountId, int DeviceId,
                                                           const std::string& Tabelnaam,
                                                           const json& parameters,
                                                           const std::string& ARequestFilter)
{
    return prepared(FGetDatasetCommand, kGetDataset, AccountId, DeviceId, Tabelnaam, parameters)
        .sendUnread(ARequestFilter);
}

TableReader TdsServerHadromClient::GetDataset(int AccountId, int DeviceId, const std::string& Tabelnaam,
                                              const json& parameters, const std::string& ARequestFilter)
{
    return tableReader(
        call(FGetDatasetCommand, kGetDataset, ARequestFilter, AccountId, DeviceId, Tabelnaam, parameters));
}

json TdsServerHadromClient::DatasetArray(int AccountId, int DeviceId, const json& Dataset,
                                         const std::string& ARequestFilter)
{
    return uploadReply(
        call(FDatasetArrayCommand, kDatasetArray, ARequestFilter, AccountId, DeviceId, Dataset));
}

int TdsServerHadromClient::BezoekverslagAccepted(int AccountId, int DeviceId, const json& Bezoekverslagen,
                                                 const std::string& ARequestFilter)
{
    return resultInteger(call(FBezoekverslagAcceptedCommand, kBezoekverslagAccepted, ARequestFilter,
                              AccountId, DeviceId, Bezoekverslagen));
}

int TdsServerHadromClient::WorkorderAccepted(int AccountId, int DeviceId, const json& WorkOrders,
                                             const std::string& ARequestFilter)
{
    return resultInteger(
        call(FWorkorderAcceptedCommand, kWorkorderAccepted, ARequestFilter, AccountId, DeviceId, WorkOrders));
}

int TdsServerHadromClient::TimeregItemsAccepted(int AccountId, int DeviceId, const json& HourItems,
                                                const std::string& ARequestFilter)
{
    return resultInteger(call(FTimeregItemsAcceptedCommand, kTimeregItemsAccepted, ARequestFilter, AccountId,
                              DeviceId, HourItems));
}

json TdsServerHadromClient::PostFile(int AccountId, int DeviceId, int DocumentNumber, int DocumentKind,
                                     const json& FileContents, const std::string& ARequestFilter)
{
    return call(FPostFileCommand, kPostFile, ARequestFilter, AccountId, DeviceId, DocumentNumber,
                DocumentKind, FileContents);
}
