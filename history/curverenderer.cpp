#include "curverenderer.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

bool CurveRenderJob::Key::operator==(const Key &o) const
{
    if (size != o.size || xMax != o.xMax || visible != o.visible || generation != o.generation)
        return false;
    for (int k = 0; k < 3; ++k)
        if (lo[k] != o.lo[k] || hi[k] != o.hi[k])
            return false;
    return true;
}

const QColor &CurveRenderer::colour(int kind)
{
    static const QColor colours[3] = {QColor(QStringLiteral("#ff30ea")), QColor(Qt::blue), QColor(QStringLiteral("#01873f"))};
    return colours[qBound(0, kind, 2)];
}

namespace {

// floor() for values well inside the int range, without a library call.
inline int floorInt(double x)
{
    const int t = int(x);
    return t > x ? t - 1 : t;
}

// One curve's spans over the rows [from, to) of a channel. Per pixel column
// it collects the lowest and highest pixel the curve passes through, then
// writes each column's span straight into the image's scanlines.
class SpanWriter
{
public:
    SpanWriter(QImage &img)
        : img(img)
        , w(img.width())
        , h(img.height())
        , lo(size_t(w) + 1)
        , hi(size_t(w) + 1)
    {
    }

    // Every visible curve of a channel. Rows in time order with finite
    // values (the usual case) go column by column; others row by row.
    void drawChannel(const CurveStore::Channel &c, int from, int to, const CurveRenderJob::Key &key, bool rowByRow)
    {
        if (w < 2 || h < 2 || to <= from || key.xMax <= 0)
            return;
        sx = w / (key.xMax * 60.0); // pixels per second
        const bool columns = !rowByRow && c.nonFinite == 0;
        if (columns)
            findColumns(c, from, to);
        for (int k = 0; k < 3; ++k) {
            if (!(key.hi[k] > key.lo[k]))
                continue;
            const quint32 argb = CurveRenderer::colour(k).rgba() | 0xff000000u;
            yLo = key.lo[k];
            sy = h / (key.hi[k] - key.lo[k]);
            begin();
            if (columns)
                byColumns(c, k);
            else
                byRows(c, k, from, to);
            writeSpans(argb);
        }
    }

private:
    double colX(double t) const { return qBound(-4.0, t * sx, double(w) + 4); }
    int colOf(double t) const { return floorInt(colX(t)); }
    double yOf(double v) const { return std::isfinite(v) ? h - (v - yLo) * sy : h + 1.0; }

    void begin()
    {
        std::fill(lo.begin(), lo.end(), INT_MAX);
        std::fill(hi.begin(), hi.end(), INT_MIN);
        c0 = INT_MAX;
        c1 = INT_MIN;
    }

    void touch(int col, double y)
    {
        if (col < 0 || col >= w)
            return;
        const int yi = floorInt(qBound(-2.0, y, double(h) + 1));
        lo[size_t(col)] = std::min(lo[size_t(col)], yi);
        hi[size_t(col)] = std::max(hi[size_t(col)], yi);
        c0 = std::min(c0, col);
        c1 = std::max(c1, col);
    }

    // A segment from one column to another: each column it crosses gets
    // the part of the segment inside it.
    void cross(double pcx, double py, double cx, double y)
    {
        const int pc = floorInt(pcx);
        const int col = floorInt(cx);
        if (col == pc)
            return;
        const int a = std::min(pc, col);
        const int b = std::max(pc, col);
        for (int cc = std::max(a, -1); cc <= std::min(b, w); ++cc) {
            const double xa = std::max(double(cc), std::min(pcx, cx));
            const double xb = std::min(double(cc + 1), std::max(pcx, cx));
            const double t0 = (xa - pcx) / (cx - pcx);
            const double t1 = (xb - pcx) / (cx - pcx);
            touch(cc, py + (y - py) * t0);
            touch(cc, py + (y - py) * t1);
        }
    }

    void byRows(const CurveStore::Channel &c, int kind, int from, int to)
    {
        double pcx = 0;
        double py = 0;
        for (int i = from; i < to; ++i) {
            const double cx = colX(c.time(i));
            const double y = yOf(c.value(kind, i));
            if (i > from)
                cross(pcx, py, cx, y);
            touch(floorInt(cx), y);
            pcx = cx;
            py = y;
        }
    }

    // First row in [i, to) whose time is at least t.
    static int firstFrom(const CurveStore::Channel &c, int i, int to, quint64 t)
    {
        while (i < to) {
            const int off = i % CurveStore::kChunkRows;
            const quint32 *times = c.chunks[i / CurveStore::kChunkRows]->t;
            const int end = std::min(CurveStore::kChunkRows, off + (to - i));
            int k = off;
            while (k < end && times[k] < t)
                ++k;
            i += k - off;
            if (k < end)
                return i;
        }
        return to;
    }

    // Splits the rows into runs that fall into one pixel column each: the
    // same for the three curves of a channel. A row back in time starts a
    // new run.
    void findColumns(const CurveStore::Channel &c, int from, int to)
    {
        starts.clear();
        int i = from;
        auto back = std::upper_bound(c.backwards.begin(), c.backwards.end(), from);
        while (i < to) {
            const int end = back != c.backwards.end() && *back < to ? *back++ : to;
            while (i < end) {
                starts.push_back(i);
                const int col = colOf(c.time(i));
                if (col >= w + 4) {
                    i = end; // the rest lies past the end, in one clamped column
                    break;
                }
                // The first whole second that falls into a later column.
                const double first = std::ceil((col + 1) / sx);
                quint64 t = first >= 4294967296.0 ? 4294967296ull : quint64(std::max(0.0, first));
                while (t > 0 && colOf(double(t - 1)) > col)
                    --t;
                while (t < 4294967296ull && colOf(double(t)) <= col)
                    ++t;
                i = firstFrom(c, i + 1, end, t);
            }
        }
        starts.push_back(to);
    }

