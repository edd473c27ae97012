#include "notify/Audit_Document.h"

#include "base/Csv_Field.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {
constexpr int kPageWidth = 595, kPageHeight = 842; // A4 in points
constexpr int kMargin = 36, kFooter = 30;

QString cell(const QString &text) {
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}
} // namespace

QString Audit_Document::Csv(const QVector<Audit_Row> &rows) {
    const QChar sep(QLatin1Char(';'));
    QString csv = QStringLiteral("ID;AT;WHO;ACTION;OBJECT;OLD_VALUE;NEW_VALUE;REASON;PREV_HASH;HASH\n");
    for (const Audit_Row &r : rows) {
        csv += QString::number(r.id);
        for (const QString &field :
             {r.at, r.who, r.action, r.object, r.old_value, r.new_value, r.reason, r.prev_hash, r.hash})
            csv += sep + Csv_Field(field, sep);
        csv += QLatin1Char('\n');
    }
    return csv;
}

QString Audit_Document::Html(const Heading &h, const QVector<Audit_Row> &rows) {
    QString html = QStringLiteral("<h2>") + Title().toHtmlEscaped() + QStringLiteral(" - ") +
                   h.site.toHtmlEscaped() + QStringLiteral("</h2><p>Period: ") + h.period.toHtmlEscaped() +
                   QStringLiteral("<br>Printed by ") + h.printed_by.toHtmlEscaped() + QStringLiteral(" at ") +
                   h.printed_at.toHtmlEscaped() + QStringLiteral("<br>Records: ") +
                   QString::number(rows.size());
    if (!rows.isEmpty())
        html += QStringLiteral("<br>Hash of the last record: ") + rows.last().hash.toHtmlEscaped();
    html += QStringLiteral("</p><table border=\"1\" cellpadding=\"3\" style=\"border-collapse: collapse; "
                           "font-size: 7pt\" width=\"100%\"><thead><tr><th>ID</th><th>At</th><th>Who</th>"
                           "<th>Action</th><th>Object</th><th>Old value</th><th>New value</th>"
                           "<th>Reason</th></tr></thead><tbody>");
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
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(Title() + QStringLiteral(" - ") + heading.site);
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        document.setDefaultFont(QFont(QStringLiteral("Sans"), 8));
        document.setHtml(Html(heading, rows));
        const QSizeF body(kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin - kFooter);
        document.setPageSize(body);
        const int pages = qMax(1, document.pageCount());
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("Sans"), 7));
        for (int n = 0; n < pages; ++n) {
            if (n > 0)
                writer.newPage();
            p.save();
            p.translate(kMargin, kMargin - n * body.height());
            document.drawContents(&p, QRectF(0, n * body.height(), body.width(), body.height()));
            p.restore();
            const QRect footer(kMargin, kPageHeight - kMargin - 12, kPageWidth - 2 * kMargin, 12);
            p.drawText(footer, Qt::AlignLeft, heading.site + QStringLiteral(" - ") + heading.period);
            p.drawText(footer, Qt::AlignRight, QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages));
        }
        if (!p.end()) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("the PDF could not be drawn");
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
