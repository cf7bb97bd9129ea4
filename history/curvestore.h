#ifndef VOLTARYX_CURVESTORE_H
#define VOLTARYX_CURVESTORE_H

#include <QPointF>
#include <QVector>

#include <memory>

// One drawn row of a channel: run second and the three values.
struct CurveRow
{
    quint32 t = 0;
    float vol = 0;
    float cur = 0;
    float cap = 0;
};

// Every row of every channel's curves, compact. Rows live in fixed chunks
// that never move, so a snapshot taken on the owner's thread can be read by
// a drawing thread while the owner keeps appending: the reader only reads
// the rows that were there when it took the snapshot, and a cleared
// channel's chunks stay alive as long as a snapshot holds them.
class CurveStore
{
public:
    static constexpr int kChannels = 100;
    static constexpr int kChunkRows = 2048;
    enum Kind { Voltage = 0, Current = 1, Capacity = 2 };

    struct Chunk
    {
        quint32 t[kChunkRows];
        float v[3][kChunkRows];
    };
    struct Channel
    {
        QVector<std::shared_ptr<Chunk>> chunks;
        int count = 0;
        QVector<int> backwards; // rows earlier than the row before them
        int nonFinite = 0; // rows with a value that is not a number

        quint32 time(int i) const { return chunks[i / kChunkRows]->t[i % kChunkRows]; }
        float value(int kind, int i) const { return chunks[i / kChunkRows]->v[kind][i % kChunkRows]; }
        // First row whose time is not below t (rows in time order).
        int lowerBound(double seconds) const;
    };
    struct Snapshot
    {
        Channel channels[kChannels];
    };

    void append(int ch, const CurveRow &row);
    void clear(int ch);
    void clearAll();
    int count(int ch) const { return valid(ch) ? chans[ch].count : 0; }
    const Channel &channel(int ch) const { return chans[valid(ch) ? ch : 0]; }
    // x in minutes, as the chart's time axis.
    QPointF point(int ch, Kind kind, int i) const;
    QVector<QPointF> points(int ch, Kind kind) const;
    Snapshot snapshot() const;
    // Bytes held by the rows (chunks allocated).
    qint64 bytes() const;

private:
    static bool valid(int ch) { return ch >= 0 && ch < kChannels; }
    Channel chans[kChannels];
};

#endif
