#pragma once
// Reader of command text: "name key=value key=value|key=value ...".
// The text is split once; lookups work on offsets into one shared copy, so
// per-record parsers made from a whole-text parser cost no copy of the text.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/parameter/largebuffer.h"

class ParameterParser {
public:
    // One parameter: offsets and lengths into the shared text. Its value
    // starts behind the name and its "=" (12 bytes a parameter: a login's
    // lists hold some hundred thousand); a parameter written without "="
    // has value length 0.
    struct Param {
        uint32_t m_nameOffset = 0;
        uint32_t m_nameLength = 0;
        uint32_t m_valueLength = 0;
        uint32_t valueOffset() const { return m_nameOffset + m_nameLength + 1; }
    };

    // One record ("piece") of the text.
    struct MultiParamData {
        uint32_t m_offset = 0;      // first character of the record
        uint32_t m_length = 0;      // length of the record in characters
        uint32_t m_firstParam = 0;  // index of its first parameter in the parameter list
        uint32_t m_paramSize = 0;   // number of its parameters
    };

    ParameterParser();
    // Parses `text`; `ok` receives the result of parse().
    ParameterParser(std::string_view text, bool& ok);

    // Replaces everything held before. A length of 0 means: up to the
    // terminating zero. False (and an empty parser) when a name or value
    // holds a zero byte.
    bool parse(const char* text, size_t length);
    bool parse(const std::string& text);

    // The command's name as parse() reads it (the first parameter's name,
    // behind any leading blanks, line ends and "|"), without parsing the
    // rest; empty when the text holds no parameter. A view into `text`.
    static std::string_view commandName(std::string_view text);

    uint64_t getParamCount() const { return m_MyPiece.m_paramSize; }
    // 0, 0x0603 (parameter not found) or 0x0604 (convert error).
    uint32_t getErrorCode() const { return m_errorCode; }

    // By index within this parser's record. An index out of range is a
    // programming error (asserted).
    // Inline: applying a record reads every name and value through these.
    std::string_view getParamByIndex(uint64_t index) const {
        const Param& p = paramAt(index);
        if (!m_buffers) return std::string_view();
        return std::string_view(m_buffers->text.data() + p.m_nameOffset, p.m_nameLength);
    }
    std::string getParamNameByIndex(uint64_t index) const;
    std::string getValueByIndex(uint64_t index);             // unescaped; sets error 0
    std::string_view getRawValueByIndex(uint64_t index) {    // as written; sets error 0
        m_errorCode = 0;
        const Param& p = paramAt(index);
        if (p.m_valueLength == 0) return std::string_view();
        return std::string_view(m_buffers->text.data() + p.valueOffset(), p.m_valueLength);
    }

    // By name. `positionHint` is kept by the caller between lookups: the
    // index where the next search starts; reading in the writer's order costs
    // one comparison per lookup.
    int64_t findParam(std::string_view name, uint64_t& positionHint) const;
    bool hasParam(std::string_view name, uint64_t& positionHint) const;
    std::string getParamAsString(std::string_view name, uint64_t& positionHint);
    std::string_view getParamRaw(std::string_view name, uint64_t& positionHint);
    uint16_t getParamAsAnyID(std::string_view name, uint64_t& positionHint);
    uint32_t getParamAsUInt(std::string_view name, uint64_t& positionHint);
    int32_t getParamAsInt(std::string_view name, uint64_t& positionHint);
    uint64_t getParamAsUInt64(std::string_view name, uint64_t& positionHint);
    bool getParamAsBool(std::string_view name, uint64_t& positionHint);
    float getParamAsFloat(std::string_view name, uint64_t& positionHint);

    // The whole text parsed last, zero-terminated ("" before a parse). The
    // per-record parsers share it.
    const char* wholeText() const { return m_buffers ? m_buffers->text.c_str() : ""; }

