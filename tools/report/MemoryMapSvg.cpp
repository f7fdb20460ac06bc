#include "report/MemoryMapSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "report/Markup.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Geometry, in pixels.
const double TOP = 124;           // title and legend above the bar
const double AXIS_WIDTH = 112;    // address ticks left of the bar
const double OVERLAP_STRIP = 8;   // the red strip beside addresses covered twice
const double LANE_WIDTH = 56;     // one column of the bar; overlapping ranges sit side by side
const std::size_t MAX_LANES = 8;  // more overlapping ranges are drawn over the last lane
const double LABEL_GAP = 20;
const double LINE_HEIGHT = 14;
const double LABEL_PAD = 3;        // between a label and its block's edges, and between labels
const double TICK_HEIGHT = 14;     // an axis address above or below its line
const double PX_PER_DOUBLING = 3;  // the log scale: a block of 2^n bytes is at least 3(n+1) px
const double SCALE_BAR_WIDTH = 5;  // the bar on a block's left edge, exactly its scaled height
const double MIN_SEGMENT_HEIGHT = 4;
const double GAP_HEIGHT = 24;  // every gap, whatever its size, under a zigzag
const std::size_t MONOTONE_ROUNDS = 8;
const double MIN_WIDTH = 560;  // room for the legend's kinds
const double MARGIN = 16;

// Text widths are estimated, generously, from the widest glyphs of the fonts asked for, so that
// the canvas holds every text whatever sans font the viewer substitutes.
const double BOLD_CHAR_WIDTH = 9;
const double CHAR_WIDTH = 8.4;
const double MONO_CHAR_WIDTH = 6.8;  // 11 px monospace
const double RULE_CHAR_WIDTH = 6.4;  // the legend's own words, 11 px
const std::size_t MAX_NAME_CHARS = 40;
const std::size_t MAX_OVERLAPS_NAMED = 3;

// Light fills, so that the dark block numbers read at well over 4.5:1 on every kind.
const char* kindColour(unsigned rangeType) {
    switch (rangeType) {
        case AddrRange::RANGE_TYPE_MEMORY: return "#8db3df";
        case AddrRange::RANGE_TYPE_REGISTER: return "#8fd18a";
        case AddrRange::RANGE_TYPE_BRIDGE: return "#f7b267";
    }
    return "#c4c4c4";
}

const char* WINDOW_FILL = "#fde3c4";  // a bridge whose window holds other ranges
const char* WINDOW_STROKE = "#b8651a";
const char* TEXT_COLOUR = "#1a1a1a";
const char* QUIET_COLOUR = "#595959";    // secondary texts, 7:1 on white
const char* OVERLAP_COLOUR = "#d62728";  // conflicts only
const char* OVERLAP_TEXT = "#b21f1f";
const char* INVALID_COLOUR = "#8a4b00";
const char* MONO = "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11\"";

// One decimal at most: "96", "130.5".
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    std::size_t n = std::strlen(buffer);
    if (n > 2 && buffer[n - 1] == '0' && buffer[n - 2] == '.') buffer[n - 2] = '\0';
    return buffer;
}

// The least height of a block of size bytes: PX_PER_DOUBLING per doubling, 1 byte included.
double scaledHeight(std::uint64_t size) {
    return PX_PER_DOUBLING * (1 + std::log2(double(std::max<std::uint64_t>(size, 1))));
}

std::size_t charCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// At most max characters of a UTF-8 text, the last one an ellipsis when cut.
std::string shortened(const std::string& text, std::size_t max) {
    if (charCount(text) <= max) return text;
    std::size_t kept = 0, end = 0;
    while (end < text.size()) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == max - 1) break;
        ++end;
    }
    return text.substr(0, end) + "\xE2\x80\xA6";
}

std::string shortName(const std::string& name) {
    return shortened(name, MAX_NAME_CHARS);
}

// One stretch between two neighbouring range bounds.
struct Segment {
    std::uint64_t begin, end;  // [begin, end)
    unsigned cover = 0;        // how many ranges hold it
    bool conflict = false;     // two ranges that conflict both hold it
    double y = 0, height = 0;
    double extra = 0;  // added so that no larger range is drawn shorter than a smaller one
};

