// Draws the program's pictures. Run once after a change and commit the
// PNGs:  build/resources/make_pictures resources/
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

QImage canvas(int w, int h)
{
    // Premultiplied ARGB filled with transparency leaves every pixel that is not drawn see-through
    // in the saved PNG.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void save(const QImage &img, const QString &dir, const QString &name)
{
    // The folder is not created here, so it must exist; the format is given explicitly rather than
    // taken from the file name.
    img.save(QDir(dir).filePath(name), "PNG");
}

// A cell: rounded body, terminal cap and a charge level.
void drawCell(QPainter &p, const QRectF &r, double level, const QColor &fill)
{
    // All sizes scale with the rectangle: for the 46 by 20 cell of windowIcon the cap is 3.68 wide
    // and the margin 3.2, and at level 0.75 the fill is (42.32 - 6.4) * 0.75, about 26.9, wide.
    const double capW = r.width() * 0.08;
    QRectF body(r.left(), r.top(), r.width() - capW, r.height());
    p.setPen(QPen(QColor(40, 40, 40), r.height() * 0.08));
    p.setBrush(Qt::white);
    p.drawRoundedRect(body, r.height() * 0.15, r.height() * 0.15);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(body.right(), r.center().y() - r.height() * 0.2, capW, r.height() * 0.4));
    const double m = r.height() * 0.16;
    QRectF inner = body.adjusted(m, m, -m, -m);
    // level is the filled fraction of the inner width; 0 leaves only the outline and 1 fills it.
    inner.setWidth(inner.width() * level);
    p.setBrush(fill);
    p.drawRoundedRect(inner, 2, 2);
}

QImage header()
{
    QImage img = canvas(1340, 80);
    QPainter p(&img);
    // The gradient runs vertically over the 80-pixel height, darker at the bottom.
    QLinearGradient g(0, 0, 0, 80);
    g.setColorAt(0, QColor(28, 58, 94));
    g.setColorAt(1, QColor(14, 33, 58));
    p.fillRect(img.rect(), g);
    // A faint trace of a charge curve across the bar.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath curve;
    curve.moveTo(0, 70);
    curve.cubicTo(300, 30, 500, 20, 800, 18);
    curve.lineTo(1340, 18);
    p.setPen(QPen(QColor(255, 255, 255, 28), 3));
    p.drawPath(curve);
    p.setPen(QPen(QColor(120, 200, 255, 60), 1));
    // A one-pixel light line on the last row marks the lower edge.
    p.drawLine(0, 79, 1340, 79);
    return img;
}

// Connection pictures: the PC, the tester, and the link between them.
QImage computer()
{
    QImage img = canvas(48, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 230, 240), 2.5));
    p.setBrush(QColor(60, 110, 160));
    p.drawRoundedRect(QRectF(6, 4, 36, 24), 3, 3);
    p.setBrush(QColor(220, 230, 240));
    p.drawRect(QRectF(20, 29, 8, 4));
    p.drawRoundedRect(QRectF(12, 33, 24, 3), 1.5, 1.5);
    return img;
}

QImage tester()
{
    QImage img = canvas(48, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 230, 240), 2.5));
    p.setBrush(QColor(60, 110, 160));
    p.drawRoundedRect(QRectF(6, 4, 36, 32), 3, 3);
    p.setPen(Qt::NoPen);
    // Twelve lights sit in three rows of four, 7.5 pixels apart across and 8 down; the one in the
    // middle row, third column, is yellow.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            p.setBrush(row == 1 && col == 2 ? QColor(255, 200, 40) : QColor(120, 220, 120));
            p.drawEllipse(QRectF(11 + col * 7.5, 10 + row * 8, 5, 5));
        }
    return img;
}

QImage link()
{
    QImage img = canvas(48, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 220, 110), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 20), QPointF(42, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 220, 110));
    QPainterPath a;
    // Each arrow head is a closed triangle at one end of the line, so the picture points both
    // ways.
    a.moveTo(42, 20); a.lineTo(33, 13); a.lineTo(33, 27); a.closeSubpath();
    QPainterPath b;
    b.moveTo(6, 20); b.lineTo(15, 13); b.lineTo(15, 27); b.closeSubpath();
    p.drawPath(a);
    p.drawPath(b);
    return img;
}

