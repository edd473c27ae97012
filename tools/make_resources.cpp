// Draws the program's pictures and its alarm tone. Run once after a change here:
//   build/make_resources resources
// and commit what it writes into resources/Images and resources/Sounds.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVector>
#include <QtMath>

#include <cmath>

namespace {

// Generates each picture with QPainter and the alarm tone by arithmetic, without reading any input
// file. The drawing functions return a QImage that main saves, while the SVG and tone writers open
// their own file and return whether it worked. main creates the folders first, runs every
// generator and folds the results into one exit code. The application icon's colours, stroke,
// corner and lines are shared by its PNG and SVG forms, so a change to them reaches both.
const QColor kIce(0, 110, 190);

void drawSnowflake(QPainter &p, QPointF c, double r, const QColor &color) {
    // The move, pen and rotation below would otherwise leak into whatever the caller draws next.
    p.save();
    p.translate(c);
    // The stroke follows the size, with a floor of 1.5 for small flakes: r = 70 gives a width of
    // 10.
    p.setPen(QPen(color, qMax(1.5, r / 7), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        p.drawLine(QPointF(0, 0), QPointF(0, -r));
        p.drawLine(QPointF(0, -r * 0.55), QPointF(-r * 0.25, -r * 0.8));
        p.drawLine(QPointF(0, -r * 0.55), QPointF(r * 0.25, -r * 0.8));
        // Rotations add up, so one upward arm with its two side branches is drawn six times, 60
        // degrees apart.
        p.rotate(60);
    }
    p.restore();
}

QImage logo(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = h * 0.36;
    drawSnowflake(p, QPointF(h * 0.5, h * 0.5), r, kIce);
    QFont f("DejaVu Sans");
    f.setBold(true);
    // All positions derive from the height: the flake takes the left h by h square and the text
    // gets the rest. A 588 by 196 logo leaves about 382 pixels for the name.
    const QRectF textRect(h * 1.0, 0, w - h * 1.05, h * 0.62);
    int px = int(h * 0.34);
    f.setPixelSize(px);
    // Starts at about a third of the height and shrinks one pixel at a time until the name fits.
    // The limit of 6 ends the loop even if the name is still too wide.
    while (px > 6 && QFontMetrics(f).horizontalAdvance("CORVALENTI") > textRect.width()) {
        f.setPixelSize(--px);
    }
    p.setFont(f);
    p.setPen(kIce);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, "CORVALENTI");
    QFont s("DejaVu Sans");
    // The floor of 8 matters for the small logo: a height of 50 would give 7.
    s.setPixelSize(qMax(8, int(h * 0.15)));
    p.setFont(s);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(h * 1.02, h * 0.64, w - h * 1.05, h * 0.3), Qt::AlignLeft | Qt::AlignTop,
               "cold storage monitoring");
    return img;
}

// The program's icon: a white snowflake on a blue tile. Its geometry lives in one place so the
// PNG sizes and the SVG show the same picture.
struct Icon_Line {
    QPointF from, to;
};

// Gives the flake as 18 plain segments on the 256-unit grid instead of turning a painter, because
// the SVG writer needs the end points as numbers.
QVector<Icon_Line> iconSnowflake() {
    QVector<Icon_Line> lines;
    const QPointF c(128, 128);
    const double r = 84;
    for (int i = 0; i < 6; ++i) {
        const double a = qDegreesToRadians(60.0 * i);
        auto at = [&](double x, double y) {
            // Rotates the point by a and moves it to the centre. With y pointing down this turns
            // clockwise: for i = 1 the tip (0, -84) lands at about (200.75, 86).
            return c + QPointF(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
        };
        lines.append({at(0, 0), at(0, -r)});
        lines.append({at(0, -r * 0.55), at(-r * 0.25, -r * 0.8)});
        lines.append({at(0, -r * 0.55), at(r * 0.25, -r * 0.8)});
    }
    return lines;
}

const QColor kIconTop(40, 150, 225);
const QColor kIconBottom(0, 80, 150);
const double kIconStroke = 14; // on the 256-unit grid
const double kIconCorner = 48;

QImage appIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing is in 256-unit coordinates whatever the size. The stroke shrinks
    // too: at size 16 its 14 units are under one pixel.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient g(0, 8, 0, 248);
    g.setColorAt(0, kIconTop);
    g.setColorAt(1, kIconBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), kIconCorner, kIconCorner);
    p.setPen(QPen(Qt::white, kIconStroke, Qt::SolidLine, Qt::RoundCap));
    for (const Icon_Line &l : iconSnowflake())
        p.drawLine(l.from, l.to);
    return img;
}