struct Bound {
    std::uint64_t address;
    bool isBase = false, isEnd = false;  // some range begins here; some range ends just before
    double y = 0;
};

struct Placed {
    std::size_t row;  // index into the map's ranges
    std::size_t lane = 0;
    std::size_t first = 0, last = 0;  // the bounds at its base and just past its high address
    double top = 0, bottom = 0;
    double labelTop = 0, labelHeight = 0;
    double labelCentre() const { return labelTop + labelHeight / 2; }
};

class SvgBuilder {
public:
    SvgBuilder(const MemoryMap& map, const SvgOptions& options) : m_map(map), m_options(options) {}

    // The picture and its size.
    SvgPicture render() {
        collectDrawable();
        collectBounds();
        assignLanes();
        orderLabels();
        layOutMonotone();
        std::ostringstream body;
        widenForHeader();
        double bottom = drawBar(body);
        drawLabels(body);
        bottom = std::max(bottom, m_labelsBottom);
        bottom = drawNotes(body, bottom);
        double width = m_widest;
        double height = bottom + 24;
        std::string cutHeights = cuts(height);

        std::ostringstream out;
        if (m_options.standalone) out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"memory-map\" width=\""
            << num(width) << "\" height=\"" << num(height) << "\" viewBox=\"0 0 " << num(width)
            << " " << num(height)
            << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"12\" "
            << "fill=\"" << TEXT_COLOUR << "\" data-cuts=\"" << cutHeights << "\">\n";
        out << "<title>Memory map of " << escapeMarkup(m_map.processor) << "</title>\n";
        out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        drawHeader(out);
        out << body.str() << "</svg>\n";
        return {out.str(), width, height};
    }

private:
    const MapRange& rowOf(const Placed& p) const { return m_map.ranges[p.row]; }
    static std::uint64_t endOf(const MapRange& r) { return std::uint64_t(r.high) + 1; }

    void widen(double right) { m_widest = std::max(m_widest, right + MARGIN); }

    void collectDrawable() {
        for (std::size_t i = 0; i < m_map.ranges.size(); ++i) {
            if (m_map.ranges[i].valid) {
                Placed p;
                p.row = i;
                m_placed.push_back(p);
            } else {
                m_invalid.push_back(i);
            }
            if (m_map.ranges[i].behind != MapRange::NONE) m_windows.insert(m_map.ranges[i].behind);
        }
        // Rows come sorted by base, then high; labels and lanes are assigned in that order, but
        // a bridge window comes before the ranges it holds, so that they are drawn inside it.
        std::stable_sort(m_placed.begin(), m_placed.end(), [&](const Placed& a, const Placed& b) {
            const MapRange &x = rowOf(a), &y = rowOf(b);
            if (x.base != y.base) return x.base < y.base;
            if (isWindow(a) != isWindow(b)) return isWindow(a);
            return x.high < y.high;
        });
    }

    bool isWindow(const Placed& p) const { return m_windows.count(p.row) != 0; }

    // Where each label goes down the bar: at its block's base, but a bridge's window labelled at
    // the last range it holds, so that those small ranges keep their labels at their tops.
    void orderLabels() {
        m_labelBound.assign(m_placed.size(), 0);
        const std::size_t none = MapRange::NONE;  // a copy: the vector takes it by reference
        std::vector<std::size_t> placedOf(m_map.ranges.size(), none);
        for (std::size_t i = 0; i < m_placed.size(); ++i) {
            placedOf[m_placed[i].row] = i;
            m_labelBound[i] = m_placed[i].first;
        }
        for (const Placed& p : m_placed) {
            std::size_t window = rowOf(p).behind;
            if (window != MapRange::NONE && placedOf[window] != MapRange::NONE)
                m_labelBound[placedOf[window]] = std::max(m_labelBound[placedOf[window]], p.first);
        }
        m_labelOrder.resize(m_placed.size());
        for (std::size_t i = 0; i < m_labelOrder.size(); ++i) m_labelOrder[i] = i;
        std::stable_sort(m_labelOrder.begin(), m_labelOrder.end(),
                         [&](std::size_t a, std::size_t b) {
                             if (m_labelBound[a] != m_labelBound[b])
                                 return m_labelBound[a] < m_labelBound[b];
                             return rowOf(m_placed[a]).high < rowOf(m_placed[b]).high;
                         });
    }

