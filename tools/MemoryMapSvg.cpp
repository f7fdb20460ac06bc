/*
 * Draws a processor's address ranges as columns on a vertical address axis and returns the SVG
 * text. Layout comes first: the bounds of the drawable ranges cut the address space into segments,
 * the segments get pixel heights, and each range then gets a lane and the y of both its bounds.
 * The drawing methods only read those results, so the order of calls in render matters. Ranges are
 * passed around as indexes into the map's ranges and printed as index plus one. Ends are exclusive
 * and 64 bits wide, so a range may reach the top of a 32-bit address space.
 */
#include "MemoryMapSvg.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Markup.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Geometry, in pixels.
const double TOP = 64;            // title and legend above the bar
const double AXIS_WIDTH = 112;    // address ticks left of the bar
const double OVERLAP_STRIP = 8;   // the red strip beside addresses covered twice
const double LANE_WIDTH = 56;     // one column of the bar; overlapping ranges sit side by side
const std::size_t MAX_LANES = 8;  // more overlapping ranges are drawn over the last lane
const double LABEL_GAP = 28;
const double LABEL_WIDTH = 460;
const double LINE_HEIGHT = 14;
const double BAR_TARGET = 560;  // what the covered addresses would take without minimums
const double MIN_RANGE_HEIGHT = 30;
const double MIN_GAP_HEIGHT = 8;
const double MAX_GAP_HEIGHT = 48;  // a longer gap is drawn as a break
// Lower than MAX_GAP_HEIGHT, so a cut gap takes less room than the longest gap drawn to scale; the
// zigzag tells the two apart.
const double BREAK_HEIGHT = 30;
const double MIN_WIDTH = 800;  // room for the legend

// The bar and the legend both take their colours from here, so they cannot disagree. A range type
// without a case of its own gets the grey.
const char* kindColour(unsigned rangeType) {
    switch (rangeType) {
        case AddrRange::RANGE_TYPE_MEMORY: return "#4e79a7";
        case AddrRange::RANGE_TYPE_REGISTER: return "#59a14f";
        case AddrRange::RANGE_TYPE_BRIDGE: return "#f28e2b";
    }
    return "#9d9d9d";
}

const char* OVERLAP_COLOUR = "#d62728";

// Tenths of a pixel are enough for coordinates. The separator comes from the C numeric locale in
// force, and SVG needs it to be a point.
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

// The exclusive end of a range whose high is 0xFFFFFFFF is 0x100000000, which the 32-bit cast
// would turn into 0, so it is written out instead.
std::string addressText(std::uint64_t a) {
    if (a > 0xFFFFFFFFull) return "0x100000000";
    return hex32(static_cast<std::uint32_t>(a));
}

// One stretch between two neighbouring range bounds.
struct Segment {
    std::uint64_t begin, end;  // [begin, end)
    unsigned cover = 0;        // how many ranges hold it
    // In pixels, set in a second pass, because the scale depends on the total of covered addresses
    // over all segments.
    double y = 0, height = 0;
    bool broken = false;  // a gap cut short
};

// A drawable range with its column and the y of its base and of its exclusive end.
struct Placed {
    std::size_t row;  // index into the map's ranges
    std::size_t lane;
    double top, bottom;
};

// Holds the layout of one picture. render appends to the member vectors, so an object serves a
// single call, and the map must outlive it.
class SvgBuilder {
public:
    explicit SvgBuilder(const MemoryMap& map) : m_map(map) {}

    std::string render(bool standalone) {
        collectDrawable();
        layOutSegments();
        assignLanes();
        // The body is drawn into its own stream first, because the svg tag that precedes it needs
        // the final height.
        std::ostringstream body;
        double bottom = drawBar(body);
        // Labels that were pushed down can end below the bar, and the notes must start under
        // whichever is lower.
        bottom = std::max(bottom, drawLabels(body));
        drawGapLengths(body);
        bottom = drawNotes(body, bottom);
        // With one lane the labels start at 124 + 56 + 28 = 208 and end at 668, so the minimum of
        // 800 applies; with four lanes they end at 836 and set the width.
        double width = std::max(labelsLeft() + LABEL_WIDTH, MIN_WIDTH);
        double height = bottom + 24;

        std::ostringstream out;
        if (standalone) out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(width) << "\" height=\""
            << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height)
            << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"12\">\n";
        out << "<title>Memory map of " << escapeMarkup(m_map.processor) << "</title>\n";
        out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        drawHeader(out);
        out << body.str() << "</svg>\n";
        return out.str();
    }