    static void valueRange(const CurveStore::Channel &c, int kind, int a, int b, float &mn, float &mx)
    {
        mn = c.value(kind, a);
        mx = mn;
        while (a < b) {
            const int off = a % CurveStore::kChunkRows;
            const float *v = c.chunks[a / CurveStore::kChunkRows]->v[kind];
            const int end = std::min(CurveStore::kChunkRows, off + (b - a));
            // Four lanes at a time: the comparisons do not wait on each other.
            float n4[4] = {mn, mn, mn, mn};
            float x4[4] = {mx, mx, mx, mx};
            int k = off;
            for (; k + 4 <= end; k += 4)
                for (int l = 0; l < 4; ++l) {
                    n4[l] = std::min(n4[l], v[k + l]);
                    x4[l] = std::max(x4[l], v[k + l]);
                }
            for (; k < end; ++k) {
                n4[0] = std::min(n4[0], v[k]);
                x4[0] = std::max(x4[0], v[k]);
            }
            mn = std::min(std::min(n4[0], n4[1]), std::min(n4[2], n4[3]));
            mx = std::max(std::max(x4[0], x4[1]), std::max(x4[2], x4[3]));
            a += end - off;
        }
    }

    // The pixel rows of a column's values are those of its lowest and
    // highest value (the mapping to pixels is monotonic); the segments
    // between columns are cut at the column edges as row by row.
    void byColumns(const CurveStore::Channel &c, int kind)
    {
        for (size_t g = 0; g + 1 < starts.size(); ++g) {
            const int a = starts[g];
            const int b = starts[g + 1];
            const double cx = colX(c.time(a));
            const int col = floorInt(cx);
            if (g > 0) {
                const double py = yOf(c.value(kind, a - 1));
                cross(colX(c.time(a - 1)), py, cx, yOf(c.value(kind, a)));
            }
            float mn = 0;
            float mx = 0;
            valueRange(c, kind, a, b, mn, mx);
            touch(col, yOf(mx));
            touch(col, yOf(mn));
        }
    }

    void writeSpans(quint32 argb)
    {
        uchar *bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        for (int col = std::max(0, c0); col <= std::min(c1, w - 1); ++col) {
            if (lo[size_t(col)] == INT_MAX)
                continue;
            const int ya = std::max(0, lo[size_t(col)]);
            const int yb = std::min(h - 1, hi[size_t(col)] + 1);
            uchar *line = bits + ya * bpl;
            if (col + 1 < w) {
                for (int y = ya; y <= yb; ++y, line += bpl) {
                    auto *px = reinterpret_cast<quint32 *>(line) + col;
                    px[0] = argb;
                    px[1] = argb;
                }
            } else {
                for (int y = ya; y <= yb; ++y, line += bpl)
                    reinterpret_cast<quint32 *>(line)[col] = argb;
            }
        }
    }

    QImage &img;
    int w;
    int h;
    double sx = 1;
    double sy = 1;
    double yLo = 0;
    std::vector<int> lo;
    std::vector<int> hi;
    int c0 = INT_MAX;
    int c1 = INT_MIN;
    std::vector<int> starts;
};

} // namespace

QImage CurveRenderer::render(const CurveRenderJob &job, const QImage &base, Method method)
{
    const bool tail = !base.isNull() && base.size() == job.key.size;
    QImage img = tail ? base : QImage(job.key.size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    if (!tail)
        img.fill(0);
    SpanWriter spans(img);
    // Series order of the chart: channel by channel, voltage, current,
    // capacity; later curves lie on top.
    for (int ch = 0; ch < CurveStore::kChannels; ++ch) {
        if (!job.key.visible.test(size_t(ch)))
            continue;
        const CurveStore::Channel &c = job.data.channels[ch];
        // The new rows, joined to the last row drawn.
        const int from = tail ? std::max(0, job.drawn[ch] - 1) : 0;
        if (c.count - from < 1 || (tail && c.count <= job.drawn[ch]))
            continue;
        spans.drawChannel(c, from, c.count, job.key, method == RowByRow);
    }
    return img;
}

void CurveRenderer::request(const CurveRenderJob &job)
{
    QMutexLocker g(&lock);
    if (pending) {
        // The waiting job is replaced; the rows it would have drawn are
        // drawn by this one.
        int drawn[CurveStore::kChannels];
        for (int ch = 0; ch < CurveStore::kChannels; ++ch)
            drawn[ch] = std::min(next.drawn[ch], job.drawn[ch]);
        next = job;
        std::copy(std::begin(drawn), std::end(drawn), std::begin(next.drawn));
    } else {
        next = job;
        pending = true;
    }
    if (!scheduled) {
        scheduled = true;
        QMetaObject::invokeMethod(this, "work", Qt::QueuedConnection);
    }
}

void CurveRenderer::work()
{
    CurveRenderJob job;
    {
        QMutexLocker g(&lock);
        scheduled = false;
        if (!pending)
            return;
        job = next;
        pending = false;
        next = CurveRenderJob();
    }
    QElapsedTimer t;
    t.start();
    const bool same = haveLast && job.key == lastKey;
    QImage img = render(job, same ? last : QImage());
    // Keep only one reference while the next job draws onto it.
    last = QImage();
    last = img;
    lastKey = job.key;
    haveLast = true;
    emit rendered(img, job.serial, t.nsecsElapsed() / 1e6);
}
