/*
 * Builds, seals, opens and parses the packets of both directions, and supplies the hashes, keys
 * and puzzle arithmetic behind them. makeSeed mixes the two handshake values with a secret,
 * keyNonce derives key material for one packet from that seed, and the seal and open functions
 * apply it. The packet builders leave the first 8 bytes zero, and sealing or tagging fills in the
 * front afterwards, so a packet must be complete before it is sealed. The library's registration
 * is shared by the whole process and is done once, on first use, by ensureCrypto.
 */
#include "serverwire.h"

#include "common/cryptosetup.h"

#include <tomcrypt.h>
#include <tommath.h>

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace vmx::loopback::wire {

// An unknown type gives "INVALID" and never reads past the table.
const char *typeName(unsigned type)
{
    static const char *const names[kTypeCount] = {"VOICE", "VOICE_WHISPER", "COMMAND",
                                                  "COMMAND_LOW", "PING", "PONG",
                                                  "ACK", "ACK_LOW", "INIT1"};
    return type < kTypeCount ? names[type] : "INVALID";
}

namespace {
std::once_flag g_cryptoOnce;
int g_sha1 = -1;
int g_sha256 = -1;
int g_prng = -1;

// Always throws, so callers can treat the code after it as reached only on success.
[[noreturn]] void fail(const char *what, int err)
{
    throw std::runtime_error(std::string("loopback server crypto: ") + what + ": " +
                             error_to_string(err));
}
} // namespace

void ensureCrypto()
{
    // Runs once even when several threads arrive together; the others wait until the indexes below
    // are set.
    std::call_once(g_cryptoOnce, [] {
        // The process-wide cipher choice (hardware or software AES) belongs to
        // the program's own set-up: LibTomCrypt keeps one cipher per id and the
        // first registration wins, so the server must not pre-empt it.
        registerCryptoFacilities();
        // The math library is set only if none is chosen yet, and each registration below is
        // likewise skipped when the name is already known.
        if (ltc_mp.name == nullptr)
            ltc_mp = ltm_desc;
        if (find_cipher("rijndael") < 0)
            register_cipher(&rijndael_desc);
        if (find_hash("sha1") < 0)
            register_hash(&sha1_desc);
        if (find_hash("sha256") < 0)
            register_hash(&sha256_desc);
        if (find_prng("sprng") < 0)
            register_prng(&sprng_desc);
        g_sha1 = find_hash("sha1");
        g_sha256 = find_hash("sha256");
        g_prng = find_prng("sprng");
    });
}

void randomBytes(uint8_t *out, size_t n)
{
    ensureCrypto();
    if (n == 0)
        return;
    if (rng_get_bytes(out, n, nullptr) != n)
        throw std::runtime_error("loopback server: no system random bytes");
}

std::array<uint8_t, 20> sha1(ByteView data)
{
    ensureCrypto();
    std::array<uint8_t, 20> out{};
    unsigned long len = out.size();
    int err = hash_memory(g_sha1, data.data(), data.size(), out.data(), &len);
    if (err != CRYPT_OK)
        fail("sha1", err);
    return out;
}

std::array<uint8_t, 32> sha256(ByteView data)
{
    ensureCrypto();
    std::array<uint8_t, 32> out{};
    unsigned long len = out.size();
    int err = hash_memory(g_sha256, data.data(), data.size(), out.data(), &len);
    if (err != CRYPT_OK)
        fail("sha256", err);
    return out;
}

std::string base64(ByteView data)
{
    // Four characters for every three bytes begun, plus the terminator: 20 bytes need 4 * 7 + 1 =
    // 29. The encoder then reports 28, and resize drops the terminator.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    unsigned long len = out.size();
    // An empty view may hold a null pointer, which the encoder does not accept, so it gets the
    // address of a dummy byte with length 0.
    static const uint8_t empty = 0;
    int err = base64_encode(data.empty() ? &empty : data.data(), data.size(),
                            reinterpret_cast<unsigned char *>(out.data()), &len);
    if (err != CRYPT_OK)
        fail("base64", err);
    out.resize(len);
    return out;
}

std::optional<Bytes> unbase64(const std::string &text)
{
    if (text.empty())
        return Bytes{};
    // Decoded data is shorter than its base64 text, so the text's length is room enough.
    Bytes out(text.size());
    unsigned long len = out.size();
    if (base64_strict_decode(reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                             out.data(), &len) != CRYPT_OK)
        return std::nullopt;
    out.resize(len);
    return out;
}

// Puts alpha in the first ten bytes and beta in the last ten, then XORs all twenty with the SHA-1
// of the secret. Short inputs are filled up with zeros, and bytes after the tenth are ignored.
Seed makeSeed(ByteView alpha10, ByteView beta10, ByteView secret)
{
    Seed seed{};
    for (size_t i = 0; i < 10; ++i) {
        seed[i] = i < alpha10.size() ? alpha10[i] : 0;
        seed[10 + i] = i < beta10.size() ? beta10[i] : 0;
    }
    auto d = sha1(secret);
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] ^= d[i];
    return seed;
}

