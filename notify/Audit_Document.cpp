/*
 * Renders audit rows as a CSV string or as HTML, and writes either form to disk. The PDF is that
 * HTML laid out by a QTextDocument and painted page by page through a window that moves down one
 * long document, with a footer added under it. Both writers go through QSaveFile, so an existing
 * file is replaced only by the final commit.
 */
#include "notify/Audit_Document.h"

#include "base/Csv_Field.h"
#include "base/Language_Text.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple TITLE = {"Audit Trail", "Registro delle modifiche", "Änderungsprotokoll"};
// The heads are split at "|" and must stay eight in each language, in the order in which Html()
// adds its cells.
Triple HEADS = {"ID|At|Who|Action|Object|Old value|New value|Reason",
                "ID|Quando|Chi|Azione|Oggetto|Valore precedente|Nuovo valore|Motivo",
                "ID|Zeitpunkt|Wer|Aktion|Objekt|Alter Wert|Neuer Wert|Grund"};
Triple PERIOD = {"Period: %1", "Periodo: %1", "Zeitraum: %1"};
Triple PRINTED = {"Printed by %1 at %2", "Stampato da %1 il %2", "Gedruckt von %1 am %2"};
Triple RECORDS = {"Records: %1", "Record: %1", "Datensätze: %1"};
Triple LAST_HASH = {"Hash of the last record: %1", "Hash dell'ultimo record: %1",
                    "Hash des letzten Datensatzes: %1"};
Triple PAGE = {"Page %1 of %2", "Pagina %1 di %2", "Seite %1 von %2"};
Triple NOT_DRAWN = {"the PDF could not be drawn", "non è stato possibile disegnare il PDF",
                    "das PDF konnte nicht gezeichnet werden"};

constexpr int kPageWidth = 595, kPageHeight = 842; // A4 in points
constexpr int kMargin = 36, kFooter = 30;

// Escaping keeps a value such as "<5" visible as text instead of being read as a tag.
QString cell(const QString &text) {
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}
} // namespace

QString Audit_Document::Title(int language) {
    return Pick(TITLE, language);
}

QStringList Audit_Document::Column_Heads(int language) {
    return Pick(HEADS, language).split(QLatin1Char('|'));
}

QString Audit_Document::Csv(const QVector<Audit_Row> &rows) {
    const QChar sep(QLatin1Char(';'));
    QString csv = QStringLiteral("ID;AT;WHO;ACTION;OBJECT;OLD_VALUE;NEW_VALUE;REASON;PREV_HASH;HASH\n");
    for (const Audit_Row &r : rows) {
        // Cells follow the header line's order: the id, then nine text fields. A number cannot
        // contain the separator, so the id skips Csv_Field.
        csv += QString::number(r.id);
        for (const QString &field :
             {r.at, r.who, r.action, r.object, r.old_value, r.new_value, r.reason, r.prev_hash, r.hash})
            csv += sep + Csv_Field(field, sep);
        csv += QLatin1Char('\n');
    }
    return csv;
}

QString Audit_Document::Html(const Heading &h, const QVector<Audit_Row> &rows) {
    const int l = h.language;
    // Values are put in first and the finished line is escaped, so names and periods cannot add
    // markup. The login and the time go in with one arg() call, which leaves a "%2" inside a login
    // as it is.
    QString html = QStringLiteral("<h2>") + Title(l).toHtmlEscaped() + QStringLiteral(" - ") +
                   h.site.toHtmlEscaped() + QStringLiteral("</h2><p>") +
                   Pick(PERIOD, l).arg(h.period).toHtmlEscaped() + QStringLiteral("<br>") +
                   Pick(PRINTED, l).arg(h.printed_by, h.printed_at).toHtmlEscaped() + QStringLiteral("<br>") +
                   Pick(RECORDS, l).arg(rows.size()).toHtmlEscaped();
    // last() needs at least one row. It is the last row as passed, so the caller's order decides
    // whose hash is printed.
    if (!rows.isEmpty())
        html += QStringLiteral("<br>") + Pick(LAST_HASH, l).arg(rows.last().hash).toHtmlEscaped();
    html += QStringLiteral("</p><table border=\"1\" cellpadding=\"3\" style=\"border-collapse: collapse; "
                           "font-size: 7pt\" width=\"100%\"><thead><tr>");
    for (const QString &head : Column_Heads(l))
        html += QStringLiteral("<th>") + head.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");
    for (const Audit_Row &r : rows) {
        html += QStringLiteral("<tr>") + cell(QString::number(r.id)) + cell(r.at) + cell(r.who) +
                cell(r.action) + cell(r.object) + cell(r.old_value) + cell(r.new_value) + cell(r.reason) +
                QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>");
    return html;
}

bool Audit_Document::Write_Pdf(const Heading &heading, const QVector<Audit_Row> &rows, const QString &path,
                               QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // This scope ends the painter and the writer before commit(), so the PDF is complete in
        // the file when it replaces the old one.
        QPdfWriter writer(&file);
        // At 72 dpi one device unit is one point, which lets the page constants serve directly as
        // coordinates.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(Title(heading.language) + QStringLiteral(" - ") + heading.site);
        QTextDocument document;
        // Set before the text, so that lines are measured with the writer's resolution rather than
        // the screen's.
        document.documentLayout()->setPaintDevice(&writer);
        document.setDefaultFont(QFont(QStringLiteral("Sans"), 8));
        document.setHtml(Html(heading, rows));
        // 595 - 72 = 523 points wide and 842 - 72 - 30 = 740 high; the 30 points are kept for the
        // footer.
        const QSizeF body(kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin - kFooter);
        document.setPageSize(body);
        const int pages = qMax(1, document.pageCount());
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("Sans"), 7));
        for (int n = 0; n < pages; ++n) {
            // The writer opens with its first page, so only later pages ask for a new one.
            if (n > 0)
                writer.newPage();
            p.save();
            // Moves page n's slice to the top margin: for n = 1 the shift is 36 - 740 = -704, so
            // document height 740 lands at 36. The rectangle passed to drawContents clips away the
            // neighbouring slices.
            p.translate(kMargin, kMargin - n * body.height());
            document.drawContents(&p, QRectF(0, n * body.height(), body.width(), body.height()));
            p.restore();
            // The footer starts at 842 - 36 - 12 = 794, below the body's end at 776.
            const QRect footer(kMargin, kPageHeight - kMargin - 12, kPageWidth - 2 * kMargin, 12);
            p.drawText(footer, Qt::AlignLeft, heading.site + QStringLiteral(" - ") + heading.period);
            p.drawText(footer, Qt::AlignRight, Pick(PAGE, heading.language).arg(n + 1).arg(pages));
        }
        if (!p.end()) {
            file.cancelWriting();
            if (error)
                *error = Pick(NOT_DRAWN, heading.language);
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool Audit_Document::Write_Csv(const QVector<Audit_Row> &rows, const QString &path, QString *error) {
    QSaveFile file(path);
    const QByteArray bytes = Csv(rows).toUtf8();
    // The order matters: commit() is reached only after the whole byte count was accepted. Any
    // earlier failure drops the temporary file and leaves `path` as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
