#ifndef VOLTARYX_CURVERENDERER_H
#define VOLTARYX_CURVERENDERER_H

#include "curvestore.h"

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>

#include <bitset>

// What one picture of the curves shows: the rows, the plot size, the axis
// ranges and the channels drawn. Two jobs with the same key draw onto the
// same picture, so a job may add only its new rows to the last one.
struct CurveRenderJob
{
    struct Key
    {
        QSize size;
        double xMax = 1;      // minutes; the time axis starts at 0
        double lo[3] = {};
        double hi[3] = {1, 1, 1};
        std::bitset<CurveStore::kChannels> visible;
        quint64 generation = 0; // raised whenever rows were taken away
        bool operator==(const Key &o) const;
        bool operator!=(const Key &o) const { return !(*this == o); }
    };

    Key key;
    CurveStore::Snapshot data;
    // Rows of each channel already on the last picture: only the rows after
    // them are drawn when the key has not changed. 0 = the whole channel.
    int drawn[CurveStore::kChannels] = {};
    quint64 serial = 0;
};

// Draws every visible curve into one image, oscilloscope style: per pixel
// column the vertical span the curve passes through, two pixels wide, in
// the curve's colour. Works on a thread of its own; the newest request wins,
// and the finished picture comes back by a queued signal.
class CurveRenderer : public QObject
{
    Q_OBJECT
public:
    static const QColor &colour(int kind);

    // Columns: the rows falling into one pixel column are taken together
    // (rows in time order with finite values); RowByRow: segment by segment,
    // as for any other rows. Both give the same picture.
    enum Method { Columns, RowByRow };

    // The picture of a job; onto base when given (same key), else afresh.
    static QImage render(const CurveRenderJob &job, const QImage &base = QImage(), Method method = Columns);

    // Called from the owner's thread; jobs not started yet are merged.
    void request(const CurveRenderJob &job);

signals:
    void rendered(QImage image, quint64 serial, double ms);

private:
    Q_INVOKABLE void work();

    QMutex lock;
    bool pending = false;
    bool scheduled = false;
    CurveRenderJob next;
    // The renderer thread's own.
    QImage last;
    CurveRenderJob::Key lastKey;
    bool haveLast = false;
};

#endif