bool writeAppIconSvg(const QString &path) {
    QString svg;
    // The tile's position, size and gradient ends are written out as literals here and again in
    // appIcon, so the two must be changed together.
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
           "  <defs>\n"
           "    <linearGradient id=\"tile\" x1=\"0\" y1=\"8\" x2=\"0\" y2=\"248\" "
           "gradientUnits=\"userSpaceOnUse\">\n";
    // name() gives the #rrggbb form SVG accepts; the top colour becomes #2896e1.
    svg += QString("      <stop offset=\"0\" stop-color=\"%1\"/>\n").arg(kIconTop.name());
    svg += QString("      <stop offset=\"1\" stop-color=\"%1\"/>\n").arg(kIconBottom.name());
    svg += "    </linearGradient>\n  </defs>\n";
    svg += QString("  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"%1\" fill=\"url(#tile)\"/>\n")
               .arg(kIconCorner);
    svg +=
        QString("  <g stroke=\"#ffffff\" stroke-width=\"%1\" stroke-linecap=\"round\">\n").arg(kIconStroke);
    // arg() formats these numbers with a decimal point whatever the user's locale, as SVG
    // requires.
    for (const Icon_Line &l : iconSnowflake())
        svg += QString("    <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>\n")
                   .arg(l.from.x(), 0, 'f', 2)
                   .arg(l.from.y(), 0, 'f', 2)
                   .arg(l.to.x(), 0, 'f', 2)
                   .arg(l.to.y(), 0, 'f', 2);
    svg += "  </g>\n</svg>\n";
    QFile f(path);
    // A failed open skips the write, and a short write counts as failure because the byte count
    // must match the whole text.
    return f.open(QIODevice::WriteOnly) && f.write(svg.toUtf8()) == svg.toUtf8().size();
}

QImage dot(const QColor &c) {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and left of the disc's centre at (32, 32), which makes the dot
    // look lit from that side.
    QRadialGradient g(QPointF(24, 22), 36);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(1, c.darker(115));
    p.setBrush(g);
    p.setPen(QPen(c.darker(160), 2));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    return img;
}

QImage canvas() {
    QImage img(64, 64, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is drawn on
    // it.
    img.fill(Qt::transparent);
    return img;
}

QImage gearIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    // Eight teeth, 45 degrees apart, turn about the translated origin. Each reaches inward to 15
    // units, under the body of radius 20, so no gap shows.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-6, -29, 12, 14), 2, 2);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 20, 20);
    // The hub is painted white, not cut out, so it stays white on any background.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 8, 8);
    return img;
}

QImage silencedBellIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    bell.moveTo(12, 46);
    // The two curves mirror each other about x = 32, so a control point moved in one needs its
    // counterpart moved in the other.
    bell.cubicTo(18, 40, 16, 14, 32, 12);
    bell.cubicTo(48, 14, 46, 40, 52, 46);
    bell.closeSubpath();
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    p.drawPath(bell);
    p.drawEllipse(QPointF(32, 51), 6, 6);
    p.drawEllipse(QPointF(32, 10), 4, 4);
    p.setPen(QPen(QColor(200, 0, 0), 6, Qt::SolidLine, Qt::RoundCap));
    // Drawn last so that the red bar lies over the bell.
    p.drawLine(QPointF(8, 8), QPointF(56, 56));
    return img;
}

QImage reportIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(Qt::white);
    QPolygonF sheet({QPointF(14, 6), QPointF(40, 6), QPointF(52, 18), QPointF(52, 58), QPointF(14, 58)});
    p.drawPolygon(sheet);
    p.drawLine(QPointF(40, 6), QPointF(40, 18));
    p.drawLine(QPointF(40, 18), QPointF(52, 18));
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    // Three text lines, at y = 28, 38 and 48.
    for (int y = 28; y <= 48; y += 10)
        p.drawLine(QPointF(21, y), QPointF(45, y));
    return img;
}

