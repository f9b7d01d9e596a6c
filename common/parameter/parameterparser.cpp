#include "common/parameter/parameterparser.h"
#include "common/shortbytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/modelsupport.h"

namespace {
const char* const kChannel = "ParamParser";
const char* const kMismatch = "Protocol mismatch, old client or old server?";

bool isOuterSpace(char c) { return c == '\r' || c == '\n' || c == ' '; }
}  // namespace

namespace {
// About one parameter per sixteen bytes and one record per 256 in list
// commands: one allocation instead of a dozen regrowths for a long text.
size_t paramEstimate(size_t length) { return std::max<size_t>(8, length / 16); }
size_t pieceEstimate(size_t length) { return std::max<size_t>(1, length / 256); }

// The buffers of one parse go back to the pool when the last parser holding
// them (the whole text's or a per-record parser copied out of it) drops
// them, on whatever thread that happens, hence the lock.
using ParseBuffers = ParameterParser::Buffers;

class ParseBufferPool {
public:
    // A few sets cover the handler threads that parse at once; a buffer
    // grown by an unusually long text is not kept.
    static constexpr size_t kKept = 4;
    static constexpr size_t kLargestKeptBytes = size_t{16} << 20;

    static ParseBufferPool& instance() {
        // Never destroyed: a parser released during exit still finds it.
        static ParseBufferPool* pool = new ParseBufferPool;
        return *pool;
    }

    std::shared_ptr<ParseBuffers> take() {
        ParseBuffers* buffers = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_free.empty()) {
                buffers = m_free.back();
                m_free.pop_back();
            }
        }
        if (!buffers) buffers = new ParseBuffers;
        return std::shared_ptr<ParseBuffers>(buffers, [](ParseBuffers* b) { instance().give(b); });
    }

private:
    void give(ParseBuffers* buffers) {
        const size_t listBytes = buffers->room.taken.load(std::memory_order_relaxed)
                                     ? 0
                                     : buffers->params.capacity() * sizeof(ParameterParser::Param);
        const size_t pieceBytes = buffers->pieceRoom.taken.load(std::memory_order_relaxed)
                                      ? 0
                                      : buffers->pieces.capacity() * sizeof(ParameterParser::MultiParamData);
        const size_t bytes = buffers->text.bytes() + listBytes + pieceBytes;
        if (bytes <= kLargestKeptBytes) {
            buffers->text.clear();
            buffers->params.clear();
            buffers->pieces.clear();
            std::lock_guard<std::mutex> g(m_lock);
            if (m_free.size() < kKept) {
                m_free.push_back(buffers);
                return;
            }
        }
        delete buffers;
    }

    std::mutex m_lock;
    std::vector<ParseBuffers*> m_free;
};
}  // namespace

ParameterParser::ParameterParser() = default;

size_t ParameterParser::TextBlock::assign(const char* text, size_t length, size_t after) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    const size_t offset = (length + 1 + kAlign - 1) & ~(kAlign - 1);
    const size_t wanted = offset + after;
    if (m_bytes < wanted) {
        largebuffer::deallocate(m_data, m_bytes);
        m_data = nullptr;
        m_bytes = 0;
        m_size = 0;
        m_data = static_cast<char*>(largebuffer::allocate(wanted));
        m_bytes = wanted;
    }
    std::memcpy(m_data, text, length);
    m_data[length] = '\0';
    m_size = length;
    return offset;
}

void ParameterParser::takePooledBuffers() {
    m_buffers = ParseBufferPool::instance().take();
}

ParameterParser::ParameterParser(std::string_view text, bool& ok) {
    // An empty view must not be taken for "up to the terminating zero".
    ok = text.empty() ? parse(std::string()) : parse(text.data(), text.size());
}

void ParameterParser::clearAll() {
    m_buffers.reset();
    m_MyPiece = MultiParamData{};
    m_errorCode = 0;
    m_isPiece = false;
}

bool ParameterParser::parse(const std::string& text) {
    if (text.empty()) {
        clearAll();
        m_buffers = std::make_shared<Buffers>();
        return true;
    }
    return parse(text.data(), text.size());
}