// The tag is the front of the seed's SHA-1 and so the same for every packet under that seed,
// whatever the packet holds.
Tag plainTag(const Seed &seed)
{
    auto d = sha1(seed);
    Tag t{};
    std::memcpy(t.data(), d.data(), t.size());
    return t;
}

// Hashes direction, type, generation and seed, 1 + 1 + 4 + 20 = 26 bytes, into 32 bytes that seal
// and open split into a 16-byte key and a 16-byte nonce. Both ends must pass the same values or
// the packet will not open.
KeyNonce keyNonce(uint8_t direction, uint8_t type, uint32_t generation, const Seed &seed,
                  uint16_t packetId)
{
    uint8_t input[26];
    input[0] = direction;
    input[1] = type;
    putBe32(input + 2, generation);
    std::memcpy(input + 6, seed.data(), seed.size());
    KeyNonce kn = sha256(ByteView(input, sizeof input));
    // The packet id changes the first two key bytes after hashing: id 0x1234 XORs 0x12 into the
    // first and 0x34 into the second.
    kn[0] ^= uint8_t(packetId >> 8);
    kn[1] ^= uint8_t(packetId);
    return kn;
}

// The id is written big-endian at byte 8 and the type at byte 10; the payload follows the header.
Bytes serverPacket(uint8_t typeByte, uint16_t packetId, ByteView payload)
{
    Bytes p(kOutHeader + payload.size(), 0);
    putBe16(p.data() + 8, packetId);
    p[10] = typeByte;
    if (!payload.empty())
        std::memcpy(p.data() + kOutHeader, payload.data(), payload.size());
    return p;
}

namespace {
// Encrypts everything after the header in place and stores the 8-byte tag at the front. The header
// from byte 8 on stays readable but is covered by the tag, so changing it later makes the packet
// fail to open. The tag's own bytes are left out of the calculation.
void seal(Bytes &packet, size_t headerEnd, const KeyNonce &kn)
{
    ensureCrypto();
    // Looked up each time: the client library may swap the "rijndael"
    // descriptor for its hardware one at start-up.
    const int cipher = find_cipher("rijndael");
    unsigned long tagLen = 8;
    uint8_t tag[16];
    uint8_t *body = packet.data() + headerEnd;
    int err = eax_encrypt_authenticate_memory(cipher, kn.data(), 16, kn.data() + 16, 16,
                                              packet.data() + 8, headerEnd - 8, body,
                                              packet.size() - headerEnd, body, tag, &tagLen);
    if (err != CRYPT_OK)
        fail("eax encrypt", err);
    std::memcpy(packet.data(), tag, 8);
}

// The counterpart of seal. It decrypts in place, so after a false result the caller cannot count
// on the body still being the ciphertext it passed in.
bool open(Bytes &packet, size_t headerEnd, const KeyNonce &kn)
{
    ensureCrypto();
    // Keeps the unsigned subtraction below from wrapping to a huge length for a short packet.
    if (packet.size() < headerEnd)
        return false;
    int stat = 0;
    uint8_t *body = packet.data() + headerEnd;
    const int cipher = find_cipher("rijndael");
    int err = eax_decrypt_verify_memory(cipher, kn.data(), 16, kn.data() + 16, 16,
                                        packet.data() + 8, headerEnd - 8, body,
                                        packet.size() - headerEnd, body, packet.data(), 8, &stat);
    // The library reports a wrong tag through stat and not through its return code, so both have
    // to be looked at.
    return err == CRYPT_OK && stat == 1;
}
} // namespace

