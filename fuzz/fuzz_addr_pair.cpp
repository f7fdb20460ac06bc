// Fuzz target: AddrPair and AddrRange operations on fuzzed bounds, each result held to a model
// that computes in 64 bits, where nothing wraps: a size is high - base + 1 taken modulo 2^32,
// and a pair follows another only when its base is the other's high + 1 without wrapping.
#include <TarvoHwDb/AddrPair.h>
#include <TarvoHwDb/AddrRange.h>

#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"

using namespace TarvoHwDb;

namespace {

// And-ing with this reduces a 64-bit result modulo 2^32; adding it first subtracts 1 in that
// arithmetic.
const std::uint64_t MASK = 0xFFFFFFFFu;

// The defaults have to match what a default-built AddrPair reports, because slots that no step has
// set are compared too.
struct Model {
    std::uint64_t base = MASK;
    std::uint64_t high = 0;

    // Strict, so a pair whose base equals its high is not valid and has size 0, not 1.
    bool valid() const { return base < high; }
    // The whole space, 0 to 0xFFFFFFFF, is valid yet gives 2^32 & MASK = 0, the same size as an
    // invalid pair.
    std::uint64_t size() const { return valid() ? (high - base + 1) & MASK : 0; }
    std::uint64_t read(unsigned node) const {
        switch (node) {
            case 0: return base;
            case 1: return high;
            case 2: return size();
            case 3: return valid() ? 1 : 0;
            default: return 0;
        }
    }
    void write(unsigned node, std::uint64_t value) {
        if (node == 0) base = value;
        if (node == 1) high = value;
        // Setting the size moves high alone, to base + value - 1: base 0x1000 and size 0x100 give
        // 0x10FF, while base 0 and size 0 wrap to 0xFFFFFFFF.
        if (node == 2) high = (base + value + MASK) & MASK;
    }
};

bool overlap(const Model& a, const Model& b) {
    // True when the common part is itself valid, so 0-0x10 and 0x10-0x20, which share a single
    // address, do not overlap.
    return std::max(a.base, b.base) < std::min(a.high, b.high);
}
bool follows(const Model& first, const Model& second) {
    // Validity plays no part: a default model, whose high is 0, is followed by a pair with base 1.
    return second.base == first.high + 1;
}
bool contiguous(const Model& a, const Model& b) {
    return follows(a, b) || follows(b, a) || overlap(a, b);
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    // Reads 0 past the end, so a step begun on the last bytes still completes.
    std::uint8_t byte() { return more() ? m_data[m_pos++] : 0; }
    // Bounds gather near the edges of the address space, where the arithmetic wraps.
    std::uint32_t bound() {
        const std::uint8_t kind = byte();
        std::uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) raw = (raw << 8) | byte();
        // With 5 as the last byte read, kind 0 gives 5 and kind 1 gives 0xFFFFFFFA.
        switch (kind % 4) {
            case 0: return raw & 0xFF;
            case 1: return 0xFFFFFFFFu - (raw & 0xFF);
            default: return raw;
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

const int SLOTS = 3;

// Nodes 4 to 7 stand for the values outside the enumeration that callers may pass.
const unsigned NODES = 8;

void checkSame(const AddrPair& pair, const Model& model) {
    for (unsigned node = 0; node < NODES; ++node)
        FUZZ_CHECK(pair.GetData(static_cast<AddrPair::NodeType>(node)) == model.read(node));
}

void checkRelations(const AddrPair& a, const Model& ma, const AddrPair& b, const Model& mb) {
    FUZZ_CHECK((a == b) == (ma.base == mb.base && ma.high == mb.high));
    FUZZ_CHECK((a != b) == !(a == b));
    // These two operators mean containment, not order: for valid pairs that are disjoint, both are
    // false.
    FUZZ_CHECK((a >= b) == (ma.base <= mb.base && ma.high >= mb.high));
    FUZZ_CHECK((a <= b) == (ma.base >= mb.base && ma.high <= mb.high));
    // Disjoint pairs must yield crossed bounds just as computed: 0-0x10 and 0x20-0x30 give base
    // 0x20 and high 0x10.
    Model common;
    common.base = std::max(ma.base, mb.base);
    common.high = std::min(ma.high, mb.high);
    checkSame(AddrPair::Intersection(a, b), common);
    FUZZ_CHECK(AddrPair::DoAddrPairsOverlap(a, b) == overlap(ma, mb));
    FUZZ_CHECK(AddrPair::AreContiguous(a, b) == contiguous(ma, mb));
}

void checkUnion(AddrPair* pairs, Model* models, int a, int b, int out) {
    const bool expected = contiguous(models[a], models[b]);
    // The slot out may also be a or b, so the expected pair is worked out before the call changes
    // anything. Without a union, out must keep its old value.
    Model result = models[out];
    if (expected) {
        result.base = std::min(models[a].base, models[b].base);
        result.high = std::max(models[a].high, models[b].high);
    }
    FUZZ_CHECK(AddrPair::MakeUnionIfContiguous(pairs[a], pairs[b], pairs[out]) == expected);
    models[out] = result;
    checkSame(pairs[out], models[out]);
}

void checkRange(std::uint32_t base, std::uint32_t high) {
    const AddrRange range("p", "id", base, high, 1, 2, 0);
    Model m;
    m.base = base;
    m.high = high;
    FUZZ_CHECK(range.GetBaseAddr() == base && range.GetHighAddr() == high);
    FUZZ_CHECK(range.GetSize() == m.size());
    const AddrRange copy(range);
    FUZZ_CHECK(copy.GetSize() == range.GetSize() && copy.GetRangeId() == range.GetRangeId());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AddrPair pairs[SLOTS];
    Model models[SLOTS];
    Input in(data, size);
    // The cap bounds the work that one long input can cause.
    for (int steps = 0; in.more() && steps < 256; ++steps) {
        const std::uint8_t op = in.byte();
        const int a = in.byte() % SLOTS, b = in.byte() % SLOTS;
        switch (op % 6) {
            case 0: {
                const std::uint32_t base = in.bound(), high = in.bound();
                pairs[a] = AddrPair(base, high);
                models[a].base = base;
                models[a].high = high;
                break;
            }
            case 1: {
                const unsigned node = in.byte() % NODES;
                const std::uint32_t value = in.bound();
                pairs[a].SetData(static_cast<AddrPair::NodeType>(node), value);
                models[a].write(node, value);
                break;
            }
            case 2: {
                const AddrPair copy(pairs[b]);
                pairs[a] = copy;
                models[a] = models[b];
                break;
            }
            case 3: checkRelations(pairs[a], models[a], pairs[b], models[b]); break;
            case 4: checkUnion(pairs, models, a, b, in.byte() % SLOTS); break;
            case 5: checkRange(in.bound(), in.bound()); break;
        }
        // Runs after the checking steps too, so an operation that changed its operand in slot a is
        // noticed.
        checkSame(pairs[a], models[a]);
    }
    return 0;
}