QImage pigmentBar()
{
    struct Entry { QColor c; const char *text; };
    // The charge and discharge colours are the same RGB values the report tables use for those
    // words.
    const Entry entries[] = {
        {QColor(85, 170, 0), "online"}, {QColor(255, 255, 0), "offline"},
        {QColor(0, 0, 255), "stop"}, {QColor(255, 0, 0), "charge"},
        {QColor(0, 170, 0), "discharge"}, {QColor(255, 170, 255), "wait"},
    };
    QImage img = canvas(300, 44);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    // Six swatches sit in three columns of 100 pixels and two rows of 20: entry 4 goes to column
    // 1, row 1, with its swatch at (104, 24).
    for (int i = 0; i < 6; ++i) {
        const int col = i % 3;
        const int row = i / 3;
        const QRectF sw(4 + col * 100, 4 + row * 20, 16, 14);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(entries[i].c);
        p.drawRoundedRect(sw, 3, 3);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QRectF(sw.right() + 5, sw.top() - 1, 75, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QLatin1String(entries[i].text));
    }
    return img;
}

QImage logo(int w, int h, bool dark)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // dark selects the dark ink; otherwise a near-white one is used.
    const QColor ink = dark ? QColor(20, 45, 80) : QColor(235, 245, 255);
    // Every position is a multiple of h, so both sizes keep the same layout: with h = 60 the cell
    // sits at (6, 18), 54 by about 25, and the text starts at x = 69.
    drawCell(p, QRectF(h * 0.1, h * 0.3, h * 0.9, h * 0.42), 0.7, QColor(90, 200, 90));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(h * 0.42));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(h * 1.15, 0, w - h * 1.15, h * 0.62), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Morvik"));
    f.setBold(false);
    f.setPixelSize(int(h * 0.2));
    p.setFont(f);
    p.drawText(QRectF(h * 1.17, h * 0.58, w - h * 1.15, h * 0.35), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("V I V E R A  energy"));
    return img;
}

QImage fieldBackground(const QColor &c)
{
    QImage img = canvas(120, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(g);
    // The half-pixel offset puts the one-pixel border on pixel centres so it stays sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 119, 23), 4, 4);
    return img;
}

QImage lamp(const QColor &c)
{
    QImage img = canvas(24, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre at (9, 9) lies above and left of the lamp's centre (12, 12), giving a
    // highlight there.
    QRadialGradient g(QPointF(9, 9), 12);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.darker(115));
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    return img;
}

QImage windowIcon()
{
    QImage img = canvas(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 58, 94));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    drawCell(p, QRectF(9, 22, 46, 20), 0.75, QColor(90, 210, 90));
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // The QApplication is created before any drawing because text rendering needs a running GUI
    // application.
    QApplication app(argc, argv);
    // The output folder comes from the first argument, otherwise the working directory.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    save(header(), dir, QStringLiteral("pictrue_01.png"));
    save(computer(), dir, QStringLiteral("picture_02.png"));
    save(tester(), dir, QStringLiteral("picture_03.png"));
    save(link(), dir, QStringLiteral("picture_04.png"));
    save(pigmentBar(), dir, QStringLiteral("pigmentbar.png"));
    save(logo(220, 60, false), dir, QStringLiteral("Morvik_Vivera LOGO.png"));
    save(logo(260, 70, true), dir, QStringLiteral("logo001.png"));
    save(fieldBackground(QColor(120, 200, 120)), dir, QStringLiteral("lineEdit_Green.png"));
    save(fieldBackground(QColor(110, 170, 230)), dir, QStringLiteral("lineEdit_Blue.png"));
    save(lamp(QColor(40, 190, 40)), dir, QStringLiteral("green.png"));
    save(lamp(QColor(240, 200, 0)), dir, QStringLiteral("yellow.png"));
    save(windowIcon(), dir, QStringLiteral("voltaryx.png"));
    return 0;
}
