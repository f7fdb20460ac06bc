/*
 * Describes a bus interface by name, bus standard, rank and an attribute map, and finds the rank
 * that belongs at the other end of a connection. Standards and ranks are held as plain text, with
 * the constants here supplying the known spellings. Constructors and setters don't check their
 * text against those constants, so an object can carry other values. The rank lookup works from
 * its argument alone and reads no object state.
 */
#include <TarvoHwDb/BusIf.h>

#include <cstring>

namespace TarvoHwDb {

// These pointers are set from literals at constant initialisation, before any constructor of a
// global object runs, so such constructors can use them.
const char* const BusIf::STD_UNKNOWN = "UNKNOWN";
const char* const BusIf::STD_TRUNKA = "TRUNKA";
const char* const BusIf::STD_LANEX = "LANEX";
const char* const BusIf::STD_TRUNKB = "TRUNKB";
const char* const BusIf::STD_QUAY = "QUAY";
const char* const BusIf::STD_TESK = "TESK";
const char* const BusIf::STD_VORN = "VORN";
const char* const BusIf::STD_STRAND = "STRAND";
const char* const BusIf::STD_KILN = "KILN";
const char* const BusIf::STD_KILN2 = "KILN2";
const char* const BusIf::STD_WHARF = "WHARF";
const char* const BusIf::STD_WHARF2 = "WHARF2";
const char* const BusIf::STD_DOCKET = "DOCKET";
const char* const BusIf::STD_SPOOL = "SPOOL";

const char* const BusIf::RANK_UNKNOWN = "UNKNOWN";
const char* const BusIf::RANK_MASTER = "MASTER";
const char* const BusIf::RANK_SLAVE = "SLAVE";
const char* const BusIf::RANK_MASTERSLAVE = "MASTER_SLAVE";
const char* const BusIf::RANK_INITIATOR = "INITIATOR";
const char* const BusIf::RANK_TARGET = "TARGET";

// Same spellings as the plain ranks, so a result of GetBusRankPair can be passed back in: MASTER
// gives SLAVE, and SLAVE gives MASTER.
const char* const BusIf::RANK_PAIR_MASTER = "MASTER";
const char* const BusIf::RANK_PAIR_SLAVE = "SLAVE";
const char* const BusIf::RANK_PAIR_INITIATOR = "INITIATOR";
const char* const BusIf::RANK_PAIR_TARGET = "TARGET";
const char* const BusIf::RANK_PAIR_UNKNOWN = "UNKNOWN";

// The name starts as a default StringBase, while standard and rank get the explicit UNKNOWN text.
BusIf::BusIf() : m_busStd(STD_UNKNOWN), m_busRank(RANK_UNKNOWN) {}

BusIf::BusIf(const StringBase& name, const StringBase& busStd, const StringBase& busRank)
    : m_name(name), m_busStd(busStd), m_busRank(busRank) {}

BusIf::BusIf(const StringBase& name, const StringBase& busStd, const StringBase& busRank,
             const AttribMap& attribs)
    : m_name(name), m_busStd(busStd), m_busRank(busRank), m_attribs(attribs) {}

BusIf::BusIf(const BusIf& other) = default;
BusIf& BusIf::operator=(const BusIf& other) = default;
BusIf::~BusIf() {}

StringBase BusIf::GetName() const {
    return m_name;
}
StringBase BusIf::GetBusStd() const {
    return m_busStd;
}
StringBase BusIf::GetBusRank() const {
    return m_busRank;
}
// The setters take a non-const reference, so the caller needs a named StringBase; a literal or
// temporary won't bind.
void BusIf::SetName(StringBase& name) {
    m_name = name;
}
void BusIf::SetBusStd(StringBase& busStd) {
    m_busStd = busStd;
}
void BusIf::SetBusRank(StringBase& busRank) {
    m_busRank = busRank;
}

BusIf::AttribMap BusIf::GetAttribs() const {
    return m_attribs;
}

unsigned char BusIf::AddAttrib(StringBase, StringBase) {
    return 0;
}

StringBase BusIf::GetBusRankPair(StringBase rank) {
    // Each row holds the addresses of the constants, and the text is reached through them at
    // lookup time.
    static const struct {
        const char* const* rank;
        const char* const* pair;
    } pairs[] = {{&RANK_MASTER, &RANK_PAIR_SLAVE},
                 {&RANK_SLAVE, &RANK_PAIR_MASTER},
                 {&RANK_TARGET, &RANK_PAIR_INITIATOR},
                 {&RANK_INITIATOR, &RANK_PAIR_TARGET}};
    // The rank is read up to its first NUL, like every text argument of the library.
    for (const auto& p : pairs)
        if (std::strcmp(rank.c_str(), *p.rank) == 0) return *p.pair;
    // Reached for MASTER_SLAVE and UNKNOWN, which have no row, and for any other spelling, since
    // the comparison is exact and case-sensitive: "master" ends here.
    return RANK_PAIR_UNKNOWN;
}

}  // namespace TarvoHwDb