    std::size_t boundIndex(std::uint64_t address) const {
        return std::size_t(
            std::lower_bound(m_bounds.begin(), m_bounds.end(), address,
                             [](const Bound& b, std::uint64_t a) { return b.address < a; }) -
            m_bounds.begin());
    }

    void collectBounds() {
        std::vector<std::uint64_t> addresses;
        for (const Placed& p : m_placed) {
            addresses.push_back(rowOf(p).base);
            addresses.push_back(endOf(rowOf(p)));
        }
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
        for (std::uint64_t a : addresses) m_bounds.push_back({a});
        // How many ranges hold each stretch: +1 where a range begins, -1 where it ends.
        std::vector<long> change(m_bounds.size(), 0);
        for (Placed& p : m_placed) {
            p.first = boundIndex(rowOf(p).base);
            p.last = boundIndex(endOf(rowOf(p)));
            m_bounds[p.first].isBase = true;
            m_bounds[p.last].isEnd = true;
            ++change[p.first];
            --change[p.last];
        }
        // And how many conflicting pairs share it: their common addresses run between bounds.
        std::vector<long> conflicts(m_bounds.size(), 0);
        for (std::size_t i = 0; i < m_map.ranges.size(); ++i)
            for (std::size_t j : m_map.ranges[i].overlaps) {
                if (j < i) continue;
                const MapRange &a = m_map.ranges[i], &b = m_map.ranges[j];
                ++conflicts[boundIndex(std::max(a.base, b.base))];
                --conflicts[boundIndex(std::min(endOf(a), endOf(b)))];
            }
        long cover = 0, conflicting = 0;
        for (std::size_t k = 0; k + 1 < m_bounds.size(); ++k) {
            cover += change[k];
            conflicting += conflicts[k];
            Segment s;
            s.begin = m_bounds[k].address;
            s.end = m_bounds[k + 1].address;
            s.cover = unsigned(cover);
            s.conflict = conflicting > 0;
            m_segments.push_back(s);
        }
    }