private:
    // A range with base equal to high holds one address and is drawn. One with base above high has
    // no extent to lay out and would upset the cover counts, so it only gets a note.
    void collectDrawable() {
        for (std::size_t i = 0; i < m_map.ranges.size(); ++i) {
            const RangeRow& r = m_map.ranges[i];
            if (r.base <= r.high)
                m_drawn.push_back(i);
            else
                m_inverted.push_back(i);
        }
    }

    // Widened before the addition, so that a high of 0xFFFFFFFF gives 0x100000000 and does not
    // wrap to 0.
    std::uint64_t endOf(const RangeRow& r) const { return std::uint64_t(r.high) + 1; }

    // Sweeps over the sorted bounds. Ranges 0x0-0xFFF and 0x800-0x17FF give the bounds 0x0, 0x800,
    // 0x1000, 0x1800, the changes +1, +1, -1, -1 and so three segments with covers 1, 2, 1.
    void layOutSegments() {
        std::vector<std::uint64_t> bounds;
        std::uint64_t covered = 0;
        for (std::size_t i : m_drawn) {
            bounds.push_back(m_map.ranges[i].base);
            bounds.push_back(endOf(m_map.ranges[i]));
        }
        std::sort(bounds.begin(), bounds.end());
        // Ranges that touch or start together share a bound; kept twice, it would make a segment
        // of length zero.
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        // How many ranges hold each stretch: +1 where a range begins, -1 where it ends.
        std::vector<long> change(bounds.size(), 0);
        // An exact hit, since each address looked up was put into bounds above.
        auto indexOf = [&](std::uint64_t address) {
            return std::size_t(std::lower_bound(bounds.begin(), bounds.end(), address) -
                               bounds.begin());
        };
        for (std::size_t i : m_drawn) {
            ++change[indexOf(m_map.ranges[i].base)];
            --change[indexOf(endOf(m_map.ranges[i]))];
        }
        long cover = 0;
        // The last bound only closes the last segment. Writing the test as k + 1 also keeps it
        // right for empty bounds, where size() - 1 would wrap.
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            cover += change[k];
            Segment s;
            s.begin = bounds[k];
            s.end = bounds[k + 1];
            s.cover = unsigned(cover);
            // Addresses held by several ranges count once, so overlaps do not shrink the scale.
            if (s.cover) covered += s.end - s.begin;
            m_segments.push_back(s);
        }
        // Two separate ranges of 0x10000 bytes cover 131072 addresses and get 280 px each. A gap
        // of 0x1000 between them scales to 17.5 px and stays; a gap of 0x10000 would scale to 280
        // px and is cut to 30.
        double scale = covered ? BAR_TARGET / double(covered) : 0;
        double y = TOP;
        for (Segment& s : m_segments) {
            double scaled = double(s.end - s.begin) * scale;
            if (s.cover) {
                s.height = std::max(scaled, MIN_RANGE_HEIGHT);
            } else if (scaled > MAX_GAP_HEIGHT) {
                s.height = BREAK_HEIGHT;
                s.broken = true;
            } else {
                s.height = std::max(scaled, MIN_GAP_HEIGHT);
            }
            s.y = y;
            y += s.height;
        }
        m_barBottom = y;
    }

    // Answers only for segment bounds, which the base and end of each drawn range are. The end of
    // the last segment begins no segment, so it falls through to m_barBottom. The segments must be
    // in address order with their y already set.
    double yOf(std::uint64_t address) const {
        auto s = std::lower_bound(
            m_segments.begin(), m_segments.end(), address,
            [](const Segment& segment, std::uint64_t a) { return segment.begin < a; });
        return s != m_segments.end() && s->begin == address ? s->y : m_barBottom;
    }

    // Puts each range into the first lane that is free at its base. 0x0-0xFFF, 0x800-0x17FF and
    // 0x1000-0x1FFF go to lanes 0, 1 and 0, because the third begins exactly where the first ends.
    void assignLanes() {
        std::vector<std::uint64_t> laneEnds;  // first free address of each lane
        for (std::size_t i : m_drawn) {
            const RangeRow& r = m_map.ranges[i];
            std::size_t lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > r.base) ++lane;
            // Must come before the test for a new lane, or a ninth lane would be opened when all
            // eight are busy.
            if (lane == MAX_LANES) lane = MAX_LANES - 1;  // drawn over, still outlined as overlap
            if (lane == laneEnds.size()) laneEnds.push_back(0);
            // A range forced into the last lane may end before one already there, so the later end
            // is kept.
            laneEnds[lane] = std::max(laneEnds[lane], endOf(r));
            m_placed.push_back({i, lane, yOf(r.base), yOf(endOf(r))});
        }
        m_lanes = std::max<std::size_t>(1, laneEnds.size());
    }

    // These three depend on m_lanes and hold only once assignLanes has run.
    double barLeft() const { return AXIS_WIDTH + OVERLAP_STRIP + 4; }
    double barRight() const { return barLeft() + double(m_lanes) * LANE_WIDTH; }
    double labelsLeft() const { return barRight() + LABEL_GAP; }

    void drawHeader(std::ostream& out) const {
        out << "<text x=\"16\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Memory map of "
            << escapeMarkup(m_map.processor) << "</text>\n";
        const char* kinds[] = {"memory", "register", "bridge", "unknown"};
        const unsigned codes[] = {AddrRange::RANGE_TYPE_MEMORY, AddrRange::RANGE_TYPE_REGISTER,
                                  AddrRange::RANGE_TYPE_BRIDGE, AddrRange::RANGE_TYPE_UNKNOWN};
        // Steps of 90 put the kinds at 16, 106, 196 and 286, the overlap swatch at 376 and the
        // closing remark at 466; all of it stays above TOP.
        double x = 16;
        for (int k = 0; k < 4; ++k) {
            out << "<rect x=\"" << num(x) << "\" y=\"36\" width=\"12\" height=\"12\" fill=\""
                << kindColour(codes[k]) << "\"/><text x=\"" << num(x + 16) << "\" y=\"46\">"
                << kinds[k] << "</text>\n";
            x += 90;
        }
        out << "<rect x=\"" << num(x) << "\" y=\"36\" width=\"12\" height=\"12\" fill=\"none\" "
            << "stroke=\"" << OVERLAP_COLOUR << "\" stroke-width=\"2\" stroke-dasharray=\"3 2\"/>"
            << "<text x=\"" << num(x + 16) << "\" y=\"46\">overlap</text>\n";
        out << "<text x=\"" << num(x + 90) << "\" y=\"46\" fill=\"#555555\">heights to scale "
            << "(at least " << int(MIN_RANGE_HEIGHT) << " px); long gaps cut short</text>\n";
    }

    // Returns the y where the bar ends. Without drawable ranges it leaves early, since drawAxis
    // reads the last segment and needs one to exist.
    double drawBar(std::ostream& out) const {
        if (m_drawn.empty()) {
            out << "<text x=\"16\" y=\"" << num(TOP + 16) << "\">no address ranges</text>\n";
            return TOP + 24;
        }
        // SVG paints in document order, so the axis lines go first and the ranges cover them.
        drawAxis(out);
        for (const Placed& p : m_placed) {
            const RangeRow& r = m_map.ranges[p.row];
            double x = barLeft() + double(p.lane) * LANE_WIDTH;
            out << "<g class=\"range\"><rect x=\"" << num(x + 1) << "\" y=\"" << num(p.top + 1)
                << "\" width=\"" << num(LANE_WIDTH - 2) << "\" height=\""
                << num(std::max(p.bottom - p.top - 2, 1.0)) << "\" rx=\"3\" fill=\""
                << kindColour(r.rangeType) << "\" fill-opacity=\"0.85\"";
            if (!r.overlaps.empty())
                out << " stroke=\"" << OVERLAP_COLOUR
                    << "\" stroke-width=\"2.5\" stroke-dasharray=\"5 3\"";
            out << "/><text x=\"" << num(x + LANE_WIDTH / 2) << "\" y=\""
                << num((p.top + p.bottom) / 2 + 4) << "\" text-anchor=\"middle\" fill=\"#ffffff\" "
                << "font-weight=\"bold\">#" << p.row + 1 << "</text></g>\n";
        }
        return m_barBottom;
    }

    void drawAxis(std::ostream& out) const {
        double lastLabel = -1e9;
        // Each bound gets a line, but its address is left out when it would fall within 12 px of
        // the last one printed, as after a gap of the minimum 8 px. lastLabel moves only when text
        // is written, so closely spaced bounds cannot suppress all later addresses.
        auto tick = [&](double y, std::uint64_t address) {
            out << "<line x1=\"" << num(AXIS_WIDTH - 4) << "\" y1=\"" << num(y) << "\" x2=\""
                << num(barRight()) << "\" y2=\"" << num(y)
                << "\" stroke=\"#cccccc\" stroke-width=\"1\"/>\n";
            if (y - lastLabel < 12) return;
            out << "<text x=\"" << num(AXIS_WIDTH - 8) << "\" y=\"" << num(y + 4)
                << "\" text-anchor=\"end\" font-family=\"DejaVu Sans Mono, monospace\" "
                << "font-size=\"11\">" << addressText(address) << "</text>\n";
            lastLabel = y;
        };
        for (const Segment& s : m_segments) {
            tick(s.y, s.begin);
            if (s.cover > 1)
                out << "<rect class=\"overlap\" x=\"" << num(AXIS_WIDTH) << "\" y=\"" << num(s.y)
                    << "\" width=\"" << num(OVERLAP_STRIP) << "\" height=\"" << num(s.height)
                    << "\" fill=\"" << OVERLAP_COLOUR << "\"><title>addresses held by " << s.cover
                    << " ranges</title></rect>\n";
            if (s.broken) drawBreak(out, s);
        }
        // The end of the last segment is the one bound that begins no segment, so the loop has not
        // ticked it.
        tick(m_barBottom, m_segments.back().end);
    }

    // Two zigzag lines across the bar, and the gap's true length beside them.
    void drawBreak(std::ostream& out, const Segment& s) const {
        for (double dy : {s.height / 2 - 4, s.height / 2 + 4}) {
            out << "<polyline fill=\"none\" stroke=\"#777777\" stroke-width=\"1.5\" points=\"";
            double y = s.y + dy;
            int step = 0;
            // A lane is 56 px, seven steps of 8, so the zigzag ends on the bar's right edge; the
            // 0.1 guards that last point against rounding.
            for (double x = barLeft(); x <= barRight() + 0.1; x += 8, ++step)
                out << num(x) << "," << num(y + (step % 2 ? -3 : 3)) << " ";
            out << "\"/>\n";
        }
    }

    // The gaps' lengths, between the addresses that bound them on the axis.
    void drawGapLengths(std::ostream& out) const {
        // A cut gap is 30 px high, which keeps this text 15 px away from the addresses at either
        // bound.
        for (const Segment& s : m_segments)
            if (s.broken)
                out << "<text x=\"" << num(AXIS_WIDTH - 8) << "\" y=\""
                    << num(s.y + s.height / 2 + 4) << "\" text-anchor=\"end\" font-size=\"10\" "
                    << "fill=\"#777777\" font-style=\"italic\">gap of "
                    << humanSize(s.end - s.begin) << "</text>\n";
    }

    // Each label wants to be centred on its range but moves down when the one before is in the
    // way. Two ranges at 64-94 and 94-124 have centres 79 and 109; the first two-line label starts
    // at 65 and reserves space up to 99, so the second starts at 99 and not at 95.
    double drawLabels(std::ostream& out) const {
        double next = TOP;
        double bottom = TOP;
        // Labels go down in the order of their ranges' middles, so that leader lines stay short.
        std::vector<const Placed*> order;
        for (const Placed& p : m_placed) order.push_back(&p);
        // Comparing the sums orders by middle without halving; ranges with the same middle keep
        // their placement order.
        std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
            return a->top + a->bottom < b->top + b->bottom;
        });
        for (const Placed* placed : order) {
            const Placed& p = *placed;
            const RangeRow& r = m_map.ranges[p.row];
            std::size_t lines = r.overlaps.empty() ? 2 : 3;
            double blockHeight = double(lines) * LINE_HEIGHT;
            double centre = (p.top + p.bottom) / 2;
            double y = std::max(centre - blockHeight / 2, next);
            double x = labelsLeft();
            double rectRight = barLeft() + double(p.lane + 1) * LANE_WIDTH;
            // The leader runs level to just before the label and bends only there, to reach a
            // label that was moved down.
            out << "<g class=\"label\"><polyline fill=\"none\" stroke=\"#999999\" points=\""
                << num(rectRight) << "," << num(centre) << " " << num(x - 8) << "," << num(centre)
                << " " << num(x - 4) << "," << num(y + LINE_HEIGHT - 4) << "\"/>";
            out << "<text x=\"" << num(x) << "\" y=\"" << num(y + LINE_HEIGHT - 3)
                << "\"><tspan font-weight=\"bold\">#" << p.row + 1 << " " << escapeMarkup(r.module)
                << "</tspan> " << escapeMarkup(r.rangeId) << "</text>";
            out << "<text x=\"" << num(x) << "\" y=\"" << num(y + 2 * LINE_HEIGHT - 3)
                << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11\">"
                << hex32(r.base) << " - " << hex32(r.high) << "  " << humanSize(r.size) << "  "
                << rangeTypeName(r.rangeType) << " " << accessTypeName(r.accessType) << " "
                << accessPermName(r.accessPerm) << "</text>";
            if (!r.overlaps.empty()) {
                out << "<text x=\"" << num(x) << "\" y=\"" << num(y + 3 * LINE_HEIGHT - 3)
                    << "\" fill=\"" << OVERLAP_COLOUR << "\">overlaps";
                for (std::size_t i : r.overlaps)
                    out << " #" << i + 1 << " " << escapeMarkup(m_map.ranges[i].module);
                out << "</text>";
            }
            out << "</g>\n";
            next = y + blockHeight + 6;
            bottom = std::max(bottom, next);
        }
        return bottom;
    }

    // Adds one line per undrawable range below y and returns the last baseline, or y itself when
    // there are none. The numbers remain those of the map's ranges, so they fit the rest of the
    // picture.
    double drawNotes(std::ostream& out, double y) const {
        for (std::size_t i : m_inverted) {
            const RangeRow& r = m_map.ranges[i];
            y += LINE_HEIGHT + 4;
            out << "<text class=\"inverted\" x=\"16\" y=\"" << num(y) << "\" fill=\""
                << OVERLAP_COLOUR << "\">#" << i + 1 << " " << escapeMarkup(r.module) << " "
                << escapeMarkup(r.rangeId) << " not drawn: base " << hex32(r.base)
                << " lies above high " << hex32(r.high) << "</text>\n";
        }
        return y;
    }

    const MemoryMap& m_map;
    std::vector<std::size_t> m_drawn, m_inverted;
    std::vector<Segment> m_segments;
    std::vector<Placed> m_placed;
    std::size_t m_lanes = 1;
    double m_barBottom = TOP;
};

}  // namespace

// A fresh builder for each call, so no layout carries over between pictures.
std::string renderMemoryMapSvg(const MemoryMap& map, bool standalone) {
    return SvgBuilder(map).render(standalone);
}

}  // namespace Tool
}  // namespace TarvoHwDb
