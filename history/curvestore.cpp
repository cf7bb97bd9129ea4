/*
 * Keeps every channel's rows in fixed chunks of kChunkRows rows behind shared pointers. append
 * writes into the last chunk and adds a new chunk only at a chunk boundary. It also counts rows
 * that go back in time or hold a non-finite value. A snapshot copies each Channel, so it shares
 * the chunk pointers, and clear swaps in an empty Channel rather than touching the old chunks.
 */
#include "curvestore.h"

#include <cmath>

// Binary search that is only correct when the rows are in time order. It returns count when every
// row is earlier; for times 0, 5, 10 and seconds 5 it returns 1.
int CurveStore::Channel::lowerBound(double seconds) const
{
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (double(time(mid)) < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void CurveStore::append(int ch, const CurveRow &row)
{
    if (!valid(ch))
        return;
    Channel &c = chans[ch];
    const int at = c.count % kChunkRows;
    // With count 2048 the row lands at slot 0 of chunk 1, which is allocated here only if no chunk
    // exists at that index yet.
    if (at == 0 && c.count / kChunkRows >= c.chunks.size())
        c.chunks.append(std::make_shared<Chunk>());
    Chunk &k = *c.chunks[c.count / kChunkRows];
    // Stores the index of the new row, and only when it is earlier than the row before it.
    if (c.count > 0 && row.t < c.time(c.count - 1))
        c.backwards.append(c.count);
    if (!std::isfinite(row.vol) || !std::isfinite(row.cur) || !std::isfinite(row.cap))
        ++c.nonFinite;
    k.t[at] = row.t;
    k.v[Voltage][at] = row.vol;
    k.v[Current][at] = row.cur;
    k.v[Capacity][at] = row.cap;
    ++c.count;
}

void CurveStore::clear(int ch)
{
    if (!valid(ch))
        return;
    // New chunks: a snapshot being drawn keeps the old ones.
    chans[ch] = Channel();
}

void CurveStore::clearAll()
{
    for (int ch = 0; ch < kChannels; ++ch)
        clear(ch);
}

QPointF CurveStore::point(int ch, Kind kind, int i) const
{
    const Channel &c = channel(ch);
    // An index outside the rows gives a default QPointF; otherwise x is in minutes, so 90 s gives
    // 1.5.
    if (i < 0 || i >= c.count)
        return QPointF();
    return QPointF(c.time(i) / 60.0, double(c.value(kind, i)));
}

QVector<QPointF> CurveStore::points(int ch, Kind kind) const
{
    QVector<QPointF> out;
    const int n = count(ch);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(point(ch, kind, i));
    return out;
}

CurveStore::Snapshot CurveStore::snapshot() const
{
    Snapshot s;
    for (int ch = 0; ch < kChannels; ++ch)
        s.channels[ch] = chans[ch];
    return s;
}

qint64 CurveStore::bytes() const
{
    qint64 n = 0;
    // Counts whole chunks, so a partly filled last chunk counts in full.
    for (const Channel &c : chans)
        n += qint64(c.chunks.size()) * qint64(sizeof(Chunk));
    return n;
}