bool ParameterParser::parse(const char* text, size_t length) {
    clearAll();
    if (length == 0 && text != nullptr) length = std::strlen(text);
    if (length == 0 || text == nullptr) {
        m_buffers = std::make_shared<Buffers>();
        return true;
    }
    // Offsets are 32-bit; a longer text cannot be described and is refused.
    if (length >= UINT32_MAX) return false;
    takePooledBuffers();
    // The lists go behind the text (their estimates as in tokenize()); lists
    // in the block's room are let go before the block is written.
    Buffers& buffers = *m_buffers;
    buffers.params = ParamList(buffers.params.get_allocator());
    buffers.pieces = PieceList(buffers.pieces.get_allocator());
    const size_t listBytes = paramEstimate(length) * sizeof(Param);
    const size_t pieceBytes = (pieceEstimate(length) * sizeof(MultiParamData) + 15) & ~size_t{15};
    const size_t parserBytes = pieceEstimate(length) * sizeof(ParameterParser);
    const size_t offset = buffers.text.assign(text, length, pieceBytes + parserBytes + listBytes);
    char* const room = const_cast<char*>(buffers.text.data()) + offset;
    buffers.pieceRoom.place(room, pieceBytes);
    buffers.parserRoom.place(room + pieceBytes, parserBytes);
    buffers.room.place(room + pieceBytes + parserBytes, listBytes);
    m_MyPiece = MultiParamData{0, static_cast<uint32_t>(length), 0, 0};
    if (!tokenize()) {
        clearAll();
        return false;
    }
    return true;
}

namespace {

inline bool isSeparator(char c) { return c == ' ' || c == '|'; }
inline bool isStop(char c) { return isSeparator(c) || c == '=' || c == '\0'; }

// The positions of blanks, "|", "=" and zero bytes, found 64 bytes at a
// time as one bit mask per block: the tokenizer visits only these (two or
// three per parameter) instead of scanning for each kind of stop in turn,
// and a zero byte is met on the same pass.
class StopBits {
public:
    StopBits(const char* text, size_t from, size_t end) : m_text(text), m_end(end), m_base(from & ~size_t{63}) {
        m_bits = load(m_base) & (~uint64_t{0} << (from & 63));
    }

    // Drops the stops before `from` (at or after the last one given).
    void skipTo(size_t from) {
        const size_t base = from & ~size_t{63};
        if (base != m_base) {
            m_base = base;
            m_bits = base < m_end ? load(base) : 0;
        }
        m_bits &= ~uint64_t{0} << (from & 63);
    }

    // The next stop, in text order; `end` when none is left.
    size_t next() {
        while (m_bits == 0) {
            m_base += 64;
            if (m_base >= m_end) return m_end;
            m_bits = load(m_base);
        }
        const size_t at = m_base + static_cast<size_t>(__builtin_ctzll(m_bits));
        m_bits &= m_bits - 1;
        return at;
    }

private:
    // Stops of the block at `start`; none at or past the end of the text,
    // which is never read beyond.
    uint64_t load(size_t start) const {
        const char* bytes = m_text + start;
        char padded[64];
        size_t valid = 64;
        if (start + 64 > m_end) {
            valid = m_end - start;
            std::memset(padded, 'x', sizeof padded);
            std::memcpy(padded, bytes, valid);
            bytes = padded;
        }
        uint64_t stops = 0;
#if defined(__SSE2__)
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i bar = _mm_set1_epi8('|');
        const __m128i eq = _mm_set1_epi8('=');
        const __m128i zero = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, bar)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, zero)));
            stops |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (part * 16);
        }
#else
        for (int i = 0; i < 64; ++i) {
            if (isStop(bytes[i])) stops |= uint64_t{1} << i;
        }
#endif
        return valid == 64 ? stops : stops & ((uint64_t{1} << valid) - 1);
    }

    const char* m_text;
    size_t m_end;
    size_t m_base;
    uint64_t m_bits = 0;
};

// Trims the text [pos, end) of its outer blanks and line ends and of
// trailing "|", then skips a run of separators before the first parameter
// (it closes no record). `pos` is then the first parameter's first
// character, or `end` when the text holds none. The tokenizer and
// commandName() both start here, so the name a caller checks before
// dispatching is the one the dispatcher will read.
void findFirstParameter(const char* t, size_t& pos, size_t& end) {
    while (pos < end && isOuterSpace(t[pos])) ++pos;
    while (end > pos && (isOuterSpace(t[end - 1]) || t[end - 1] == '|')) --end;
    while (pos < end && isSeparator(t[pos])) ++pos;
}

}  // namespace

