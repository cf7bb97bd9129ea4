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

// One curve's spans over the rows [from, to) of a channel.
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

    void draw(const CurveStore::Channel &c, int kind, int from, int to, double xMax, double yLo, double yHi, quint32 argb)
    {
        if (w < 2 || h < 2 || to <= from || xMax <= 0 || !(yHi > yLo))
            return;
        std::fill(lo.begin(), lo.end(), INT_MAX);
        std::fill(hi.begin(), hi.end(), INT_MIN);
        int c0 = INT_MAX;
        int c1 = INT_MIN;
        const double sx = w / (xMax * 60.0); // pixels per second
        const double sy = h / (yHi - yLo);
        auto touch = [&](int col, double y) {
            if (col < 0 || col >= w)
                return;
            const int yi = int(std::floor(qBound(-2.0, y, double(h) + 1)));
            lo[size_t(col)] = std::min(lo[size_t(col)], yi);
            hi[size_t(col)] = std::max(hi[size_t(col)], yi);
            c0 = std::min(c0, col);
            c1 = std::max(c1, col);
        };
        double pcx = 0;
        double py = 0;
        bool have = false;
        for (int i = from; i < to; ++i) {
            const double cx = qBound(-4.0, c.time(i) * sx, double(w) + 4);
            const double v = c.value(kind, i);
            const double y = std::isfinite(v) ? h - (v - yLo) * sy : h + 1.0;
            const int col = int(std::floor(cx));
            if (have) {
                const int pc = int(std::floor(pcx));
                if (col != pc) {
                    // A segment across columns: each column gets the part of
                    // the segment inside it.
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
            }
            touch(col, y);
            pcx = cx;
            py = y;
            have = true;
        }
        uchar *bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        for (int col = std::max(0, c0); col <= std::min(c1, w - 1); ++col) {
            if (lo[size_t(col)] == INT_MAX)
                continue;
            const int ya = std::max(0, lo[size_t(col)]);
            const int yb = std::min(h - 1, hi[size_t(col)] + 1);
            for (int y = ya; y <= yb; ++y) {
                auto *line = reinterpret_cast<quint32 *>(bits + y * bpl);
                line[col] = argb;
                if (col + 1 < w)
                    line[col + 1] = argb;
            }
        }
    }

private:
    QImage &img;
    int w;
    int h;
    std::vector<int> lo;
    std::vector<int> hi;
};

} // namespace

QImage CurveRenderer::render(const CurveRenderJob &job, const QImage &base)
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
        for (int k = 0; k < 3; ++k)
            spans.draw(c, k, from, c.count, job.key.xMax, job.key.lo[k], job.key.hi[k], colour(k).rgba() | 0xff000000u);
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