void sealServerPacket(Bytes &packet, const KeyNonce &kn) { seal(packet, kOutHeader, kn); }

void tagServerPacket(Bytes &packet, const Tag &tag)
{
    std::memcpy(packet.data(), tag.data(), tag.size());
}

bool openClientPacket(Bytes &packet, const KeyNonce &kn) { return open(packet, kInHeader, kn); }

// Differs from serverPacket by the client id at byte 10, which moves the type to byte 12.
Bytes clientPacket(uint8_t typeByte, uint16_t packetId, uint16_t clientId, ByteView payload)
{
    Bytes p(kInHeader + payload.size(), 0);
    putBe16(p.data() + 8, packetId);
    putBe16(p.data() + 10, clientId);
    p[12] = typeByte;
    if (!payload.empty())
        std::memcpy(p.data() + kInHeader, payload.data(), payload.size());
    return p;
}

void sealClientPacket(Bytes &packet, const KeyNonce &kn) { seal(packet, kInHeader, kn); }
bool openServerPacket(Bytes &packet, const KeyNonce &kn) { return open(packet, kOutHeader, kn); }

namespace {
// The first 12 bytes that the init replies share: magic, id, type and step. The magic stands where
// other packets carry their tag.
Bytes initHeader(uint8_t typeByte, uint16_t packetId, uint8_t step, size_t total)
{
    Bytes p(total, 0);
    std::memcpy(p.data(), kInitMagic.data(), 8);
    putBe16(p.data() + 8, packetId);
    p[10] = typeByte;
    p[11] = step;
    return p;
}
} // namespace

Bytes initStep1(uint16_t packetId, const std::array<uint8_t, 20> &cookie)
{
    Bytes p = initHeader(kInit1, packetId, 1, 32);
    std::memcpy(p.data() + 12, cookie.data(), cookie.size());
    return p;
}

// The total of 244 is the 12-byte header, 64 for x, 64 for n, 4 for the level and 100 for the
// server data.
Bytes initPuzzle(uint8_t step, uint16_t packetId, const std::array<uint8_t, 64> &x,
                 const std::array<uint8_t, 64> &n, int32_t level,
                 const std::array<uint8_t, 100> &serverData)
{
    Bytes p = initHeader(kInit1, packetId, step, 244);
    std::memcpy(p.data() + 12, x.data(), 64);
    std::memcpy(p.data() + 76, n.data(), 64);
    putBe32(p.data() + 140, static_cast<uint32_t>(level));
    std::memcpy(p.data() + 144, serverData.data(), serverData.size());
    return p;
}

// The status takes the 4 bytes after the header, and the extra flag in the type byte sets this
// packet apart from an ordinary step.
Bytes initError(uint16_t packetId, uint8_t step, uint32_t status)
{
    Bytes p = initHeader(kInit1 | kCompressed, packetId, step, 16);
    putBe32(p.data() + 12, status);
    return p;
}

std::optional<ClientInit> parseClientInit(ByteView d)
{
    // The fixed part ends after 18 bytes: magic 8, id 2, client id 2, type 1, version 4, step 1.
    // The length is tested first, so the reads after it stay inside the packet.
    if (d.size() < 18 || std::memcmp(d.data(), kInitMagic.data(), 8) != 0 ||
        be16(d.data() + 8) != kClientInitPid || be16(d.data() + 10) != 0 ||
        d[12] != kClientInitTypeByte)
        return std::nullopt;
    ClientInit ci;
    ci.version = be32(d.data() + 13);
    ci.step = d[17];
    ci.data.assign(d.begin() + 18, d.end());
    return ci;
}