std::string_view ParameterParser::commandName(std::string_view text) {
    const char* t = text.data();
    size_t pos = 0;
    size_t end = text.size();
    findFirstParameter(t, pos, end);
    size_t stop = pos;
    while (stop < end && !isStop(t[stop])) ++stop;
    return text.substr(pos, stop - pos);
}

bool ParameterParser::tokenize() {
    const char* t = m_buffers->text.data();
    size_t end = m_buffers->text.size();
    size_t pos = 0;
    // A zero byte cannot stand anywhere but inside a name or a value (it is
    // neither a separator nor trimmed): one in the text refuses it, and the
    // scan below stops at every one.
    findFirstParameter(t, pos, end);
    if (pos >= end) return true;

    auto& params = m_buffers->params;
    auto& pieces = m_buffers->pieces;
    params.reserve(paramEstimate(end));
    pieces.reserve(pieceEstimate(end));
    StopBits stops(t, pos, end);
    MultiParamData record{static_cast<uint32_t>(pos), 0, 0, 0};
    // `pos` is a parameter's first character, never a separator: the first
    // "=" ends its name, a separator or the end of the text ends it. Only
    // the separator that ends a parameter can close its record; a run of
    // them is skipped, and the next parameter starts where it ends.
    for (;;) {
        size_t at = stops.next();
        Param p;
        p.m_nameOffset = static_cast<uint32_t>(pos);
        if (at < end && t[at] == '=') {
            p.m_nameLength = static_cast<uint32_t>(at - pos);
            const size_t equals = at;
            do {
                at = stops.next();
            } while (at < end && t[at] == '=');
            p.m_valueLength = static_cast<uint32_t>(at - equals - 1);
        } else {
            p.m_nameLength = static_cast<uint32_t>(at - pos);
        }
        if (at >= end) {
            params.push_back(p);
            break;
        }
        const char c = t[at];
        if (c == '\0') return false;
        params.push_back(p);
        if (c == '|') {
            record.m_length = static_cast<uint32_t>(at - record.m_offset);
            record.m_paramSize = static_cast<uint32_t>(params.size() - record.m_firstParam);
            pieces.push_back(record);
        }
        pos = at + 1;
        if (isSeparator(t[pos])) {
            // The text ends in no separator (trimmed above), so a run ends
            // before it.
            while (isSeparator(t[pos])) ++pos;
            stops.skipTo(pos);
        }
        if (c == '|') record = MultiParamData{static_cast<uint32_t>(pos), 0, static_cast<uint32_t>(params.size()), 0};
    }
    record.m_length = static_cast<uint32_t>(end - record.m_offset);
    record.m_paramSize = static_cast<uint32_t>(params.size() - record.m_firstParam);
    pieces.push_back(record);
    m_MyPiece.m_paramSize = static_cast<uint32_t>(params.size());
    return true;
}

const ParameterParser::Param& ParameterParser::paramOutOfRange() {
    modelAssert("index < m_MyPiece.m_paramSize", __FILE__, __LINE__, kChannel, 0);
    static const Param none;
    return none;
}

std::string ParameterParser::getParamNameByIndex(uint64_t index) const {
    return std::string(getParamByIndex(index));
}

std::string ParameterParser::getValueByIndex(uint64_t index) {
    std::string_view raw = getRawValueByIndex(index);
    if (raw.empty()) return std::string();
    return unescapeCommandText(raw.data(), raw.size());
}