    void assignLanes() {
        std::vector<std::uint64_t> laneEnds;  // first free address of each lane
        for (Placed& p : m_placed) {
            const MapRange& r = rowOf(p);
            std::size_t lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > r.base) ++lane;
            if (lane == MAX_LANES) lane = MAX_LANES - 1;  // drawn over, still outlined as overlap
            if (lane == laneEnds.size()) laneEnds.push_back(0);
            laneEnds[lane] = std::max(laneEnds[lane], endOf(r));
            p.lane = lane;
        }
        m_lanes = std::max<std::size_t>(1, laneEnds.size());
    }

    std::uint64_t sizeOf(const Placed& p) const { return rowOf(p).size; }

    double labelHeight(const Placed& p) const {
        return double(thirdLine(p.row).empty() ? 2 : 3) * LINE_HEIGHT;
    }

    // Lays the bar out until no range is drawn shorter than a smaller one: a block stretched for
    // its label, or for the ranges behind a bridge, makes every larger block at least as tall. Each
    // round stretches, by what it lacks, the stretch of a block that is held by the fewest smaller
    // ranges; real maps need one or two rounds.
    void layOutMonotone() {
        layOut();
        if (m_placed.empty()) return;
        std::vector<std::size_t> bySize(m_placed.size());
        for (std::size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
        std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) {
            return sizeOf(m_placed[a]) < sizeOf(m_placed[b]);
        });
        std::vector<std::uint64_t> smallestHolder = smallestHolders();
        for (std::size_t round = 0; round < MONOTONE_ROUNDS; ++round) {
            bool stretched = false;
            double tallest = 0;  // of the ranges smaller than the current size
            for (std::size_t i = 0; i < bySize.size();) {
                std::size_t j = i;
                double tallestHere = 0;
                for (; j < bySize.size() &&
                       sizeOf(m_placed[bySize[j]]) == sizeOf(m_placed[bySize[i]]);
                     ++j) {
                    const Placed& p = m_placed[bySize[j]];
                    double height = p.bottom - p.top;
                    if (height + 0.01 < tallest) {
                        m_segments[stretchable(p, smallestHolder)].extra += tallest - height;
                        stretched = true;
                    }
                    tallestHere = std::max(tallestHere, height);
                }
                tallest = std::max(tallest, tallestHere);
                i = j;
            }
            if (!stretched) return;
            layOut();
        }
    }

    // For each stretch, the size of the smallest range that holds it.
    std::vector<std::uint64_t> smallestHolders() const {
        std::vector<std::uint64_t> smallest(m_segments.size(), UINT64_MAX);
        for (const Placed& p : m_placed)
            for (std::size_t k = p.first; k < p.last && k < smallest.size(); ++k)
                smallest[k] = std::min(smallest[k], sizeOf(p));
        return smallest;
    }

    // The last of a block's stretches whose smallest holder is largest: stretching it grows as
    // few smaller ranges as can be.
    std::size_t stretchable(const Placed& p, const std::vector<std::uint64_t>& smallest) const {
        std::size_t best = p.first;
        for (std::size_t k = p.first; k < p.last; ++k)
            if (smallest[k] >= smallest[best]) best = k;
        return best;
    }

    // One pass down the bounds. Labels go in table order (at one base, a bridge's window after what
    // it holds, which is smaller and must not be stretched for its label), each as high as its
    // block's top and the label above allow; a block ends no higher than its label's bottom nor
    // than its size's scaled height, and every stretch leaves room for the addresses written on the
    // axis at its two ends.
    void layOut() {
        std::vector<double> lowestEnd(m_bounds.size(), 0);  // where some block needs its bottom
        double nextLabel = TOP;
        std::size_t p = 0, top = 0;
        double y = TOP;
        for (std::size_t k = 0; k < m_bounds.size(); ++k) {
            if (k > 0) {
                Segment& s = m_segments[k - 1];
                double ticks = (m_bounds[k - 1].isBase ? TICK_HEIGHT : 0) +
                               (m_bounds[k].isEnd ? TICK_HEIGHT : 0);
                double least = s.cover ? MIN_SEGMENT_HEIGHT : GAP_HEIGHT;
                double next = std::max({y + least, y + ticks, lowestEnd[k]}) + s.extra;
                s.y = y;
                s.height = next - y;
                y = next;
            }
            m_bounds[k].y = y;
            for (; top < m_placed.size() && m_placed[top].first == k; ++top) {
                Placed& placed = m_placed[top];
                placed.top = y;
                // The rectangle is inset by a pixel at each end; its bar is then exact.
                lowestEnd[placed.last] =
                    std::max(lowestEnd[placed.last], y + scaledHeight(sizeOf(placed)) + 2);
            }
            for (; p < m_labelOrder.size() && m_labelBound[m_labelOrder[p]] == k; ++p) {
                Placed& placed = m_placed[m_labelOrder[p]];
                placed.labelHeight = labelHeight(placed);
                placed.labelTop = std::max(y + LABEL_PAD, nextLabel);
                nextLabel = placed.labelTop + placed.labelHeight + LABEL_PAD;
                lowestEnd[placed.last] = std::max(lowestEnd[placed.last], nextLabel);
            }
        }
        for (Placed& placed : m_placed) placed.bottom = m_bounds[placed.last].y;
        m_barBottom = y;
        m_labelsBottom = nextLabel;
    }

    double barLeft() const { return AXIS_WIDTH + OVERLAP_STRIP + 4; }
    double barRight() const { return barLeft() + double(m_lanes) * LANE_WIDTH; }
    double laneLeft(std::size_t lane) const { return barLeft() + double(lane) * LANE_WIDTH; }
    double labelsLeft() const { return barRight() + LABEL_GAP; }

    // The legend's statement of the scale, in two lines.
    std::vector<std::string> scaleRule() const {
        return {"heights on a log scale: the dark bar at each block's left edge is 3 px per",
                "doubling of its size (4 KiB 39 px, 1 MiB 63 px, 1 GiB 93 px); blocks stretch to",
                "hold their labels and what a bridge holds, never shorter than a smaller range;",
                "every gap (zigzag) is 24 px high whatever its size"};
    }

    void widenForHeader() {
        widen(16 + double(charCount("Memory map of " + shortName(m_map.processor))) * 12);
        for (const std::string& line : scaleRule())
            widen(16 + double(line.size()) * RULE_CHAR_WIDTH);
        widen(16 + 5 * 90 + 80);  // the kinds and the conflict mark
    }

    void drawHeader(std::ostream& out) const {
        out << "<text x=\"16\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Memory map of "
            << escapeMarkup(shortName(m_map.processor)) << "</text>\n";
        const char* kinds[] = {"memory", "register", "bridge", "unknown"};
        const unsigned codes[] = {AddrRange::RANGE_TYPE_MEMORY, AddrRange::RANGE_TYPE_REGISTER,
                                  AddrRange::RANGE_TYPE_BRIDGE, AddrRange::RANGE_TYPE_UNKNOWN};
        double x = 16;
        for (int k = 0; k < 4; ++k) {
            out << "<rect x=\"" << num(x) << "\" y=\"36\" width=\"12\" height=\"12\" fill=\""
                << kindColour(codes[k]) << "\"/><text x=\"" << num(x + 16) << "\" y=\"46\">"
                << kinds[k] << "</text>\n";
            x += 90;
        }
        out << "<rect x=\"" << num(x) << "\" y=\"36\" width=\"12\" height=\"12\" fill=\"none\" "
            << "stroke=\"" << OVERLAP_COLOUR << "\" stroke-width=\"2\" stroke-dasharray=\"3 2\"/>"
            << "<text x=\"" << num(x + 16) << "\" y=\"46\">conflict</text>\n";
        if (m_placed.empty()) return;
        double y = 66;
        for (const std::string& line : scaleRule()) {
            out << "<text class=\"scale\" x=\"16\" y=\"" << num(y) << "\" font-size=\"11\" fill=\""
                << QUIET_COLOUR << "\">" << line << "</text>\n";
            y += 14;
        }
    }

    std::string blockTitle(const Placed& p) const {
        const MapRange& r = rowOf(p);
        return "#" + std::to_string(p.row + 1) + " " + escapeMarkup(r.module) + " " +
               escapeMarkup(r.rangeId) + ": " + hex32(r.base) + " - " + hex32(r.high) + ", " +
               humanSize(r.size);
    }

    std::string anchor(const char* what, std::size_t row) const {
        return m_options.anchorPrefix + "-" + what + "-" + std::to_string(row + 1);
    }

    double drawBar(std::ostream& out) {
        if (m_placed.empty()) {
            out << "<text x=\"16\" y=\"" << num(TOP + 16) << "\">no address ranges</text>\n";
            return TOP + 24;
        }
        drawAxis(out);
        drawLeaders(out);
        bool links = !m_options.anchorPrefix.empty();
        std::vector<std::size_t> windowLanes(m_map.ranges.size(), 0);  // the last lane it spans
        for (const Placed& p : m_placed) {
            windowLanes[p.row] = std::max(windowLanes[p.row], p.lane);
            const std::size_t window = rowOf(p).behind;
            if (window != MapRange::NONE)
                windowLanes[window] = std::max(windowLanes[window], p.lane);
        }
        // Windows first, wide enough for what they hold, so those ranges are drawn inside them.
        std::vector<const Placed*> order;
        for (const Placed& p : m_placed)
            if (isWindow(p)) order.push_back(&p);
        for (const Placed& p : m_placed)
            if (!isWindow(p)) order.push_back(&p);
        for (const Placed* drawn : order) {
            const Placed& p = *drawn;
            const MapRange& r = rowOf(p);
            const bool window = isWindow(p);
            const double width = double(windowLanes[p.row] - p.lane + 1) * LANE_WIDTH;
            out << "<g class=\"range\" data-row=\"" << p.row + 1 << "\"";
            if (links) out << " id=\"" << anchor("block", p.row) << "\"";
            out << ">";
            if (links) out << "<a href=\"#" << anchor("row", p.row) << "\">";
            const double height = std::max(p.bottom - p.top - 2, 1.0);
            out << "<rect class=\"block\" x=\"" << num(laneLeft(p.lane) + 1) << "\" y=\""
                << num(p.top + 1) << "\" width=\"" << num(width - 2) << "\" height=\""
                << num(height) << "\" rx=\"3\" fill=\""
                << (window ? WINDOW_FILL : kindColour(r.rangeType)) << "\"";
            if (window && r.overlaps.empty())
                out << " stroke=\"" << WINDOW_STROKE << "\" stroke-width=\"1.5\"";
            if (!r.overlaps.empty())
                out << " stroke=\"" << OVERLAP_COLOUR
                    << "\" stroke-width=\"2.5\" stroke-dasharray=\"5 3\"";
            out << "><title>" << blockTitle(p) << "</title></rect>";
            // The block's size on the legend's log scale, exactly.
            out << "<rect class=\"scale-bar\" x=\"" << num(laneLeft(p.lane) + 2) << "\" y=\""
                << num(p.top + 1) << "\" width=\"" << num(SCALE_BAR_WIDTH) << "\" height=\""
                << num(std::min(scaledHeight(sizeOf(p)), height)) << "\" fill=\"#1a1a1a\" "
                << "fill-opacity=\"0.55\"/>";
            if (links) out << "</a>";
            out << "</g>\n";
        }
        // Numbers level with their labels; clicks go through to the block.
        out << "<g class=\"numbers\" text-anchor=\"middle\" font-weight=\"bold\" "
            << "pointer-events=\"none\">\n";
        for (const Placed& p : m_placed)
            out << "<text class=\"number\" x=\"" << num(laneLeft(p.lane) + LANE_WIDTH / 2 + 2)
                << "\" y=\"" << num(p.labelCentre() + 4) << "\">#" << p.row + 1 << "</text>\n";
        out << "</g>\n";
        return m_barBottom;
    }

    // Each bound's line; above it the high address of the blocks that end there, below it the
    // base of those that begin there, as the table writes them.
    void drawAxis(std::ostream& out) const {
        out << "<g class=\"axis\" " << MONO << ">\n";
        for (std::size_t k = 0; k < m_bounds.size(); ++k) {
            const Bound& b = m_bounds[k];
            out << "<line x1=\"" << num(AXIS_WIDTH - 4) << "\" y1=\"" << num(b.y) << "\" x2=\""
                << num(barRight()) << "\" y2=\"" << num(b.y)
                << "\" stroke=\"#cccccc\" stroke-width=\"1\"/>\n";
            if (b.isEnd) m_textSpans.push_back({b.y - 14, b.y});
            if (b.isBase) m_textSpans.push_back({b.y, b.y + 14});
            if (b.isEnd)
                out << "<text class=\"tick\" x=\"" << num(AXIS_WIDTH - 8) << "\" y=\""
                    << num(b.y - 3) << "\" text-anchor=\"end\">"
                    << hex32(std::uint32_t(b.address - 1)) << "</text>\n";
            if (b.isBase)
                out << "<text class=\"tick\" x=\"" << num(AXIS_WIDTH - 8) << "\" y=\""
                    << num(b.y + 11) << "\" text-anchor=\"end\">" << hex32(std::uint32_t(b.address))
                    << "</text>\n";
        }
        for (const Segment& s : m_segments) {
            if (s.conflict)
                out << "<rect class=\"overlap\" x=\"" << num(AXIS_WIDTH) << "\" y=\"" << num(s.y)
                    << "\" width=\"" << num(OVERLAP_STRIP) << "\" height=\"" << num(s.height)
                    << "\" fill=\"" << OVERLAP_COLOUR << "\"><title>addresses held by " << s.cover
                    << " ranges, some in conflict</title></rect>\n";
            if (!s.cover) {
                drawBreak(out, s);
                m_textSpans.push_back({s.y + s.height / 2 - 6, s.y + s.height / 2 + 6});
                out << "<text class=\"gap\" x=\"" << num(AXIS_WIDTH - 8) << "\" y=\""
                    << num(s.y + s.height / 2 + 4) << "\" text-anchor=\"end\" font-size=\"10\" "
                    << "fill=\"" << QUIET_COLOUR << "\" font-style=\"italic\">gap of "
                    << humanSize(s.end - s.begin) << "</text>\n";
            }
        }
        out << "</g>\n";
    }

    // Two zigzag lines across the bar where a gap is.
    void drawBreak(std::ostream& out, const Segment& s) const {
        double middle = s.y + s.height / 2;
        auto zigzag = [&](double y) {
            std::ostringstream points;
            int step = 0;
            for (double x = barLeft(); x <= barRight() + 0.1; x += 8, ++step)
                points << num(x) << "," << num(y + (step % 2 ? -3 : 3)) << " ";
            return points.str();
        };
        out << "<g class=\"break\">";
        for (double dy : {-4.0, 4.0})
            out << "<polyline fill=\"none\" stroke=\"#777777\" stroke-width=\"1.5\" points=\""
                << zigzag(middle + dy) << "\"/>";
        out << "</g>\n";
    }

    // Short horizontal leaders from each block to its label: labels never share a height, so
    // leaders never cross or merge. Drawn first, under the blocks they pass.
    void drawLeaders(std::ostream& out) const {
        for (const Placed& p : m_placed)
            out << "<line class=\"leader\" x1=\"" << num(laneLeft(p.lane) + LANE_WIDTH - 1)
                << "\" y1=\"" << num(p.labelCentre()) << "\" x2=\"" << num(labelsLeft() - 6)
                << "\" y2=\"" << num(p.labelCentre()) << "\" stroke=\"#999999\"/>\n";
    }

    // The third line of a label: the conflicts, else what else the map says of the range.
    std::string thirdLine(std::size_t row) const {
        const MapRange& r = m_map.ranges[row];
        if (!r.overlaps.empty()) return overlapLine(r);
        return shortened(rangeNote(m_map, row), 2 * MAX_NAME_CHARS);
    }

    std::string overlapLine(const MapRange& r) const {
        std::string text = "overlaps";
        std::size_t named = std::min(r.overlaps.size(), MAX_OVERLAPS_NAMED);
        for (std::size_t k = 0; k < named; ++k) {
            std::size_t i = r.overlaps[k];
            text += (k ? ", #" : " #") + std::to_string(i + 1) + " " +
                    shortName(m_map.ranges[i].module);
        }
        if (r.conflictCount > named)
            text += " and " + std::to_string(r.conflictCount - named) + " more";
        return text;
    }

    void drawLabels(std::ostream& out) {
        double x = labelsLeft();
        for (std::size_t index : m_labelOrder) {
            const Placed& p = m_placed[index];
            const MapRange& r = rowOf(p);
            std::string number = "#" + std::to_string(p.row + 1) + " ";
            std::string module = shortName(r.module), rangeId = shortName(r.rangeId);
            std::string addresses = hex32(r.base) + " - " + hex32(r.high) + "  " +
                                    humanSize(r.size) + "  " + rangeTypeName(r.rangeType) + " " +
                                    accessTypeName(r.accessType) + " " +
                                    accessPermName(r.accessPerm);
            m_textSpans.push_back({p.labelTop, p.labelTop + p.labelHeight});
            out << "<g class=\"label\" data-row=\"" << p.row + 1 << "\"";
            if (!m_options.anchorPrefix.empty()) out << " id=\"" << anchor("label", p.row) << "\"";
            out << ">";
            out << "<text x=\"" << num(x) << "\" y=\"" << num(p.labelTop + LINE_HEIGHT - 3)
                << "\"><tspan font-weight=\"bold\">" << number << escapeMarkup(module)
                << "</tspan> " << escapeMarkup(rangeId) << "</text>";
            out << "<text x=\"" << num(x) << "\" y=\"" << num(p.labelTop + 2 * LINE_HEIGHT - 3)
                << "\" " << MONO << ">" << addresses << "</text>";
            widen(x + double(charCount(number) + charCount(module)) * BOLD_CHAR_WIDTH +
                  double(1 + charCount(rangeId)) * CHAR_WIDTH);
            widen(x + double(addresses.size()) * MONO_CHAR_WIDTH);
            const std::string third = thirdLine(p.row);
            if (!third.empty()) {
                out << "<text x=\"" << num(x) << "\" y=\"" << num(p.labelTop + 3 * LINE_HEIGHT - 3)
                    << "\" fill=\"" << (r.overlaps.empty() ? QUIET_COLOUR : OVERLAP_TEXT) << "\">"
                    << escapeMarkup(third) << "</text>";
                widen(x + double(charCount(third)) * CHAR_WIDTH);
            }
            out << "</g>\n";
        }
    }

    // Under the picture: the invalid ranges, never drawn, and the ranges the map passes over.
    double drawNotes(std::ostream& out, double y) {
        auto line = [&](const char* kind, const char* colour, const std::string& note) {
            y += LINE_HEIGHT + 4;
            m_textSpans.push_back({y - 12, y + 4});
            out << "<text class=\"" << kind << "\" x=\"16\" y=\"" << num(y) << "\" fill=\""
                << colour << "\">" << escapeMarkup(note) << "</text>\n";
            widen(16 + double(charCount(note)) * CHAR_WIDTH);
        };
        for (std::size_t i : m_invalid) {
            const MapRange& r = m_map.ranges[i];
            line("invalid", INVALID_COLOUR,
                 "#" + std::to_string(i + 1) + " " + shortName(r.module) + " " +
                     shortName(r.rangeId) +
                     " not drawn: " + shortened(r.problem, 3 * MAX_NAME_CHARS));
        }
        // A page that embeds the picture lists them beside its table.
        if (m_options.standalone)
            for (const PassedOverRange& p : m_map.passedOver)
                line("passed-over", QUIET_COLOUR,
                     "passed over: " + shortName(p.module) + " " + shortName(p.baseName) + " " +
                         shortName(p.baseText) + ".." + shortName(p.highText) + ": " + p.reason);
        return y;
    }

    // Heights at which a page may end without cutting a text in two, for a page that prints the
    // picture in slices: the middle of every stretch that no text crosses, then the bottom.
    std::string cuts(double bottom) const {
        std::vector<std::pair<double, double> > spans = m_textSpans;
        std::sort(spans.begin(), spans.end());
        std::string out;
        double end = TOP - 8;  // the title and the legend stay together
        for (const auto& span : spans) {
            if (span.first > end + 1)
                out += std::to_string(long(std::lround((end + span.first) / 2))) + " ";
            end = std::max(end, span.second);
        }
        return out + std::to_string(long(std::lround(bottom)));
    }

    const MemoryMap& m_map;
    const SvgOptions& m_options;
    std::vector<Placed> m_placed;  // the drawn ranges, by base then high address, windows first
    std::vector<std::size_t> m_labelOrder;  // indexes of m_placed, by label bound, then high
    std::vector<std::size_t> m_labelBound;  // of each of m_placed: the bound its label goes at
    std::vector<std::size_t> m_invalid;     // rows not drawn
    std::set<std::size_t> m_windows;        // rows of bridges that hold other ranges
    std::vector<Bound> m_bounds;
    std::vector<Segment> m_segments;  // between neighbouring bounds
    std::size_t m_lanes = 1;
    double m_barBottom = TOP, m_labelsBottom = TOP;
    mutable std::vector<std::pair<double, double> > m_textSpans;  // (top, bottom) of every text
    double m_widest = MIN_WIDTH;
};

}  // namespace

SvgPicture drawMemoryMap(const MemoryMap& map, const SvgOptions& options) {
    return SvgBuilder(map, options).render();
}

std::string renderMemoryMapSvg(const MemoryMap& map, const SvgOptions& options) {
    return drawMemoryMap(map, options).svg;
}

std::string renderMemoryMapSvg(const MemoryMap& map, bool standalone) {
    SvgOptions options;
    options.standalone = standalone;
    return renderMemoryMapSvg(map, options);
}

}  // namespace Tool
}  // namespace TarvoHwDb
