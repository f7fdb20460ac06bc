// BusIf: a bus interface of a module (name, bus standard, rank, attributes), and the library's
// vocabulary of bus standards and ranks.
#ifndef TARVOHWDB_BUSIF_H
#define TARVOHWDB_BUSIF_H

#include <TarvoHwDb/Export.h>
#include <TarvoHwDb/StringBase.h>

#include <map>

namespace TarvoHwDb {

class TARVOHWDB_API BusIf {
public:
    typedef std::map<StringBase, StringBase> AttribMap;  // attribute name to value

    // Bus standards.
    static const char* const STD_UNKNOWN;  // "UNKNOWN"
    static const char* const STD_TRUNKA;   // "TRUNKA"
    static const char* const STD_LANEX;    // "LANEX"
    static const char* const STD_TRUNKB;   // "TRUNKB"
    static const char* const STD_QUAY;     // "QUAY"
    static const char* const STD_TESK;     // "TESK"
    static const char* const STD_VORN;     // "VORN"
    static const char* const STD_STRAND;   // "STRAND"
    static const char* const STD_KILN;     // "KILN"
    static const char* const STD_KILN2;    // "KILN2"
    static const char* const STD_WHARF;    // "WHARF"
    static const char* const STD_WHARF2;   // "WHARF2"
    static const char* const STD_DOCKET;   // "DOCKET"
    static const char* const STD_SPOOL;    // "SPOOL"

    // Ranks: the role an interface plays on its bus.
    static const char* const RANK_UNKNOWN;      // "UNKNOWN"
    static const char* const RANK_MASTER;       // "MASTER"
    static const char* const RANK_SLAVE;        // "SLAVE"
    static const char* const RANK_MASTERSLAVE;  // "MASTER_SLAVE"
    static const char* const RANK_INITIATOR;    // "INITIATOR"
    static const char* const RANK_TARGET;       // "TARGET"

    // Ranks expected at the other end of a connection (GetBusRankPair).
    static const char* const RANK_PAIR_MASTER;     // "MASTER"
    static const char* const RANK_PAIR_SLAVE;      // "SLAVE"
    static const char* const RANK_PAIR_INITIATOR;  // "INITIATOR"
    static const char* const RANK_PAIR_TARGET;     // "TARGET"
    static const char* const RANK_PAIR_UNKNOWN;    // "UNKNOWN"

    BusIf(const StringBase& name, const StringBase& busStd, const StringBase& busRank);
    BusIf(const StringBase& name, const StringBase& busStd, const StringBase& busRank,
          const AttribMap& attribs);
    BusIf(const BusIf& other);
    BusIf& operator=(const BusIf& other);
    virtual ~BusIf();

    StringBase GetName() const;     // the interface's name
    StringBase GetBusStd() const;   // its bus standard, any text
    StringBase GetBusRank() const;  // its rank, any text
    void SetName(StringBase& name);
    void SetBusStd(StringBase& busStd);
    void SetBusRank(StringBase& busRank);

    AttribMap GetAttribs() const;  // a copy of the attributes
    // Attributes are fixed at construction: always returns 0 and changes nothing.
    unsigned char AddAttrib(StringBase name, StringBase value);

    // The rank at the other end: MASTER <-> SLAVE, TARGET <-> INITIATOR, exact words only (the
    // rank read up to its first NUL); anything else gives "UNKNOWN".
    static StringBase GetBusRankPair(StringBase rank);

private:
    BusIf();

    StringBase m_name;
    StringBase m_busStd;
    StringBase m_busRank;
    AttribMap m_attribs;
};

}  // namespace TarvoHwDb

#endif