namespace {
// Frees the number on every way out of a function. Copying is disabled because two owners would
// clear the same memory twice.
struct Mp {
    mp_int v;
    Mp()
    {
        if (mp_init(&v) != MP_OKAY)
            throw std::bad_alloc();
    }
    ~Mp() { mp_clear(&v); }
    Mp(const Mp &) = delete;
    Mp &operator=(const Mp &) = delete;
};
} // namespace

// Squares x modulo n level times. With x = 3, n = 7 and level 2 it goes 3, 2, 4 and answers 4. A
// zero modulus gives none, and a level of 0 or less gives x mod n.
std::optional<std::array<uint8_t, 64>> puzzleAnswer(const std::array<uint8_t, 64> &x,
                                                    const std::array<uint8_t, 64> &n,
                                                    int32_t level)
{
    Mp mx, mn;
    if (mp_from_ubin(&mx.v, x.data(), x.size()) != MP_OKAY ||
        mp_from_ubin(&mn.v, n.data(), n.size()) != MP_OKAY || mp_iszero(&mn.v))
        return std::nullopt;
    if (mp_mod(&mx.v, &mn.v, &mx.v) != MP_OKAY)
        return std::nullopt;
    for (int32_t i = 0; i < level; ++i)
        if (mp_sqrmod(&mx.v, &mn.v, &mx.v) != MP_OKAY)
            return std::nullopt;
    std::array<uint8_t, 64> y{};
    size_t len = mp_ubin_size(&mx.v);
    if (len > y.size())
        return std::nullopt;
    size_t written = 0;
    // Writes the number right-aligned, so a short result keeps leading zeros. A result of zero has
    // length 0 and leaves the array all zero.
    if (len > 0 && mp_to_ubin(&mx.v, y.data() + (y.size() - len), len, &written) != MP_OKAY)
        return std::nullopt;
    return y;
}

void makePuzzle(std::array<uint8_t, 64> &x, std::array<uint8_t, 64> &n)
{
    randomBytes(n.data(), n.size());
    // The top bit makes n a full 512 bits long, and the lowest bit below makes it odd.
    n[0] |= 0x80;
    n[63] |= 0x01;
    randomBytes(x.data(), x.size());
    x[0] &= 0x7f; // below n, whose top bit is set
}

struct ServerKey::Impl {
    ecc_key key;
};

ServerKey::ServerKey() : m_impl(new Impl)
{
    ensureCrypto();
    int err = ecc_make_key(nullptr, g_prng, 32, &m_impl->key);
    // The destructor does not run for an object whose constructor throws, so the memory is
    // released before fail throws.
    if (err != CRYPT_OK) {
        delete m_impl;
        fail("ecc_make_key", err);
    }
    uint8_t out[256];
    unsigned long len = sizeof out;
    err = ecc_export(out, &len, PK_PUBLIC, &m_impl->key);
    // By now the key exists as well, so it has to be freed before the struct that holds it.
    if (err != CRYPT_OK) {
        ecc_free(&m_impl->key);
        delete m_impl;
        fail("ecc_export", err);
    }
    m_publicText = base64(ByteView(out, len));
}

ServerKey::~ServerKey()
{
    ecc_free(&m_impl->key);
    delete m_impl;
}

// Returns none for text that is empty, is not base64 or does not import as a key, and when the
// agreement itself fails, so a bad peer key does not throw here.
std::optional<Bytes> ServerKey::sharedSecret(const std::string &peerPublicText) const
{
    auto raw = unbase64(peerPublicText);
    if (!raw || raw->empty())
        return std::nullopt;
    ecc_key peer;
    if (ecc_import(raw->data(), raw->size(), &peer) != CRYPT_OK)
        return std::nullopt;
    Bytes secret(64);
    unsigned long len = secret.size();
    int err = ecc_shared_secret(&m_impl->key, &peer, secret.data(), &len);
    // Freed before the result is tested, so that success and failure both release the peer key.
    ecc_free(&peer);
    if (err != CRYPT_OK)
        return std::nullopt;
    // Cuts the buffer to the length the library reported, so no unused bytes get into later
    // hashing.
    secret.resize(len);
    return secret;
}

} // namespace vmx::loopback::wire