    // The record this parser answers for (all parameters for a whole text).
    const MultiParamData& getPiece() const { return m_MyPiece; }
    // The record's parameters in text order (getParamCount() of them, their
    // offsets into wholeText()), for a reader that visits every one: the
    // by-index getters check the index and the text on each call.
    const Param* recordParams() const {
        return m_buffers && m_MyPiece.m_paramSize != 0 ? m_buffers->params.data() + m_MyPiece.m_firstParam : nullptr;
    }
    // What getRawValueByIndex leaves behind, for a reader of recordParams().
    void clearErrorCode() { m_errorCode = 0; }
    // Number of records of a whole-text parser (0 for a per-record parser).
    size_t getPieceCount() const { return m_buffers && !m_isPiece ? m_buffers->pieces.size() : 0; }

private:
    friend class ParameterPieces;
    void clearAll();
    bool tokenize();
    const Param& paramAt(uint64_t index) const {
        if (index < m_MyPiece.m_paramSize) return m_buffers->params[m_MyPiece.m_firstParam + index];
        return paramOutOfRange();
    }
    // Asserts the index and gives an empty parameter.
    static const Param& paramOutOfRange();
    // The typed getters: the raw value through one of the checked number
    // parsers, a failed conversion leaving 0x0604 as the error code.
    template <typename T, typename Convert>
    T getParamConverted(std::string_view name, uint64_t& positionHint, Convert convert);

public:
    // The text copy and, in the room behind it, the record list, the
    // records' parsers (ParameterPieces) and the parameter list: one block
    // of memory for all of them, so that a long list's first parse touches
    // as few fresh pages as they need together (each buffer of its own would
    // start on a page of its own, a 2 MiB page for a login's lists). The
    // parameter list, the one of unknown length, comes last.
    class TextBlock {
    public:
        TextBlock() = default;
        TextBlock(const TextBlock&) = delete;
        TextBlock& operator=(const TextBlock&) = delete;
        ~TextBlock() { largebuffer::deallocate(m_data, m_bytes); }
        const char* data() const { return m_data; }
        size_t size() const { return m_size; }
        const char* c_str() const { return m_data ? m_data : ""; }
        size_t bytes() const { return m_bytes; }
        // The text, zero-terminated, with room for `after` more bytes behind
        // it from the returned offset on (aligned for any parameter list).
        size_t assign(const char* text, size_t length, size_t after);
        void clear() { m_size = 0; }

    private:
        char* m_data = nullptr;
        size_t m_size = 0;
        size_t m_bytes = 0;
    };
    // Room for one list in a text block; from elsewhere when the list
    // outgrows it.
    // Taken and given back under any thread for the records' parsers.
    struct Room {
        char* at = nullptr;
        size_t bytes = 0;
        std::atomic<bool> taken{false};
        void place(char* where, size_t size) {
            at = where;
            bytes = size;
            taken.store(false, std::memory_order_relaxed);
        }
    };
    template <typename T>
    struct RoomAllocator {
        using value_type = T;
        explicit RoomAllocator(Room* room) noexcept : m_room(room) {}
        template <typename U>
        RoomAllocator(const RoomAllocator<U>& other) noexcept : m_room(other.m_room) {}
        T* allocate(size_t n) {
            if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
            if (m_room->at != nullptr && n * sizeof(T) <= m_room->bytes &&
                !m_room->taken.exchange(true, std::memory_order_acquire)) {
                return reinterpret_cast<T*>(m_room->at);
            }
            return static_cast<T*>(largebuffer::allocate(n * sizeof(T)));
        }
        void deallocate(T* p, size_t n) noexcept {
            if (p != nullptr && reinterpret_cast<char*>(p) == m_room->at) {
                m_room->taken.store(false, std::memory_order_release);
                return;
            }
            largebuffer::deallocate(p, n * sizeof(T));
        }
        template <typename U>
        bool operator==(const RoomAllocator<U>& other) const noexcept {
            return m_room == other.m_room;
        }
        Room* m_room;
    };
    using ParamList = std::vector<Param, RoomAllocator<Param>>;
    using PieceList = std::vector<MultiParamData, RoomAllocator<MultiParamData>>;
    // The buffers of one parse, shared by the whole text's parser and every
    // per-record parser made from it. They come from a small pool: a long
    // list's text and parameters would otherwise be fresh memory, paid for
    // in page faults, on every parse.
    struct Buffers {
        Buffers() : params(RoomAllocator<Param>(&room)), pieces(RoomAllocator<MultiParamData>(&pieceRoom)) {}
        Buffers(const Buffers&) = delete;
        Buffers& operator=(const Buffers&) = delete;
        TextBlock text;                       // zero-terminated copy
        Room room;                            // last in the text's block
        Room pieceRoom;                       // behind the text
        Room parserRoom;                      // behind the records
        ParamList params;                     // every parameter in text order
        PieceList pieces;                     // records
    };

private:
    void takePooledBuffers();

    // One reference for all three buffers: a list's per-record parsers are
    // thousands, each one counted reference and 40 bytes.
    std::shared_ptr<Buffers> m_buffers;
    MultiParamData m_MyPiece;
    uint32_t m_errorCode = 0;
    bool m_isPiece = false;  // a per-record parser (answers no piece count)
};

// getParamAsString with a fresh position hint of its own.
std::string paramTextAsString(ParameterParser& parser, std::string_view name);

// The records of a whole-text parser, one per-record parser each, in order.
class ParameterPieces {
public:
    explicit ParameterPieces(const ParameterParser& whole);
    // The next record's parser, or nullptr after the last one. The pointer
    // stays valid as long as this object lives.
    ParameterParser* next();
    size_t size() const { return m_pieces.size(); }

private:
    // Held until the parsers' room is given back.
    std::shared_ptr<ParameterParser::Buffers> m_buffers;
    std::vector<ParameterParser, ParameterParser::RoomAllocator<ParameterParser>> m_pieces;
    size_t m_cursor = 0;
};
