/*
 * Hashes a byte stream with SHA-256. Add cuts its input into 64-byte blocks and keeps the rest in
 * m_buffer. Blocks passes full blocks to InstructionBlocks or PortableBlock, which both leave
 * m_state in the same a to h order. Finish pads by way of Add and so changes the state. Nothing
 * resets it, so an object gives one digest and takes no more bytes afterwards.
 */
#include "Sha256.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define ZANDREL_SHA_INSTRUCTIONS 1
#endif

namespace {
// Both engines read this table. InstructionBlocks loads four neighbours at a time, so the entries
// must stay contiguous and in round order.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t Rotated(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void PortableBlock(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    // Words are put together byte by byte, so neither alignment nor the host's byte order matters:
    // 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // Each further word needs four earlier ones, so the order is fixed: w[16] comes from w[0],
    // w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotated(w[i - 15], 7) ^ Rotated(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotated(w[i - 2], 17) ^ Rotated(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // These are copies; state keeps its old value until the sums at the end.
    auto [a, b, c, d, e, f, g, h] = state;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (Rotated(e, 6) ^ Rotated(e, 11) ^ Rotated(e, 25)) +
                                 ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 =
            (Rotated(a, 2) ^ Rotated(a, 13) ^ Rotated(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Moves from h upwards, so each value is passed on before it is overwritten; t1 and t2
        // have already used the old ones.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
        state[i] += add[i];
}

#ifdef ZANDREL_SHA_INSTRUCTIONS

// The SHA extensions with the SSSE3 and SSE4.1 shuffles and blends they need.
bool HasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
        return false;
    // This call overwrites the registers, so the leaf 1 bits have to be tested before it.
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// The state is kept as the instructions take it, ABEF and CDGH; four rounds
// at a time, the message schedule four words at a time.
__attribute__((target("sha,ssse3,sse4.1"))) void
InstructionBlocks(std::array<std::uint32_t, 8>& state, const std::uint8_t* data,
                  std::size_t count) {
    // Reverses the bytes within each 32-bit lane, turning big-endian message words into host
    // order.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The names list lanes from highest to lowest: state[0], which is a, lies in the lowest lane
    // of dcba.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
#pragma GCC unroll 16
        // words is a ring of the last sixteen schedule words; pass i does rounds 4i to 4i+3. At i
        // = 4, w still holds words 0 to 3 and previous holds 12 to 15, the alignr supplies 9 to
        // 12, and w becomes 16 to 19.
        for (int i = 0; i < 16; ++i) {
            __m128i& w = words[i % 4];
            if (i < 4) {
                w = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), bigEndian);
            } else {
                const __m128i& previous = words[(i + 3) % 4];
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w, words[(i + 1) % 4]),
                                                  _mm_alignr_epi8(previous, words[(i + 2) % 4], 4));
                w = _mm_sha256msg2_epu32(sum, previous);
            }
            __m128i k =
                _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
            // Two rounds turn the old ABEF into the new CDGH, so the result is the new ABEF
            // although it is stored in cdgh. The second call swaps the roles back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            // The instruction reads only the two low words of k, so the upper two are moved down
            // for the next two rounds.
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the lane order set up before the loop, so m_state reads the same whichever engine
    // ran.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#else

bool HasShaInstructions() {
    return false;
}

#endif
} // namespace

CSha256::CSha256(Engine engine)
    : m_instructions(engine == Engine::Fastest &&
                     [] {
                         // The processor is asked once per process, and not at all for
                         // Engine::Portable, since the && stops first.
                         static const bool has = HasShaInstructions();
                         return has;
                     }()),
      m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// data must hold count times 64 bytes; a count of zero leaves the state's value as it was.
void CSha256::Blocks(const std::uint8_t* data, std::size_t count) {
#ifdef ZANDREL_SHA_INSTRUCTIONS
    if (m_instructions) {
        InstructionBlocks(m_state, data, count);
        return;
    }
#endif
    for (; count > 0; --count, data += 64)
        PortableBlock(m_state, data);
}

// However the input is split over calls, the digest is the same. Between calls m_buffered stays
// below 64.
void CSha256::Add(std::string_view bytes) {
    m_length += bytes.size();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    // A started block is filled first: with 60 bytes held and 10 added, 4 complete it and 6 go on
    // below.
    if (m_buffered > 0) {
        const std::size_t take = std::min(left, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, data, take);
        m_buffered += take;
        data += take;
        left -= take;
        if (m_buffered < m_buffer.size())
            return;
        Blocks(m_buffer.data(), 1);
        m_buffered = 0;
    }
    // Full blocks are hashed straight from the caller's bytes: of 150, 128 are hashed here and 22
    // kept.
    Blocks(data, left / 64);
    data += left / 64 * 64;
    left %= 64;
    std::memcpy(m_buffer.data(), data, left);
    m_buffered = left;
}

std::array<std::uint8_t, 32> CSha256::Finish() {
    // Taken before padding, because Add counts the padding bytes in m_length too.
    const std::uint64_t bits = m_length * 8;
    const std::uint8_t one = 0x80;
    Add(std::string_view(reinterpret_cast<const char*>(&one), 1));
    const std::uint8_t zero = 0;
    // Stops 8 bytes short of a full block. After a 3-byte message this adds 52 zeros; after 60
    // bytes, 3 zeros complete one block and 56 more begin the next.
    while (m_buffered != 56)
        Add(std::string_view(reinterpret_cast<const char*>(&zero), 1));
    std::array<std::uint8_t, 8> length{};
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the block to 64, so Add hashes it and m_state is final.
    Add(std::string_view(reinterpret_cast<const char*>(length.data()), length.size()));

    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<std::uint8_t>(m_state[i] >> (24 - 8 * b));
    return digest;
}

std::string CSha256::HexOf(std::string_view bytes, Engine engine) {
    CSha256 hash(engine);
    hash.Add(bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : hash.Finish()) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}