int64_t ParameterParser::findParam(std::string_view name, uint64_t& positionHint) const {
    if (!(positionHint <= m_MyPiece.m_paramSize)) {
        modelAssert("positionHint <= m_MyPiece.m_paramSize", __FILE__, __LINE__, kChannel, 0);
        positionHint = m_MyPiece.m_paramSize;
    }
    const uint64_t count = m_MyPiece.m_paramSize;
    auto matches = [&](uint64_t i) {
        const Param& p = m_buffers->params[m_MyPiece.m_firstParam + i];
        return p.m_nameLength == name.size() &&
               sameShortBytes(m_buffers->text.data() + p.m_nameOffset, name.data(), name.size());
    };
    for (uint64_t i = positionHint; i < count; ++i) {
        if (matches(i)) {
            positionHint = i + 1;
            return static_cast<int64_t>(i);
        }
    }
    if (positionHint == 0) return -1;
    for (uint64_t i = 0; i < positionHint; ++i) {
        if (matches(i)) {
            logMessage(kMismatch, LogLevel_WARNING, kChannel, 0);
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

bool ParameterParser::hasParam(std::string_view name, uint64_t& positionHint) const {
    uint64_t hint = positionHint;
    int64_t found = findParam(name, hint);
    if (found < 0) return false;
    // Leave the hint at the parameter so that the getter that follows finds
    // it with its first comparison.
    positionHint = hint > 0 ? hint - 1 : 0;
    return true;
}

std::string_view ParameterParser::getParamRaw(std::string_view name, uint64_t& positionHint) {
    int64_t i = findParam(name, positionHint);
    if (i < 0) {
        m_errorCode = ERROR_parameter_not_found;
        logMessage(kMismatch, LogLevel_ERROR, kChannel, 0);
        return std::string_view();
    }
    return getRawValueByIndex(static_cast<uint64_t>(i));
}

std::string ParameterParser::getParamAsString(std::string_view name, uint64_t& positionHint) {
    int64_t i = findParam(name, positionHint);
    if (i < 0) {
        m_errorCode = ERROR_parameter_not_found;
        logMessage(kMismatch, LogLevel_ERROR, kChannel, 0);
        return std::string();
    }
    return getValueByIndex(static_cast<uint64_t>(i));
}

template <typename T, typename Convert>
T ParameterParser::getParamConverted(std::string_view name, uint64_t& positionHint, Convert convert) {
    std::string_view raw = getParamRaw(name, positionHint);
    if (m_errorCode != 0) return T{};
    bool failed = false;
    T v = convert(raw.data(), raw.size(), failed);
    m_errorCode = failed ? ERROR_convert_error : 0;
    return v;
}

uint16_t ParameterParser::getParamAsAnyID(std::string_view name, uint64_t& positionHint) {
    return getParamConverted<uint16_t>(name, positionHint,
                                       [](const char* d, size_t n, bool& f) { return stringToUShort(d, n, f); });
}

uint32_t ParameterParser::getParamAsUInt(std::string_view name, uint64_t& positionHint) {
    return getParamConverted<uint32_t>(name, positionHint,
                                       [](const char* d, size_t n, bool& f) { return stringToUInt(d, n, f); });
}

int32_t ParameterParser::getParamAsInt(std::string_view name, uint64_t& positionHint) {
    return getParamConverted<int32_t>(name, positionHint,
                                      [](const char* d, size_t n, bool& f) { return stringToIntChecked(d, n, f); });
}

uint64_t ParameterParser::getParamAsUInt64(std::string_view name, uint64_t& positionHint) {
    return getParamConverted<uint64_t>(name, positionHint,
                                       [](const char* d, size_t n, bool& f) { return stringToUInt64(d, n, f); });
}

float ParameterParser::getParamAsFloat(std::string_view name, uint64_t& positionHint) {
    return getParamConverted<float>(name, positionHint,
                                    [](const char* d, size_t n, bool& f) { return stringToFloatChecked(d, n, f); });
}

bool ParameterParser::getParamAsBool(std::string_view name, uint64_t& positionHint) {
    std::string v = getParamAsString(name, positionHint);
    if (m_errorCode != 0) return false;
    if (v == "1" || v == "true" || v == "TRUE") return true;
    if (v == "0" || v == "false" || v == "FALSE") return false;
    m_errorCode = ERROR_convert_error;
    return false;
}

std::string paramTextAsString(ParameterParser& parser, std::string_view name) {
    uint64_t hint = 0;
    return parser.getParamAsString(name, hint);
}

namespace {
// The room of a parser without buffers: never taken.
ParameterParser::Room* noRoom() {
    static ParameterParser::Room none;
    return &none;
}
}  // namespace

ParameterPieces::ParameterPieces(const ParameterParser& whole)
    : m_buffers(whole.m_isPiece ? nullptr : whole.m_buffers),
      m_pieces(ParameterParser::RoomAllocator<ParameterParser>(m_buffers ? &m_buffers->parserRoom : noRoom())) {
    if (!m_buffers) return;
    const auto& records = whole.m_buffers->pieces;
    m_pieces.reserve(records.size());
    for (const auto& record : records) {
        ParameterParser piece;
        piece.m_buffers = whole.m_buffers;
        piece.m_isPiece = true;
        piece.m_MyPiece = record;
        m_pieces.push_back(std::move(piece));
    }
}

ParameterParser* ParameterPieces::next() {
    if (m_cursor >= m_pieces.size()) return nullptr;
    return &m_pieces[m_cursor++];
}
