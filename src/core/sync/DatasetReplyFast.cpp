// The fast reader of GetDataset replies (DatasetReply.h).
//
// A reply is mostly the member arrays of its table: the column list and one array of values per
// column. The body is split into an outline, which is the body with every array at the table members'
// level replaced by "[<its number>]", and those arrays, each cut between its elements into pieces of
// about kPieceBytes. The SIMD parser then checks and reads the outline and every piece on its own, so
// its memory stays small whatever the size of the reply. The split looks only at strings and
// brackets; every byte of the body lies in the outline or in one piece, and a cut falls only on a
// comma between two elements, so the body is valid JSON exactly when the outline and all pieces are
// (a piece after a cut must not be empty).
#include "core/platform/JsonChecks.h"
#include "core/platform/RestCommand.h"
#include "core/sync/DatasetReply.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <simdjson.h>

namespace dom = simdjson::dom;
using Cell = RemoteDataset::Cell;
using nlohmann::json;

namespace {

// The table's member arrays stand at this level: envelope object, "result" array, table object, array.
constexpr int kMemberLevel = 4;
// A member array is parsed in pieces of about this size.
constexpr size_t kPieceBytes = 64 * 1024;
// Everything outside the member arrays is parsed at once; a larger outline goes to the general reader.
constexpr size_t kMaxOutlineBytes = 64 * 1024;

constexpr std::uint64_t kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// A member array: the positions of its brackets in the body and of the commas where it is cut.
struct MemberArray {
    size_t begin = 0;
    size_t end = 0;
    std::vector<size_t> cuts;
};

// What the reply's table does with a member array.
struct Role {
    enum { Unused, ColumnList, Column } kind = Unused;
    std::string name;
};

// The bytes that the split stops at: without and with the comma, which it needs only where a member
// array is due to be cut.
constexpr std::array<std::array<bool, 256>, 2> kSplitBytes = [] {
    std::array<std::array<bool, 256>, 2> bytes{};
    for (const unsigned char c : {'"', '[', ']', '{', '}'})
        bytes[0][c] = bytes[1][c] = true;
    bytes[1][static_cast<unsigned char>(',')] = true;
    return bytes;
}();

// Splits the body into its outline and member arrays. False when a string or bracket does not close,
// or when the outline is too large.
bool split(const std::string& body, std::string& outline, std::vector<MemberArray>& members)
{
    const char* s = body.data();
    const size_t n = body.size();
    int depth = 0;
    bool inMember = false;
    size_t copied = 0; // the body before this position is in the outline
    size_t lastCut = 0;
    size_t i = 0;
    while (i < n) {
        // Commas count only at the top of a member array, once its piece is long enough.
        const bool atTop = inMember && depth == kMemberLevel;
        const bool cutDue = atTop && i - lastCut >= kPieceBytes;
        const size_t limit = atTop && !cutDue ? std::min(n, lastCut + kPieceBytes) : n;
        const auto& stops = kSplitBytes[cutDue];
        while (i < limit && !stops[static_cast<unsigned char>(s[i])])
            ++i;
        if (i == n)
            break;
        if (i == limit)
            continue;
        const char c = s[i];
        if (c == '"') {
            // The closing quote is the first one after an even number of backslashes.
            size_t j = i + 1;
            for (;;) {
                const void* quote = std::memchr(s + j, '"', n - j);
                if (!quote)
                    return false;
                j = static_cast<size_t>(static_cast<const char*>(quote) - s);
                size_t run = j;
                while (s[run - 1] == '\\') // stops at the opening quote at the latest
                    --run;
                if ((j - run) % 2 == 0)
                    break;
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
            if (depth == kMemberLevel && c == '[') {
                outline.append(s + copied, i - copied);
                if (outline.size() > kMaxOutlineBytes)
                    return false;
                outline += '[' + std::to_string(members.size()) + ']';
                members.push_back({i, 0, {}});
                inMember = true;
                lastCut = i;
            }
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return false;
            if (inMember && depth == kMemberLevel) {
                members.back().end = i;
                inMember = false;
                copied = i + 1;
            }
            --depth;
        } else if (inMember && depth == kMemberLevel && i - lastCut >= kPieceBytes) {
            members.back().cuts.push_back(i);
            lastCut = i;
        }
        ++i;
    }
    if (depth != 0 || inMember)
        return false;
    outline.append(s + copied, n - copied);
    return outline.size() <= kMaxOutlineBytes;
}

// The pieces of a member array: [from, to) of the body, with a "[" before a piece that follows a cut
// and a "]" after a piece that precedes one.
struct Piece {
    size_t from = 0;
    size_t to = 0;
    bool open = false;
    bool close = false;
    size_t size() const { return to - from + (open ? 1 : 0) + (close ? 1 : 0); }
};

std::vector<Piece> piecesOf(const MemberArray& member)
{
    std::vector<Piece> pieces;
    size_t from = member.begin;
    for (const size_t cut : member.cuts) {
        pieces.push_back({from, cut, !pieces.empty(), true});
        from = cut + 1;
    }
    pieces.push_back({from, member.end + 1, !pieces.empty(), false});
    return pieces;
}

// The SIMD parser with one buffer that holds each piece and the padding that the parser reads past it.
class PieceParser {
public:
    explicit PieceParser(size_t largestPiece)
        : m_parser(platform::CurlTransport::Limits{}.maxReplyBytes),
          m_capacity(std::max<size_t>(largestPiece, 64))
    {
        m_buffer.reserve(m_capacity + simdjson::SIMDJSON_PADDING);
    }

    // Allocates the parser for the largest piece, so that it is not grown piece by piece.
    bool allocate()
    {
        return m_parser.allocate(m_capacity, platform::kMaxJsonDepth) == simdjson::SUCCESS &&
               m_parser.doc.allocate(m_capacity) == simdjson::SUCCESS;
    }

    bool parse(const char* text, size_t size, dom::element& root)
    {
        m_buffer.assign(text, size);
        return parseBuffer(root);
    }

    bool parse(const std::string& body, const Piece& piece, dom::element& root)
    {
        m_buffer.clear();
        if (piece.open)
            m_buffer += '[';
        m_buffer.append(body, piece.from, piece.to - piece.from);
        if (piece.close)
            m_buffer += ']';
        return parseBuffer(root);
    }

private:
    bool parseBuffer(dom::element& root)
    {
        if (m_buffer.capacity() < m_buffer.size() + simdjson::SIMDJSON_PADDING)
            m_buffer.reserve(m_buffer.size() + simdjson::SIMDJSON_PADDING);
        return m_parser.parse(m_buffer.data(), m_buffer.size(), false).get(root) == simdjson::SUCCESS;
    }

    dom::parser m_parser;
    size_t m_capacity;
    std::string m_buffer;
};

// Reads the envelope and the table's members from the outline. False for anything the fast reader
// leaves to the general one.
bool readOutline(dom::element root, DatasetReply& out, std::vector<Role>& roles)
{
    dom::object envelope;
    if (root.get_object().get(envelope) != simdjson::SUCCESS)
        return false;
    dom::element result;
    bool hasResult = false;
    for (const dom::key_value_pair member : envelope) {
        if (member.key == "error" || (member.key == "result" && hasResult))
            return false;
        if (member.key == "result") {
            result = member.value;
            hasResult = true;
        }
    }
    dom::array items;
    if (!hasResult || result.get_array().get(items) != simdjson::SUCCESS || items.begin() == items.end())
        return false;
    out.envelope = true;
    out.hasResult = true;
    for ([[maybe_unused]] const dom::element item : items)
        ++out.resultItems;
    const dom::element first = *items.begin();
    if (first.is_null()) {
        out.resultIsNull = true;
        return true;
    }
    dom::object table;
    if (first.get_object().get(table) != simdjson::SUCCESS)
        return false;
    out.resultIsTable = true;
    for (const dom::key_value_pair member : table) {
        dom::array placeholder;
        if (member.value.get_array().get(placeholder) != simdjson::SUCCESS)
            continue; // a member that is no array is no column, for the general reader too
        std::int64_t number = -1;
        if (placeholder.at(0).get_int64().get(number) != simdjson::SUCCESS || number < 0 ||
            static_cast<size_t>(number) >= roles.size())
            return false;
        Role& role = roles[static_cast<size_t>(number)];
        if (member.key == "table") {
            if (out.hasMeta)
                return false;
            out.hasMeta = true;
            role.kind = Role::ColumnList;
        } else {
            role.kind = Role::Column;
            role.name = std::string(member.key);
        }
    }
    return true;
}

// One column description: an array of plain values, as the general reader keeps it.
bool addDescription(dom::element element, DatasetReply& out)
{
    dom::array values;
    if (element.get_array().get(values) != simdjson::SUCCESS)
        return false;
    json description = json::array();
    for (const dom::element value : values) {
        switch (value.type()) {
        case dom::element_type::NULL_VALUE:
            description.push_back(nullptr);
            break;
        case dom::element_type::BOOL:
            description.push_back(value.get_bool().value_unsafe());
            break;
        case dom::element_type::INT64: {
            const std::int64_t i = value.get_int64().value_unsafe();
            if (i < 0)
                description.push_back(i);
            else
                description.push_back(static_cast<std::uint64_t>(i));
            break;
        }
        case dom::element_type::UINT64:
            description.push_back(value.get_uint64().value_unsafe());
            break;
        case dom::element_type::DOUBLE:
            description.push_back(value.get_double().value_unsafe());
            break;
        case dom::element_type::STRING:
            description.push_back(std::string(value.get_string().value_unsafe()));
            break;
        default:
            return false;
        }
    }
    out.meta.push_back(std::move(description));
    return true;
}

std::uint64_t bitsOf(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// One value of a column. An array of byte numbers is a byte string; any other array or object is kept
// as one value of its kind.
void addValue(dom::element element, RemoteDataset::Values& values, std::string& bytes)
{
    switch (element.type()) {
    case dom::element_type::NULL_VALUE:
        values.add(Cell::Null);
        return;
    case dom::element_type::BOOL:
        values.add(element.get_bool().value_unsafe() ? Cell::True : Cell::False);
        return;
    case dom::element_type::INT64:
        values.add(Cell::Integer, static_cast<std::uint64_t>(element.get_int64().value_unsafe()));
        return;
    case dom::element_type::UINT64: {
        const std::uint64_t u = element.get_uint64().value_unsafe();
        values.add(u <= kInt64Max ? Cell::Integer : Cell::Unsigned, u);
        return;
    }
    case dom::element_type::DOUBLE:
        values.add(Cell::Float, bitsOf(element.get_double().value_unsafe()));
        return;
    case dom::element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        values.addText(Cell::Text, text.data(), text.size());
        return;
    }
    case dom::element_type::OBJECT:
        values.add(Cell::Object);
        return;
    case dom::element_type::ARRAY:
        break;
    }
    dom::array array;
    if (element.get_array().get(array) != simdjson::SUCCESS) {
        values.add(Cell::Array);
        return;
    }
    bytes.clear();
    for (const dom::element byte : array) {
        std::int64_t number = -1;
        if (byte.get_int64().get(number) != simdjson::SUCCESS || number < 0 || number > 255) {
            values.add(Cell::Array);
            return;
        }
        bytes += static_cast<char>(number);
    }
    values.addText(Cell::Bytes, bytes.data(), bytes.size());
}

// Makes room for a whole member array after its first piece, so that the columns do not grow by
// copying themselves over and over: as many values and as much text per byte as in that piece, but
// never more than the array can hold (a value and its comma take two bytes at least, and text is never
// longer than as written).
void reserveLike(RemoteDataset::Values& values, size_t memberBytes, size_t pieceBytes)
{
    const double scale = static_cast<double>(memberBytes) / static_cast<double>(pieceBytes) * 1.05;
    const auto estimate = [scale](size_t inPiece) { return static_cast<double>(inPiece) * scale; };
    const auto count = static_cast<size_t>(std::min(estimate(values.cells.size()), memberBytes / 2.0));
    values.cells.reserve(count);
    values.data.reserve(count);
    values.text.reserve(static_cast<size_t>(std::min(estimate(values.text.size()), memberBytes * 1.0)));
}

} // namespace

bool readDatasetReplyFast(const std::string& body, DatasetReply& out)
{
    if (body.size() > platform::CurlTransport::Limits{}.maxReplyBytes)
        return false;
    std::string outline;
    std::vector<MemberArray> members;
    if (!split(body, outline, members))
        return false;
    std::vector<std::vector<Piece>> pieces;
    size_t largest = outline.size();
    for (const MemberArray& member : members) {
        pieces.push_back(piecesOf(member));
        for (const Piece& piece : pieces.back())
            largest = std::max(largest, piece.size());
    }
    PieceParser parser(largest);
    dom::element root;
    if (!parser.allocate() || !parser.parse(outline.data(), outline.size(), root))
        return false;
    std::vector<Role> roles(members.size());
    if (!readOutline(root, out, roles))
        return false;

    std::string bytes;
    for (size_t m = 0; m < members.size(); ++m) {
        const Role& role = roles[m];
        RemoteDataset::Values* values = role.kind == Role::Column ? &out.valuesOf(role.name) : nullptr;
        const bool cut = pieces[m].size() > 1;
        for (const Piece& piece : pieces[m]) {
            dom::element array;
            dom::array elements;
            if (!parser.parse(body, piece, array) || array.get_array().get(elements) != simdjson::SUCCESS ||
                (cut && elements.begin() == elements.end()))
                return false;
            if (role.kind == Role::ColumnList) {
                for (const dom::element element : elements)
                    if (!addDescription(element, out))
                        return false;
            } else if (values) {
                for (const dom::element element : elements)
                    addValue(element, *values, bytes);
                if (&piece == &pieces[m].front() && cut)
                    reserveLike(*values, members[m].end + 1 - members[m].begin, piece.size());
            }
        }
    }
    return true;
}