QImage exitIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // An open polyline leaves the right side free, where the arrow passes out.
    p.drawPolyline(QPolygonF({QPointF(36, 10), QPointF(12, 10), QPointF(12, 54), QPointF(36, 54)}));
    p.setPen(QPen(QColor(200, 0, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(26, 32), QPointF(56, 32));
    p.drawPolyline(QPolygonF({QPointF(46, 22), QPointF(56, 32), QPointF(46, 42)}));
    return img;
}

QImage arrowIcon() {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 11)}));
    return img;
}

// A two-tone siren, 16-bit mono PCM, that loops without a click.
bool writeAlarmTone(const QString &path) {
    const int rate = 22050;
    const int samples = rate; // one second: two half-second tones
    QByteArray pcm;
    pcm.reserve(samples * 2);
    // The phase is accumulated instead of computed from i, so the wave stays continuous when the
    // frequency changes halfway.
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        const double freq = i < samples / 2 ? 960.0 : 720.0;
        phase += 2 * M_PI * freq / rate;
        const int inHalf = i % (samples / 2);
        // Each half second fades in and out over 220 samples, about 10 ms. The level is 0 at the
        // first sample and 1/220 at the last, so both the tone change and the loop point fall in
        // near silence.
        const double fade = qMin(1.0, qMin(inHalf, samples / 2 - inHalf) / 220.0);
        const qint16 v = qint16(std::sin(phase) * 0.6 * 32767 * fade);
        // Low byte first, as WAV requires, whatever the byte order of the machine. The peak is
        // about 19660, well inside 16 bits.
        pcm.append(char(v & 0xff));
        pcm.append(char((v >> 8) & 0xff));
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&f);
    // QDataStream writes big-endian by default, while the WAV header fields are little-endian.
    // writeRawData adds no length prefix, so the chunk tags come out as bare bytes.
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The size of all that follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // header, then the samples. With 44100 sample bytes it is 44136.
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    // In order: format chunk length, PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample. The integer widths fix the layout, and the last three values must
    // change with the sample format.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    s.writeRawData(pcm.constData(), pcm.size());
    return s.status() == QDataStream::Ok;
}

} // namespace

int main(int argc, char **argv) {
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen lets the tool run without a display. The object itself is needed for the font
    // measuring and text in logo().
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    // Saving an image does not create missing folders.
    QDir().mkpath(root + "/Images");
    QDir().mkpath(root + "/Sounds");
    const QString img = root + "/Images/";
    // Combining with &= does not short-circuit, so a failed save still lets the remaining files be
    // written and only turns the exit code to 1.
    bool ok = true;
    ok &= logo(588, 196).save(img + "Corv_logo_bianco.png");
    ok &= logo(189, 50).save(img + "Corv_logo_bianco_50.png");
    ok &= dot(QColor(255, 140, 0)).save(img + "bollino_Arancione.png");
    ok &= dot(QColor(0, 170, 60)).save(img + "bollino_Verde.png");
    ok &= dot(QColor(215, 0, 0)).save(img + "bollino_Rosso.png");
    ok &= dot(QColor(150, 150, 150)).save(img + "bollino_Grigio.png");
    ok &= gearIcon().save(img + "Setting-icon_BN.png");
    ok &= silencedBellIcon().save(img + "Alarm_Ringtone_Disabled.png");
    ok &= reportIcon().save(img + "Report_BN.png");
    ok &= exitIcon().save(img + "Esci.png");
    ok &= arrowIcon().save(img + "Balck_Arrow.png");
    ok &= writeAlarmTone(root + "/Sounds/FireAlarm.wav");
    ok &= appIcon(256).save(img + "App_Icon.png");
    // Desktop icons, installed into the hicolor theme.
    const QString icons = root + "/icons/hicolor/";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %1 marks take the same value, so 48 gives 48x48/apps. Each size is drawn afresh,
        // not scaled from the large picture.
        const QString dir = icons + QString("%1x%1/apps").arg(size);
        QDir().mkpath(dir);
        ok &= appIcon(size).save(dir + "/cold-storage-supervisor.png");
    }
    QDir().mkpath(icons + "scalable/apps");
    ok &= writeAppIconSvg(icons + "scalable/apps/cold-storage-supervisor.svg");
    return ok ? 0 : 1;
}
